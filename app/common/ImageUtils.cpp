#include "app/common/ImageUtils.h"

#include <cstring>
#include <wx/brush.h>
#include <wx/pen.h>

wxSize FitSize(int width, int height, int maxWidth, int maxHeight, bool noEnlarge)
{
    if (noEnlarge && maxWidth >= width && maxHeight >= height)
        return wxSize(width, height);
    if (width <= 0 || height <= 0)
        return wxSize(0, 0);
    const float rw = static_cast<float>(maxWidth) / static_cast<float>(width);
    const float rh = static_cast<float>(maxHeight) / static_cast<float>(height);
    if (rh > rw)
        return wxSize(maxWidth, static_cast<int>(static_cast<double>(height) * static_cast<double>(rw)));
    return wxSize(static_cast<int>(static_cast<double>(width) * static_cast<double>(rh)), maxHeight);
}

wxImage* CopyImage(const wxImage& image)
{
    if (!image.IsOk())
        return new wxImage();
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    auto* copy = new wxImage(w, h, false);
    std::memcpy(copy->GetData(), image.GetData(), static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    return copy;
}

wxImage* ScaleImageCopy(const wxImage& image, int maxWidth, int maxHeight)
{
    wxImage* copy = CopyImage(image);
    if (!copy->IsOk() || (maxWidth <= 0 && maxHeight <= 0))
        return copy;
    const int w = copy->GetWidth();
    const int h = copy->GetHeight();
    const wxSize fitted = FitSize(w, h, maxWidth > 0 ? maxWidth : w, maxHeight > 0 ? maxHeight : h, true);
    if (fitted.x > 0 && fitted.y > 0 && fitted != wxSize(w, h))
        copy->Rescale(fitted.x, fitted.y, wxIMAGE_QUALITY_NORMAL);
    return copy;
}

void FillRectangle(wxDC& dc, const wxColour& colour, const wxRect& rect)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(rect);
}

void DrawFrameRect(wxDC& dc, int x, int y, int width, int height, bool withHandles)
{
    dc.SetPen(*wxBLACK_DASHED_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(x, y, width, height);
    if (!withHandles)
        return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    const wxPoint corners[] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    for (const wxPoint& corner : corners)
        dc.DrawRectangle(corner.x - 2, corner.y - 2, 4, 4);
}
