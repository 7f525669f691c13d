// The scrollable picture area of the select-and-crop dialog: shows the prepared photo, lays a shape picture
// over it as the crop area that the mouse moves and resizes, and writes the photo under the shape as a PNG
// whose transparency follows the shape.
#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

#include "ui/ZKCropControl.h"

class ScrapBookCropView : public wxScrolledWindow
{
public:
    // The crop handler's drag codes: edge bits, a move, and a drag begun outside the area.
    static constexpr int DRAG_NONE = ZKCropControl::DRAG_NONE;
    static constexpr int DRAG_LEFT = ZKCropControl::DRAG_LEFT;
    static constexpr int DRAG_RIGHT = ZKCropControl::DRAG_RIGHT;
    static constexpr int DRAG_TOP = ZKCropControl::DRAG_TOP;
    static constexpr int DRAG_BOTTOM = ZKCropControl::DRAG_BOTTOM;
    static constexpr int DRAG_MOVE = ZKCropControl::DRAG_MOVE;
    static constexpr int DRAG_OUTSIDE = ZKCropControl::DRAG_NEW;

    ScrapBookCropView(wxWindow* parent, wxWindowID id, const wxBitmap& photo,
                      const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // An invalid bitmap is ignored. With resetScroll the view scrolls back to the top left.
    void SetPhoto(const wxBitmap& bitmap, bool resetScroll);
    // False (and nothing changes) when the file holds no image.
    bool LoadShape(const wxString& path);
    // The photo under the crop area, transparent where the shape is opaque; false without shape or photo
    // or when the file cannot be written.
    bool SaveCrop(const wxString& path);

    // The visible part of the photo in photo pixels; also recomputes the centring offsets.
    wxRect GetVisibleRect();
    // The part of the client area the photo covers.
    wxRect GetPhotoArea();
    // Which part of the crop area a client point grabs (a drag code or edge bits).
    int HitTest(const wxPoint& point);

    const wxBitmap& GetPhoto() const { return photo; }
    const wxBitmap& GetShape() const { return shape; }
    wxPoint GetCropPosition() const { return crop; }
    void SetCropPosition(const wxPoint& position) { crop = position; }
    wxPoint GetOffsets() const { return offset; }
    wxPoint GetScrollPositions() const { return lastScroll; }
    int GetDragMode() const { return dragMode; }

    // While set, scrolling moves the crop area with the photo's window position; while clear, the view
    // does not scroll.
    bool scrollWithCrop = true;

protected:
    wxSize DoGetBestSize() const override { return wxSize(320, 320); }

private:
    void UpdateOffsets();
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void Drag(const wxPoint& position);
    void OnMouse(wxMouseEvent& event);
    void OnScroll(wxScrollWinEvent& event);

    wxBitmap photo;
    wxBitmap shape;
    wxImage shapeImage;
    wxPoint crop;
    wxPoint offset;
    wxPoint lastMouse;
    int dragMode = DRAG_NONE;
    wxPoint lastScroll;

    wxDECLARE_EVENT_TABLE();
};
