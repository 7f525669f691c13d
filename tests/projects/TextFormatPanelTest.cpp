// The story maker's text tools as real windows: the panel's controls, looks and hand-over to its owner,
// and what each tool does to a real rich-text field's selection.
#include <gtest/gtest.h>

#include <vector>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/frame.h>
#include <wx/richtext/richtextctrl.h>

#include "projects/StoryTextTools.h"
#include "projects/ZKTextFormatPanel.h"
#include "tests/projects/ColourAnswer.h"
#include "tests/support/ButtonClick.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "ui/XMLBitmapButton.h"

namespace {

// Gives each test its own frame, with the tool panel and a rich-text field as its children. The
// frame's handlers only record ids and never touch the field. A test therefore clicks a tool to
// check the panel's looks and hand-over, and calls ApplyStoryTextTool itself to change the text,
// passing the panel along as the source of the chosen face or colour.
class TextTools : public testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Story"), wxPoint(0, 0), wxSize(500, 400));
        tools = new ZKTextFormatPanel(frame, frame, wxID_ANY);
        field = new wxRichTextCtrl(frame, 168, wxString(), wxPoint(0, 120), wxSize(300, 200));
        // Relies on the tool ids being consecutive, from 523 for the face to 532 for right
        // alignment. Both event types are bound for every id, so received holds whatever the tools
        // send, in order of arrival. The field's id 168 lies outside this range.
        for (int id = ZKTextFormatPanel::ID_FACE; id <= ZKTextFormatPanel::ID_ALIGN_RIGHT; ++id) {
            frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { received.push_back(event.GetId()); }, id);
            frame->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) { received.push_back(event.GetId()); }, id);
        }
        frame->Show();
        Drain();
    }
    void TearDown() override
    {
        // Destroying a frame only queues it for deletion, so events are processed afterwards to
        // let it go before the next test. The panel and the field are deleted with it.
        frame->Destroy();
        Drain();
    }
    void Click(int id)
    {
        // Events are processed before returning, so a test can check the looks and received
        // straight after a click.
        ClickButton(tools, id);
        Drain();
    }
    // "Hello world" with the given point size, all of it selected.
    void Text(int size)
    {
        field->SetValue(wxT("Hello world"));
        wxTextAttr attr;
        attr.SetFontSize(size);
        attr.SetTextColour(wxColour(0, 0, 200));
        // SetStyleEx takes the end as one past the last character, so 0 to 11 covers the eleven
        // characters at 0 to 10. The flag puts size and colour on the characters and leaves the
        // paragraph's own style alone.
        field->SetStyleEx(wxRichTextRange(0, 11), attr, wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
        field->SelectAll();
    }
    // Positions count from 0, so 3 is the second "l" of "Hello".
    int SizeAt(long position)
    {
        wxTextAttr attr;
        field->GetStyle(position, attr);
        return attr.GetFontSize();
    }
    bool Selected(int id) { return tools->IsToolSelected(id); }

    wxFrame* frame = nullptr;
    ZKTextFormatPanel* tools = nullptr;
    wxRichTextCtrl* field = nullptr;
    std::vector<int> received;
};

TEST_F(TextTools, ThePanelHoldsTheFaceChoiceAndTheSkinnedTools)
{
    EXPECT_EQ(wxT("panel"), tools->GetName());
    auto* face = dynamic_cast<wxChoice*>(tools->FindWindow(ZKTextFormatPanel::ID_FACE));
    ASSERT_NE(nullptr, face);
    EXPECT_EQ(200, face->GetSize().x);
    EXPECT_GT(face->GetCount(), 0u);
    for (int id = ZKTextFormatPanel::ID_BOLD; id <= ZKTextFormatPanel::ID_ALIGN_RIGHT; ++id) {
        // The cast gives null both for a missing window and for one of another class; the
        // assertion then ends the test before the pointer is used, and prints the id.
        auto* button = dynamic_cast<XMLBitmapButton*>(tools->FindWindow(id));
        ASSERT_NE(nullptr, button) << id;
        EXPECT_EQ(wxT("TimeLine"), button->GetSection());
        EXPECT_FALSE(button->GetTooltipKey().IsEmpty());
    }
    // Until the user picks something, the panel reports an invalid colour and an empty face name.
    EXPECT_FALSE(tools->GetTextColour().IsOk());
    EXPECT_TRUE(tools->GetFace().IsEmpty());
}

TEST_F(TextTools, TogglesAndTheAlignmentGroupKeepTheirLooksAndEveryToolIsPassedOn)
{
    Click(ZKTextFormatPanel::ID_BOLD);
    EXPECT_TRUE(Selected(ZKTextFormatPanel::ID_BOLD));
    Click(ZKTextFormatPanel::ID_BOLD);
    EXPECT_FALSE(Selected(ZKTextFormatPanel::ID_BOLD));
    Click(ZKTextFormatPanel::ID_ITALIC);
    Click(ZKTextFormatPanel::ID_UNDERLINE);
    EXPECT_TRUE(Selected(ZKTextFormatPanel::ID_ITALIC) && Selected(ZKTextFormatPanel::ID_UNDERLINE));

    Click(ZKTextFormatPanel::ID_ALIGN_CENTRE);
    EXPECT_TRUE(Selected(ZKTextFormatPanel::ID_ALIGN_CENTRE));
    // The alignments exclude each other: choosing right has to release centre, whereas italic and
    // underline above stay selected together.
    Click(ZKTextFormatPanel::ID_ALIGN_RIGHT);
    EXPECT_FALSE(Selected(ZKTextFormatPanel::ID_ALIGN_CENTRE));
    EXPECT_TRUE(Selected(ZKTextFormatPanel::ID_ALIGN_RIGHT));
    // A second click on the selected alignment clears the whole group's look, and is still passed on.
    Click(ZKTextFormatPanel::ID_ALIGN_RIGHT);
    for (int id : {ZKTextFormatPanel::ID_ALIGN_LEFT, ZKTextFormatPanel::ID_ALIGN_CENTRE, ZKTextFormatPanel::ID_ALIGN_RIGHT})
        EXPECT_FALSE(Selected(id));
    Click(ZKTextFormatPanel::ID_SMALLER);
    Click(ZKTextFormatPanel::ID_BIGGER);
    // One id per click, in click order: bold twice (524), italic, underline, centre (531), right
    // twice (532), smaller (527), bigger (528). Switching a tool off is reported just like
    // switching it on.
    EXPECT_EQ((std::vector<int>{524, 524, 525, 526, 531, 532, 532, 527, 528}), received);

    tools->SetToolState(ZKTextFormatPanel::ID_ALIGN_LEFT, true);
    tools->SetToolState(ZKTextFormatPanel::ID_BOLD, true);
    EXPECT_TRUE(Selected(ZKTextFormatPanel::ID_ALIGN_LEFT) && Selected(ZKTextFormatPanel::ID_BOLD));
    tools->SetToolState(ZKTextFormatPanel::ID_FACE, true);  // not a skinned button: left alone
    EXPECT_FALSE(Selected(ZKTextFormatPanel::ID_FACE));
}

TEST_F(TextTools, AChosenFaceIsRememberedPassedOnAndSetOnTheSelection)
{
    wxChoice* face = tools->GetFaceChoice();
    ASSERT_GT(face->GetCount(), 0u);
    const wxString name = face->GetString(face->GetCount() - 1);
    // Setting the selection from code sends no event, so the one a user's choice would cause is
    // built and processed by hand below.
    face->SetSelection(static_cast<int>(face->GetCount()) - 1);
    wxCommandEvent chosen(wxEVT_CHOICE, ZKTextFormatPanel::ID_FACE);
    chosen.SetEventObject(face);
    face->GetEventHandler()->ProcessEvent(chosen);
    Drain();
    EXPECT_EQ(name, tools->GetFace());
    EXPECT_EQ(std::vector<int>{523}, received);

    Text(12);
    // Selects "Hello", positions 0 to 4. Position 1 below is therefore inside the change, and
    // position 8, in "world", is outside it.
    field->SetSelection(0, 5);
    ApplyStoryTextTool(*field, ZKTextFormatPanel::ID_FACE, *tools);
    wxTextAttr attr;
    field->GetStyle(1, attr);
    EXPECT_EQ(name, attr.GetFontFaceName());
    field->GetStyle(8, attr);
    EXPECT_NE(name, attr.GetFontFaceName());

    // A name missing from the list leaves the choice where it was, on the last entry; a known one
    // then moves it to entry 0.
    tools->SelectFace(wxT("No such face at all"));
    EXPECT_EQ(static_cast<int>(face->GetCount()) - 1, face->GetSelection());
    tools->SelectFace(face->GetString(0));
    EXPECT_EQ(0, face->GetSelection());
}

TEST_F(TextTools, ACancelledColourDialogChangesNothingAndAChosenColourColoursTheSelection)
{
    Text(12);
    {
        // Each answer lives in a block of its own, so this one is gone before the next is set up.
        // The count of 1 shows that the dialog really was asked for, and not skipped.
        ColourAnswer cancel(wxID_CANCEL, *wxRED);
        Click(ZKTextFormatPanel::ID_COLOUR);
        EXPECT_EQ(1, cancel.shown);
    }
    EXPECT_FALSE(tools->GetTextColour().IsOk());
    EXPECT_TRUE(received.empty());
    // Even a colour event that arrives anyway leaves the text as it was.
    ApplyStoryTextTool(*field, ZKTextFormatPanel::ID_COLOUR, *tools);
    wxTextAttr attr;
    field->GetStyle(2, attr);
    EXPECT_EQ(wxColour(0, 0, 200), attr.GetTextColour());

    {
        ColourAnswer ok(wxID_OK, wxColour(200, 10, 30));
        Click(ZKTextFormatPanel::ID_COLOUR);
    }
    EXPECT_EQ(wxColour(200, 10, 30), tools->GetTextColour());
    // Holds a single 529 although the colour tool was clicked twice, as the cancelled click passed
    // nothing on.
    EXPECT_EQ(std::vector<int>{529}, received);
    // The click only stored the colour in the panel; the selected text changes here.
    ApplyStoryTextTool(*field, ZKTextFormatPanel::ID_COLOUR, *tools);
    field->GetStyle(2, attr);
    EXPECT_EQ(wxColour(200, 10, 30), attr.GetTextColour());
}

// The limits hold only at the exact values: 24 stays 24 and 6 stays 6, but 30 still grows to 31
// and 4 still shrinks to 3. Clamping to a range instead would break those last two rows.
TEST_F(TextTools, SizeStepsStopAtSixAndTwentyFourOnlyByEquality)
{
    const struct {
        int size, tool, result;
    } cases[] = {
        {23, ZKTextFormatPanel::ID_BIGGER, 24},
        {24, ZKTextFormatPanel::ID_BIGGER, 24},
        {7, ZKTextFormatPanel::ID_SMALLER, 6},
        {6, ZKTextFormatPanel::ID_SMALLER, 6},
        {24, ZKTextFormatPanel::ID_SMALLER, 23},
        {30, ZKTextFormatPanel::ID_BIGGER, 31},  // already above: keeps growing
        {30, ZKTextFormatPanel::ID_SMALLER, 29},
        {4, ZKTextFormatPanel::ID_SMALLER, 3},
    };
    for (const auto& c : cases) {
        // Writes the text anew at the row's size and selects it all, so no row depends on the one
        // before.
        Text(c.size);
        ApplyStoryTextTool(*field, c.tool, *tools);
        EXPECT_EQ(c.result, SizeAt(3)) << c.size << " tool " << c.tool;
    }
    // The change is undoable.
    Text(12);
    ApplyStoryTextTool(*field, ZKTextFormatPanel::ID_BIGGER, *tools);
    EXPECT_EQ(13, SizeAt(3));
    // A single undo has to bring 13 back to 12, so the tool must make its change as one undoable
    // step.
    field->Undo();
    EXPECT_EQ(12, SizeAt(3));
    // Without a selection the text stays as it is.
    field->SelectNone();
    ApplyStoryTextTool(*field, ZKTextFormatPanel::ID_BIGGER, *tools);
    EXPECT_EQ(12, SizeAt(3));
}

TEST_F(TextTools, BoldItalicUnderlineToggleOnAUniformSelectionAndTheToolsFollowTheText)
{
    Text(12);
    field->SetSelection(0, 5);
    ApplyStoryTextTool(*field, ZKTextFormatPanel::ID_BOLD, *tools);
    // True only when all of the selected text is bold, which is also the condition for the next
    // click on bold to remove it.
    EXPECT_TRUE(field->IsSelectionBold());
    ApplyStoryTextTool(*field, ZKTextFormatPanel::ID_ITALIC, *tools);
    ApplyStoryTextTool(*field, ZKTextFormatPanel::ID_ALIGN_CENTRE, *tools);
    // No button was clicked in this test, so the looks checked below come from the text alone,
    // through this call.
    ShowStoryTextState(*tools, *field);
    EXPECT_TRUE(Selected(ZKTextFormatPanel::ID_BOLD));
    EXPECT_TRUE(Selected(ZKTextFormatPanel::ID_ITALIC));
    EXPECT_FALSE(Selected(ZKTextFormatPanel::ID_UNDERLINE));
    EXPECT_TRUE(Selected(ZKTextFormatPanel::ID_ALIGN_CENTRE));
    EXPECT_FALSE(Selected(ZKTextFormatPanel::ID_ALIGN_LEFT) || Selected(ZKTextFormatPanel::ID_ALIGN_RIGHT));

    // Bold again on the wholly bold part takes it away; the rest never was bold.
    ApplyStoryTextTool(*field, ZKTextFormatPanel::ID_BOLD, *tools);
    EXPECT_FALSE(field->IsSelectionBold());
    field->SetSelection(6, 11);
    // Alignment belongs to the paragraph, and the text is a single one. Aligning from "world"
    // therefore replaces the centring that was set while "Hello" was selected.
    ApplyStoryTextTool(*field, ZKTextFormatPanel::ID_ALIGN_RIGHT, *tools);
    ShowStoryTextState(*tools, *field);
    EXPECT_FALSE(Selected(ZKTextFormatPanel::ID_BOLD));
    EXPECT_TRUE(Selected(ZKTextFormatPanel::ID_ALIGN_RIGHT));
    EXPECT_FALSE(Selected(ZKTextFormatPanel::ID_ALIGN_CENTRE));

    // Without a selection bold changes the typing style, not the text.
    field->SelectNone();
    // Puts the caret inside "Hello". Underline has not been used on this text yet, so finding it
    // in the default style but not on the character at 3 shows where the tool put it.
    field->SetInsertionPoint(3);
    ApplyStoryTextTool(*field, ZKTextFormatPanel::ID_UNDERLINE, *tools);
    EXPECT_TRUE(field->GetDefaultStyleEx().GetFontUnderlined());
    wxTextAttr attr;
    field->GetStyle(3, attr);
    EXPECT_FALSE(attr.GetFontUnderlined());
}

}  // namespace
