/*
 * Checks the sliders' arithmetic between value, thumb position and pointer, and the events they
 * send while clicked or dragged. The fixture writes the images, puts the sliders on a panel and
 * listens on the frame, so events are recorded after travelling up through the parents. Mouse
 * input is made up and handed straight to the slider's handler, which makes its effect visible as
 * soon as the call returns. The press notice is the exception: it is queued and arrives when
 * pending events are run.
 */
#include <gtest/gtest.h>

#include <vector>
#include <wx/frame.h>
#include <wx/panel.h>

#include "ControlsTestSupport.h"
#include "app/common/ProgramEvents.h"
#include "ui/ZKProgressSlider.h"
#include "ui/ZKSlider.h"
#include "ui/ZKSliderEvent.h"

namespace {

// The y coordinate is fixed, so a test steers by x alone. The button state is set explicitly
// because a motion event made by hand does not know whether the button is held.
void Mouse(wxWindow* window, wxEventType type, int x, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, 5));
    event.SetLeftDown(leftDown);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

class SliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Track 220 wide, thumb 20: travel 200 without margins.
        graphics.WriteImage(wxT("track.png"), 220, 16);
        graphics.WriteImage(wxT("thumb.png"), 20, 12);
        for (const wxChar* name : {wxT("l.png"), wxT("r.png"), wxT("pl.png"), wxT("pr.png")})
            graphics.WriteImage(name, 6, 16);
        graphics.WriteImage(wxT("m.png"), 4, 16);
        graphics.WriteImage(wxT("pm.png"), 4, 16);
        frame = new wxFrame(nullptr, wxID_ANY, wxT("sliders"), wxDefaultPosition, wxSize(400, 200));
        // The frame would stretch a single child; the panel keeps the sliders' own sizes.
        panel = new wxPanel(frame);
        // Each event is noted by a letter and its value, so a whole sequence can be compared as
        // one string through Kinds(). The case matters: 'T' and 'S' are the slider's own events,
        // 't', 'r' and 'u' the standard ones. 'u' carries a placeholder 0.
        frame->Bind(EVT_ZKSLIDER_SET, [this](ZKSliderEvent& e) { events.push_back({'S', e.GetValue()}); });
        frame->Bind(EVT_ZKSLIDER_TRACK, [this](ZKSliderEvent& e) { events.push_back({'T', e.GetValue()}); });
        frame->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& e) { events.push_back({'t', e.GetPosition()}); });
        frame->Bind(wxEVT_SCROLL_THUMBRELEASE, [this](wxScrollEvent& e) { events.push_back({'r', e.GetPosition()}); });
        frame->Bind(wxEVT_COMMAND_SLIDER_UPDATED, [this](wxCommandEvent&) { events.push_back({'u', 0}); });
        // Counted apart from the list, because it arrives later than the events sent directly.
        frame->Bind(EVT_SLIDER_CHANGED, [this](wxCommandEvent&) { ++presses; });
    }
    void TearDown() override
    {
        frame->Destroy();
        // Run while the fixture's members still exist, since the handlers bound above write to
        // them.
        RunPendingEvents();
    }
    ZKSlider* Single(int min, int max, int left = 0, int right = 0)
    {
        // The panel owns the slider and deletes it with the frame, so tests do not delete what
        // they get from here.
        return new ZKSlider(panel, 6010, graphics.Path(wxT("track.png")), graphics.Path(wxT("thumb.png")),
                            min, max, left, right);
    }
    std::string Kinds() const
    {
        std::string kinds;
        for (const auto& e : events)
            kinds += e.first;
        return kinds;
    }

    GraphicsFolder graphics;
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    std::vector<std::pair<char, int>> events;
    int presses = 0;
};

TEST_F(SliderTest, GeometryMapsValuesToThumbPositionsAndBack)
{
    ZKSlider* slider = Single(0, 100);
    ASSERT_TRUE(slider->GetHandle());
    EXPECT_EQ(wxSize(220, 16), slider->GetSize());
    // Travel is the track width less the thumb and both margins: 220 - 20 = 200. With margins of
    // 10 on each side, as further down, it is 180.
    EXPECT_EQ(200, slider->GetTravelLength());
    // Position is value * travel / range, so 33 gives 33 * 200 / 100 = 66.
    struct Case { int value, position; } cases[] = {{0, 0}, {50, 100}, {100, 200}, {33, 66}};
    for (const Case& c : cases) {
        slider->SetValue(c.value);
        EXPECT_EQ(c.position, slider->GetThumbPosition()) << c.value;
    }
    // Half the thumb, 10 pixels, is taken off the pointer position first: 110 becomes 100, and 100
    // of 200 is the value 50.
    EXPECT_EQ(50, slider->ValueFromPosition(10 + 100)) << "the thumb centre follows the pointer";
    // Integer division: 100 values over 200 pixels give 0, while the range of 400 over 180 pixels
    // below gives 2.
    EXPECT_EQ(0, slider->GetValuePerPixel());

    ZKSlider* margins = Single(-50, 350, 10, 10);
    EXPECT_EQ(180, margins->GetTravelLength());
    EXPECT_EQ(2, margins->GetValuePerPixel());
    margins->SetValue(-50);
    // The smallest value sits at the left margin, not at pixel 0, even when that value is
    // negative.
    EXPECT_EQ(10, margins->GetThumbPosition());
}

TEST_F(SliderTest, ValuesAreClampedOnlyWhenSet)
{
    ZKSlider* slider = Single(10, 20);
    EXPECT_EQ(0, slider->GetValue()) << "a new slider reports 0 until the first set";
    slider->SetValue(25);
    EXPECT_EQ(20, slider->GetValue());
    // The value 20 is now outside the range and stays so until the next SetValue; code that
    // changes the range has to set the value again if it wants it inside.
    slider->SetRange(0, 5);
    EXPECT_EQ(20, slider->GetValue()) << "SetRange does not clamp";
    slider->SetValue(3);
    EXPECT_EQ(3, slider->GetValue());
    slider->SetRange(9, 1);
    slider->SetValue(5);
    EXPECT_EQ(9, slider->GetValue()) << "minimum above maximum gives the minimum";
}

TEST_F(SliderTest, NewMinimumKeepsTheRelativePlace)
{
    // The distance from the minimum is scaled to the new range. Value 50 in 0..100 is halfway, and
    // halfway in 50..100 is 75; the two ends stay ends.
    struct Case { int value, newMin, expected; } cases[] = {{100, 50, 100}, {0, 50, 50}, {50, 50, 75}};
    for (const Case& c : cases) {
        ZKSlider* slider = Single(0, 100);
        slider->SetValue(c.value);
        slider->SetMin(c.newMin);
        EXPECT_EQ(c.expected, slider->GetValue()) << c.value;
        EXPECT_EQ(c.newMin, slider->GetMin());
    }
}

TEST_F(SliderTest, EmptyRangeOrNoTravelDoesNotDivideByZero)
{
    ZKSlider* equal = Single(0, 0);
    equal->SetValue(0);
    EXPECT_EQ(0, equal->GetThumbPosition());
    // With minimum and maximum equal, scaling would divide by a range of 0; the click has to end
    // at the one possible value. SetMin scales by the old range and meets the same case.
    Mouse(equal, wxEVT_LEFT_DOWN, 150, true);
    EXPECT_EQ(0, equal->GetValue());
    equal->SetMin(0);
    equal->Update();

    // Margins wider than the track leave no travel.
    ZKSlider* cramped = Single(0, 100, 150, 150);
    EXPECT_LE(cramped->GetTravelLength(), 0);
    EXPECT_EQ(0, cramped->GetValuePerPixel());
    cramped->SetValue(60);
    EXPECT_EQ(150, cramped->GetThumbPosition());
    Mouse(cramped, wxEVT_LEFT_DOWN, 5, true);
    EXPECT_EQ(0, cramped->GetValue());
    // Showing the frame lets the sliders be painted with these ranges too.
    frame->Show();
    frame->Update();
}

TEST_F(SliderTest, TrackClickSetsTheValueAndDragTracksIt)
{
    ZKSlider* slider = Single(0, 100);
    frame->Show();  // the drag captures the mouse
    ASSERT_TRUE(PumpUntil([&] { return slider->IsShownOnScreen(); }, "the slider to be on the screen"));
    slider->SetValue(50);  // thumb from 100 to 120
    // Exactly on the thumb's left edge counts as outside: the value jumps.
    Mouse(slider, wxEVT_LEFT_DOWN, 100, true);
    EXPECT_FALSE(slider->IsDragging());
    // (100 - 10) * 100 / 200 = 45. The sequence "Sru" also shows that the SetValue call before it
    // sent nothing.
    EXPECT_EQ(45, slider->GetValue());
    EXPECT_EQ("Sru", Kinds());
    Mouse(slider, wxEVT_MOTION, 180, true);
    EXPECT_EQ(45, slider->GetValue()) << "no drag started";
    Mouse(slider, wxEVT_LEFT_UP, 180, false);
    EXPECT_EQ("Sru", Kinds());

    // Cleared so that the indices used below count from the start of the drag.
    events.clear();
    slider->SetValue(50);
    Mouse(slider, wxEVT_LEFT_DOWN, 105, true);  // inside, left of the centre
    EXPECT_TRUE(slider->IsDragging());
    // (105 - 10) * 100 / 200 is 47.5, cut to 47; the pointer at 160 then gives 150 / 2 = 75.
    EXPECT_EQ(47, slider->GetValue()) << "the thumb jumps to centre under the pointer";
    Mouse(slider, wxEVT_MOTION, 160, true);
    EXPECT_EQ(75, slider->GetValue());
    Mouse(slider, wxEVT_LEFT_UP, 160, false);
    EXPECT_FALSE(slider->IsDragging());
    // The press and the move each send 'T' and 't', and the release sends 'S', 'r' and 'u'.
    // Entries 0 and 4 are thus the first 'T' and the 'S'.
    EXPECT_EQ("TtTtSru", Kinds());
    EXPECT_EQ(47, events[0].second);
    EXPECT_EQ(75, events[4].second);
    EXPECT_EQ(75, events[5].second);

    EXPECT_EQ(0, presses) << "the press notice is queued";
    RunPendingEvents();
    // One for the click on the track and one for the press that began the drag; moves and releases
    // add none.
    EXPECT_EQ(2, presses);
}

TEST_F(SliderTest, ProgressSliderSwapsItsCapsAtTheEnds)
{
    ZKProgressSlider* slider = new ZKProgressSlider(
        panel, wxID_ANY, graphics.Path(wxT("l.png")), graphics.Path(wxT("m.png")),
        graphics.Path(wxT("r.png")), graphics.Path(wxT("pl.png")), graphics.Path(wxT("pm.png")),
        graphics.Path(wxT("pr.png")), graphics.Path(wxT("thumb.png")), 300, 0, 10);
    ASSERT_TRUE(slider->GetHandle());
    // That is 32 pixels, although 300 was passed to the constructor, so the test sets a wider size
    // itself before looking at the caps.
    EXPECT_EQ(wxSize(6 + 6 + 5 * 4, 16), slider->GetSize()) << "the best size wins over the width";
    slider->SetSize(wxSize(120, 16));
    slider->SetValue(0);
    EXPECT_FALSE(slider->DrawsProgressLeftCap());
    EXPECT_FALSE(slider->DrawsProgressRightCap());
    slider->SetValue(10);
    EXPECT_TRUE(slider->DrawsProgressLeftCap());
    EXPECT_TRUE(slider->DrawsProgressRightCap());
    frame->Show();
    frame->Update();

    // One unreadable image out of seven is enough for the control to get no native window. The
    // test then deletes the object itself.
    ZKProgressSlider* broken = new ZKProgressSlider(
        frame, wxID_ANY, graphics.Path(wxT("l.png")), graphics.Path(wxT("missing.png")),
        graphics.Path(wxT("r.png")), graphics.Path(wxT("pl.png")), graphics.Path(wxT("pm.png")),
        graphics.Path(wxT("pr.png")), graphics.Path(wxT("thumb.png")), 300, 0, 10);
    EXPECT_FALSE(broken->GetHandle());
    delete broken;
}

}  // namespace
