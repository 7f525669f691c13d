/*
 * Checks that the album chooser replaces the contents of a target list with the photos of the
 * chosen album, and which of the replaced items are freed. Each test starts with three imported
 * photos, an album Zoo holding the first and third, an empty album Alps, and a target list holding
 * the second photo. As that photo is in neither album, each confirmed choice has to drop it from
 * the target, while the library keeps it alive.
 */
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <wx/listbox.h>

#include "../LibraryTestEnvironment.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DlgSelectAlbum.h"
#include "library/NodeDB.h"
#include "library/NodeRegistry.h"
#include "tests/support/TestMedia.h"
#include "tests/support/WaitUntil.h"
#include "tests/ui/dialogs/DialogsTestSupport.h"

namespace {

// The dialog needs a GUI application object; the shared environment makes one when asked.
[[maybe_unused]] const int guiApp = setenv("VYN_TEST_GUI_APP", "1", 0);

// A photo added to a wizard's list by its file name, telling when it is freed.
class FilePhoto : public CIPhoto {
public:
    // Marks the item as one made from a file name, the kind that the replacement has to free when
    // no other list holds it.
    FilePhoto(const wxString& path, bool& freed) : CIPhoto(path), freed(freed) { externalFile = true; }
    ~FilePhoto() override { freed = true; }

private:
    // Refers to a variable of the test, written by the destructor, so that variable must outlive
    // the item.
    bool& freed;
};

class DlgSelectAlbumTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveUserDatabase();
        folder = MakeTempFolder(wxT("albums"));
        database = new NodeDB();
        registry.AddNode(database);
        for (int i = 0; i < 3; ++i) {
            paths.push_back(folder + wxString::Format(wxT("/a%d.jpg"), i));
            WriteJpeg(paths.back(), 200, 150, i);
            ASSERT_NE(nullptr, database->ImportPhotoFile(paths.back(), true));
        }
        ASSERT_TRUE(database->CreatePhotoAlbum(wxT("Zoo")));
        ASSERT_TRUE(database->CreatePhotoAlbum(wxT("Alps")));
        ASSERT_TRUE(database->AddPhotoToAlbum(wxT("Zoo"), paths[0]));
        ASSERT_TRUE(database->AddPhotoToAlbum(wxT("Zoo"), paths[2]));
        ContentItemList* photos = database->LoadPhotos(nullptr);
        // The scan must be over and the load thread stopped before an item is picked, or the list
        // could still change meanwhile.
        ASSERT_TRUE(WaitUntil([&] { return !database->IsDatabaseScanning(); }, "the database scan to end"));
        photos->StopLoadThread();
        // The target only borrows the library's items, so it must not delete them when it is
        // emptied or destroyed.
        target.SetOwnsItems(false);
        // The photo paths[1], which belongs to no album.
        stale = photos->GetItem(1);
        target.AddUnique(stale, false);
    }
    void TearDown() override { TakeDatabaseMessages(); }

    void Confirm(DlgSelectAlbum& dialog)
    {
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(&dialog);
        dialog.ProcessWindowEvent(ok);
    }

    NodeRegistry registry;
    NodeDB* database = nullptr;
    wxString folder;
    std::vector<wxString> paths;
    // Declared after the registry and so destroyed before it, while the items it borrows still
    // exist.
    ContentItemList target;
    ContentItem* stale = nullptr;
};

}  // namespace

TEST_F(DlgSelectAlbumTest, ListsPhotoAlbumsAndOkReplacesTheTarget)
{
    DlgSelectAlbum dialog(nullptr);
    dialog.SetTargetList(&target);
    EXPECT_EQ(wxT("Select Album"), dialog.GetTitle());
    ASSERT_EQ(2u, dialog.GetListBox()->GetCount());
    // Looked up by name, since the test does not rely on the order of the albums in the box.
    const int zoo = dialog.GetListBox()->FindString(wxT("Zoo"), true);
    ASSERT_NE(wxNOT_FOUND, zoo);
    EXPECT_NE(wxNOT_FOUND, dialog.GetListBox()->FindString(wxT("Alps"), true));

    MessageBoxRecorder recorder;
    Confirm(dialog);  // nothing selected yet
    ASSERT_EQ(1u, recorder.boxes.size());
    EXPECT_EQ(wxT("No Album Selected.\n\nPlease Select an Album."), recorder.boxes[0].message);
    EXPECT_EQ(wxT("Message"), recorder.boxes[0].title);
    // OK without a selection leaves the target as it was.
    EXPECT_EQ(1u, target.GetCount());

    dialog.GetListBox()->SetSelection(zoo);
    Confirm(dialog);
    // Still the one box from before: a valid choice shows no message.
    EXPECT_EQ(1u, recorder.boxes.size());
    ASSERT_EQ(2u, target.GetCount());
    EXPECT_EQ(nullptr, target.FindByPath(stale->path));
    EXPECT_NE(nullptr, target.FindByPath(paths[0]));
    EXPECT_NE(nullptr, target.FindByPath(paths[2]));
    // The new items come from the library's node, not from loose files.
    EXPECT_EQ(database, target.FindByPath(paths[0])->ownerNode);
}

TEST_F(DlgSelectAlbumTest, DoubleClickActsAsOkAndCancelKeepsTheTarget)
{
    DlgSelectAlbum dialog(nullptr);
    dialog.SetTargetList(&target);
    // Zoo is selected before cancelling, so an unchanged target shows that a selection alone does
    // nothing.
    dialog.GetListBox()->SetSelection(dialog.GetListBox()->FindString(wxT("Zoo"), true));
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(&dialog);
    dialog.ProcessWindowEvent(cancel);
    EXPECT_EQ(1u, target.GetCount());

    wxCommandEvent doubleClick(wxEVT_LISTBOX_DCLICK, DlgSelectAlbum::kListBoxId);
    doubleClick.SetEventObject(dialog.GetListBox());
    dialog.GetListBox()->ProcessWindowEvent(doubleClick);
    // Handles whatever the double click has queued before the target is counted.
    PumpEvents();
    EXPECT_EQ(2u, target.GetCount());
}

// The items the target list made from file names belong to nothing else: OK frees them with the
// rest of the old contents; the library's items stay alive.
TEST_F(DlgSelectAlbumTest, OkFreesTheFileItemsItReplaces)
{
    bool freed = false;
    ASSERT_TRUE(target.AddUnique(new FilePhoto(folder + wxT("/dropped.jpg"), freed), false));
    DlgSelectAlbum dialog(nullptr);
    dialog.SetTargetList(&target);
    // Alps is empty, so the target ends with no items and everything it held has been replaced.
    dialog.GetListBox()->SetSelection(dialog.GetListBox()->FindString(wxT("Alps"), true));
    Confirm(dialog);
    EXPECT_TRUE(freed);
    EXPECT_EQ(0u, target.GetCount());
    // Reads through the old pointer on purpose: the library's photo was dropped from the target
    // but must still exist.
    EXPECT_EQ(paths[1], stale->path);
}

// A photo dropped from a file manager that the library lists as well (its own list keeps file-name
// items): OK takes it out of the target only.
TEST_F(DlgSelectAlbumTest, OkKeepsAFileItemThatTheLibraryListsToo)
{
    // Declared before the second list, which owns the item: should the test end early, the list's
    // destructor still has a valid variable to write to.
    bool freed = false;
    auto* dropped = new FilePhoto(folder + wxT("/dropped.jpg"), freed);
    ContentItemList library;
    ASSERT_TRUE(library.AddUnique(dropped, false));
    // Both lists hold the same pointer. Freeing it with the target's old contents would leave the
    // other list with a dangling one.
    ASSERT_TRUE(target.AddUnique(dropped, false));
    DlgSelectAlbum dialog(nullptr);
    dialog.SetTargetList(&target);
    dialog.GetListBox()->SetSelection(dialog.GetListBox()->FindString(wxT("Alps"), true));
    Confirm(dialog);
    EXPECT_EQ(0u, target.GetCount());
    EXPECT_FALSE(freed);
    ASSERT_EQ(1u, library.GetCount());
    EXPECT_EQ(folder + wxT("/dropped.jpg"), library.GetItem(0)->path);
    // This list owns its items, so clearing it frees the photo, and only now.
    library.Clear();
    EXPECT_TRUE(freed);
}
