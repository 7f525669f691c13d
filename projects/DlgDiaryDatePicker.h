// The dialog in which the user picks the date of a new diary entry: a month calendar drawn by the
// toolkit itself (the system's ignores day colours) with the days already written highlighted.
#pragma once

#include <wx/dialog.h>
#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>

#include "ui/SkinDocument.h"

class StoryProject;

class DlgDiaryDatePicker : public wxDialog
{
public:
    // title empty: the translated "Create new diary entry".
    DlgDiaryDatePicker(wxWindow* parent, StoryProject* model, wxWindowID id = 10000,
                       const wxString& title = wxString(), const wxPoint& position = wxDefaultPosition,
                       const wxSize& size = wxSize(400, 300),
                       long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
                long style);
    void CreateControls();
    // Marks the days of the shown month that have an entry.
    void HighlightEntries();
    // The chosen day at 00:00, or the invalid date when that day already has an entry.
    wxDateTime GetSelectedDate() const;
    wxGenericCalendarCtrl* GetCalendar() const { return calendar; }

private:
    void OnSelectionChanged(wxCalendarEvent& event);
    void OnPageChanged(wxCalendarEvent& event);

    wxGenericCalendarCtrl* calendar = nullptr;
    StoryProject* model;
    SkinFontSpec calendarFont;
};
