/*
 * Shows a month calendar in which days that already have a diary entry stand out, and hands back
 * the chosen day. The constructor reads the skin font first, then creates the window and its
 * controls. Marking is tied to the month on display, so HighlightEntries runs again on each page
 * change; creation itself marks nothing, and the first month needs a call from outside. A taken
 * day brings a message when it is selected, and GetSelectedDate then answers with an invalid date.
 * The model may be null, in which case no day is marked or refused.
 */
#include "projects/DlgDiaryDatePicker.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "projects/StoryProject.h"

DlgDiaryDatePicker::DlgDiaryDatePicker(wxWindow* parent, StoryProject* storyModel, wxWindowID id,
                                       const wxString& title, const wxPoint& position, const wxSize& size, long style)
    : model(storyModel)
{
    // Must come before Create, because CreateControls takes the font and the day colours from
    // calendarFont. Without a skin its default values are used.
    if (const SkinDocument* skin = GetSkinDocument())
        skin->GetFont(wxT("RovezEdedi"), wxT("Calendar"), wxT("Font"), calendarFont);
    Create(parent, id, title.empty() ? wxString(_("Create new diary entry")) : title, position, size, style);
}

bool DlgDiaryDatePicker::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                const wxSize& size, long style)
{
    // Stops command events of the controls at this dialog, so they do not climb to the parent
    // window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, title, position, size, style, wxT("dialog")))
        return false;
    CreateControls();
    // CreateControls has set the sizer by now; the hints make its minimum size the smallest the
    // user can drag this resizable dialog to.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void DlgDiaryDatePicker::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);
    calendar = new wxGenericCalendarCtrl(this, 10001, wxDateTime::Today(), wxDefaultPosition, wxDefaultSize,
                                         wxSUNKEN_BORDER, wxT("CalendarCtrl"));
    const wxFont font = calendarFont.MakeFont();
    // Without a usable skin font the calendar keeps the toolkit's default font.
    if (font.IsOk())
        calendar->SetFont(font);
    wxColour foreground;
    wxColour background;
    if (StoryProject::GetCalendarColours(foreground, background))
        calendar->SetHighlightColours(foreground, background);
    calendar->SetHeaderColours(calendarFont.textColour2, *wxWHITE);
    column->Add(calendar, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    buttons->Add(new wxButton(this, 5100, _("OK"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                              wxT("button")),
                 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->Add(new wxButton(this, 5101, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                              wxT("button")),
                 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The buttons end the modal loop with their own ids.
    SetAffirmativeId(5100);
    SetEscapeId(5101);
    // OK ends the dialog even when the selected day is taken, so the caller has to test the date
    // from GetSelectedDate for validity after a result of 5100.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(5100); }, 5100);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(5101); }, 5101);

    calendar->Bind(wxEVT_CALENDAR_SEL_CHANGED, &DlgDiaryDatePicker::OnSelectionChanged, this);
    calendar->Bind(wxEVT_CALENDAR_PAGE_CHANGED, &DlgDiaryDatePicker::OnPageChanged, this);
}

void DlgDiaryDatePicker::HighlightEntries()
{
    if (!calendar || !model || !model->HasDateList())
        return;
    // The calendar owns its day attributes: replacing or resetting one deletes the old one.
    for (size_t day = 1; day <= 31; ++day)
        calendar->ResetAttr(day);
    const wxDateTime shown = calendar->GetDate();
    for (const wxDateTime& date : model->GetDates())
    {
        // Validity is tested first because an invalid date must not be asked for its month. Month
        // and year both have to match, or an entry of last March would mark this March.
        if (!date.IsValid() || date.GetMonth() != shown.GetMonth() || date.GetYear() != shown.GetYear())
            continue;
        // The first colour is the text and the second the background; the null colour and font
        // leave the rest at the calendar's defaults.
        calendar->SetAttr(date.GetDay(), new wxCalendarDateAttr(calendarFont.textColour1, calendarFont.textColour2,
                                                                 wxNullColour, wxNullFont, wxCAL_BORDER_NONE));
    }
    // Changing attributes does not repaint the calendar by itself.
    calendar->Refresh();
}

wxDateTime DlgDiaryDatePicker::GetSelectedDate() const
{
    if (!calendar)
        return wxDateTime();
    wxDateTime date = calendar->GetDate();
    // Brings the date to 00:00, the form in which it is looked up and returned.
    if (date.IsValid())
        date.ResetTime();
    if (model && model->HasDate(date))
        return wxDateTime();
    return date;
}

void DlgDiaryDatePicker::OnSelectionChanged(wxCalendarEvent& event)
{
    wxDateTime date = event.GetDate();
    if (date.IsValid())
        date.ResetTime();
    // The message does not undo the selection: the day stays selected, and GetSelectedDate turns
    // it into the invalid date.
    if (model && model->HasDate(date))
        wxMessageBox(_("There is already an existing diary entry for this date"), _("Entry already exists"), wxOK,
                     this);
    event.Skip();
}

void DlgDiaryDatePicker::OnPageChanged(wxCalendarEvent& event)
{
    HighlightEntries();
    event.Skip();
}
