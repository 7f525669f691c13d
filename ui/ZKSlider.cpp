/*
 * Turns a value within a range into a thumb position and back, and paints track and thumb over the
 * parent. Mouse events reach OnMouse, which converts the pointer with ValueFromPosition, stores
 * the result through SetValue, where it is clamped to the range and redrawn, and then tells
 * listeners through SendSliderEvent. SetValue itself sends no event. Both conversions rest on
 * GetTravelLength, so margins and thumb width must count alike in each. Create loads the bitmaps
 * before it makes the window, because the window takes its size from them.
 */
#include "ui/ZKSlider.h"

#include <wx/dcclient.h>
#include <wx/intl.h>

#include "app/common/ProgramEvents.h"
#include "ui/SkinBitmap.h"
#include "ui/ZKSliderEvent.h"

wxIMPLEMENT_DYNAMIC_CLASS(ZKSlider, wxControl);

wxBEGIN_EVENT_TABLE(ZKSlider, wxControl)
    EVT_PAINT(ZKSlider::OnPaint)
    EVT_ERASE_BACKGROUND(ZKSlider::OnEraseBackground)
    EVT_MOUSE_EVENTS(ZKSlider::OnMouse)
    EVT_MOUSE_CAPTURE_LOST(ZKSlider::OnCaptureLost)
wxEND_EVENT_TABLE()

ZKSlider::ZKSlider()
    : minimum(0), maximum(0), leftMargin(0), rightMargin(0), value(0), dragging(false)
{
}

ZKSlider::ZKSlider(wxWindow* parent, wxWindowID id, const wxString& trackFile,
                   const wxString& thumbFile, int32_t min, int32_t max, int32_t left,
                   int32_t right, const wxPoint& position)
    : ZKSlider()
{
    Create(parent, id, trackFile, thumbFile, min, max, left, right, position);
}

ZKSlider::ZKSlider(wxWindow* parent, wxWindowID id, const wxString& leftFile,
                   const wxString& midFile, const wxString& rightFile, const wxString& thumbFile,
                   int width, int32_t min, int32_t max, const wxPoint& position)
    : ZKSlider()
{
    Create(parent, id, leftFile, midFile, rightFile, thumbFile, width, min, max, position);
}

bool ZKSlider::CreateWindow(wxWindow* parent, wxWindowID id, const wxPoint& position,
                            const wxSize& size)
{
    // Transparent: only the track and the thumb are painted over the parent.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    return wxControl::Create(parent, id, position, size, wxBORDER_NONE | wxTRANSPARENT_WINDOW,
                             wxDefaultValidator, wxT("control"));
}

bool ZKSlider::Create(wxWindow* parent, wxWindowID id, const wxString& trackFile,
                      const wxString& thumbFile, int32_t min, int32_t max, int32_t left,
                      int32_t right, const wxPoint& position)
{
    if (!LoadSkinBitmap(trackFile, track) || !LoadSkinBitmap(thumbFile, thumb))
        return false;
    const wxSize size(track.GetWidth(), track.GetHeight());
    if (!CreateWindow(parent, id, position, size))
        return false;
    SetInitialSize(size);
    SetMinSize(size);
    minimum = min;
    maximum = max;
    leftMargin = left;
    rightMargin = right;
    return true;
}

bool ZKSlider::Create(wxWindow* parent, wxWindowID id, const wxString& leftFile,
                      const wxString& midFile, const wxString& rightFile,
                      const wxString& thumbFile, int width, int32_t min, int32_t max,
                      const wxPoint& position)
{
    if (!LoadSkinBitmap(rightFile, rightCap) || !LoadSkinBitmap(leftFile, leftCap) ||
        !LoadSkinBitmap(midFile, middleTile) || !LoadSkinBitmap(thumbFile, thumb))
        return false;
    if (!CreateWindow(parent, id, position, wxSize(width, middleTile.GetHeight())))
        return false;
    const wxSize best = DoGetBestSize();
    SetInitialSize(best);
    SetMinSize(best);
    minimum = min;
    maximum = max;
    return true;
}

bool ZKSlider::HasSegments() const
{
    return leftCap.IsOk() && middleTile.IsOk() && rightCap.IsOk();
}

wxSize ZKSlider::DoGetBestSize() const
{
    if (track.IsOk())
        return wxSize(track.GetWidth(), track.GetHeight());
    // The smallest segmented track has both caps and five middle tiles. Caps of 10 and tiles of 4
    // without margins give 10 + 10 + 20 = 40 pixels.
    if (HasSegments())
        return wxSize(leftCap.GetWidth() + rightCap.GetWidth() + 5 * middleTile.GetWidth() +
                          leftMargin + rightMargin,
                      middleTile.GetHeight());
    return wxSize(0, 0);
}

// Stores the bounds alone; the value is clamped and the slider redrawn at the next SetValue.
void ZKSlider::SetRange(int32_t min, int32_t max)
{
    minimum = min;
    maximum = max;
}

void ZKSlider::SetMin(int32_t newMinimum)
{
    // An empty old range has no relative place to keep: the thumb goes to the start.
    const int64_t oldSpan = int64_t(maximum) - minimum;
    // Keeps the thumb's relative place. With 0 to 100 and value 50, a new minimum of 50 gives the
    // fraction 0.5 and the value 50 + 50 * 0.5 = 75.
    const float fraction = oldSpan == 0 ? 0.0f : float(int64_t(value) - minimum) / float(oldSpan);
    const int64_t moved =
        int64_t(newMinimum) + int64_t(float(int64_t(maximum) - newMinimum) * fraction);
    // Stored first, since SetValue clamps against it.
    minimum = newMinimum;
    SetValue(static_cast<int32_t>(moved));
}

void ZKSlider::SetValue(int32_t newValue)
{
    // The minimum is checked last, so it wins if the bounds are crossed.
    int32_t clamped = newValue > maximum ? maximum : newValue;
    if (clamped < minimum)
        clamped = minimum;
    value = clamped;
    Redraw();
}

int ZKSlider::GetTravelLength() const
{
    const int thumbWidth = thumb.IsOk() ? thumb.GetWidth() : 0;
    return GetSize().x - rightMargin - leftMargin - thumbWidth;
}

int ZKSlider::GetThumbPosition() const
{
    // 64-bit, because travel times a wide value span can pass the 32-bit range.
    const int64_t travel = GetTravelLength();
    const int64_t span = int64_t(maximum) - minimum;
    // A slider whose range is empty, or whose thumb has no room, keeps it at the start.
    int64_t position = leftMargin;
    if (span != 0 && travel > 0)
        position += travel * (int64_t(value) - minimum) / span;
    return position <= 0 ? 0 : static_cast<int>(position);
}

int ZKSlider::GetValuePerPixel() const
{
    const int travel = GetTravelLength();
    if (travel <= 0)
        return 0;
    return static_cast<int>((int64_t(maximum) - minimum) / travel);
}

// Takes x as the thumb's centre. With width 220, thumb 20, no margins and a range of 0 to 100,
// travel is 200: x = 110 gives 100 * (110 - 10) / 200 = 50, and GetThumbPosition puts value 50 at
// 100, so the thumb spans 100 to 119 around the pointer. x = 5 gives -2, which SetValue raises to
// 0.
int32_t ZKSlider::ValueFromPosition(int x) const
{
    const int64_t travel = GetTravelLength();
    if (travel <= 0)
        return minimum;
    const int thumbWidth = thumb.IsOk() ? thumb.GetWidth() : 0;
    const int64_t result =
        minimum + (int64_t(maximum) - minimum) * (int64_t(x) - thumbWidth / 2 - leftMargin) / travel;
    if (result > INT32_MAX)
        return INT32_MAX;
    if (result < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(result);
}

void ZKSlider::SetTooltip(const wxString& key)
{
    tooltipKey = key;
    SetToolTip(key.empty() ? wxString() : wxString(wxGetTranslation(key)));
}

// The key is kept beside the ready-made text, so a later RefreshTranslation replaces that text
// with what the key yields.
void ZKSlider::SetTooltipText(const wxString& key, const wxString& text)
{
    tooltipKey = key;
    SetToolTip(text);
}

void ZKSlider::RefreshTranslation()
{
    SetToolTip(tooltipKey.empty() ? wxString() : wxString(wxGetTranslation(tooltipKey)));
}

void ZKSlider::Redraw()
{
    if (!GetHandle())
        return;
    // The window is transparent, so the parent has to redraw what lies beneath, or the old thumb
    // would stay visible.
    if (wxWindow* parent = GetParent())
        parent->RefreshRect(GetRect(), true);
    Update();
    Refresh();
}

// Handled without Skip, so the default erase does not wipe the parent's picture.
void ZKSlider::OnEraseBackground(wxEraseEvent&) {}

void ZKSlider::DrawThumb(wxDC& dc)
{
    if (thumb.IsOk())
        dc.DrawBitmap(thumb, GetThumbPosition(), (GetSize().y - thumb.GetHeight()) / 2, false);
}

void ZKSlider::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const int width = GetSize().x;
    if (track.IsOk()) {
        dc.DrawBitmap(track, 0, 0, false);
    } else if (HasSegments()) {
        dc.DrawBitmap(leftCap, 0, 0, false);
        const int end = width - rightCap.GetWidth();
        // Tiles may run under the right cap, which is drawn afterwards and covers them. The width
        // test keeps a zero-width tile from looping forever.
        for (int x = leftCap.GetWidth(); x <= end && middleTile.GetWidth() > 0;
             x += middleTile.GetWidth())
            dc.DrawBitmap(middleTile, x, 0, false);
        dc.DrawBitmap(rightCap, end, 0, false);
    }
    DrawThumb(dc);
}

// Sends the slider's own event first, then the toolkit's. Each is handled before the next is built
// and the value is read anew, so a handler that calls SetValue changes what the later events
// carry. The final slider update has no value set in it.
void ZKSlider::SendSliderEvent(wxEventType type)
{
    ZKSliderEvent event(type, GetId(), value);
    event.SetEventObject(this);
    event.Allow();
    ProcessWindowEvent(event);

    if (type == EVT_ZKSLIDER_TRACK) {
        wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, GetId(), value, wxHORIZONTAL);
        scroll.SetEventObject(this);
        ProcessWindowEvent(scroll);
    } else {
        wxScrollEvent scroll(wxEVT_SCROLL_THUMBRELEASE, GetId(), value, wxHORIZONTAL);
        scroll.SetEventObject(this);
        ProcessWindowEvent(scroll);
        wxCommandEvent updated(wxEVT_COMMAND_SLIDER_UPDATED, GetId());
        updated.SetEventObject(this);
        ProcessWindowEvent(updated);
    }
}

void ZKSlider::OnMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    const int x = event.GetX();
    if (type == wxEVT_LEFT_DOWN) {
        if (wxWindow* parent = GetParent())
            wxQueueEvent(parent->GetEventHandler(), new wxCommandEvent(EVT_SLIDER_CHANGED, GetId()));
        SetFocus();
        const int position = GetThumbPosition();
        const int thumbWidth = thumb.IsOk() ? thumb.GetWidth() : 0;
        // A press strictly inside the thumb starts a drag. Anywhere else, the thumb's first pixel
        // column included, the value jumps there and is reported as a finished change.
        if (position < x && x < position + thumbWidth) {
            CaptureMouse();
            dragging = true;
        } else {
            SetValue(ValueFromPosition(x));
            SendSliderEvent(EVT_ZKSLIDER_SET);
        }
    } else if (type == wxEVT_LEFT_UP) {
        if (dragging) {
            // ReleaseMouse asserts if the capture is already gone.
            if (HasCapture())
                ReleaseMouse();
            // Cleared before the event goes out, so a handler asking IsDragging sees the drag as
            // over.
            dragging = false;
            SendSliderEvent(EVT_ZKSLIDER_SET);
        }
        dragging = false;
    }
    // The press itself counts as held: grabbing the thumb off-centre centres it at once.
    const bool leftHeld = type != wxEVT_LEFT_UP && (event.LeftIsDown() || type == wxEVT_LEFT_DOWN);
    if (leftHeld && dragging) {
        SetValue(ValueFromPosition(x));
        SendSliderEvent(EVT_ZKSLIDER_TRACK);
    }
}

// The drag ends at its last value, with no EVT_ZKSLIDER_SET. wxWidgets demands this handler from a
// window that captures the mouse.
void ZKSlider::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    dragging = false;
}
