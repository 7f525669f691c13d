/*
 * Draws an adjustable crop rectangle over another window and lets the mouse change it. Start
 * copies the window's picture into a snapshot, RenderOverlay blends shade, frame and handles over
 * that copy, and OnPaint shows the result while crop mode is active. A press is recorded by
 * OnMouse, the first movement in OnMotion picks the drag mode, and later movements pass a
 * candidate rectangle to TakeCandidate, which accepts or refuses it whole. Attach must come before
 * Start, which does nothing without a window.
 */
#include "ui/ZKCropControl.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

#include "ui/wxScrolledBitmap.h"

// Order matters: a drag that OnMotion handles is not skipped and stops there, while other
// movements are skipped and go on to OnMouse.
wxBEGIN_EVENT_TABLE(ZKCropControl, wxEvtHandler)
    EVT_MOTION(ZKCropControl::OnMotion)
    EVT_MOUSE_EVENTS(ZKCropControl::OnMouse)
    EVT_PAINT(ZKCropControl::OnPaint)
wxEND_EVENT_TABLE()

ZKCropControl::ZKCropControl() = default;

ZKCropControl::~ZKCropControl()
{
    // False keeps the handler from being deleted by the pop, since it is this object, already
    // being destroyed. The pop takes the topmost handler, so handlers pushed later must be gone by
    // now.
    if (window)
        window->PopEventHandler(false);
}

void ZKCropControl::Attach(wxWindow* target)
{
    window = target;
    if (window)
        window->PushEventHandler(this);
}

void ZKCropControl::Start(const wxRect& initialCrop, int x, int y, int width, int height, int alpha,
                          int handle, const wxBitmap& shown)
{
    if (!window)
        return;
    limits = wxRect(x, y, width, height);
    shadeAlpha = static_cast<unsigned short>(std::clamp(alpha, 0, 255));
    handleSize = static_cast<unsigned short>(std::max(handle, 0));
    if (width <= 0 || height <= 0)
        limits = wxRect(wxPoint(0, 0), window->GetClientSize());
    // A window without client area ends the call here, before the snapshot, crop and active flag
    // are touched.
    if (limits.width <= 0 || limits.height <= 0)
        return;

    // The screen cannot be read back here, so the snapshot comes from what the window shows.
    snapshot = wxBitmap(limits.width, limits.height, 24);
    {
        // The inner scope ends the device context, and so releases the bitmap, before the snapshot
        // is used elsewhere.
        wxMemoryDC dc(snapshot);
        dc.SetBackground(wxBrush(window->GetBackgroundColour()));
        dc.Clear();
        if (shown.IsOk()) {
            dc.DrawBitmap(shown, 0, 0, false);
        } else if (auto* scrolled = dynamic_cast<wxScrolledBitmap*>(window)) {
            const wxRect visible = scrolled->GetVisibleRect();
            const wxBitmap& whole = scrolled->GetBitmap();
            if (whole.IsOk()) {
                // GetSubBitmap needs a rectangle inside the bitmap. A view 500 wide from column 0
                // over a bitmap 300 wide gives 300 columns, and the rest keeps the background
                // colour.
                const wxRect part = visible.Intersect(wxRect(0, 0, whole.GetWidth(), whole.GetHeight()));
                if (!part.IsEmpty())
                    dc.DrawBitmap(whole.GetSubBitmap(part), 0, 0, false);
            }
        }
    }
    active = true;
    crop = initialCrop;
    dragMode = DRAG_NONE;
    window->Refresh(false);
}

// With active off, OnPaint skips its event, so the refresh makes the window paint its own content
// again.
void ZKCropControl::Reset()
{
    crop = wxRect();
    snapshot = wxNullBitmap;
    active = false;
    dragMode = DRAG_NONE;
    if (window)
        window->Refresh();
}

// Works in two passes: frame and handles are drawn white on a black mask, then the mask decides
// pixel by pixel how the snapshot is blended. Returns an invalid image when there is no snapshot.
wxImage ZKCropControl::RenderOverlay(const wxRect& rect) const
{
    if (!snapshot.IsOk())
        return wxImage();
    // From client to snapshot coordinates: with limits starting at x 20, a crop at x 50 becomes
    // 30.
    const wxRect r(rect.x - limits.x, rect.y - limits.y, rect.width, rect.height);
    wxBitmap maskBitmap(limits.width, limits.height, 24);
    {
        wxMemoryDC dc(maskBitmap);
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.SetPen(wxPen(*wxBLACK, 1));
        dc.DrawRectangle(0, 0, limits.width, limits.height);
        const wxRect frame(r.x - 1, r.y - 1, r.width + 2, r.height + 2);
        if (handleSize > 0) {
            dc.SetPen(wxPen(*wxWHITE, handleSize));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(frame);
        }
        const int h = handleSize;
        if (h > 0) {
            dc.SetPen(wxPen(*wxWHITE, 1));
            dc.SetBrush(*wxWHITE_BRUSH);
            // Handles start h pixels before the frame line on both sides. With h 3 and a crop at
            // 30, 100 wide, the frame runs from 29 to 130 and the handles start at 26 and 127.
            const int right = frame.x + frame.width - h - 1;
            const int bottom = frame.y + frame.height - h - 1;
            dc.DrawRectangle(frame.x - h, frame.y - h, 2 * h, 2 * h);
            dc.DrawRectangle(right, frame.y - h, 2 * h, 2 * h);
            dc.DrawRectangle(right, bottom, 2 * h, 2 * h);
            dc.DrawRectangle(frame.x - h, bottom, 2 * h, 2 * h);
        }
    }
    const wxImage mask = maskBitmap.ConvertToImage();
    wxImage out = snapshot.ConvertToImage();
    // Mask and snapshot both have the size of the limits, so the two pointers can advance in step.
    const unsigned char* m = mask.GetData();
    unsigned char* p = out.GetData();
    // The mask's alpha rule, blended over the snapshot: frame and handles 200 of white,
    // the inside untouched, the outside shaded black.
    for (int y = 0; y < limits.height; ++y) {
        for (int x = 0; x < limits.width; ++x, m += 3, p += 3) {
            // White is tested before the crop area because frame and handles overlap the crop's
            // border pixels.
            const bool white = m[0] == 255 && m[1] == 255 && m[2] == 255;
            int a;
            int colour;
            if (white) {
                a = 200;
                colour = 255;
            } else {
                a = r.Contains(x, y) ? 0 : shadeAlpha;
                colour = 0;
            }
            if (a == 0)
                continue;
            // Adding 127 rounds to the nearest value: shade 128 over a channel of 200 gives (200 *
            // 127 + 127) / 255 = 100.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>((p[c] * (255 - a) + colour * a + 127) / 255);
        }
    }
    return out;
}

// Edges are grabbed from 4 pixels outside to 4 inside. A crop at x 100, 50 wide, has its left band
// at 96 to 104 and its right band at 145 to 153. Bits combine at corners, so right and bottom give
// 10. A point outside overwrites crop, so a caller that needs the old one must save it.
int ZKCropControl::HitTest(int x, int y)
{
    const wxRect g = wxRect(crop).Inflate(4, 4);
    const int gRight = g.x + g.width - 1;
    const int gBottom = g.y + g.height - 1;
    if (x < g.x || x > gRight || y < g.y || y > gBottom) {
        crop = wxRect(x, y, 0, 0);
        return DRAG_NEW;
    }
    int mode = 0;
    if (gRight - x <= 8)
        mode |= DRAG_RIGHT;
    if (x - g.x <= 8)
        mode |= DRAG_LEFT;
    if (gBottom - y <= 8)
        mode |= DRAG_BOTTOM;
    if (y - g.y <= 8)
        mode |= DRAG_TOP;
    return mode == 0 ? static_cast<int>(DRAG_MOVE) : mode;
}

// Accepts or refuses without clamping, so a refused candidate leaves crop unchanged. Last pixels
// are compared: in limits 0 to 99, a width of 40 at x 60 fits and 41 does not.
bool ZKCropControl::TakeCandidate(const wxRect& c)
{
    if (c.x < limits.x || c.y < limits.y || c.x + c.width - 1 > limits.x + limits.width - 1
        || c.y + c.height - 1 > limits.y + limits.height - 1 || c.width < 10 || c.height < 10)
        return false;
    crop = c;
    if (window)
        window->Refresh(true);
    return true;
}

void ZKCropControl::OnMotion(wxMouseEvent& event)
{
    if (!event.LeftIsDown() || !active) {
        event.Skip();
        return;
    }
    const wxPoint pointer = event.GetPosition();
    const int dx = pointer.x - lastPointer.x;
    const int dy = pointer.y - lastPointer.y;
    if (dragMode == DRAG_NONE) {
        // The grab is decided on the first movement, not at the press. A new rectangle is
        // anchored where the drag began.
        if (wxRect(crop).Inflate(8, 8).Contains(pointer)) {
            // The test above reaches 8 pixels out but HitTest only 4, so a pointer between them
            // yields DRAG_NEW and a zero-size crop, which is undone here.
            const wxRect kept = crop;
            dragMode = HitTest(pointer.x, pointer.y);
            crop = kept;
        } else {
            dragMode = DRAG_NEW;
        }
        if (dragMode == DRAG_NEW)
            anchor = lastPointer;
    }
    wxRect candidate = crop;
    // DRAG_NEW and DRAG_MOVE share bits with the edge flags (50 and 22 both contain 2), so they
    // must be compared whole before single bits are tested.
    if (dragMode == DRAG_NEW) {
        // A new rectangle spans from the press to the pointer; the old one stays until the
        // new one is large enough to be taken.
        candidate = wxRect(std::min(anchor.x, pointer.x), std::min(anchor.y, pointer.y),
                           std::abs(pointer.x - anchor.x) + 1, std::abs(pointer.y - anchor.y) + 1);
    } else if (dragMode == DRAG_MOVE) {
        candidate.Offset(dx, dy);
    } else {
        // Position and width change together to hold the right edge still: x 100, width 50 and dx
        // 10 give x 110, width 40. The top edge works the same way.
        if (dragMode & DRAG_LEFT) {
            candidate.x += dx;
            candidate.width -= dx;
        }
        if (dragMode & DRAG_RIGHT)
            candidate.width += dx;
        if (dragMode & DRAG_TOP) {
            candidate.y += dy;
            candidate.height -= dy;
        }
        if (dragMode & DRAG_BOTTOM)
            candidate.height += dy;
    }
    // OnMouse does not see a handled drag, so the position for the next step is stored here.
    lastPointer = pointer;
    TakeCandidate(candidate);
}

// A press stores the point that OnMotion measures from and uses as anchor; any event without the
// left button down ends the drag. Skipping lets the window receive the event too.
void ZKCropControl::OnMouse(wxMouseEvent& event)
{
    if (!event.LeftIsDown())
        dragMode = DRAG_NONE;
    else
        lastPointer = event.GetPosition();
    event.Skip();
}

void ZKCropControl::OnPaint(wxPaintEvent& event)
{
    if (!active || !window) {
        event.Skip();
        return;
    }
    // The event is not skipped from here on, so this handler must create the paint context itself
    // to validate the damaged area.
    wxPaintDC dc(window);
    const wxImage overlay = RenderOverlay(crop);
    if (overlay.IsOk())
        dc.DrawBitmap(wxBitmap(overlay), limits.x, limits.y, false);
}
