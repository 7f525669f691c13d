// The program's horizontal slider, drawn from skin bitmaps: a track (one bitmap, or a
// left cap, a repeated middle tile and a right cap) and a thumb. It reports changes with
// ZKSliderEvent and with the toolkit's scroll and slider events.
#pragma once

#include <cstdint>
#include <wx/bitmap.h>
#include <wx/control.h>

class ZKSlider : public wxControl
{
public:
    ZKSlider();
    // Single-graphic form: the track in one bitmap, margins the thumb never enters.
    ZKSlider(wxWindow* parent, wxWindowID id, const wxString& trackFile,
             const wxString& thumbFile, int32_t minimum, int32_t maximum, int32_t leftMargin,
             int32_t rightMargin, const wxPoint& position = wxDefaultPosition);
    // Segment form: left cap, middle tile and right cap.
    ZKSlider(wxWindow* parent, wxWindowID id, const wxString& leftFile, const wxString& midFile,
             const wxString& rightFile, const wxString& thumbFile, int width, int32_t minimum,
             int32_t maximum, const wxPoint& position = wxDefaultPosition);

    // Both return false at the first bitmap that does not load (then no window exists).
    bool Create(wxWindow* parent, wxWindowID id, const wxString& trackFile,
                const wxString& thumbFile, int32_t minimum, int32_t maximum, int32_t leftMargin,
                int32_t rightMargin, const wxPoint& position = wxDefaultPosition);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& leftFile,
                const wxString& midFile, const wxString& rightFile, const wxString& thumbFile,
                int width, int32_t minimum, int32_t maximum,
                const wxPoint& position = wxDefaultPosition);

    void SetRange(int32_t minimum, int32_t maximum);
    void SetMin(int32_t newMinimum);
    void SetValue(int32_t newValue);
    int32_t GetValue() const { return value; }
    int32_t GetMin() const { return minimum; }
    int32_t GetMax() const { return maximum; }
    int GetThumbPosition() const;
    // 0 when the thumb has no room to travel.
    int GetValuePerPixel() const;
    // Pixels the thumb can travel: width less margins and the thumb.
    int GetTravelLength() const;
    // The value a pointer at x stands for, before clamping.
    int32_t ValueFromPosition(int x) const;

    void SetTooltip(const wxString& key);
    void SetTooltipText(const wxString& key, const wxString& text);
    void RefreshTranslation();
    const wxString& GetTooltipKey() const { return tooltipKey; }
    bool IsDragging() const { return dragging; }

protected:
    wxSize DoGetBestSize() const override;
    bool HasSegments() const;
    void DrawThumb(wxDC& dc);
    void SendSliderEvent(wxEventType type);
    void Redraw();

    virtual void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnEraseBackground(wxEraseEvent& event);

    bool CreateWindow(wxWindow* parent, wxWindowID id, const wxPoint& position,
                      const wxSize& size);

    wxBitmap track;
    wxBitmap leftCap;
    wxBitmap middleTile;
    wxBitmap rightCap;
    wxBitmap thumb;
    int32_t minimum;
    int32_t maximum;
    int32_t leftMargin;
    int32_t rightMargin;
    int32_t value;
    bool dragging;
    wxString tooltipKey;

private:
    wxDECLARE_DYNAMIC_CLASS(ZKSlider);
    wxDECLARE_EVENT_TABLE();
};
