// The transfer queue of a web source on its real worker thread: a failed item stays queued behind the
// untried ones, marked, and each item is tried once per run; a signed-out source keeps its items and
// has the GUI thread sign in and start a new run.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "sharing/WebSession.h"
#include "sharing/flickr/NodeFlickr.h"
#include "tests/peers/FlickrPeer.h"
#include "tests/sharing/SharingTestEnvironment.h"
#include "tests/support/WaitUntil.h"

namespace {

const char kKey[] = "feedfacefeedface";
const char kSecret[] = "0011223344";

void WaitForIdle(VynNode& node)
{
    WaitUntil(
        [&] {
            DrainEvents();
            return !node.HasPendingTransfers();
        },
        "the transfer queue to be sent");
    node.StopTransfer();
    DrainEvents();
}

ContentItemList* ThreePhotos(NodeDisk& disk)
{
    auto* items = new ContentItemList(&disk);
    for (int i = 1; i <= 3; ++i) {
        std::string path = TestFolder() + "/queued" + std::to_string(i) + ".jpg";
        std::ofstream(path, std::ios::binary) << MakeJpeg(40 + i, 30);
        auto* photo = new CIPhoto(wxString::FromUTF8(path));
        photo->targetAlbum = wxT("Trip");
        items->AddUnique(photo, true);
    }
    return items;
}

struct Grant {
    Grant()
    {
        NodeInternet::SetLoginPageShower(
            [](NodeInternet*, const wxString& address) { FetchUrl(address.utf8_string(), 1 << 20); });
        NodeInternet::SetMessageShower([](const wxString&, const wxString&) {});
    }
    ~Grant()
    {
        NodeInternet::SetLoginPageShower(nullptr);
        NodeInternet::SetMessageShower(nullptr);
    }
};

}  // namespace

TEST(TransferQueueTest, FailedItemStaysQueuedAndTheRestIsSent)
{
    FlickrPeer peer(kKey, kSecret);
    ConfigureFlickr(peer, kKey, kSecret);
    peer.AddSet({"77", "Trip", "1", {}});
    peer.FailUpload(2);
    Grant grant;
    NodeDisk disk;
    NodeFlickr flickr;
    ASSERT_TRUE(flickr.LoadPhotoAlbums());
    std::unique_ptr<ContentItemList> items(ThreePhotos(disk));
    ASSERT_TRUE(flickr.QueueTransfer(items.get(), true));
    WaitForIdle(flickr);

    auto uploads = peer.Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].title, "queued1.jpg");
    EXPECT_EQ(uploads[1].title, "queued3.jpg");
    EXPECT_EQ(peer.SetPhotos("77").size(), 2u);
    ContentItemList* queue = flickr.GetTransferQueue();
    ASSERT_EQ(queue->GetCount(), 1u);
    EXPECT_NE(queue->GetItem(0)->path.Find(wxT("queued2.jpg")), wxNOT_FOUND);
    EXPECT_NE(queue->GetItem(0)->failedTransferRun, 0u);

    // The next run tries it again.
    flickr.StartTransferThread();
    WaitForIdle(flickr);
    EXPECT_EQ(peer.Uploads().size(), 3u);
    EXPECT_EQ(flickr.GetTransferQueue()->GetCount(), 0u);
}

TEST(TransferQueueTest, SignedOutSourceSignsInOnTheGuiThreadThenSends)
{
    FlickrPeer peer(kKey, kSecret);
    ConfigureFlickr(peer, kKey, kSecret);
    Grant grant;
    NodeDisk disk;
    NodeFlickr flickr;
    std::unique_ptr<ContentItemList> items(ThreePhotos(disk));
    ASSERT_TRUE(flickr.QueueTransfer(items.get(), true));
    // The worker ends at once, keeping the items; nothing was sent yet.
    ASSERT_TRUE(WaitUntil([&] { return !flickr.HasPendingTransfers(); }, "the worker to end before signing in"));
    EXPECT_EQ(flickr.GetTransferQueue()->GetCount(), 3u);
    EXPECT_TRUE(peer.Uploads().empty());
    EXPECT_FALSE(flickr.IsLoggedIn());
    // The GUI thread runs the sign-in it was handed, then the new run sends everything.
    DrainEvents();
    EXPECT_TRUE(flickr.IsLoggedIn());
    WaitForIdle(flickr);
    EXPECT_EQ(peer.Uploads().size(), 3u);
    EXPECT_EQ(flickr.GetTransferQueue()->GetCount(), 0u);
}
