// The new-entry date picker over a diary's dates: written days marked in the shown month only, a day
// already written refused, and the dialog's own answers.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/calctrl.h>

#include "projects/DlgDiaryDatePicker.h"
#include "projects/StoryProject.h"
#include "tests/projects/StoryTestSupport.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/MessageBoxRecorder.h"

namespace
{
// The dialog works on the model through a plain pointer, so the model has to outlive it. The
// destructor body takes the dialog down before the members are released.
struct PickerFixture
{
    PickerFixture()
    {
        FreshStoryMaker();
        model.reset(new StoryProject);
        model->SetCurrent(wxT("Diary"), STORY_DIARY);
        // Two entries share the 3rd of March in different years. A comparison that forgot the year
        // would mark the 17th in 2008 as well.
        for (const wxDateTime& date : {wxDateTime(3, wxDateTime::Mar, 2009), wxDateTime(17, wxDateTime::Mar, 2009),
                                       wxDateTime(3, wxDateTime::Mar, 2008)})
            model->AddDate(date);
        dialog = new DlgDiaryDatePicker(nullptr, model.get());
        calendar = dialog->GetCalendar();
    }
    ~PickerFixture()
    {
        // Destroy on a top-level window only schedules the deletion. Draining the events lets it
        // happen here, while the model still exists.
        dialog->Destroy();
        DrainGuiEvents();
    }
    // The month shown changes as when the user turns the page.
    void ShowMonth(const wxDateTime& date)
    {
        // SetDate moves the calendar without sending an event, so the page change is sent by hand.
        // Without it the dialog would not mark the new month.
        calendar->SetDate(date);
        wxCalendarEvent event(calendar, date, wxEVT_CALENDAR_PAGE_CHANGED);
        calendar->GetEventHandler()->ProcessEvent(event);
    }
    void Choose(const wxDateTime& date)
    {
        // As with the page change, the date is set first and the event follows, so a handler finds
        // the new date in the calendar as well as in the event.
        calendar->SetDate(date);
        wxCalendarEvent event(calendar, date, wxEVT_CALENDAR_SEL_CHANGED);
        calendar->GetEventHandler()->ProcessEvent(event);
    }
    std::vector<int> MarkedDays() const
    {
        std::vector<int> days;
        // Attributes are held by day number, and 1 to 31 are the valid numbers whatever month is
        // shown. A day without a mark gives null.
        for (size_t day = 1; day <= 31; ++day)
        {
            if (const wxCalendarDateAttr* attr = calendar->GetAttr(day))
            {
                // The colours are checked here, so each test that asks for the marked days also
                // checks how they are painted.
                EXPECT_EQ(wxColour(255, 255, 255), attr->GetTextColour());
                EXPECT_EQ(wxColour(214, 95, 64), attr->GetBackgroundColour());
                days.push_back(static_cast<int>(day));
            }
        }
        return days;
    }

    std::unique_ptr<StoryProject> model;
    // The dialog is released through Destroy and not by a smart pointer, because the toolkit
    // deletes its windows itself.
    DlgDiaryDatePicker* dialog;
    wxGenericCalendarCtrl* calendar;
};
}  // namespace

TEST(DlgDiaryDatePicker, BuiltAsTheStoryMakerShowsIt)
{
    PickerFixture picker;
    EXPECT_EQ(wxT("Create new diary entry"), picker.dialog->GetTitle());
    EXPECT_EQ(10000, picker.dialog->GetId());
    ASSERT_NE(nullptr, picker.calendar);
    EXPECT_EQ(10001, picker.calendar->GetId());
    EXPECT_EQ(wxT("CalendarCtrl"), picker.calendar->GetName());
    // The calendar starts on today with the time cut off, which the hour of 0 shows. Written dates
    // are midnights too, so the two can be compared directly.
    EXPECT_TRUE(picker.calendar->GetDate().IsSameDate(wxDateTime::Today()));
    EXPECT_EQ(0, picker.calendar->GetDate().GetHour());
    EXPECT_EQ(wxColour(255, 255, 255), picker.calendar->GetHighlightColourFg());
    EXPECT_EQ(wxColour(31, 79, 154), picker.calendar->GetHighlightColourBg());
    EXPECT_EQ(wxColour(214, 95, 64), picker.calendar->GetHeaderColourFg());
    EXPECT_EQ(*wxWHITE, picker.calendar->GetHeaderColourBg());
    EXPECT_EQ(9, picker.calendar->GetFont().GetPointSize());
    // The cast gives null for a missing window as well as for one of another class, so one check
    // covers both.
    EXPECT_NE(nullptr, wxDynamicCast(picker.dialog->FindWindow(5100), wxButton));
    EXPECT_NE(nullptr, wxDynamicCast(picker.dialog->FindWindow(5101), wxButton));
}

TEST(DlgDiaryDatePicker, MarksTheWrittenDaysOfTheShownMonth)
{
    PickerFixture picker;
    // The calendar opened on today's month. SetDate sends no event, so the marking has to be asked
    // for explicitly.
    picker.calendar->SetDate(wxDateTime(10, wxDateTime::Mar, 2009));
    picker.dialog->HighlightEntries();
    EXPECT_EQ((std::vector<int>{3, 17}), picker.MarkedDays());
    // Marks belong to day numbers and not to dates, so the 3rd and 17th would stay marked in April
    // unless the dialog cleared them on the page change.
    picker.ShowMonth(wxDateTime(10, wxDateTime::Apr, 2009));
    EXPECT_TRUE(picker.MarkedDays().empty());
    picker.ShowMonth(wxDateTime(1, wxDateTime::Mar, 2009));
    EXPECT_EQ((std::vector<int>{3, 17}), picker.MarkedDays());
    // March 2008 has its own entry on the 3rd only.
    picker.ShowMonth(wxDateTime(20, wxDateTime::Mar, 2008));
    EXPECT_EQ((std::vector<int>{3}), picker.MarkedDays());
    // Marking again replaces the calendar's attributes; the calendar deletes them once when it goes.
    for (int i = 0; i < 3; ++i)
        picker.dialog->HighlightEntries();
    EXPECT_EQ((std::vector<int>{3}), picker.MarkedDays());
}

TEST(DlgDiaryDatePicker, AWrittenDayIsRefusedAFreeOneReturned)
{
    PickerFixture picker;
    {
        // Each choice gets a recorder of its own, so the box from the refused day is not counted
        // against the free one.
        MessageBoxRecorder boxes;
        picker.Choose(wxDateTime(17, wxDateTime::Mar, 2009));
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ(wxT("There is already an existing diary entry for this date"), boxes.boxes[0].message);
        EXPECT_EQ(wxT("Entry already exists"), boxes.boxes[0].title);
    }
    // A refused day leaves the selected date invalid, which is how a caller can tell that nothing
    // was chosen.
    EXPECT_FALSE(picker.dialog->GetSelectedDate().IsValid());
    {
        MessageBoxRecorder boxes;
        picker.Choose(wxDateTime(18, wxDateTime::Mar, 2009));
        EXPECT_TRUE(boxes.boxes.empty());
    }
    // IsEqualTo compares the whole moment and not just the day, so the returned date must be
    // midnight as well.
    EXPECT_TRUE(picker.dialog->GetSelectedDate().IsEqualTo(wxDateTime(18, wxDateTime::Mar, 2009)));
}

TEST(DlgDiaryDatePicker, OkAndCancelEndTheDialogWithTheirIds)
{
    for (const int id : {5100, 5101})
    {
        // A modal dialog ends with one answer, so each button id gets a new dialog.
        PickerFixture picker;
        picker.calendar->SetDate(wxDateTime(18, wxDateTime::Mar, 2009));
        // The click is queued before ShowModal and runs in its loop. It is sent to the button and
        // travels up to the dialog, since command events pass to parent windows.
        picker.dialog->CallAfter([&picker, id] {
            wxCommandEvent click(wxEVT_BUTTON, id);
            click.SetEventObject(picker.dialog->FindWindow(id));
            picker.dialog->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
        });
        // The result is the id of the button itself, so callers compare with 5100 or 5101 and not
        // with wxID_OK.
        EXPECT_EQ(id, picker.dialog->ShowModal());
    }
}
