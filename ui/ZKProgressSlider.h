// The position slider of the video players: the track left of the thumb is drawn with
// separate progress graphics.
#pragma once

#include "ui/ZKSlider.h"

class ZKProgressSlider : public ZKSlider
{
public:
    ZKProgressSlider();
    ZKProgressSlider(wxWindow* parent, wxWindowID id, const wxString& leftFile,
                     const wxString& midFile, const wxString& rightFile,
                     const wxString& progressLeftFile, const wxString& progressMidFile,
                     const wxString& progressRightFile, const wxString& thumbFile, int width,
                     int32_t minimum, int32_t maximum,
                     const wxPoint& position = wxDefaultPosition);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& leftFile,
                const wxString& midFile, const wxString& rightFile,
                const wxString& progressLeftFile, const wxString& progressMidFile,
                const wxString& progressRightFile, const wxString& thumbFile, int width,
                int32_t minimum, int32_t maximum, const wxPoint& position = wxDefaultPosition);

    // Which caps the current value draws (for the players' look and for tests).
    bool DrawsProgressLeftCap() const;
    bool DrawsProgressRightCap() const;

protected:
    void OnPaint(wxPaintEvent& event) override;

private:
    wxBitmap progressLeftCap;
    wxBitmap progressMiddleTile;
    wxBitmap progressRightCap;

    wxDECLARE_DYNAMIC_CLASS(ZKProgressSlider);
};
