// The date filter above the thumbnail grid: rows of year, month and day buttons. The chosen dates
// decide which photos the grid shows, in the order they were taken.
#pragma once

#include <cstdint>
#include <vector>
#include <wx/window.h>

#include "views/DateOrder.h"
#include "views/LocalDateLookup.h"

class ContentItem;
class ContentItemList;
class Toolbar;
class XMLBitmapButton;

constexpr int kTimelineAllYearsId = 6399;
constexpr int kTimelineAllMonthsId = 6449;
constexpr int kTimelineAllDaysId = 6479;

class TimeLineFilterControl : public wxWindow
{
public:
    // Block 0 stands for every month, block m for month m; in a block, flag 0 means "some day has
    // photos", flags 1-31 the days and flag 32 "the month has photos".
    struct YearRecord
    {
        int key = 0;
        XMLBitmapButton* button = nullptr;
        bool flags[13][33] = {};
    };

    TimeLineFilterControl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize, long style = 0,
                          const wxString& name = wxT("TimelineControl"));
    ~TimeLineFilterControl() override;

    // New year buttons from the list's dates; the filter goes back to all dates and accepts every item.
    void Rebuild(ContentItemList* list);
    void SetOutOfDate(bool flag);
    bool IsOutOfDate() const { return outOfDate; }
    // The items of the list the chosen dates accept (undated ones only while no date is chosen),
    // ordered by the date taken; the filter is up to date afterwards.
    void CollectAccepted(const ContentItemList* list);
    long PositionToIndex(long position) const;
    long IndexToPosition(long index) const;
    long GetAcceptedCount() const { return static_cast<long>(accepted.size()); }
    int GetTotalHeight() const;
    void Place(const wxRect& rect);
    wxString Describe() const;
    void RefreshTranslation();

    int GetSelectedYear() const { return selectedYear; }
    int GetSelectedMonth() const { return selectedMonth; }
    int GetSelectedDay() const { return selectedDay; }
    const std::vector<YearRecord*>& GetYearRecords() const { return years; }
    XMLBitmapButton* GetDayButton(int day) const { return dayButtons[day]; }
    XMLBitmapButton* GetMonthButton(int month) const { return monthButtons[month]; }
    Toolbar* GetYearsRow() const { return yearsRow; }

private:
    using Accepted = DatedIndex;

    void FinishAccepted();
    void ClearYears();
    YearRecord* FindOrAddYear(int key);
    void UpdateDayButtons();
    void SelectYearAt(size_t place);
    void OnMonth(wxCommandEvent& event);
    void OnDay(wxCommandEvent& event);
    void SendFilterEvent();
    XMLBitmapButton* MakeButton(Toolbar* row, int id, const wxString& bitmap, const wxString& caption,
                                const wxString& tooltip);
    void StartRow(Toolbar* row);

    Toolbar* yearsRow;
    Toolbar* monthsRow;
    Toolbar* daysRow;
    int selectedYear;
    int selectedMonth;
    int selectedDay;
    std::vector<YearRecord*> years;
    std::vector<Accepted> accepted;
    std::vector<uint64_t> sortKeys;
    LocalDateLookup localDates;
    bool outOfDate;
    XMLBitmapButton* dayButtons[32];
    XMLBitmapButton* monthButtons[13];
    int leftMargin;
};

// Days of a month (0-11) of a Gregorian year.
int DaysInMonth(int year, int month);
