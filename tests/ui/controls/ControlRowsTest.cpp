/*
 * Builds controls from XML rows and checks what each item turns into, where it is placed and how
 * it is found again. The fixture writes the images, loads one skin and creates a toolbar inside a
 * top panel. The factory functions read a section and row and fill arrays of tool items, which
 * then go into the toolbar or a sizer or are searched by id. Window ids are the skin's ID plus
 * 5999, so ID 3 becomes 6002. Controls need the skin and a parent window to be in place first.
 */
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "ControlsTestSupport.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/ToolItem.h"
#include "ui/Toolbar.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapButton.h"
#include "ui/ZKProgressSlider.h"
#include "ui/ZKSlider.h"
#include "ui/wxTrnspStaticText.h"

namespace {

// Rows differ in their targets: Row mixes items for the top panel and the toolbar, Dialog is meant
// for a sizer, and Bar holds its items one level deeper in Tools. Mixed letter case, an unknown
// type, a foreign element and an absent picture are there as edge cases, and the tests count
// positions, so inserting an item shifts their indexes.
const char* const kRowSkin = R"(<Controls>
  <View>
    <Row>
      <Item Type="bitmapbutton" Graphic="btn.png" ID="3" Toolbar="top" Alignment="CENTER_VERTICAL" Padding="LEFT" Margin="4" Tooltip="Tip"/>
      <Item Type="SPACER" Margin="10" Alignment="RIGHT"/>
      <Item Type="BITMAPBUTTON" Graphic="btn.png" ID="4" Text="Go" Alignment="RIGHT"/>
      <Item Type="TEXTLABEL" ID="0" Text="Label"/>
      <Item Type="CHOICE" ID="8"/>
      <Item Type="BITMAPBUTTON" Graphic="missing.png" ID="9"/>
      <Item Type="PROGRESSSLIDER" ID="11" LeftGraphic="cap.png" MidGraphic="mid.png" RightGraphic="cap.png"
            ProgressLeftGraphic="cap.png" ProgressMidGraphic="mid.png" ProgressRightGraphic="cap.png"
            ThumbGraphic="thumb.png" Widht="150" Width="999" Min="0" Max="10"/>
      <Item Type="WHATEVER" ID="12"/>
      <NotAnItem Type="TEXTCONTROL" ID="13"/>
    </Row>
    <Dialog>
      <Item Type="TEXTCONTROL" ID="20" Toolbar="TOP" Proportion="1"/>
      <Item Type="SPACER" Margin="6" Toolbar="TOP"/>
      <Item Type="SEARCHGROUP" ID="21" Toolbar="TOP" Frame="Search" TextID="22" TextWidth="90" CancelBtnID="23" CancelGraphic="btn.png"/>
    </Dialog>
    <Bar><Tools>
      <Item Type="SLIDER" ID="30" Graphic="track.png" ThumbGraphic="thumb.png" Min="0" Max="0"/>
      <Item Type="BITMAPBUTTON" Graphic="btn.png" ID="31" Toolbar="TOP"/>
    </Tools></Bar>
    <Slider Type="Slider" ID="40" Graphic="track.png" ThumbGraphic="thumb.png" Min="0" Max="100" Tooltip="Zoom"/>
    <LowerSlider Type="slider" ID="41" Graphic="track.png" ThumbGraphic="thumb.png"/>
    <PhotoToolbarBkgdBitmaps Left="tl.png" Right="tr.png" Middle="tm.png"/>
  </View>
  <Search><BitmapFrame><Item Type="LEFT" Graphic="edge.png"/></BitmapFrame></Search>
</Controls>)";

class RowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pictures are written before any control asks for them. missing.png is left out
        // deliberately, since one test needs a button whose bitmap can't be loaded.
        graphics.WriteImage(wxT("btn.png"), 100, 20);
        graphics.WriteImage(wxT("cap.png"), 5, 12);
        graphics.WriteImage(wxT("mid.png"), 3, 12);
        graphics.WriteImage(wxT("thumb.png"), 10, 10);
        graphics.WriteImage(wxT("track.png"), 120, 12);
        graphics.WriteImage(wxT("edge.png"), 2, 24);
        graphics.WriteImage(wxT("tl.png"), 10, 28);
        graphics.WriteImage(wxT("tr.png"), 12, 28);
        graphics.WriteImage(wxT("tm.png"), 4, 28);
        graphics.LoadSkin(kRowSkin);
        frame = new wxFrame(nullptr, wxID_ANY, wxT("rows"), wxDefaultPosition, wxSize(500, 200));
        top = new wxPanel(frame);
        // A child of the top panel, so a control's parent tells whether it was created for the
        // toolbar or for the panel itself.
        toolbar = new Toolbar(top, wxID_ANY);
    }
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents();
    }
    // Dereferences the global skin document, so it may be used after SetUp has loaded the skin and
    // not before.
    const SkinDocument& Skin() const { return *GetSkinDocument(); }

    GraphicsFolder graphics;
    wxFrame* frame = nullptr;
    wxPanel* top = nullptr;
    Toolbar* toolbar = nullptr;
};

// An item marked for the top goes to topList with the panel as parent; the others go to list with
// the toolbar as parent. List positions follow the order in the skin, without the top item:
// spacer, captioned button, label, choice, the button without a picture, progress slider and the
// unknown type.
TEST_F(RowsTest, RowItemsBecomeControlsWithSkinIds)
{
    ToolItemArray topList, list;
    ASSERT_TRUE(CreateControls(Skin(), top, toolbar, &topList, &list, wxT("View"), wxT("Row")));
    ASSERT_EQ(1u, topList.GetCount());
    ToolItem* first = topList[0];
    ZKBitmapButton* button = wxDynamicCast(first->control, ZKBitmapButton);
    ASSERT_TRUE(button) << "Type is upper-cased";
    // Without a Text attribute the item becomes the plain class; the captioned item below becomes
    // the XML variant and reads its style from the Dialogs section.
    EXPECT_FALSE(wxDynamicCast(first->control, XMLBitmapButton));
    EXPECT_EQ(top, button->GetParent());
    EXPECT_EQ(6002, button->GetId());
    EXPECT_EQ(0x900 | wxLEFT, first->flags) << "the skin's CENTER_VERTICAL word";
    EXPECT_EQ(4, first->border);
    EXPECT_FALSE(button->IsShown()) << "buttons start hidden";
    EXPECT_EQ(wxT("Tip"), button->GetTooltipKey());

    ASSERT_EQ(7u, list.GetCount()) << "elements other than Item are skipped";
    // A spacer keeps its place in the list as an item without a control, and its Margin becomes
    // the border.
    EXPECT_EQ(nullptr, list[0]->control);
    EXPECT_EQ(10, list[0]->border);
    XMLBitmapButton* captioned = wxDynamicCast(list[1]->control, XMLBitmapButton);
    ASSERT_TRUE(captioned);
    EXPECT_EQ(wxT("Go"), captioned->GetCaptionKey());
    EXPECT_EQ(wxT("Dialogs"), captioned->GetSection());
    EXPECT_EQ(toolbar, captioned->GetParent());

    wxTrnspStaticText* label = wxDynamicCast(list[2]->control, wxTrnspStaticText);
    ASSERT_TRUE(label);
    // Automatically assigned window ids are negative, so any negative value is folded into
    // wxID_ANY before the comparison.
    EXPECT_EQ(wxID_ANY, label->GetId() < 0 ? wxID_ANY : label->GetId()) << "ID 0 gives no fixed window id";
    EXPECT_EQ(5999, list[2]->id);
    // The spacer has no ID and counts as 0, which also gives 5999. The lookup ends at the first
    // item with that id, and that one has no control.
    EXPECT_EQ(nullptr, FindToolControl(list, 5999)) << "the spacer before it has that id too";
    EXPECT_TRUE(label->IsShown());
    EXPECT_EQ(6007, wxDynamicCast(list[3]->control, wxChoice)->GetId());

    EXPECT_TRUE(list[4]->control && !list[4]->control->GetHandle()) << "missing bitmap: object kept";
    // No window exists, so no parent will delete this object; the flag records that the item owns
    // it.
    EXPECT_TRUE(list[4]->ownsControl);
    ZKProgressSlider* progress = wxDynamicCast(list[5]->control, ZKProgressSlider);
    ASSERT_TRUE(progress && progress->GetHandle());
    EXPECT_EQ(6010, progress->GetId());
    EXPECT_EQ(nullptr, list[6]->control) << "an unknown type acts as a spacer";
    EXPECT_EQ(6011, list[6]->id);

    EXPECT_FALSE(CreateControls(Skin(), top, toolbar, &topList, &list, wxT("View"), wxT("None")));
    EXPECT_FALSE(CreateControls(Skin(), top, toolbar, &topList, &list, wxT("Gone"), wxT("Row")));
}

// Repeats the cycle because removing must detach and hide the controls without destroying them, so
// the same list can be shown again. Of the seven items six are placed, since the button without a
// window is left out.
TEST_F(RowsTest, ToolbarShowsAndHidesARowAsOftenAsAsked)
{
    ToolItemArray topList, list;
    ASSERT_TRUE(CreateControls(Skin(), top, toolbar, &topList, &list, wxT("View"), wxT("Row")));
    for (int round = 0; round < 3; ++round) {
        AddToolItemsToSizer(toolbar, list);
        // Right group: the spacer and the captioned button; left: label, choice, progress, unknown.
        EXPECT_EQ(2u, toolbar->GetRightSizer()->GetItemCount()) << round;
        EXPECT_EQ(4u, toolbar->GetLeftSizer()->GetItemCount()) << round;
        EXPECT_TRUE(list[1]->control->IsShown());
        toolbar->RemoveToolItems(list);
        EXPECT_EQ(0u, toolbar->GetRightSizer()->GetItemCount()) << round;
        EXPECT_EQ(0u, toolbar->GetLeftSizer()->GetItemCount()) << round;
        EXPECT_FALSE(list[1]->control->IsShown());
    }
    toolbar->AddTool(list[1]->control, 0, wxALIGN_RIGHT, 0);
    toolbar->AddSpacer(5);
    // The spacer added after the tool doesn't raise the right group's count. ResetLayout then
    // empties both groups.
    EXPECT_EQ(1u, toolbar->GetRightSizer()->GetItemCount());
    toolbar->ResetLayout();
    EXPECT_EQ(0u, toolbar->GetLeftSizer()->GetItemCount());
    EXPECT_EQ(0u, toolbar->GetRightSizer()->GetItemCount());
}

// The two functions treat TOP items differently: CreateTools fills a toolbar and drops them,
// leaving one of Bar's two items, while the sizer variant accepts the three TOP items of Dialog.
TEST_F(RowsTest, ToolsAndSizerRowsTakeOnlyTheirOwnTargets)
{
    ToolItemArray tools;
    ASSERT_TRUE(CreateTools(Skin(), toolbar, tools, wxT("View"), wxT("Bar")));
    ASSERT_EQ(1u, tools.GetCount()) << "a TOP item has no target here";
    ZKSlider* slider = wxDynamicCast(tools[0]->control, ZKSlider);
    ASSERT_TRUE(slider && slider->GetHandle());
    EXPECT_FALSE(slider->IsShown());
    EXPECT_EQ(0, slider->GetThumbPosition()) << "Min = Max = 0 must not divide by zero";
    // Row has no Tools element inside it, so there is nothing to read and the call reports
    // failure.
    EXPECT_FALSE(CreateTools(Skin(), toolbar, tools, wxT("View"), wxT("Row")));

    wxPanel* dialog = new wxPanel(frame);
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    dialog->SetSizer(sizer);
    ToolItemArray items;
    ASSERT_TRUE(CreateControlsInSizer(Skin(), dialog, items, sizer, wxT("View"), wxT("Dialog")));
    ASSERT_EQ(3u, items.GetCount());
    ASSERT_EQ(3u, sizer->GetItemCount());
    EXPECT_TRUE(sizer->GetItem(size_t(1))->IsSpacer());
    // A spacer's margin serves as both width and height in the sizer.
    EXPECT_EQ(wxSize(6, 6), sizer->GetItem(size_t(1))->GetMinSize());
    EXPECT_EQ(1, sizer->GetItem(size_t(0))->GetProportion());

    // The group is one control in the list; its text field and cancel button are child windows
    // with ids of their own, 22 and 23 plus 5999.
    wxWindow* search = FindToolControl(items, 6020);
    ASSERT_TRUE(search);
    wxTextCtrl* field = wxDynamicCast(search->FindWindow(6021), wxTextCtrl);
    ASSERT_TRUE(field);
    // The width comes from TextWidth and the height from edge.png, the one piece of the Search
    // frame, which is 24 high.
    EXPECT_EQ(wxSize(90, 24), field->GetMinSize()) << "left edge height without corners";
    EXPECT_TRUE(wxDynamicCast(search->FindWindow(6022), ZKBitmapButton));

    ToolItemArray empty;
    EXPECT_EQ(search, FindToolControlIn(empty, items, 6020));
}

// An id match without a control doesn't end the search across two lists: the spacer in the first
// list is passed over in favour of the control in the second. An id that is in neither list gives
// null.
TEST_F(RowsTest, LookupFallsBackToTheSecondListForControllessItems)
{
    ToolItemArray first, second;
    first.Add(new ToolItem(nullptr, 6100, 0, 0, 10));
    wxPanel* control = new wxPanel(top);
    second.Add(new ToolItem(control, 6100, 0, 0, 0));
    EXPECT_EQ(control, FindToolControlIn(first, second, 6100));
    EXPECT_EQ(nullptr, FindToolControlIn(first, second, 6101));
    EXPECT_EQ(nullptr, FindToolControl(first, 6100));
}

// Here the type is compared as written, so "slider" is refused, whereas row items accept any
// letter case. The result is also visible at once, unlike the slider that CreateTools makes, which
// starts hidden.
TEST_F(RowsTest, SliderElementNeedsTheExactType)
{
    const wxString key = wxT("Slider");
    ZKSlider* slider = CreateSlider(Skin(), wxT("View"), &key, top);
    ASSERT_TRUE(slider);
    EXPECT_EQ(6039, slider->GetId());
    EXPECT_TRUE(slider->IsShown());
    EXPECT_EQ(wxT("Zoom"), slider->GetTooltipKey());
    const wxString lower = wxT("LowerSlider");
    EXPECT_EQ(nullptr, CreateSlider(Skin(), wxT("View"), &lower, top));
    const wxString none = wxT("Nothing");
    EXPECT_EQ(nullptr, CreateSlider(Skin(), wxT("View"), &none, top));
}

// The element name is the given prefix followed by ToolbarBkgdBitmaps. An empty prefix finds no
// such element, so that call fails and leaves the background loaded before it in place. Once
// loaded, the 28 pixel bitmaps replace the default height of 30.
TEST_F(RowsTest, ToolbarBackgroundSetsHeightAndMiddleSpan)
{
    EXPECT_EQ(30, toolbar->GetMinimumHeight());
    ASSERT_TRUE(LoadToolbarBackground(Skin(), toolbar, wxT("Photo"), wxT("View")));
    EXPECT_FALSE(LoadToolbarBackground(Skin(), toolbar, wxString(), wxT("View")));
    EXPECT_TRUE(toolbar->HasBackground());
    EXPECT_EQ(28, toolbar->GetMinimumHeight());
    EXPECT_EQ(28, toolbar->GetBestSize().y);
    toolbar->SetSize(wxSize(200, 28));
    // The point holds the left and right limits of the middle part, not a position: the left piece
    // is 10 wide, and 200 - 12 leaves 188.
    EXPECT_EQ(wxPoint(10, 188), toolbar->GetMiddleSpan());
    frame->Show();
    toolbar->Refresh();
    // Forces the paint handler to run now with the background loaded; the test passes if drawing
    // completes.
    toolbar->Update();
}

}  // namespace
