/*
 * Plays an animation by showing one horizontal slice of a tall bitmap at a time. The constructor
 * loads the strip and creates the window, Play starts a repeating timer, and each tick advances
 * the frame index and requests a repaint that draws the matching slice.
 */
#include "ui/ZKAnimateCtl.h"

#include <wx/dcbuffer.h>

#include "ui/SkinBitmap.h"

wxIMPLEMENT_DYNAMIC_CLASS(ZKAnimateCtl, wxControl);

wxBEGIN_EVENT_TABLE(ZKAnimateCtl, wxControl)
    EVT_PAINT(ZKAnimateCtl::OnPaint)
    EVT_ERASE_BACKGROUND(ZKAnimateCtl::OnEraseBackground)
    EVT_TIMER(ZKAnimateCtl::kTimerId, ZKAnimateCtl::OnTimer)
wxEND_EVENT_TABLE()

ZKAnimateCtl::ZKAnimateCtl() : frameCount(-1), currentFrame(0), strip(nullptr), timer(this, kTimerId)
{
}

ZKAnimateCtl::ZKAnimateCtl(wxWindow* parent, wxWindowID id, const wxString& bitmapPath,
                           int count)
    : frameCount(-1), currentFrame(0), strip(nullptr), timer(this, kTimerId)
{
    wxBitmap bitmap;
    // A frame count below 1 would divide the strip by zero.
    if (count < 1 || !LoadSkinBitmap(bitmapPath, bitmap))
        return;
    strip = new wxBitmap(bitmap);
    frameCount = count;
    // The strip and the frame count have to be set by now, because the best size is computed from
    // both.
    const wxSize best = DoGetBestSize();
    // wxAutoBufferedPaintDC, used in OnPaint, requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, wxDefaultPosition, best,
                           wxBORDER_NONE | wxTRANSPARENT_WINDOW, wxDefaultValidator,
                           wxT("control")))
        return;
    SetInitialSize(best);
}

ZKAnimateCtl::~ZKAnimateCtl()
{
    timer.Stop();
    delete strip;
}

wxSize ZKAnimateCtl::DoGetBestSize() const
{
    if (!strip || frameCount < 1)
        return wxSize(0, 0);
    // Integer division drops a remainder: a strip 100 pixels high with 3 frames gives frames of
    // 33, and the last row is never shown.
    return wxSize(strip->GetWidth(), strip->GetHeight() / frameCount);
}

void ZKAnimateCtl::Play(int intervalMilliseconds)
{
    timer.Start(intervalMilliseconds, wxTIMER_CONTINUOUS);
}

void ZKAnimateCtl::Stop()
{
    timer.Stop();
}

void ZKAnimateCtl::OnTimer(wxTimerEvent&)
{
    // With 4 frames the index runs 0, 1, 2, 3 and back to 0.
    currentFrame = currentFrame >= frameCount - 1 ? 0 : currentFrame + 1;
    Refresh();
}

void ZKAnimateCtl::OnEraseBackground(wxEraseEvent&) {}

void ZKAnimateCtl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    if (!strip || frameCount < 1)
        return;
    const int frameHeight = strip->GetHeight() / frameCount;
    // A strip with fewer rows than frames gives a height of 0, which cannot be cut out as a
    // bitmap.
    if (frameHeight <= 0 || strip->GetWidth() <= 0)
        return;
    dc.DrawBitmap(
        strip->GetSubBitmap(wxRect(0, frameHeight * currentFrame, strip->GetWidth(), frameHeight)),
        0, 0, false);
}
