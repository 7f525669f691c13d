// A small animation (the busy indicator) played from one bitmap that holds its frames
// one below the other, advanced by a timer.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/timer.h>

class ZKAnimateCtl : public wxControl
{
public:
    static constexpr int kTimerId = 1000;

    ZKAnimateCtl();
    // Without a loadable strip (or with a frame count below 1) no window is created.
    ZKAnimateCtl(wxWindow* parent, wxWindowID id, const wxString& bitmapPath, int frameCount);
    ~ZKAnimateCtl() override;

    void Play(int intervalMilliseconds);
    void Stop();

    int GetFrameCount() const { return frameCount; }
    int GetCurrentFrame() const { return currentFrame; }
    bool IsPlaying() const { return timer.IsRunning(); }

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnTimer(wxTimerEvent& event);

    int frameCount;
    int currentFrame;
    wxBitmap* strip;
    wxTimer timer;

    wxDECLARE_DYNAMIC_CLASS(ZKAnimateCtl);
    wxDECLARE_EVENT_TABLE();
};
