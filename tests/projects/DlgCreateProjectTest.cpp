// The new-project name dialog as a real window: the name checks at OK (length in UTF-16 units), the
// characters refused as typed or pasted, the prompt and the modal results.
#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/validate.h>

#include "projects/DlgCreateProject.h"
#include "tests/support/ButtonClick.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/views/PhotoViewsTestSupport.h"

namespace {

// A typed character as the toolkit delivers it; true when the dialog swallowed (refused) it.
bool TypeRefused(wxTextCtrl* box, wxChar character)
{
    // The character goes into both the Unicode field and the key code, so a handler that reads
    // either one sees it.
    wxKeyEvent key(wxEVT_CHAR);
    key.SetEventObject(box);
    key.m_uniChar = character;
    key.m_keyCode = character;
    // ProcessEvent reports true when some handler took the event without skipping it. A refused
    // character stops there, while an allowed one is skipped on and gives false.
    return box->GetEventHandler()->ProcessEvent(key);
}

}  // namespace

TEST(DlgCreateProject, NamesAreCheckedAtOk)
{
    const wxString tooLong = wxT("Too many characters. Please enter a new name and try again");
    const wxString empty = wxT("Please enter a name and try again");
    const wxString astral = wxString::FromUTF8("\xF0\x9F\x8E\x88");  // one character, two UTF-16 units
    wxString fifteenAstral;
    // Fifteen of these make 30 UTF-16 units, exactly the limit. The extra x in the later case
    // makes 31, although a reader would count just 16 characters.
    for (int i = 0; i < 15; ++i)
        fifteenAstral += astral;
    // The cases sit on both sides of the limit: 30 units pass and 31 fail. A single space passes
    // too, so the name is not trimmed before the check for emptiness.
    const struct {
        wxString name;
        wxString message;  // empty: accepted
    } cases[] = {
        {wxT(""), empty},
        {wxString(wxT('x'), 31), tooLong},
        {wxString(wxT('x'), 30), wxString()},
        {wxT(" "), wxString()},
        {fifteenAstral, wxString()},
        {fifteenAstral + wxT("x"), tooLong},
        {wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F" "e"), wxString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DlgCreateProject dialog(nullptr, wxT("Create New Book"), wxT("Enter Book name:"));
        MessageBoxRecorder recorder;
        // ShowModal blocks, so the steps are queued beforehand and run inside its event loop.
        // ChangeValue sets the text without sending a text event.
        dialog.CallAfter([&] {
            dialog.GetNameBox()->ChangeValue(c.name);
            ClickButton(&dialog, DlgCreateProject::kOkId);
            // A refused OK leaves the dialog open. Ending it with wxID_ABORT, which neither button
            // returns, keeps the test from hanging and marks the refusal in the result.
            if (dialog.IsModal())
                dialog.EndModal(wxID_ABORT);
        });
        const int result = dialog.ShowModal();
        if (c.message.empty()) {
            EXPECT_EQ(DlgCreateProject::kOkId, result);
            EXPECT_TRUE(recorder.boxes.empty());
            EXPECT_EQ(c.name, dialog.GetProjectName());
        } else {
            EXPECT_EQ(wxID_ABORT, result);
            ASSERT_EQ(1u, recorder.boxes.size());
            EXPECT_EQ(c.message, recorder.boxes[0].message);
            EXPECT_EQ(wxT("Create New Book"), recorder.boxes[0].title);
            // The refused name is still what GetProjectName returns, so a caller has to judge by
            // the modal result and not by the name.
            EXPECT_EQ(c.name, dialog.GetProjectName());
        }
    }
}

TEST(DlgCreateProject, RefusedCharactersCannotBeTypedOrPasted)
{
    DlgCreateProject dialog(nullptr, wxT("Create New Book"), wxString());
    EXPECT_EQ(wxT("dialog"), dialog.GetName());
    for (wxChar refused : wxString(DlgCreateProject::kRefusedCharacters)) {
        SCOPED_TRACE(wxString(refused));
        EXPECT_TRUE(TypeRefused(dialog.GetNameBox(), refused));
    }
    // Ordinary letters, a digit, a space and some punctuation must get through, or a validator
    // that refused everything would pass the loop above.
    for (wxChar allowed : wxString(wxT("aZ9 -_'"))) {
        SCOPED_TRACE(wxString(allowed));
        EXPECT_FALSE(TypeRefused(dialog.GetNameBox(), allowed));
    }

    // A pasted refused character passes the length checks and is refused by the validator: no OK.
    MessageBoxRecorder recorder;
    dialog.CallAfter([&] {
        // Setting the value sends no character events, as with a paste, so the typed-character
        // filter does not see it. At seven characters the name is well within the limit.
        dialog.GetNameBox()->ChangeValue(wxT("../Trip"));
        ClickButton(&dialog, DlgCreateProject::kOkId);
        if (dialog.IsModal())
            dialog.EndModal(wxID_ABORT);
    });
    EXPECT_EQ(wxID_ABORT, dialog.ShowModal());
    EXPECT_EQ(1u, recorder.boxes.size());
}

TEST(DlgCreateProject, EmptyPromptIsTheTitleWithAColonAndCancelEndsWithCancel)
{
    DlgCreateProject dialog(nullptr, wxT("Create New Diary"), wxString());
    EXPECT_EQ(wxT("Create New Diary:"), dialog.GetPrompt());
    auto* label = dialog.FindWindow(DlgCreateProject::kLabelId);
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(wxT("Create New Diary:"), label->GetLabel());
    EXPECT_EQ(wxT("Create New Diary"), dialog.GetTitle());

    dialog.CallAfter([&] {
        // The name is valid, so the cancel id in the result comes from the button and not from a
        // failed check.
        dialog.GetNameBox()->ChangeValue(wxT("Summer"));
        ClickButton(&dialog, DlgCreateProject::kCancelId);
        if (dialog.IsModal())
            dialog.EndModal(wxID_ABORT);
    });
    EXPECT_EQ(DlgCreateProject::kCancelId, dialog.ShowModal());
}
