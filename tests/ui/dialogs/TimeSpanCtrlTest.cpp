// The part control through its time-span form: stepping with carries, typing, keys, clicks
// and the change notification.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "DialogsTestSupport.h"
#include "ui/wxTimeSpanCtrl.h"

namespace {

// Part indexes of a control showing hours, minutes and seconds.
constexpr int kHours = 0;
// Each field is followed by its label, so fields take the even indexes: 1 h 02 min 05 sec has 1 at
// 0, 02 at 2 and 05 at 4, with the labels at 1, 3 and 5.
constexpr int kMinutes = 2;
constexpr int kSeconds = 4;

class TimeSpanCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("time span"), wxDefaultPosition, wxSize(300, 120));
        ctrl = new wxTimeSpanCtrl(frame, 48, wxPoint(10, 10));
        frame->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) {
            // The inner spin button carries the same id as the control, so the id alone would not
            // tell their events apart.
            if (event.GetEventObject() == ctrl && event.GetId() == 48)
                ++notices;
        });
        // As the movie maker does: the range first, then the units.
        ctrl->SetRange(0, 86400 * 1000);
        ctrl->SetUnits(false, true, true, true);
        frame->Show();
    }
    void TearDown() override { frame->Destroy(); PumpEvents(); }

    // The movie maker's setting: hours, minutes and seconds from 0 to one day.
    void SetSeconds(int64_t seconds) { ctrl->SetRangeAndValue(seconds * 1000, 0, 86400 * 1000); }

    void Press(int keyCode, bool shift = false)
    {
        // The event is filled in by hand and handled before HandleWindowEvent returns, so a test
        // can check the value on the next line; no keyboard focus is needed.
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = keyCode;
        key.m_shiftDown = shift;
        key.SetEventObject(ctrl);
        ctrl->HandleWindowEvent(key);
    }

    wxString Shown() const
    {
        wxString text;
        for (size_t i = 0; i < ctrl->GetParts().size(); ++i)
            text += (i ? wxT(" ") : wxT("")) + ctrl->GetParts()[i].GetText();
        return text;
    }

    wxFrame* frame = nullptr;
    wxTimeSpanCtrl* ctrl = nullptr;
    int notices = 0;
};

TEST_F(TimeSpanCtrlTest, BuildsThePartsOfTheMovieMakersRange)
{
    // 3725 is 3600 + 2 * 60 + 5. SetSeconds passes milliseconds, while GetValue answers in
    // seconds.
    SetSeconds(3725);
    EXPECT_EQ(Shown(), wxT("1 h 02 min 05 sec"));
    const CtrlPart& hours = ctrl->GetParts()[kHours];
    EXPECT_EQ(hours.maximum, 24);
    EXPECT_FALSE(hours.zeroPadded);
    EXPECT_EQ(ctrl->GetTimeSpan().GetSeconds().GetValue(), 3725);
    EXPECT_EQ(notices, 0) << "setting the value is no user change";
}

TEST_F(TimeSpanCtrlTest, StepsWithCarriesBorrowsAndLimits)
{
    struct Case
    {
        int64_t start;
        int part;
        int key;
        int64_t expected;
        const char* what;
    };
    // Each row sets a total in seconds, steps one field and compares the new total. An upward step
    // adds the field's unit and then clamps: 84600 + 3600 is 88200, cut to 86400. At 86400 the
    // hour field already stands at its own maximum of 24, so it wraps to 0 instead, whereas a
    // second more is clamped. Downward, 3600 becomes 0:59:59 by borrowing through the empty
    // minutes.
    const Case cases[] = {
        {59, kSeconds, WXK_UP, 60, "seconds carry into minutes"},
        {3599, kSeconds, WXK_UP, 3600, "59:59 carries into the hours"},
        {3540, kMinutes, WXK_UP, 3600, "minutes carry into hours"},
        {300, kSeconds, WXK_DOWN, 299, "seconds borrow from minutes"},
        {3600, kSeconds, WXK_DOWN, 3599, "borrowing reaches past an empty minutes field"},
        {3600, kMinutes, WXK_DOWN, 3540, "minutes borrow from hours"},
        {0, kSeconds, WXK_DOWN, 0, "nothing to borrow: 0:00 stays 0:00"},
        {0, kHours, WXK_DOWN, 0, "the largest field does not go below 0"},
        {84600, kHours, WXK_UP, 86400, "23:30 plus an hour is clamped to the maximum"},
        {86400, kHours, WXK_UP, 0, "the hours wrap at their maximum"},
        {86400, kSeconds, WXK_UP, 86400, "stepping past the maximum is clamped"},
        {125, kMinutes, WXK_UP, 185, "plain step"},
    };
    for (const Case& c : cases) {
        SetSeconds(c.start);
        ctrl->SelectPart(c.part);
        Press(c.key);
        EXPECT_EQ(ctrl->GetValue(), c.expected) << c.what;
    }
}

TEST_F(TimeSpanCtrlTest, StepFromALabelPicksTheFirstField)
{
    SetSeconds(10);
    ctrl->SelectPart(kSeconds + 1);  // the "sec" label
    // A label cannot be stepped, so the hours are selected and stepped at once: 10 + 3600 is 3610.
    Press(WXK_UP);
    EXPECT_EQ(ctrl->GetSelected(), kHours);
    EXPECT_EQ(ctrl->GetValue(), 3610);
}

TEST_F(TimeSpanCtrlTest, WithoutWrapStepsStopAtTheFieldLimits)
{
    // wrap also governs the carry: with it off, 59 seconds cannot pass into minutes, and 1:00
    // cannot borrow to reach 0:59.
    ctrl->wrap = false;
    SetSeconds(59);
    ctrl->SelectPart(kSeconds);
    Press(WXK_UP);
    EXPECT_EQ(ctrl->GetValue(), 59);
    SetSeconds(60);
    Press(WXK_DOWN);
    EXPECT_EQ(ctrl->GetValue(), 60);
}

TEST_F(TimeSpanCtrlTest, TypingBuildsNumbersWithinTheField)
{
    SetSeconds(0);
    ctrl->SelectPart(kMinutes);
    Press('2');
    EXPECT_EQ(ctrl->GetValue(), 120);
    Press('3');
    EXPECT_EQ(ctrl->GetValue(), 23 * 60) << "2 then 3 gives 23, which ends the sequence";
    // Minutes end at 59, so a third digit cannot fit after 23, and the 7 below stands alone
    // because 70 is already too large.
    Press('4');
    EXPECT_EQ(ctrl->GetValue(), 4 * 60) << "the next digit starts a new number";
    Press('7');
    Press(WXK_NUMPAD1);
    EXPECT_EQ(ctrl->GetValue(), 1 * 60) << "7 cannot take another digit, so 1 starts anew";
    Press('5');
    Press(WXK_LEFT);  // any other key ends the sequence
    ctrl->SelectPart(kMinutes);
    Press('6');
    EXPECT_EQ(ctrl->GetValue(), 6 * 60);
    // Seven digits were accepted and each sent one notice; Left and SelectPart sent none.
    EXPECT_EQ(notices, 7);
}

TEST_F(TimeSpanCtrlTest, ADigitAboveTheFieldMaximumChangesNothing)
{
    ctrl->SetRangeAndValue(0, 0, 5 * 3600 * 1000);
    ctrl->Prepare();
    // Checked first, because the 6 below is refused only when the field ends at 5.
    ASSERT_EQ(ctrl->GetParts()[kHours].maximum, 5);
    ctrl->SelectPart(kHours);
    Press('6');
    EXPECT_EQ(ctrl->GetValue(), 0);
    EXPECT_EQ(notices, 0);
}

TEST_F(TimeSpanCtrlTest, AnUnlimitedFieldStopsTypingBeforeItsNumberOverflows)
{
    // A range of 0 to 0 means no limit, so the day field has no range maximum to stop the digits.
    ctrl->SetRange(0, 0);
    ctrl->SetUnits(true, true, true, true);
    // Four fields and four labels; with days in front the fields sit at 0, 2, 4 and 6, so kHours
    // and the others do not apply.
    ASSERT_EQ(ctrl->GetParts().size(), 8u);
    ctrl->SelectPart(0);
    for (int i = 0; i < 14; ++i)
        Press('9');
    // Held in 64 bits because the day count times 86400 can pass the 32-bit range.
    const int64_t days = ctrl->GetParts()[0].value;
    EXPECT_GT(days, 0);
    EXPECT_LE(days, INT32_MAX);
    EXPECT_EQ(ctrl->GetValue(), days * 86400 + ctrl->GetParts()[2].value * 3600
                                    + ctrl->GetParts()[4].value * 60 + ctrl->GetParts()[6].value);
}

TEST_F(TimeSpanCtrlTest, KeysMoveClearAndJump)
{
    SetSeconds(3725);
    ctrl->SelectPart(kMinutes);
    // Clearing takes the field's 2 * 60 seconds off 3725.
    Press(WXK_BACK);
    EXPECT_EQ(ctrl->GetValue(), 3605) << "Back clears the field and the total follows";
    Press(WXK_RIGHT);
    EXPECT_EQ(ctrl->GetSelected(), kSeconds);
    Press(WXK_RIGHT);
    EXPECT_EQ(ctrl->GetSelected(), kHours) << "after the last field comes the first";
    Press(WXK_LEFT);
    EXPECT_EQ(ctrl->GetSelected(), kSeconds) << "before the first field comes the last";
    Press(WXK_HOME);
    EXPECT_EQ(ctrl->GetSelected(), kHours);
    Press(WXK_END);
    EXPECT_EQ(ctrl->GetSelected(), kSeconds);
    Press(WXK_DELETE);
    EXPECT_EQ(ctrl->GetValue(), 3600);
}

TEST_F(TimeSpanCtrlTest, DisabledControlIgnoresKeys)
{
    SetSeconds(10);
    ctrl->SelectPart(kSeconds);
    ctrl->Enable(false);
    // Press hands the event straight to the control, so disabling does not stop its delivery; the
    // control has to ignore it.
    Press(WXK_UP);
    EXPECT_EQ(ctrl->GetValue(), 10);
}

TEST_F(TimeSpanCtrlTest, ClicksSelectThePartUnderThePointerOnly)
{
    SetSeconds(3725);
    ctrl->SetSize(wxSize(ctrl->GetSize().x, 120));  // far taller than the text
    const CtrlPart& seconds = ctrl->GetParts()[kSeconds];
    ASSERT_TRUE(seconds.IsField());
    // Parts are hit from x = 3, three pixels apart, from the top down to the text height.
    int x = 3;
    // Adds up the four parts before the seconds, each with its width and a gap of 3, to find where
    // the seconds begin.
    for (int i = 0; i < kSeconds; ++i)
        x += ctrl->GetTextExtent(ctrl->GetParts()[i].GetText()).x + 3;
    EXPECT_EQ(ctrl->HitTest(wxPoint(x + 1, 2)), kSeconds);
    EXPECT_EQ(ctrl->HitTest(wxPoint(x + 1, 100)), -1);

    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(wxPoint(x + 1, 2));
    press.SetEventObject(ctrl);
    ctrl->HandleWindowEvent(press);
    EXPECT_EQ(ctrl->GetSelected(), kSeconds);
    // x = 4 lies in the hours part, so a hit test that ignored the height would move the selection
    // to the hours.
    press.SetPosition(wxPoint(4, 100));
    ctrl->HandleWindowEvent(press);
    EXPECT_EQ(ctrl->GetSelected(), kSeconds) << "a click below the texts selects nothing";
}

TEST_F(TimeSpanCtrlTest, SpinButtonStepsAndItsOwnEventsStayInside)
{
    SetSeconds(59);
    ctrl->SelectPart(kSeconds);
    auto* spin = dynamic_cast<wxSpinButton*>(ctrl->FindWindow(wxT("wxSpinButton")));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->GetId(), ctrl->GetId());
    wxSpinEvent up(wxEVT_SPIN_UP, spin->GetId());
    up.SetEventObject(spin);
    spin->HandleWindowEvent(up);
    EXPECT_EQ(ctrl->GetValue(), 60);
    wxSpinEvent own(wxEVT_SPIN, spin->GetId());
    own.SetEventObject(spin);
    spin->HandleWindowEvent(own);
    EXPECT_EQ(notices, 1) << "only the control's own change reaches the owner";
}

TEST_F(TimeSpanCtrlTest, TheRangeChoosesTheUnitsShown)
{
    struct Case
    {
        int64_t minimumSeconds;
        int64_t maximumSeconds;
        const char* parts;
    };
    // The minimum sets the smallest unit and the maximum the largest. A minimum of 60 drops the
    // seconds, and a larger unit appears only when the maximum exceeds it, so 3600 shows minutes
    // but no hours. A maximum of 0 sets no limit, even with a minimum above it.
    const Case cases[] = {
        {0, 0, "0 days 0 h 00 min 00 sec"},
        {0, 60, "0 sec"},
        {0, 3600, "0 min 00 sec"},
        {0, 86400, "0 h 00 min 00 sec"},
        {60, 0, "0 days 0 h 01 min"},
        {3600, 7200, "1 h"},
        {86400, 0, "1 days"},
    };
    for (const Case& c : cases) {
        ctrl->SetRange(c.minimumSeconds * 1000, c.maximumSeconds * 1000);
        ctrl->SetUnits(true, true, true, true);
        // 0 is raised to the minimum, which is why the row from 3600 shows 1 h.
        ctrl->SetValue(0);
        wxString shown = Shown();
        EXPECT_EQ(shown, wxString::FromUTF8(c.parts)) << c.minimumSeconds << ".." << c.maximumSeconds;
    }
}

}  // namespace
