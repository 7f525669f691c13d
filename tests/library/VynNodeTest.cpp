/*
 * Checks what library sources do with their items, mostly through disk nodes on temporary folders:
 * copying single files, queueing items and handing them to a transfer thread, refusing items
 * already known, and limiting how many thumbnails a list holds. Queued work is read back through
 * the queue's head, while finished work shows up as files on disk and as entries in the target's
 * item list. The last test covers a web source that is not logged in.
 */
#include <gtest/gtest.h>
#include <thread>
#include <wx/filename.h>

#include "LibraryTestEnvironment.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "sharing/NodeInternet.h"
#include "sharing/flickr/NodeFlickr.h"
#include "tests/support/TestMedia.h"
#include "tests/support/WaitUntil.h"

TEST(VynNode, CopyFileWithUniqueNamesNeverReplacesAFile)
{
    const wxString folder = MakeTempFolder(wxT("copy"));
    NodeDisk node;
    const wxString source = folder + wxT("/source.jpg");
    WriteBytes(source, 250000, 's');
    WriteBytes(folder + wxT("/photo.jpg"), 10, 'a');
    WriteBytes(folder + wxT("/photo1.jpg"), 10, 'b');
    wxString target = folder + wxT("/photo.jpg");
    // The target is passed by reference and comes back as the name really used. With photo.jpg and
    // photo1.jpg taken, the number after the stem goes up to 2.
    ASSERT_TRUE(node.CopyFile(&node, source, 250000, target, true));
    EXPECT_EQ(folder + wxT("/photo2.jpg"), target);
    EXPECT_EQ(std::string(250000, 's'), ReadAll(target));
    EXPECT_EQ(std::string(10, 'a'), ReadAll(folder + wxT("/photo.jpg")));

    wxString overwrite = folder + wxT("/photo.jpg");
    // With the last argument false the given name is kept, so the 10 bytes of photo.jpg give way
    // to the 250000 of the source.
    ASSERT_TRUE(node.CopyFile(&node, source, 250000, overwrite, false));
    EXPECT_EQ(250000u, ReadAll(overwrite).size());
}

TEST(VynNode, CopyFileEdgeCases)
{
    const wxString folder = MakeTempFolder(wxT("copyedge"));
    NodeDisk node;
    WriteBytes(folder + wxT("/empty.avi"), 0);
    wxString target = folder + wxT("/copy.avi");
    // Zero bytes is a valid size: the copy must succeed and still create the file.
    ASSERT_TRUE(node.CopyFile(&node, folder + wxT("/empty.avi"), 0, target, true));
    EXPECT_TRUE(wxFileName::FileExists(target));
    EXPECT_EQ(0u, ReadAll(target).size());

    wxString none = folder + wxT("/none.avi");
    // The expected size is 0 here too, so a count of copied bytes could not tell this from the
    // empty file above; the missing source itself has to fail the copy.
    EXPECT_FALSE(node.CopyFile(&node, folder + wxT("/missing.avi"), 0, none, true));
    EXPECT_FALSE(wxFileName::FileExists(none));

    // A size that does not match what arrived is a failed copy, and leaves nothing behind.
    WriteBytes(folder + wxT("/grown.avi"), 5000);
    wxString mismatch = folder + wxT("/mismatch.avi");
    EXPECT_FALSE(node.CopyFile(&node, folder + wxT("/grown.avi"), 4000, mismatch, true));
    EXPECT_FALSE(wxFileName::FileExists(mismatch));

    wxString unwritable = folder + wxT("/no/such/folder/x.avi");
    EXPECT_FALSE(node.CopyFile(&node, folder + wxT("/grown.avi"), 5000, unwritable, true));
}

TEST(VynNode, QueueTransferTakesEachPathOnceAsClones)
{
    NodeDisk node;
    node.SetRootFolder(MakeTempFolder(wxT("queue")));
    ContentItemList items;
    items.AddUnique(new CIPhoto(wxT("/x/a.jpg")), true);
    items.AddUnique(new CIPhoto(wxT("/x/b.jpg")), true);
    ASSERT_TRUE(node.QueueTransfer(&items, false));
    // Queueing the same paths again succeeds but adds nothing, so the count stays at 2.
    ASSERT_TRUE(node.QueueTransfer(&items, false));
    ASSERT_NE(nullptr, node.GetTransferQueue());
    EXPECT_EQ(2u, node.GetTransferQueue()->GetCount());
    // The queue's entry is a different object from the caller's, which is why its path can still
    // be read after the caller's list is cleared.
    EXPECT_NE(items.GetItem(0), node.PeekTransfer());
    items.Clear();
    EXPECT_EQ(wxT("/x/a.jpg"), node.PeekTransfer()->path);
    EXPECT_FALSE(node.HasPendingTransfers());  // queued, but no thread runs
    node.PopTransfer();
    EXPECT_EQ(wxT("/x/b.jpg"), node.PeekTransfer()->path);

    NodeDataCD cd;
    // The list was emptied above, so this node is asked to queue nothing; it refuses and creates
    // no queue, even with the start flag set.
    EXPECT_FALSE(cd.QueueTransfer(&items, true));
    EXPECT_EQ(nullptr, cd.GetTransferQueue());
}

TEST(VynNode, TransferThreadCopiesOntoADriveWithoutOverwriting)
{
    const wxString from = MakeTempFolder(wxT("from"));
    const wxString drive = MakeTempFolder(wxT("todrive"));
    NodeDisk source;
    source.SetRootFolder(from);
    NodeDisk target;
    target.SetRootFolder(drive);
    WriteJpeg(from + wxT("/IMG_0001.JPG"), 64, 48, 3);
    wxFileName::Mkdir(drive + wxT("/Photos"), 0700);
    // The occupied name has different content, which shows whether it was overwritten. The copy
    // gets a 1 after its stem: IMG_0001 becomes IMG_00011.
    WriteBytes(drive + wxT("/Photos/IMG_0001.JPG"), 20, 'o');

    ContentItemList items(&source);
    items.AddUnique(new CIPhoto(from + wxT("/IMG_0001.JPG")), true);
    ASSERT_TRUE(target.QueueTransfer(&items, true));
    // Both conditions are needed: HasPendingTransfers is also false while items are queued and no
    // thread runs, so it cannot prove on its own that the work is done.
    ASSERT_TRUE(WaitUntil(
        [&] { return !target.PeekTransfer() && !target.HasPendingTransfers(); }, "the copy to the drive to be done"));
    // Stop the thread before looking at the files and the list, so that nothing changes them
    // during the checks.
    target.StopTransfer();
    EXPECT_EQ(std::string(20, 'o'), ReadAll(drive + wxT("/Photos/IMG_0001.JPG")));
    EXPECT_EQ(ReadAll(from + wxT("/IMG_0001.JPG")), ReadAll(drive + wxT("/Photos/IMG_00011.JPG")));
    ASSERT_EQ(1u, target.GetItemList(1)->GetCount());
    EXPECT_EQ(drive + wxT("/Photos/IMG_00011.JPG"), target.GetItemList(1)->GetItem(0)->path);
    DrainEvents();
}

TEST(VynNode, AddItemRefusesKnownPhotos)
{
    NodeDisk node;
    CIPhoto* first = new CIPhoto(wxT("/p/a.jpg"));
    ASSERT_TRUE(node.AddItem(first));
    // A refused item stays with the caller, so these two can live on the stack, unlike the
    // accepted one. A different target album does not make a known path new.
    CIPhoto again(wxT("/p/a.jpg"));
    again.targetAlbum = wxT("Album");
    EXPECT_FALSE(node.AddItem(&again));
    EXPECT_EQ(&node, first->ownerNode);
    CIPhoto byId(wxT("/p/other.jpg"));
    // The paths differ, so the shared id alone causes the refusal. It is set after the first item
    // was added, so the comparison must use the item's current id.
    first->databaseId = 12;
    byId.databaseId = 12;
    EXPECT_FALSE(node.AddItem(&byId));
}

TEST(VynNode, AddedVideosKeepALibrarySizedThumbnailUnderTheListsCap)
{
    const wxString folder = MakeTempFolder(wxT("addvideo"));
    NodeDisk node;
    ContentItemList* videos = node.GetItemList(MEDIA_VIDEO);
    // A full list: clips whose thumbnails are loaded, the oldest first.
    CIVideo* oldest = nullptr;
    // No files exist under these names, so the thumbnails are set by hand. Each Touch follows in
    // loop order, which leaves the first clip as the least recently used.
    for (size_t i = 0; i < MAX_LIST_THUMBNAILS; ++i) {
        CIVideo* loaded = new CIVideo(wxString::Format(wxT("%s/old%zu.avi"), folder, i));
        ASSERT_TRUE(node.AddItem(loaded));
        loaded->SetThumbnail(new wxImage(4, 4));
        loaded->Touch();
        if (!oldest)
            oldest = loaded;
    }
    ASSERT_EQ(MAX_LIST_THUMBNAILS, videos->CountThumbnails());

    const struct { int width, height; wxSize thumbnail; } clips[] = {
        {1280, 720, {LIBRARY_THUMBNAIL_SIZE, 180}},  // 320 x 720/4
        {320, 240, {320, 240}},                      // fits already: not enlarged
    };
    for (const auto& c : clips) {
        CIVideo* clip = new CIVideo(wxString::Format(wxT("%s/clip%dx%d.avi"), folder, c.width, c.height));
        // The clip has to be on disk before AddItem, which reads its size and makes its thumbnail.
        ASSERT_TRUE(WriteVideoClip(clip->path, c.width, c.height, 4, 10)) << c.width;
        ASSERT_TRUE(node.AddItem(clip)) << c.width;
        ASSERT_NE(nullptr, clip->thumbnail) << c.width;
        EXPECT_EQ(c.thumbnail, clip->thumbnail->GetSize()) << c.width;
        EXPECT_EQ(c.width, clip->width);  // the clip's own size stays known
        EXPECT_EQ(c.height, clip->height);
        // The list is already at its cap, so each new thumbnail must push another one out.
        EXPECT_LE(videos->CountThumbnails(), MAX_LIST_THUMBNAILS) << c.width;
    }
    EXPECT_EQ(nullptr, oldest->thumbnail);  // the oldest gave way
}

TEST(VynNode, WebSourcesLoadNothingWithoutForce)
{
    NodeFlickr flickr;
    EXPECT_EQ(0x180u, flickr.GetTypeFlags());
    EXPECT_FALSE(flickr.IsLoggedIn());
    EXPECT_FALSE(flickr.HasItems(1));
    // Without force, a source that is not logged in returns no list at all, so callers must expect
    // null.
    EXPECT_EQ(nullptr, flickr.LoadItems(1, nullptr, false));
    EXPECT_FALSE(flickr.IsLocal());
    NodeDisk disk;
    // A type the node keeps no list for gives null, not an empty list.
    EXPECT_EQ(nullptr, disk.GetItemList(4));
}
