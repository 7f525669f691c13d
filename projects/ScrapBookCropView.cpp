/*
 * Shows a photo in a scrolled window, lays a resizable shape over it and cuts out the part
 * beneath. SetPhoto and LoadShape supply the two pictures, the mouse handlers move crop and
 * rebuild shape, and OnPaint composes both. crop is in photo pixels, so a window point is
 * converted by taking off offset, the margin that centres a small photo, and adding lastScroll.
 * SaveCrop works from the same crop and shape size, so it cuts where the shape is drawn.
 */
#include "projects/ScrapBookCropView.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/log.h>

#include "app/common/ImageUtils.h"

wxBEGIN_EVENT_TABLE(ScrapBookCropView, wxScrolledWindow)
    EVT_PAINT(ScrapBookCropView::OnPaint)
    EVT_ERASE_BACKGROUND(ScrapBookCropView::OnEraseBackground)
    EVT_MOUSE_EVENTS(ScrapBookCropView::OnMouse)
    EVT_SCROLLWIN(ScrapBookCropView::OnScroll)
wxEND_EVENT_TABLE()

ScrapBookCropView::ScrapBookCropView(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& position,
                                     const wxSize& size)
    : wxScrolledWindow(parent, id, position, size, wxHSCROLL | wxVSCROLL, wxT("panel"))
{
    // wxAutoBufferedPaintDC in OnPaint requires this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetPhoto(bitmap, false);
}

void ScrapBookCropView::SetPhoto(const wxBitmap& bitmap, bool resetScroll)
{
    if (!bitmap.IsOk())
        return;
    photo = bitmap;
    const int w = photo.GetWidth();
    const int h = photo.GetHeight();
    SetVirtualSize(w, h);
    const wxSize client = GetClientSize();
    int x = 0;
    int y = 0;
    if (!resetScroll)
        GetViewStart(&x, &y);
    // A photo that fits needs no scroll bars; otherwise one scroll unit is one pixel, so view
    // positions can be used as photo pixels.
    if (w <= client.x && h <= client.y)
        SetScrollbars(0, 0, 0, 0, 0, 0, true);
    else
        SetScrollbars(1, 1, w, h, resetScroll ? 0 : x, resetScroll ? 0 : y, true);
    Refresh(false);
    // Read back after the scroll bars are set, because a smaller photo may not allow the earlier
    // position.
    GetViewStart(&lastScroll.x, &lastScroll.y);
    UpdateOffsets();
}

bool ScrapBookCropView::LoadShape(const wxString& path)
{
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(path, wxBITMAP_TYPE_ANY) || !image.IsOk())
        return false;
    // The original image is kept beside the bitmap: Drag and SaveCrop scale from it.
    shapeImage = image;
    shape = wxBitmap(shapeImage);
    Refresh(false);
    return true;
}

void ScrapBookCropView::UpdateOffsets()
{
    const wxSize client = GetClientSize();
    offset = wxPoint(0, 0);
    if (!photo.IsOk())
        return;
    // A 200 pixel photo in a 320 pixel client area gets an offset of 60; a photo at least as wide
    // keeps 0.
    if (photo.GetWidth() < client.x)
        offset.x = (client.x - photo.GetWidth()) / 2;
    if (photo.GetHeight() < client.y)
        offset.y = (client.y - photo.GetHeight()) / 2;
}

wxRect ScrapBookCropView::GetVisibleRect()
{
    UpdateOffsets();
    int x = 0;
    int y = 0;
    GetViewStart(&x, &y);
    wxSize size = GetClientSize();
    // The margin comes off both sides: 320 less twice 60 leaves the 200 photo pixels.
    if (offset.x > 0)
        size.x -= 2 * offset.x;
    if (offset.y > 0)
        size.y -= 2 * offset.y;
    return wxRect(x, y, size.x, size.y);
}

wxRect ScrapBookCropView::GetPhotoArea()
{
    wxRect area = GetVisibleRect();
    const wxSize client = GetClientSize();
    area.x = area.width >= client.x ? 0 : area.x + offset.x;
    area.y = area.height >= client.y ? 0 : area.y + offset.y;
    return area;
}

int ScrapBookCropView::HitTest(const wxPoint& point)
{
    const wxPoint p = point - offset + lastScroll;
    // The shape's box widened by 4 pixels a side. With crop.x 50 and a shape 100 wide it spans 46
    // to 153, so the left edge is grabbed from 46 to 54 and the right one from 145 to 153; near a
    // corner two bits combine.
    const wxRect grown(crop.x - 4, crop.y - 4, shape.GetWidth() + 8, shape.GetHeight() + 8);
    if (!grown.Contains(p))
        return DRAG_OUTSIDE;
    int bits = 0;
    if (grown.GetRight() - p.x <= 8)
        bits |= DRAG_RIGHT;
    if (p.x - grown.x <= 8)
        bits |= DRAG_LEFT;
    if (grown.GetBottom() - p.y <= 8)
        bits |= DRAG_BOTTOM;
    if (p.y - grown.y <= 8)
        bits |= DRAG_TOP;
    if (bits)
        return bits;
    SetCursor(wxCursor(wxCURSOR_CROSS));
    return DRAG_MOVE;
}

void ScrapBookCropView::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // Shifts the drawing origin by the scroll position, so the composition is drawn whole at 0, 0,
    // while the blank rectangle has to start at the view position.
    DoPrepareDC(dc);
    const wxSize client = GetClientSize();
    const wxColour background = GetBackgroundColour();
    if (!photo.IsOk()) {
        dc.SetBrush(wxBrush(background));
        dc.SetPen(*wxTRANSPARENT_PEN);
        int x = 0;
        int y = 0;
        GetViewStart(&x, &y);
        dc.DrawRectangle(x, y, client.x, client.y);
        return;
    }
    UpdateOffsets();
    const int w = photo.GetWidth();
    const int h = photo.GetHeight();
    wxBitmap composition(std::max(client.x, w), std::max(client.y, h), 24);
    {
        // The inner block ends this DC, and with it the hold on the bitmap, before the bitmap is
        // drawn to the window.
        wxMemoryDC memory(composition);
        memory.SetBackground(wxBrush(background));
        memory.Clear();
        memory.DrawBitmap(photo, offset.x, offset.y, false);
        if (shape.IsOk()) {
            const int x = offset.x + crop.x;
            const int y = offset.y + crop.y;
            memory.DrawBitmap(shape, x, y, true);
            DrawFrameRect(memory, x, y, shape.GetWidth(), shape.GetHeight(), true);
        }
    }
    dc.DrawBitmap(composition, 0, 0, false);
}

void ScrapBookCropView::Drag(const wxPoint& position)
{
    // The grab is decided at the first motion after a press and kept until the button is up.
    if (dragMode == DRAG_NONE)
        dragMode = HitTest(position);
    const int dx = position.x - lastMouse.x;
    const int dy = position.y - lastMouse.y;
    if (dragMode == DRAG_MOVE) {
        crop.x += dx;
        crop.y += dy;
    } else if (dragMode != DRAG_NONE) {
        int w = shape.GetWidth();
        int h = shape.GetHeight();
        if (dragMode & DRAG_LEFT) {
            crop.x += dx;
            w -= dx;
        }
        if (dragMode & DRAG_RIGHT)
            w += dx;
        if (dragMode & DRAG_TOP) {
            crop.y += dy;
            h -= dy;
        }
        if (dragMode & DRAG_BOTTOM)
            h += dy;
        // A shape cannot be scaled to nothing; the drag stops shrinking it at one pixel.
        w = std::max(w, 1);
        h = std::max(h, 1);
        // Scaled from the original image, so repeated resizing does not add up losses.
        shape = wxBitmap(shapeImage.Scale(w, h, wxIMAGE_QUALITY_NORMAL));
    }
    lastMouse = position;
    Refresh(false);
}

void ScrapBookCropView::OnMouse(wxMouseEvent& event)
{
    if (event.GetEventType() == wxEVT_MOTION && event.LeftIsDown() && shape.IsOk()) {
        Drag(event.GetPosition());
        return;
    }
    if (event.LeftIsDown()) {
        lastMouse = event.GetPosition();
    } else {
        dragMode = DRAG_NONE;
        SetCursor(wxNullCursor);
    }
    event.Skip();
}

void ScrapBookCropView::OnScroll(wxScrollWinEvent& event)
{
    // Not skipped: the scroll helper does no scrolling of its own after this.
    if (!scrollWithCrop) {
        Scroll(lastScroll.x, lastScroll.y);
        return;
    }
    HandleOnScroll(event);
    int x = 0;
    int y = 0;
    GetViewStart(&x, &y);
    // Shifting crop by the scrolled distance keeps the shape at the same place in the window:
    // scrolling from 10 to 30 moves crop.x from 50 to 70.
    crop.x += x - lastScroll.x;
    crop.y += y - lastScroll.y;
    lastScroll = wxPoint(x, y);
    Refresh(false);
}

bool ScrapBookCropView::SaveCrop(const wxString& path)
{
    if (!shapeImage.IsOk() || !photo.IsOk() || !shape.IsOk())
        return false;
    int maskX = 0;
    int maskY = 0;
    int width = shape.GetWidth();
    int height = shape.GetHeight();
    int photoX = crop.x;
    int photoY = crop.y;
    // The part left of the photo is cut from the mask as well: crop.x -20 with a shape 100 wide
    // gives maskX 20, width 80 and photoX 0.
    if (photoX < 0) {
        maskX = -photoX;
        width -= maskX;
        photoX = 0;
    }
    if (photoY < 0) {
        maskY = -photoY;
        height -= maskY;
        photoY = 0;
    }
    width = std::min(width, photo.GetWidth() - photoX);
    height = std::min(height, photo.GetHeight() - photoY);
    // A crop area that misses the photo has nothing to write.
    if (width <= 0 || height <= 0)
        return false;
    const wxImage scaledShape = shapeImage.Scale(shape.GetWidth(), shape.GetHeight(), wxIMAGE_QUALITY_NORMAL);
    const wxImage mask = scaledShape.GetSubImage(wxRect(maskX, maskY, width, height));
    wxImage part = photo.GetSubBitmap(wxRect(photoX, photoY, width, height)).ConvertToImage();
    if (!part.HasAlpha())
        part.InitAlpha();
    unsigned char* alpha = part.GetAlpha();
    const unsigned char* maskAlpha = mask.HasAlpha() ? mask.GetAlpha() : nullptr;
    // Both planes hold width times height bytes in the same order. An opaque shape pixel (255)
    // gives 0, a clear one gives 255; a shape without alpha leaves the whole part opaque.
    for (int i = 0, n = width * height; i < n; ++i)
        alpha[i] = static_cast<unsigned char>(255 - (maskAlpha ? maskAlpha[i] : 0));
    wxLogNull quiet;
    return part.SaveFile(path, wxBITMAP_TYPE_PNG);
}
