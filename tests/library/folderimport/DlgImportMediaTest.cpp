/*
 * Checks the dialog that sets up a media search of the computer: its opening state, the switch
 * between quick and custom search, the job made from its fields, and the codes it ends with. Press
 * and Choose hand events straight to the dialog, so most tests need no modal loop; only the last
 * one calls ShowModal(). An accepted start ends with 5100 and a filled job, a cancel with 5101,
 * and a refused start leaves the dialog open with one message.
 */
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "../LibraryTestEnvironment.h"
#include "library/DlgImportMedia.h"
#include "ui/XMLBitmapButton.h"
#include "tests/ui/dialogs/DialogsTestSupport.h"

namespace {

// The dialog needs a GUI application object; the shared environment makes one when asked.
[[maybe_unused]] const int guiApp = setenv("VYN_TEST_GUI_APP", "1", 0);

// The skin graphics are those the build put into the program folder, beside the tests folder.
class DlgImportMediaTest : public ::testing::Test {
protected:
    // Runs before each test body, so the path is in place when the dialog is built. It is
    // relative, and so depends on the folder the tests are started from.
    void SetUp() override { wxConfigBase::Get()->Write(wxT("/Paths/Graphics"), wxT("../bin")); }
};

// Processed at once: when this returns, the handler has run and the job and return code can be
// read.
void Press(DlgImportMedia& dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(&dialog);
    dialog.ProcessWindowEvent(click);
}

// SetValue() sends no event, so the selection event is made here; without it the folder controls
// and the search mode would not follow the button.
void Choose(DlgImportMedia& dialog, wxRadioButton* radio)
{
    radio->SetValue(true);
    wxCommandEvent selected(wxEVT_RADIOBUTTON, radio->GetId());
    selected.SetEventObject(radio);
    selected.SetInt(1);
    dialog.ProcessWindowEvent(selected);
}

}  // namespace

TEST_F(DlgImportMediaTest, OpensWithBothKindsAQuickSearchAndAlbumsPerFolder)
{
    DlgImportMedia dialog;
    EXPECT_EQ(wxT("Scan Computer"), dialog.GetTitle());
    EXPECT_EQ(wxT("DlgImportMedia"), dialog.GetName());
    EXPECT_EQ(nullptr, dialog.GetParent());
    EXPECT_EQ(wxSize(640, 400), dialog.GetMinSize());
    EXPECT_GE(dialog.GetSize().GetWidth(), 640);
    EXPECT_GE(dialog.GetSize().GetHeight(), 400);
    EXPECT_TRUE(dialog.GetPhotosBox()->GetValue());
    EXPECT_TRUE(dialog.GetVideosBox()->GetValue());
    EXPECT_TRUE(dialog.GetAlbumPerFolderBox()->GetValue());
    EXPECT_EQ(wxT("Create Album for Folders with Media"), dialog.GetAlbumPerFolderBox()->GetLabel());
    // Two controls under one id: the dialog keeps them apart by pointer.
    EXPECT_EQ(dialog.GetVideosBox()->GetId(), dialog.GetAlbumPerFolderBox()->GetId());
    EXPECT_NE(dialog.GetVideosBox(), dialog.GetAlbumPerFolderBox());
    EXPECT_TRUE(dialog.GetQuickSearchButton()->GetValue());
    EXPECT_FALSE(dialog.GetCustomSearchButton()->GetValue());
    EXPECT_FALSE(dialog.GetFolderField()->IsEnabled());
    ASSERT_NE(nullptr, dialog.GetBrowseButton());
    // The button is judged by its look, not by IsEnabled() as the folder field is.
    EXPECT_TRUE(dialog.GetBrowseButton()->IsDisabledLook());
    EXPECT_EQ(MediaImportJob::SEARCH_QUICK, dialog.GetJob().searchMode);
}

TEST_F(DlgImportMediaTest, SearchPlaceSwitchesTheFolderControls)
{
    DlgImportMedia dialog;
    ASSERT_NE(nullptr, dialog.GetBrowseButton());
    Choose(dialog, dialog.GetCustomSearchButton());
    EXPECT_TRUE(dialog.GetFolderField()->IsEnabled());
    EXPECT_FALSE(dialog.GetBrowseButton()->IsDisabledLook());
    EXPECT_EQ(MediaImportJob::SEARCH_CUSTOM, dialog.GetJob().searchMode);
    // Going back shows that the switch works both ways, not only from the opening state.
    Choose(dialog, dialog.GetQuickSearchButton());
    EXPECT_FALSE(dialog.GetFolderField()->IsEnabled());
    EXPECT_TRUE(dialog.GetBrowseButton()->IsDisabledLook());
    EXPECT_EQ(MediaImportJob::SEARCH_QUICK, dialog.GetJob().searchMode);
}

TEST_F(DlgImportMediaTest, StartSearchTurnsTheFieldsIntoTheJobOrKeepsTheDialogOpen)
{
    // Kinds add up: photos 1, videos 2, both 3. In the two refused rows the 0 is not compared, as
    // the loop moves on before reading the job. The last row shows that a custom folder is
    // accepted without having to exist.
    const struct {
        bool photos, videos, albums, custom;
        wxString folder;
        wxString message;  // empty: accepted
        int kinds;
    } cases[] = {
        {false, false, true, false, wxT(""), wxT("Please select Videos and/or Photos Checkbox for the Search"), 0},
        {true, true, true, true, wxT(""), wxT("You Must provide a Folder to Search"), 0},
        {true, false, false, false, wxT(""), wxT(""), 1},
        {false, true, true, true, wxT("/some/where"), wxT(""), 2},
        {true, true, false, false, wxT(""), wxT(""), 3},
        {true, false, true, true, wxT("/not/checked/for/existence"), wxT(""), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photos << c.videos << c.albums << c.custom << " " << c.folder);
        DlgImportMedia dialog;
        dialog.Show();
        dialog.GetPhotosBox()->SetValue(c.photos);
        dialog.GetVideosBox()->SetValue(c.videos);
        dialog.GetAlbumPerFolderBox()->SetValue(c.albums);
        if (c.custom)
            Choose(dialog, dialog.GetCustomSearchButton());
        dialog.GetFolderField()->ChangeValue(c.folder);
        // A known starting value, so that a refused press can be seen to have left the return code
        // alone.
        dialog.SetReturnCode(0);
        MessageBoxRecorder recorder;
        Press(dialog, DlgImportMedia::kStartSearchId);
        if (!c.message.empty()) {
            ASSERT_EQ(1u, recorder.boxes.size());
            EXPECT_EQ(c.message, recorder.boxes[0].message);
            EXPECT_EQ(wxT("Error"), recorder.boxes[0].title);
            EXPECT_TRUE(dialog.IsShown());
            EXPECT_EQ(0, dialog.GetReturnCode());
            continue;
        }
        EXPECT_TRUE(recorder.boxes.empty());
        EXPECT_FALSE(dialog.IsShown());
        EXPECT_EQ(5100, dialog.GetReturnCode());
        const MediaImportJob& job = dialog.GetJob();
        EXPECT_EQ(c.kinds, job.mediaKinds);
        EXPECT_EQ(c.albums, job.albumPerFolder);
        // A custom search gives mode 3 and a quick one mode 1; only the custom one carries a
        // folder into the job.
        EXPECT_EQ(c.custom ? 3 : 1, job.searchMode);
        EXPECT_EQ(c.custom ? c.folder : wxString(), job.searchFolder);
        EXPECT_EQ(0, job.photosImported);
        EXPECT_EQ(0, job.videosImported);
    }
}

TEST_F(DlgImportMediaTest, ModalRunEndsWithStartSearchOrCancel)
{
    for (const int button : {DlgImportMedia::kStartSearchId, DlgImportMedia::kCancelId}) {
        DlgImportMedia dialog;
        // ShowModal() blocks, so the press is queued beforehand and runs once the modal loop
        // handles pending events. The button id is captured by value.
        dialog.CallAfter([&dialog, button] { Press(dialog, button); });
        EXPECT_EQ(button == DlgImportMedia::kStartSearchId ? 5100 : 5101, dialog.ShowModal());
    }
    DlgImportMedia dialog;
    // A button event with the escape id stands for closing the dialog by key or close box. It must
    // count as a cancel: 5101, and a job with no kinds although both boxes are ticked from the
    // start.
    dialog.CallAfter([&dialog] {
        wxCommandEvent close(wxEVT_BUTTON, dialog.GetEscapeId());
        dialog.ProcessWindowEvent(close);
    });
    EXPECT_EQ(5101, dialog.ShowModal());
    EXPECT_EQ(0, dialog.GetJob().mediaKinds);
}
