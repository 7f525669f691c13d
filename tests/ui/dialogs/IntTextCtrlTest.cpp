// The integer field: parsing, the digit filter and the range check with its message.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/valtext.h>

#include "DialogsTestSupport.h"
#include "ui/wxIntTextCtrl.h"

namespace {

// Checks an integer field at three points: the parser that turns text into a 64-bit number, the
// validator that limits typing to digits, and the range check that runs when the text changes. The
// fixture puts one field in a frame, and tests set its bounds where they need them before sending
// text through SetValue or SetIntValue. MessageBoxRecorder collects the boxes this raises, while
// ownerSaw keeps what the frame's own handler read.
TEST(IntTextParse, ReadsTheLeadingNumberIn64Bits)
{
    struct Case
    {
        const char* text;
        int64_t expected;
    };
    // Leading zeros stay decimal, parsing ends at the first character that does not fit (12px
    // gives 12), and a number too long for 64 bits stops at INT64_MAX.
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"42", 42},
        {"007", 7},
        {"12px", 12},
        {"-5", -5},
        {"2147483648", 2147483648LL},
        {"99999999999", 99999999999LL},
        {"999999999999999999999999", INT64_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wxIntTextCtrl::ParseNumber(wxString::FromUTF8(c.text)), c.expected) << c.text;
}

class IntTextCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("int"));
        field = new wxIntTextCtrl(frame, 5001, wxT("10"));
        // Command events travel up to the frame, and the handler reads the field itself, so it
        // records the text as it stands at that moment.
        frame->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ownerSaw.push_back(field->GetValue()); });
    }
    void TearDown() override { frame->Destroy(); PumpEvents(); }

    const wxString rangeMessage = wxT("The number can only be between 1 and 500");

    wxFrame* frame = nullptr;
    wxIntTextCtrl* field = nullptr;
    std::vector<wxString> ownerSaw;
};

TEST_F(IntTextCtrlTest, OnlyDigitsPassTheFilter)
{
    auto* validator = dynamic_cast<wxTextValidator*>(field->GetValidator());
    ASSERT_NE(validator, nullptr);
    // IsValid returns the error text, so an empty string means the value was accepted.
    EXPECT_TRUE(validator->IsValid(wxT("0123456789")).empty());
    EXPECT_FALSE(validator->IsValid(wxT("-5")).empty());
    EXPECT_FALSE(validator->IsValid(wxT("1e3")).empty());
}

TEST_F(IntTextCtrlTest, OutOfRangeTextIsReportedAndReplacedByTheBound)
{
    field->minimum = 1;
    field->maximum = 500;
    struct Case
    {
        const char* typed;
        const char* after;
        bool message;
    };
    // Empty text parses as 0, which is below the minimum of 1, so it is replaced just like a typed
    // 0.
    const Case cases[] = {
        {"250", "250", false},
        {"", "1", true},
        {"0", "1", true},
        {"500", "500", false},
        {"501", "500", true},
        {"99999999999", "500", true},
    };
    for (const Case& c : cases) {
        MessageBoxRecorder recorder;
        // ChangeValue sends no wxEVT_TEXT, so the reset to 250 does not reach the owner's handler.
        field->ChangeValue(wxT("250"));
        field->SetValue(wxString::FromUTF8(c.typed));
        EXPECT_EQ(field->GetValue(), wxString::FromUTF8(c.after)) << c.typed;
        ASSERT_EQ(recorder.boxes.size(), c.message ? 1u : 0u) << c.typed;
        if (c.message) {
            EXPECT_EQ(recorder.boxes[0].message, rangeMessage);
            EXPECT_EQ(recorder.boxes[0].title, wxT("Error!"));
        }
    }
}

TEST_F(IntTextCtrlTest, TypingPastTheMaximumStopsAtTheCrossingDigit)
{
    field->minimum = 1;
    field->maximum = 500;
    MessageBoxRecorder recorder;
    field->SetValue(wxT("6"));
    field->SetValue(wxT("60"));
    EXPECT_TRUE(recorder.boxes.empty());
    // 6 and 60 lie within 1 to 500; 600 is the first to cross.
    field->SetValue(wxT("600"));
    EXPECT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(field->GetValue(), wxT("500"));
    EXPECT_EQ(field->GetIntValue(), 500);
    EXPECT_EQ(ownerSaw.back(), wxT("500")) << "the owner's handler still runs";
}

TEST_F(IntTextCtrlTest, SetIntValueIsCheckedLikeTyping)
{
    MessageBoxRecorder recorder;
    // The digit filter refuses a minus sign, but SetIntValue is not held back by it; -7 lies in
    // the default range, so no box appears.
    field->SetIntValue(-7);
    EXPECT_EQ(field->GetValue(), wxT("-7")) << "negative numbers can still be shown";
    EXPECT_EQ(field->GetIntValue(), -7);
    EXPECT_TRUE(recorder.boxes.empty());

    field->minimum = 0;
    field->maximum = 100;
    field->SetIntValue(250);
    EXPECT_EQ(field->GetValue(), wxT("100"));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].message, wxT("The number can only be between 0 and 100"));
}

TEST_F(IntTextCtrlTest, DefaultRangeClampsNumbersBeyond32Bits)
{
    MessageBoxRecorder recorder;
    field->SetValue(wxT("2147483647"));
    EXPECT_TRUE(recorder.boxes.empty());
    // The default maximum is 2147483647, so one more is clamped and reported.
    field->SetValue(wxT("2147483648"));
    EXPECT_EQ(field->GetValue(), wxT("2147483647"));
    EXPECT_EQ(recorder.boxes.size(), 1u);
    field->ChangeValue(wxT(""));
    EXPECT_EQ(field->GetIntValue(), 0);
}

}  // namespace
