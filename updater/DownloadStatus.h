// The progress strip under the setup window's browser: a tiled background, a status text, a gauge of
// range 100 and a stop button that asks before it cancels the setup.
#pragma once
#include <wx/bitmap.h>
#include <wx/panel.h>

class wxGauge;
class ZKBitmapButton;
class ZKTrnspStaticText;

class DownloadStatus : public wxPanel {
public:
    enum { kStatusTextId = 6003, kGaugeId = 6004, kStopButtonId = 6005 };

    DownloadStatus() = default;
    DownloadStatus(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                   const wxString& name);

    // Shows the text and empties the gauge.
    void SetStatus(const wxString& text);
    wxGauge* GetGauge() const { return gauge; }
    ZKBitmapButton* GetStopButton() const { return stopButton; }
    ZKTrnspStaticText* GetStatusText() const { return statusText; }
    bool HasBackground() const { return background.IsOk(); }

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnEraseBackground(wxEraseEvent& event);
    void OnStop(wxCommandEvent& event);

    ZKBitmapButton* stopButton = nullptr;
    wxBitmap background;
    ZKTrnspStaticText* statusText = nullptr;
    wxGauge* gauge = nullptr;

    wxDECLARE_DYNAMIC_CLASS(DownloadStatus);
    wxDECLARE_EVENT_TABLE();
};
