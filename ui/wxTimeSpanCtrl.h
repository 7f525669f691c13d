// Entry control for a duration in whole seconds, shown as days, hours, minutes and seconds.
#pragma once

#include <wx/datetime.h>

#include "ui/wxMyPartCtrl.h"

class wxTimeSpanCtrl : public wxMyPartCtrl
{
public:
    wxTimeSpanCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0,
                   const wxValidator& validator = wxDefaultValidator,
                   const wxString& name = wxT("wxTimeSpanCtrl"));

    // Chooses the units shown and rebuilds the parts.
    void SetUnits(bool showDays, bool showHours, bool showMinutes, bool showSeconds);
    // Both in milliseconds; kept as whole seconds. The parts are not rebuilt.
    void SetRange(int64_t minimumMs, int64_t maximumMs);
    void SetRangeAndValue(int64_t valueMs, int64_t minimumMs, int64_t maximumMs);
    wxTimeSpan GetTimeSpan() const;

    bool days = false;
    bool hours = false;
    bool minutes = false;
    bool seconds = false;

protected:
    void SetParts() override;
};
