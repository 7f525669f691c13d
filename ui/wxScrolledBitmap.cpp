/*
 * Shows one bitmap in a scrolled window and paints it through an off-screen composite. SetBitmap
 * stores the picture and lets UpdateScrollBars choose the ranges, while ComputeOffsets turns spare
 * client area into the centring margins that painting and both rectangle queries use. Scrolling
 * runs at one pixel per unit, so the view start serves directly as a bitmap coordinate.
 * UpdateBitmap patches the visible part, and OnScroll decides whether the bars may move the
 * picture.
 */
#include "ui/wxScrolledBitmap.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

wxBEGIN_EVENT_TABLE(wxScrolledBitmap, wxScrolledWindow)
    EVT_SCROLLWIN(wxScrolledBitmap::OnScroll)
wxEND_EVENT_TABLE()

wxScrolledBitmap::wxScrolledBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& initial,
                                   const wxPoint& pos, const wxSize& size)
    : wxScrolledWindow(parent, id, pos, size, wxHSCROLL | wxVSCROLL, wxT("panel"))
{
    // With a valid bitmap OnPaint covers the whole client area itself, so a separate erase before
    // it would only add flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &wxScrolledBitmap::OnPaint, this);
    SetBitmap(initial, false);
}

void wxScrolledBitmap::SetBitmap(const wxBitmap& newBitmap, bool resetPosition)
{
    bitmap = newBitmap;
    if (!bitmap.IsOk())
        return;
    SetVirtualSize(bitmap.GetWidth(), bitmap.GetHeight());
    Refresh();
    UpdateScrollBars(resetPosition);
}

wxSize wxScrolledBitmap::GetBitmapSize() const
{
    return bitmap.IsOk() ? wxSize(bitmap.GetWidth(), bitmap.GetHeight()) : wxSize(0, 0);
}

void wxScrolledBitmap::ComputeOffsets()
{
    const wxSize client = GetClientSize();
    const wxSize size = GetBitmapSize();
    // A client 300 wide and a bitmap 100 wide give a margin of 100; a bitmap at least as wide as
    // the client gives 0, so the offset is not negative.
    offsetX = size.x < client.x ? (client.x - size.x) / 2 : 0;
    offsetY = size.y < client.y ? (client.y - size.y) / 2 : 0;
}

wxRect wxScrolledBitmap::GetVisibleRect()
{
    ComputeOffsets();
    const wxSize client = GetClientSize();
    const wxPoint start = GetViewStart();
    wxRect visible(start.x, start.y, offsetX > 0 ? client.x - 2 * offsetX : client.x,
                   offsetY > 0 ? client.y - 2 * offsetY : client.y);
    // An odd margin would otherwise reach one pixel past the bitmap.
    const wxSize size = GetBitmapSize();
    // For a client of 103 and a bitmap of 100 the margin is 3 / 2 = 1, and 103 - 2 * 1 = 101 is
    // cut back to 100.
    if (offsetX > 0)
        visible.width = std::min(visible.width, size.x);
    if (offsetY > 0)
        visible.height = std::min(visible.height, size.y);
    return visible;
}

wxRect wxScrolledBitmap::GetBitmapRect()
{
    wxRect rect = GetVisibleRect();
    const wxSize client = GetClientSize();
    rect.x = rect.width < client.x ? offsetX + rect.x : 0;
    rect.y = rect.height < client.y ? offsetY + rect.y : 0;
    return rect;
}

void wxScrolledBitmap::UpdateBitmap(const wxBitmap& part)
{
    if (!bitmap.IsOk() || !part.IsOk())
        return;
    const wxRect visible = GetVisibleRect();
    // A private copy, so that other holders of the shared bitmap keep theirs.
    bitmap = bitmap.GetSubBitmap(wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
    {
        // The inner block ends the memory DC and so releases the bitmap before it is painted
        // again.
        wxMemoryDC dc(bitmap);
        dc.DrawBitmap(part, visible.x, visible.y, false);
    }
    Refresh();
}

void wxScrolledBitmap::UpdateScrollBars(bool resetPosition)
{
    const wxSize client = GetClientSize();
    const wxSize size = GetBitmapSize();
    if (!bitmap.IsOk() || (client.x >= size.x && client.y >= size.y)) {
        SetScrollbars(0, 0, 0, 0);
        return;
    }
    const wxPoint start = GetViewStart();
    // A direction in which the whole bitmap fits gets no range at all, so that the other
    // direction's bar taking some of the client area cannot make it scroll a few pixels.
    const bool across = size.x > client.x;
    const bool down = size.y > client.y;
    // A 300 by 150 bitmap in a 200 by 200 client gets a horizontal range of 300 and no vertical
    // one.
    SetScrollbars(across ? 1 : 0, down ? 1 : 0, across ? size.x : 0, down ? size.y : 0,
                  resetPosition || !across ? 0 : start.x, resetPosition || !down ? 0 : start.y);
    scrollX = GetViewStart().x;
    scrollY = GetViewStart().y;
}

void wxScrolledBitmap::OnPaint(wxPaintEvent&)
{
    // A paint handler must create its paint DC even when it then draws nothing, so this precedes
    // the bitmap test.
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    if (!bitmap.IsOk())
        return;
    ComputeOffsets();
    const wxSize client = GetClientSize();
    const wxSize buffer(std::max(client.x, bitmap.GetWidth()), std::max(client.y, bitmap.GetHeight()));
    wxBitmap composite(buffer.x, buffer.y);
    {
        wxMemoryDC memory(composite);
        memory.SetBackground(wxBrush(GetBackgroundColour()));
        memory.Clear();
        memory.DrawBitmap(bitmap, offsetX, offsetY, true);
    }
    dc.DrawBitmap(composite, 0, 0, false);
}

void wxScrolledBitmap::OnScroll(wxScrollWinEvent& event)
{
    if (scrollingAllowed) {
        const wxPoint start = GetViewStart();
        scrollX = start.x;
        scrollY = start.y;
        // Skipping passes the event to the base class, which does the scrolling; the locked path
        // below consumes it instead.
        event.Skip();
        return;
    }
    // Locked: the bars go back to where the picture still is.
    const wxPoint start = GetViewStart();
    scrollX = start.x;
    scrollY = start.y;
    SetScrollPos(wxHORIZONTAL, scrollX, false);
    SetScrollPos(wxVERTICAL, scrollY, false);
}
