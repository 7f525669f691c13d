// Lets the user choose a rectangle over the image a window shows: everything outside it is
// shaded, a white frame with corner handles marks it, and it can be moved or resized inside
// the area of the image. It is an event handler pushed onto the window, and while crop mode
// is on it paints that window itself from a snapshot of what the window showed.
#pragma once

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/image.h>

class wxWindow;

class ZKCropControl : public wxEvtHandler
{
public:
    enum DragMode
    {
        DRAG_NONE = 0,
        DRAG_LEFT = 1,
        DRAG_RIGHT = 2,
        DRAG_TOP = 4,
        DRAG_BOTTOM = 8,
        DRAG_MOVE = 22,
        DRAG_NEW = 50
    };

    ZKCropControl();
    ~ZKCropControl() override;

    void Attach(wxWindow* target);
    // Limits with a width or height of 0 or less stand for the window's whole client area.
    // `shown` is what the window shows inside the limits (its top left at the limits' top
    // left); without it a scrolled bitmap's visible part, else the window's background.
    void Start(const wxRect& initialCrop, int x, int y, int width, int height, int shadeAlpha = 128,
               int handleSize = 3, const wxBitmap& shown = wxNullBitmap);
    void Reset();

    // The snapshot with the shade, frame and handles for a crop rectangle (client coordinates).
    wxImage RenderOverlay(const wxRect& rect) const;
    // Which edges a point grabs; DRAG_NEW (and a zero-size crop at the point) when outside.
    int HitTest(int x, int y);

    const wxRect& GetLimits() const { return limits; }
    wxWindow* GetWindow() const { return window; }
    int GetDragMode() const { return dragMode; }

    wxRect crop;
    bool active = false;

private:
    void OnMotion(wxMouseEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);
    bool TakeCandidate(const wxRect& candidate);

    wxRect limits;
    wxWindow* window = nullptr;
    wxPoint lastPointer;
    wxPoint anchor;  // fixed corner of a rectangle being drawn anew
    int dragMode = DRAG_NONE;
    unsigned short shadeAlpha = 128;
    unsigned short handleSize = 3;
    wxBitmap snapshot;

    wxDECLARE_EVENT_TABLE();
};
