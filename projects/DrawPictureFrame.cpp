/*
 * Cuts one image into a corner and an edge piece, turns them into the eight pieces of a frame and
 * has DrawBitmapFrame paint them.
 */
#include "projects/DrawPictureFrame.h"

#include <wx/dc.h>
#include <wx/image.h>

#include "ui/ZKBitmapSizer.h"

wxSize DrawPictureFrame(
    wxDC& dc, const wxImage& frame, int x, int y, int width, int height, float scale, bool outside)
{
    if (!frame.IsOk())
        return wxSize(0, 0);
    // The width is rounded up to even so both halves are equally wide: at scale 1 an image 102
    // wide gives 51, then 52, and pieces of 26.
    int scaledWidth = static_cast<int>(static_cast<float>(frame.GetWidth()) * scale * 0.5f);
    if (scaledWidth % 2 != 0)
        ++scaledWidth;
    const int scaledHeight = static_cast<int>(static_cast<float>(frame.GetHeight()) * scale * 0.5f);
    // Each half needs at least one pixel.
    if (scaledWidth < 2 || scaledHeight < 1)
        return wxSize(0, 0);
    const wxImage scaled = frame.Scale(scaledWidth, scaledHeight, wxIMAGE_QUALITY_NORMAL);
    const int t = scaledWidth / 2;
    const int u = scaledHeight;
    const wxImage corner = scaled.GetSubImage(wxRect(0, 0, t, u));
    const wxImage edge = scaled.GetSubImage(wxRect(t, 0, t, u));

    BitmapFrame pieces;
    // Rotate90(false) turns counterclockwise, which brings the top edge to the left side and the
    // left top corner to the left bottom.
    pieces.pieces[BitmapFrame::LEFT] = wxBitmap(edge.Rotate90(false));
    pieces.pieces[BitmapFrame::RIGHT] = wxBitmap(edge.Rotate90(true));
    pieces.pieces[BitmapFrame::TOP] = wxBitmap(edge);
    pieces.pieces[BitmapFrame::BOTTOM] = wxBitmap(edge.Rotate180());
    pieces.pieces[BitmapFrame::LEFTTOP] = wxBitmap(corner);
    pieces.pieces[BitmapFrame::LEFTBOTTOM] = wxBitmap(corner.Rotate90(false));
    pieces.pieces[BitmapFrame::RIGHTTOP] = wxBitmap(corner.Rotate90(true));
    pieces.pieces[BitmapFrame::RIGHTBOTTOM] = wxBitmap(corner.Rotate180());
    // Grows the rectangle by one piece on each side: with pieces of 10 by 10, 100 by 80 at (20,
    // 20) becomes 120 by 100 at (10, 10).
    if (outside) {
        x -= t;
        width += 2 * t;
        y -= u;
        height += 2 * u;
    }
    DrawBitmapFrame(dc, x, y, width, height, pieces, wxNullColour);
    return wxSize(t, u);
}
