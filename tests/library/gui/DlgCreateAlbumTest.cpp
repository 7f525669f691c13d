/*
 * Drives the dialog for new albums with button events and compares its error boxes, its result and
 * the album names in the database. Each test starts with one photo album, Holiday, which serves as
 * the duplicate name and as proof that nothing else was added. The modal tests queue their steps
 * before they show the dialog, because the call that shows it returns only when the dialog ends.
 */
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include "../LibraryTestEnvironment.h"
#include "library/ContentItem.h"
#include "library/DlgCreateAlbum.h"
#include "library/NodeDB.h"
#include "library/NodeRegistry.h"
#include "tests/ui/dialogs/DialogsTestSupport.h"

namespace {

// The dialog needs a GUI application object; the shared environment makes one when asked.
[[maybe_unused]] const int guiApp = setenv("VYN_TEST_GUI_APP", "1", 0);

class DlgCreateAlbumTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveUserDatabase();
        database = new NodeDB();
        registry.AddNode(database);
        ASSERT_TRUE(database->CreatePhotoAlbum(wxT("Holiday")));
    }
    // A refused name can leave database messages behind; they are taken out so that no later test
    // finds them.
    void TearDown() override { TakeDatabaseMessages(); }

    // The albums must be loaded before their names can be read, one per call until the call
    // reports no more. A failed load gives an empty set.
    std::set<wxString> StoredAlbums(uint32_t type)
    {
        std::set<wxString> names;
        if (!database->LoadAlbums(type))
            return names;
        wxString name;
        while (database->GetAlbumNames(type, name))
            names.insert(name);
        return names;
    }

    // The event is handled within this call, so the caller can check the outcome at once.
    static void Press(DlgCreateAlbum& dialog, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(&dialog);
        dialog.ProcessWindowEvent(click);
    }

    NodeRegistry registry;
    NodeDB* database = nullptr;
};

}  // namespace

TEST_F(DlgCreateAlbumTest, RefusedNamesShowTheirErrorAndCreateNothing)
{
    DlgCreateAlbum dialog(nullptr);
    EXPECT_EQ(wxT("Create New Album"), dialog.GetTitle());
    dialog.SetTarget(database, MEDIA_PHOTO);
    // The names are empty, one character under the minimum of 4, one over the maximum of 30, and
    // one that already exists.
    const struct {
        wxString name;
        wxString message;
    } cases[] = {
        {wxT(""), wxT("Please enter a name for your new Album")},
        {wxT("abc"), wxT("Too few characters in Album Name")},
        {wxString(wxT('x'), 31), wxT("Too many characters in Album Name")},
        {wxT("Holiday"), wxT("Error creating Album, Please check that Album does not exist already.")},
    };
    dialog.Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A recorder for each case, so that the count of one box covers this case alone.
        MessageBoxRecorder recorder;
        dialog.GetNameField()->ChangeValue(c.name);
        Press(dialog, DlgCreateAlbum::kOkId);
        ASSERT_EQ(1u, recorder.boxes.size());
        EXPECT_EQ(c.message, recorder.boxes[0].message);
        EXPECT_EQ(wxT("Error"), recorder.boxes[0].title);
        // The dialog is shown without being modal, so that a refusal can be seen to leave it open.
        EXPECT_TRUE(dialog.IsShown());
        EXPECT_EQ(c.name, dialog.GetAlbumName());
    }
    EXPECT_EQ(std::set<wxString>{wxT("Holiday")}, StoredAlbums(MEDIA_PHOTO));

    // Without a target nothing is checked or created.
    DlgCreateAlbum untargeted(nullptr);
    MessageBoxRecorder recorder;
    Press(untargeted, DlgCreateAlbum::kOkId);
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(DlgCreateAlbumTest, ModalOkEndsOnlyOnceTheAlbumIsStored)
{
    // Four and thirty characters are the bounds; blanks count like other characters.
    const wxString names[] = {wxT("abcd"), wxString(wxT('y'), 28) + wxT("  ")};
    for (const wxString& name : names) {
        SCOPED_TRACE(name);
        DlgCreateAlbum dialog(nullptr);
        dialog.SetTarget(database, MEDIA_VIDEO);
        MessageBoxRecorder recorder;
        // Runs inside the modal loop, once the dialog is up.
        dialog.CallAfter([&] {
            dialog.GetNameField()->ChangeValue(wxT("abc"));
            Press(dialog, DlgCreateAlbum::kOkId);  // refused, stays open
            dialog.GetNameField()->ChangeValue(name);
            Press(dialog, DlgCreateAlbum::kOkId);
            // Still modal here means that OK did not end the dialog. Ending it with another code
            // makes the check below fail instead of letting the test hang.
            if (dialog.IsModal())
                dialog.EndModal(wxID_ABORT);
        });
        EXPECT_EQ(DlgCreateAlbum::kOkId, dialog.ShowModal());
        // The one box comes from "abc"; the accepted name shows none.
        EXPECT_EQ(1u, recorder.boxes.size());
        EXPECT_EQ(name, dialog.GetAlbumName());
        EXPECT_EQ(1u, StoredAlbums(MEDIA_VIDEO).count(name));
    }
    // The new albums are video albums, so the photo albums stay as they were.
    EXPECT_EQ(std::set<wxString>{wxT("Holiday")}, StoredAlbums(MEDIA_PHOTO));
}

TEST_F(DlgCreateAlbumTest, CancelAndCloseBoxEndWithCancelAndCreateNothing)
{
    for (const bool useCloseBox : {false, true}) {
        DlgCreateAlbum dialog(nullptr);
        dialog.SetTarget(database, MEDIA_PHOTO);
        dialog.CallAfter([&] {
            // A name that OK would accept, so only the cancelling keeps it from being stored.
            dialog.GetNameField()->ChangeValue(wxT("Mountains"));
            if (useCloseBox)
                dialog.Close();
            else
                Press(dialog, DlgCreateAlbum::kCancelId);
            // Keeps the test from hanging if neither way ended the dialog.
            if (dialog.IsModal())
                dialog.EndModal(wxID_ABORT);
        });
        EXPECT_EQ(DlgCreateAlbum::kCancelId, dialog.ShowModal());
    }
    EXPECT_EQ(std::set<wxString>{wxT("Holiday")}, StoredAlbums(MEDIA_PHOTO));
}
