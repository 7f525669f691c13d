/*
 * Turns a duration into a row of day, hour, minute and second fields for the base control, which
 * holds value and range in seconds although callers pass milliseconds. SetUnits stores the wanted
 * units and rebuilds the row, and SetParts drops those the range makes pointless. A new range
 * affects the fields only at the next rebuild, so set it before calling SetUnits.
 */
#include "ui/wxTimeSpanCtrl.h"

namespace {

// Unit labels shared by every instance; the program shows them untranslated.
const wxString& DaysLabel() { static const wxString label(wxT("days")); return label; }
const wxString& HoursLabel() { static const wxString label(wxT("h")); return label; }
const wxString& MinutesLabel() { static const wxString label(wxT("min")); return label; }
const wxString& SecondsLabel() { static const wxString label(wxT("sec")); return label; }

}  // namespace

wxTimeSpanCtrl::wxTimeSpanCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                               long style, const wxValidator& validator, const wxString& name)
    : wxMyPartCtrl(parent, id, pos, size, style, validator, name)
{
    minimum = 0;
    maximum = 0;
    liveSize = true;
}

void wxTimeSpanCtrl::SetUnits(bool showDays, bool showHours, bool showMinutes, bool showSeconds)
{
    days = showDays;
    hours = showHours;
    minutes = showMinutes;
    seconds = showSeconds;
    Prepare();
}

void wxTimeSpanCtrl::SetRange(int64_t minimumMs, int64_t maximumMs)
{
    // Division drops the fraction: 1500 ms becomes 1, and a maximum of 999 ms becomes 0, which
    // SetParts treats as no upper limit for choosing units.
    minimum = minimumMs / 1000;
    maximum = maximumMs / 1000;
}

void wxTimeSpanCtrl::SetRangeAndValue(int64_t valueMs, int64_t minimumMs, int64_t maximumMs)
{
    SetRange(minimumMs, maximumMs);
    SetValue(valueMs / 1000);
}

wxTimeSpan wxTimeSpanCtrl::GetTimeSpan() const
{
    // A full row of 999 days, 23:59:59 is 86399999 seconds, which fits the 32-bit cast.
    return wxTimeSpan::Seconds(static_cast<int32_t>(value));
}

void wxTimeSpanCtrl::SetParts()
{
    // The range narrows what is shown for this build of the parts only; the chosen units stay.
    bool showDays = days, showHours = hours, showMinutes = minutes, showSeconds = seconds;
    // With all units chosen, a range of 0 to 1800 seconds hides days and hours and leaves minutes
    // and seconds.
    if (maximum > 0) {
        if (maximum <= 60)
            showMinutes = false;
        if (maximum <= 3600)
            showHours = false;
        if (maximum <= 86400)
            showDays = false;
    }
    if (minimum > 0) {
        if (minimum >= 60)
            showSeconds = false;
        if (minimum >= 3600)
            showMinutes = false;
        if (minimum >= 86400)
            showHours = false;
    }
    if (showDays) {
        AddField(86400, 999, false);
        // Label text must not be empty, because CtrlPart::IsField takes a part without text for a
        // field.
        AddLabel(DaysLabel());
    }
    if (showHours) {
        AddField(3600, 23, false);
        AddLabel(HoursLabel());
    }
    if (showMinutes) {
        AddField(60, 59, true);
        AddLabel(MinutesLabel());
    }
    // If nothing was added above, seconds appear even when not chosen, so the row has at least one
    // field. The test needs an empty list on entry.
    if (showSeconds || GetParts().empty()) {
        AddField(1, 59, true);
        AddLabel(SecondsLabel());
    }
}
