/*
 * Records which years, months and days occur in a list of photos and turns the chosen dates into a
 * sorted list of accepted items. Rebuild walks the list, fills the year records, makes the year
 * buttons and accepts everything. A click changes the selection, empties the accepted items and
 * sends EVT_TIMELINE_FILTER; they stay empty until CollectAccepted runs over the list.
 * PositionToIndex and IndexToPosition then translate between that sorted result and the list. In
 * the selection, a year or day of 0 or less and a month of -1 stand for "all".
 */
#include "views/TimeLineFilterControl.h"

#include <algorithm>
#include <cstdint>
#include <wx/intl.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinDocument.h"
#include "ui/Toolbar.h"
#include "ui/XMLBitmapButton.h"

namespace {

const wxChar* const kSection = wxT("TimeLine");
const wxChar* const kBackground = wxT("timeline_background.png");
constexpr int kMonthFlag = 32;

// wxTRANSLATE only marks these words for the message catalogue and leaves them in English. They
// are looked up when used, so the tables need no change when the language does.
const char* const kMonthNames[12] = {wxTRANSLATE("January"), wxTRANSLATE("February"), wxTRANSLATE("March"),
    wxTRANSLATE("April"), wxTRANSLATE("May"), wxTRANSLATE("June"), wxTRANSLATE("July"), wxTRANSLATE("August"),
    wxTRANSLATE("September"), wxTRANSLATE("October"), wxTRANSLATE("November"), wxTRANSLATE("December")};
const char* const kMonthAbbreviations[12] = {wxTRANSLATE("Jan"), wxTRANSLATE("Feb"), wxTRANSLATE("Mar"),
    wxTRANSLATE("Apr"), wxTRANSLATE("May"), wxTRANSLATE("Jun"), wxTRANSLATE("Jul"), wxTRANSLATE("Aug"),
    wxTRANSLATE("Sep"), wxTRANSLATE("Oct"), wxTRANSLATE("Nov"), wxTRANSLATE("Dec")};

wxString Translated(const char* text)
{
    return wxGetTranslation(wxString::FromUTF8(text));
}

// Photos without a date taken have no place among the dates; they sort after every dated one.
constexpr int64_t kUndated = ContentItemList::NO_DATE_TAKEN;

// Calls found(index, key, date) for every item of the list in order; `date` is null for an item
// without a local date.
template <typename Found>
void WalkDates(const ContentItemList* list, LocalDateLookup& lookup, Found found)
{
    if (!list)
        return;
    // The index restarts at 0 with each block of dates handed over, so it equals the item's place
    // in the list only as long as the whole list comes in one block.
    list->VisitDatesTaken([&](const int64_t* dates, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const int64_t key = dates[i];
            LocalDateLookup::Date date;
            // An item can lack a date in two ways: it carries the undated key, which is never
            // looked up, or the lookup finds no local date for its key. Either way the key is
            // still passed on for sorting.
            const bool dated = key != kUndated && lookup.Find(key, date);
            found(static_cast<long>(i), key, dated ? &date : nullptr);
        }
    });
}

int RowHeight(const Toolbar* row)
{
    if (!row)
        return 0;
    const int minimum = row->GetMinSize().GetHeight();
    return minimum > 0 ? minimum : row->GetBestSize().GetHeight();
}

}  // namespace

int DaysInMonth(int year, int month)
{
    return wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month), year);
}

TimeLineFilterControl::TimeLineFilterControl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                             const wxSize& size, long style, const wxString& name)
    : yearsRow(nullptr), monthsRow(nullptr), daysRow(nullptr), selectedYear(-1), selectedMonth(-1),
      selectedDay(-1), outOfDate(true), dayButtons(), monthButtons(), leftMargin(0)
{
    Hide();
    if (!Create(parent, id, position, size, style, name))
        return;
    if (const SkinDocument* skin = GetSkinDocument())
        if (const wxXmlNode* margins = skin->FindElement(kSection, wxT("Margins")))
            leftMargin = wxAtoi(margins->GetAttribute(wxT("Left"), wxT("0")));
    yearsRow = new Toolbar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxT("Years"));
    monthsRow = new Toolbar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxT("Months"));
    daysRow = new Toolbar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxT("Days"));
    for (Toolbar* row : {yearsRow, monthsRow, daysRow}) {
        row->SetBackground(kBackground, kBackground, kBackground);
        StartRow(row);
    }

    // A button's id is the "All" id plus its array index, which OnDay and OnMonth subtract again:
    // day 14 gets 6479 + 14 = 6493. The ids must stay gapless for the ranges bound below.
    dayButtons[0] = MakeButton(daysRow, kTimelineAllDaysId, wxT("timeline_btn_all.png"), wxString(), wxT("All"));
    for (int day = 1; day <= 31; ++day) {
        const wxString text = wxString::Format(wxT("%i"), day);
        dayButtons[day] = MakeButton(daysRow, kTimelineAllDaysId + day, wxT("timeline_btn_day.png"), text, text);
    }
    monthButtons[0] = MakeButton(monthsRow, kTimelineAllMonthsId, wxT("timeline_btn_all.png"), wxString(), wxT("All"));
    for (int month = 1; month <= 12; ++month)
        monthButtons[month] = MakeButton(monthsRow, kTimelineAllMonthsId + month, wxT("timeline_btn_month.png"),
                                         wxString::FromUTF8(kMonthAbbreviations[month - 1]), wxString());
    RefreshTranslation();
    if (monthButtons[0])
        monthButtons[0]->SetSelected(true);
    if (dayButtons[0])
        dayButtons[0]->SetSelected(true);
    for (Toolbar* row : {yearsRow, monthsRow, daysRow})
        row->Layout();

    // Clicks climb from a button through its row to this window, so one handler serves a whole
    // row. The year buttons are bound one by one in Rebuild instead.
    Bind(wxEVT_BUTTON, &TimeLineFilterControl::OnMonth, this, kTimelineAllMonthsId, kTimelineAllMonthsId + 12);
    Bind(wxEVT_BUTTON, &TimeLineFilterControl::OnDay, this, kTimelineAllDaysId, kTimelineAllDaysId + 31);
}

TimeLineFilterControl::~TimeLineFilterControl()
{
    for (YearRecord* record : years)
        delete record;
}

void TimeLineFilterControl::StartRow(Toolbar* row)
{
    row->AddSpacer(leftMargin);
}

// The result can be null, and the button arrays and year records then hold that null, so it has to
// be tested before use.
XMLBitmapButton* TimeLineFilterControl::MakeButton(Toolbar* row, int id, const wxString& bitmap,
                                                  const wxString& caption, const wxString& tooltip)
{
    XMLBitmapButton* button =
        caption.empty() ? new XMLBitmapButton(row, id, FindSkinGraphic(bitmap), wxDefaultPosition, kSection)
                        : new XMLBitmapButton(row, id, FindSkinGraphic(bitmap), caption,
                                              wxGetTranslation(caption), kSection);
    if (!button->GetHandle()) {
        // A skin without the button's bitmap leaves the button out.
        delete button;
        return nullptr;
    }
    if (!tooltip.empty())
        button->SetTooltipText(tooltip, tooltip);
    row->AddTool(button, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 1);
    button->Show();
    return button;
}

void TimeLineFilterControl::RefreshTranslation()
{
    for (int month = 1; month <= 12; ++month) {
        if (!monthButtons[month])
            continue;
        const wxString full = wxString::FromUTF8(kMonthNames[month - 1]);
        monthButtons[month]->SetTooltipText(full, wxGetTranslation(full));
        monthButtons[month]->SetCaption(wxString::FromUTF8(kMonthAbbreviations[month - 1]));
    }
    // The record for all years has key 0 and the records are sorted by key, so it comes first.
    // During construction there are no records yet.
    XMLBitmapButton* allYears = years.empty() ? nullptr : years.front()->button;
    for (XMLBitmapButton* all : {dayButtons[0], monthButtons[0], allYears})
        if (all)
            all->SetTooltipText(wxT("All"), _("All"));
}

void TimeLineFilterControl::ClearYears()
{
    for (YearRecord* record : years) {
        // Destroy deletes a child window at once, so no year button may still be handling an event
        // at this point.
        if (record->button)
            record->button->Destroy();
        delete record;
    }
    years.clear();
    // What is left in the row is its spacer.
    yearsRow->ResetLayout();
    StartRow(yearsRow);
    yearsRow->SetSize(0, 0, GetClientSize().GetWidth(), yearsRow->GetSize().GetHeight());
    selectedYear = selectedMonth = selectedDay = -1;
    for (int month = 0; month <= 12; ++month)
        if (monthButtons[month])
            monthButtons[month]->SetSelected(month == 0);
    for (int day = 0; day <= 31; ++day)
        if (dayButtons[day])
            dayButtons[day]->SetSelected(day == 0);
}

// A binary search over records kept sorted by key: with 0, 2019 and 2022 present, 2021 goes in
// before 2022. The vector holds pointers, so an insertion moves no record and the pointers Rebuild
// keeps stay valid.
TimeLineFilterControl::YearRecord* TimeLineFilterControl::FindOrAddYear(int key)
{
    auto place = std::lower_bound(years.begin(), years.end(), key,
                                  [](const YearRecord* record, int value) { return record->key < value; });
    if (place != years.end() && (*place)->key == key)
        return *place;
    YearRecord* record = new YearRecord;
    record->key = key;
    // Set in advance, so that "All" never looks disabled among the months, nor among the days
    // while no month is chosen.
    record->flags[0][0] = true;
    record->flags[0][kMonthFlag] = true;
    years.insert(place, record);
    return record;
}

void TimeLineFilterControl::Rebuild(ContentItemList* list)
{
    Freeze();
    ClearYears();
    // Every date shows after a rebuild, so the same walk collects every item as accepted.
    accepted.clear();
    accepted.reserve(list ? list->GetCount() : 0);
    YearRecord* all = nullptr;
    YearRecord* last = nullptr;
    LocalDateLookup::Date lastDate;
    WalkDates(list, localDates, [&](long index, int64_t key, const LocalDateLookup::Date* date) {
        accepted.push_back({key, index});
        if (!date)
            return;
        // The record for all years comes into being with the first dated item. A list without one
        // gets no year buttons, though its items are accepted all the same.
        if (!all) {
            all = FindOrAddYear(0);
            selectedYear = 0;
        }
        // Photos of one day mostly follow each other: that day's flags are set already.
        if (last && last->key == date->year && date->month == lastDate.month && date->day == lastDate.day)
            return;
        lastDate = *date;
        if (!last || last->key != date->year)
            last = FindOrAddYear(date->year);
        // A photo of 14 March 2021 has month 2 and day 14: in the records 2021 and 0 it sets
        // flags[3][32], flags[3][0], flags[0][14] and flags[3][14].
        for (YearRecord* record : {last, all}) {
            record->flags[date->month + 1][kMonthFlag] = true;
            record->flags[date->month + 1][0] = true;
            record->flags[0][date->day] = true;
            record->flags[date->month + 1][date->day] = true;
        }
    });
    FinishAccepted();
    if (!years.empty()) {
        // The buttons are made after the walk because a year found late can still shift the places
        // of the others, and both the id and the click handler rely on the final place.
        for (size_t place = 0; place < years.size(); ++place) {
            YearRecord* record = years[place];
            const bool all = record->key == 0;
            const wxString text = all ? wxString() : wxString::Format(wxT("%i"), record->key);
            record->button = MakeButton(yearsRow, kTimelineAllYearsId + static_cast<int>(place),
                                        all ? wxT("timeline_btn_all.png") : wxT("timeline_btn_year.png"), text,
                                        all ? wxString(_("All")) : text);
            if (record->button) {
                record->button->SetSelected(all ? selectedYear <= 0 : record->key == selectedYear);
                // From the 50th year on, 6399 + place is a month's or a day's id: the button itself
                // says which year it is, whatever its id.
                record->button->Bind(wxEVT_BUTTON, [this, place](wxCommandEvent&) { SelectYearAt(place); });
            }
        }
        UpdateDayButtons();
    }
    Thaw();
    if (!years.empty()) {
        yearsRow->Layout();
        yearsRow->Refresh();
        yearsRow->Show();
    }
    Refresh();
}

void TimeLineFilterControl::UpdateDayButtons()
{
    // The row is cut to the month's length only when year and month are both chosen: February 2023
    // hides 29 to 31. With all years chosen, 31 days show for whichever month.
    const int shown = selectedYear > 0 && selectedMonth >= 0 ? DaysInMonth(selectedYear, selectedMonth) : 31;
    for (int day = 1; day <= 31; ++day)
        if (dayButtons[day])
            dayButtons[day]->Show(day <= shown);
    daysRow->Layout();
    const YearRecord* record = nullptr;
    for (const YearRecord* candidate : years)
        if (candidate->key == std::max(selectedYear, 0))
            record = candidate;
    if (!record)
        return;
    for (int month = 0; month <= 12; ++month)
        if (monthButtons[month])
            monthButtons[month]->SetDisabledLook(!record->flags[month][kMonthFlag]);
    // All months, -1, becomes block 0; March, 2, becomes block 3.
    const int block = selectedMonth + 1;
    for (int day = 0; day <= 31; ++day)
        if (dayButtons[day])
            dayButtons[day]->SetDisabledLook(!record->flags[block][day]);
}

void TimeLineFilterControl::SelectYearAt(size_t place)
{
    if (place >= years.size())
        return;
    for (YearRecord* record : years)
        if (record->button)
            record->button->SetSelected(false);
    if (years[place]->button)
        years[place]->button->SetSelected(true);
    selectedYear = years[place]->key;
    UpdateDayButtons();
    // Marked before the event goes out, so that its handlers find IsOutOfDate true and know they
    // have to collect again.
    SetOutOfDate(true);
    SendFilterEvent();
}

void TimeLineFilterControl::OnMonth(wxCommandEvent& event)
{
    for (XMLBitmapButton* button : monthButtons)
        if (button)
            button->SetSelected(false);
    if (XMLBitmapButton* clicked = monthButtons[event.GetId() - kTimelineAllMonthsId])
        clicked->SetSelected(true);
    // "All" (6449) gives -1 and March (6452) gives 2, the zero-based month the dates are compared
    // with.
    selectedMonth = event.GetId() - kTimelineAllMonthsId - 1;
    UpdateDayButtons();
    SetOutOfDate(true);
    SendFilterEvent();
}

void TimeLineFilterControl::OnDay(wxCommandEvent& event)
{
    for (XMLBitmapButton* button : dayButtons)
        if (button)
            button->SetSelected(false);
    if (XMLBitmapButton* clicked = dayButtons[event.GetId() - kTimelineAllDaysId])
        clicked->SetSelected(true);
    // Days count from 1, so the offset is the day itself and "All" gives 0. The looks of the day
    // buttons depend on year and month alone, so they need no update here.
    selectedDay = event.GetId() - kTimelineAllDaysId;
    SetOutOfDate(true);
    SendFilterEvent();
}

// ProcessEvent runs the handlers before it returns, so they run inside the click of a button. A
// handler must not call Rebuild directly: that would destroy the year button still handling its
// click.
void TimeLineFilterControl::SendFilterEvent()
{
    wxCommandEvent filter(EVT_TIMELINE_FILTER, 0);
    filter.SetEventObject(this);
    GetEventHandler()->ProcessEvent(filter);
}

void TimeLineFilterControl::SetOutOfDate(bool flag)
{
    outOfDate = flag;
    if (flag)
        accepted.clear();
}

void TimeLineFilterControl::CollectAccepted(const ContentItemList* list)
{
    accepted.clear();
    const bool filtered = selectedYear > 0 || selectedMonth >= 0 || selectedDay > 0;
    WalkDates(list, localDates, [&](long index, int64_t key, const LocalDateLookup::Date* date) {
        // The three conditions are independent: year 2021 with day 14 and no month accepts the
        // 14th of each month of 2021. An undated item passes only while all three are open.
        const bool accepts = date ? (selectedYear <= 0 || date->year == selectedYear) &&
                                        (selectedMonth < 0 || date->month == selectedMonth) &&
                                        (selectedDay <= 0 || date->day == selectedDay)
                                  : !filtered;
        if (accepts)
            accepted.push_back({key, index});
    });
    FinishAccepted();
}

void TimeLineFilterControl::FinishAccepted()
{
    // Photos of the same moment keep the list's order.
    SortByDateThenIndex(accepted, sortKeys);
    outOfDate = false;
}

long TimeLineFilterControl::PositionToIndex(long position) const
{
    if (position < 0 || position >= GetAcceptedCount())
        return -1;
    return accepted[static_cast<size_t>(position)].index;
}

// The accepted items are ordered by date and not by index, so the search has to be linear. -1
// means that the item is not among them.
long TimeLineFilterControl::IndexToPosition(long index) const
{
    for (size_t position = 0; position < accepted.size(); ++position)
        if (accepted[position].index == index)
            return static_cast<long>(position);
    return -1;
}

int TimeLineFilterControl::GetTotalHeight() const
{
    return RowHeight(yearsRow) + RowHeight(monthsRow) + RowHeight(daysRow);
}

void TimeLineFilterControl::Place(const wxRect& rect)
{
    SetSize(rect);
    // The rows are stacked by RowHeight, the same measure GetTotalHeight adds up: heights of 24,
    // 20 and 20 start at 0, 24 and 44 and need 64. A smaller rect does not shrink them.
    int y = 0;
    for (Toolbar* row : {yearsRow, monthsRow, daysRow}) {
        const int height = RowHeight(row);
        row->SetSize(0, y, rect.width, height);
        row->Layout();
        row->Refresh();
        y += height;
    }
}

// Each part brings its own leading space: day 14, month 2 and year 2021 give " 14 March 2021".
// With nothing chosen the text is empty.
wxString TimeLineFilterControl::Describe() const
{
    wxString text;
    if (selectedDay > 0)
        text += wxString::Format(wxT(" %d"), selectedDay);
    if (selectedMonth >= 0 && selectedMonth < 12)
        text += wxT(" ") + Translated(kMonthNames[selectedMonth]);
    if (selectedYear > 0)
        text += wxString::Format(wxT(" %d"), selectedYear);
    return text;
}
