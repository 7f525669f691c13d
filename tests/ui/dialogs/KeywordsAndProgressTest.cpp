// The keywords dialog editing its caller's list, and the progress window's cancel notice.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "DialogsTestSupport.h"
#include "app/common/ProgramEvents.h"
#include "tests/support/ButtonClick.h"
#include "ui/DlgEditKeywords.h"
#include "ui/ProgressDialog.h"
#include "ui/ZKAnimateCtl.h"
#include "ui/wxTrnspStaticText.h"

namespace {

// Drives a keyword editor and a progress window by clicking their buttons and reading back what
// the widgets show. The keyword fixture lends the dialog its own array: Add and Remove change the
// list box alone, and OK copies the box into the array. The progress fixture listens on the owner
// frame for EVT_WIZARD_NOTIFY; Cancel posts that event, so it arrives once PumpEvents has run.
// Both fixtures destroy their windows and pump events before the next test.
void Click(wxWindow* window, wxWindowID id)
{
    ClickButton(window, id);
}

wxArrayString Strings(std::initializer_list<const char*> items)
{
    wxArrayString result;
    for (const char* item : items)
        result.Add(wxString::FromUTF8(item));
    return result;
}

class KeywordsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keywords = Strings({"beach", "Sunset"});
        dialog = new DlgEditKeywords(nullptr);
        // The dialog gets the array's address and OK writes through it, so the array must outlive
        // the dialog.
        dialog->SetKeywords(&keywords);
    }
    void TearDown() override
    {
        dialog->Destroy();
        PumpEvents();
    }

    // The order counts in comparisons: the box is not sorted, and a new keyword goes to the end.
    wxArrayString Shown() const { return dialog->GetListBox()->GetStrings(); }
    void Add(const char* text)
    {
        dialog->GetEntryField()->ChangeValue(wxString::FromUTF8(text));
        Click(dialog, DlgEditKeywords::kAddId);
    }

    wxArrayString keywords;
    DlgEditKeywords* dialog = nullptr;
};

TEST_F(KeywordsDialogTest, ShowsTheCallersKeywordsInATitledDialog)
{
    EXPECT_EQ(dialog->GetTitle(), wxT("Manage Keywords"));
    EXPECT_EQ(dialog->GetSize(), wxSize(300, 400));
    EXPECT_EQ(Shown(), Strings({"beach", "Sunset"}));
    EXPECT_EQ(dialog->GetListBox()->GetId(), 1000);
    EXPECT_EQ(dialog->GetListBox()->GetName(), wxT("listBox"));
    EXPECT_EQ(dialog->GetEntryField()->GetName(), wxT("text"));
    // The casts give the braced list one element type, without which the loop would not compile if
    // the constants differ in type.
    for (int id : {int(DlgEditKeywords::kAddId), int(DlgEditKeywords::kRemoveId), int(wxID_OK), int(wxID_CANCEL)})
        EXPECT_NE(dialog->FindWindow(id), nullptr) << id;
}

TEST_F(KeywordsDialogTest, AddingChecksEmptyAndDuplicateEntries)
{
    struct Case
    {
        const char* entry;
        const char* message;  // empty: added
    };
    // The rows share one dialog, so each sees the keywords added before it. Trailing blanks are
    // cut before the check, so "beach  " counts as beach, while a leading space or other letter
    // case makes a new keyword. Blanks alone count as empty.
    const Case cases[] = {
        {"beach  ", "Keyword is already in your list."},
        {" beach", ""},
        {"Beach", ""},
        {"   ", "Please enter a keyword to add to your list."},
        {"", "Please enter a keyword to add to your list."},
        {"dunes\t", ""},
    };
    for (const Case& c : cases) {
        MessageBoxRecorder recorder;
        const size_t before = dialog->GetListBox()->GetCount();
        Add(c.entry);
        const wxString expected = wxString::FromUTF8(c.message);
        if (expected.empty()) {
            EXPECT_TRUE(recorder.boxes.empty()) << c.entry;
            EXPECT_EQ(dialog->GetListBox()->GetCount(), before + 1) << c.entry;
            EXPECT_TRUE(dialog->GetEntryField()->GetValue().empty()) << "cleared after adding";
        } else {
            ASSERT_EQ(recorder.boxes.size(), 1u) << c.entry;
            EXPECT_EQ(recorder.boxes[0].message, expected);
            EXPECT_EQ(recorder.boxes[0].title, wxT("Message"));
            EXPECT_EQ(dialog->GetListBox()->GetCount(), before) << c.entry;
        }
    }
    // Three of the six rows were added, in row order, and dunes lost its tab.
    EXPECT_EQ(Shown(), Strings({"beach", "Sunset", " beach", "Beach", "dunes"}));
    EXPECT_EQ(keywords, Strings({"beach", "Sunset"})) << "nothing reaches the caller before OK";
}

TEST_F(KeywordsDialogTest, RemoveNeedsASelection)
{
    MessageBoxRecorder recorder;
    Click(dialog, DlgEditKeywords::kRemoveId);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].message, wxT("Select Keyword to remove."));
    EXPECT_EQ(Shown(), Strings({"beach", "Sunset"}));
    // With row 0 selected, the same button removes beach.
    dialog->GetListBox()->SetSelection(0);
    Click(dialog, DlgEditKeywords::kRemoveId);
    EXPECT_EQ(Shown(), Strings({"Sunset"}));
}

TEST_F(KeywordsDialogTest, OnlyOkWritesTheListBack)
{
    Add("harbour");
    dialog->GetListBox()->SetSelection(0);
    Click(dialog, DlgEditKeywords::kRemoveId);
    // ShowModal blocks until the dialog ends, so the click is queued first and runs inside the
    // modal loop.
    dialog->CallAfter([this] { Click(dialog, wxID_CANCEL); });
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(keywords, Strings({"beach", "Sunset"}));

    // Cancel ends the modal run but keeps the box's edits, so OK in the second run writes Sunset
    // and harbour.
    dialog->CallAfter([this] { Click(dialog, wxID_OK); });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_EQ(keywords, Strings({"Sunset", "harbour"}));
}

TEST_F(KeywordsDialogTest, OkWithEveryKeywordRemovedEmptiesTheList)
{
    while (dialog->GetListBox()->GetCount() > 0) {
        // Remove needs a selection, so row 0 is selected afresh on each pass.
        dialog->GetListBox()->SetSelection(0);
        Click(dialog, DlgEditKeywords::kRemoveId);
    }
    dialog->CallAfter([this] { Click(dialog, wxID_OK); });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    // An empty box is written back too, instead of leaving the old keywords in place.
    EXPECT_TRUE(keywords.empty());
}

class ProgressDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner = new wxFrame(nullptr, wxID_ANY, wxT("mail wizard"));
        // The notice is a command event handled at the owner; id and sender are copied since the
        // event does not outlive the call.
        owner->Bind(EVT_WIZARD_NOTIFY, [this](wxCommandEvent& event) {
            ids.push_back(event.GetId());
            objects.push_back(event.GetEventObject());
        });
        owner->Show();
        progress = new ProgressDialog(owner, wxT("Please wait..."), wxDefaultPosition, wxSize(400, 300),
                                      wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW
                                          | wxFRAME_FLOAT_ON_PARENT);
        progress->Show();
        PumpEvents();
    }
    void TearDown() override
    {
        progress->Destroy();
        owner->Destroy();
        PumpEvents();
    }

    wxFrame* owner = nullptr;
    ProgressDialog* progress = nullptr;
    std::vector<int> ids;
    std::vector<wxObject*> objects;
};

TEST_F(ProgressDialogTest, ShowsTheBusyAnimationAndTheFirstMessage)
{
    EXPECT_EQ(progress->GetId(), 10712);
    EXPECT_EQ(progress->GetName(), wxT("frame"));
    EXPECT_EQ(progress->GetTitle(), wxT("Please wait..."));
    // ASSERT stops the test here, since the next lines dereference the pointer.
    ASSERT_NE(progress->GetAnimation(), nullptr) << "animation_progress_16.png in the program folder";
    EXPECT_EQ(progress->GetAnimation()->GetFrameCount(), 16);
    EXPECT_TRUE(progress->GetAnimation()->IsPlaying());
    EXPECT_EQ(progress->GetMessageText()->GetLabel(), wxT("Working..."));
    EXPECT_TRUE(progress->HasExtraStyle(wxWS_EX_BLOCK_EVENTS));
}

TEST_F(ProgressDialogTest, EveryCancelPostsOneNoticeAndTheWindowStays)
{
    for (int i = 0; i < 3; ++i)
        Click(progress, wxID_CANCEL);
    EXPECT_TRUE(ids.empty()) << "posted, not sent";
    PumpEvents();
    EXPECT_EQ(ids, (std::vector<int>{-1, -1, -1}));
    // The notice names the owner frame as its sender, not the progress window.
    EXPECT_EQ(objects[0], owner);
    EXPECT_TRUE(progress->IsShown());
}

TEST_F(ProgressDialogTest, ALongMessageGrowsTheTextNotTheWindow)
{
    const wxSize before = progress->GetSize();
    const int textBefore = progress->GetMessageText()->GetBestSize().x;
    progress->SetMessage(wxT("Resizing picture (12/240)... and a good deal more text than fits in the window"));
    PumpEvents();
    // The best size follows the label, so it shows the text growing while the window keeps its
    // size.
    EXPECT_GT(progress->GetMessageText()->GetBestSize().x, textBefore);
    EXPECT_EQ(progress->GetSize(), before);
}

}  // namespace
