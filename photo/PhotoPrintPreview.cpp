/*
 * Shows a printout's current page in a window by letting the printout draw on the window's paint
 * context. Paging goes through SetPage, which checks the number against FirstPage and the
 * printout's page count and asks for a repaint. Draw then paints the frame and passes the page
 * number and the frame's margins to DrawPage. The printout is borrowed, so it has to outlive the
 * window's last paint.
 */
#include "photo/PhotoPrintPreview.h"

#include <wx/dcbuffer.h>

#include "library/ContentItemList.h"
#include "photo/PhotoPrintout.h"

PhotoPrintPreview::PhotoPrintPreview(wxWindow* parent, wxWindowID id, const wxString&, PhotoPrintout* shown,
                                     const wxPoint& position, const wxSize& size, long style, const wxValidator&,
                                     const wxString& name)
    : printout(shown), page(0)
{
    // wxAutoBufferedPaintDC, used in OnPaint, requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, position, size, style, name);
    // Slot order of the frame: left, right, top, bottom, then the corners.
    const wxString names[BitmapFrame::COUNT] = {
        wxT("printpreview_left.png"),     wxT("printpreview_right.png"),
        wxT("printpreview_top.png"),      wxT("printpreview_bot.png"),
        wxT("printpreview_top_left.png"), wxT("printpreview_bot_left.png"),
        wxT("printpreview_top_right.png"), wxT("printpreview_bot_right.png"),
    };
    LoadBitmapFrame(names, frame);
    Bind(wxEVT_PAINT, &PhotoPrintPreview::OnPaint, this);
}

int PhotoPrintPreview::FirstPage() const
{
    if (printout && printout->GetSinglePage() == -1 &&
        (!printout->GetItems() || printout->GetItems()->GetCount() == 0))
        return 0;
    return 1;
}

void PhotoPrintPreview::SetPage(int number)
{
    if (!printout || number < FirstPage() || number > printout->GetPageCount())
        return;
    page = number;
    Refresh();
}

bool PhotoPrintPreview::HasNextPage() const
{
    // Five photos on a 2 x 2 grid make two pages: pages 0 and 1 have a next one, page 2 has none.
    return printout && page + 1 >= FirstPage() && page + 1 <= printout->GetPageCount();
}

bool PhotoPrintPreview::HasPrevPage() const
{
    return printout && page - 1 >= FirstPage() && page - 1 <= printout->GetPageCount();
}

void PhotoPrintPreview::NextPage()
{
    if (HasNextPage())
        SetPage(page + 1);
}

void PhotoPrintPreview::PrevPage()
{
    if (HasPrevPage())
        SetPage(page - 1);
}

int PhotoPrintPreview::GetTopMargin() const
{
    const wxBitmap& top = frame.pieces[BitmapFrame::TOP];
    return top.IsOk() ? top.GetHeight() : 0;
}

int PhotoPrintPreview::GetLeftMargin() const
{
    const wxBitmap& left = frame.pieces[BitmapFrame::LEFT];
    return left.IsOk() ? left.GetWidth() : 0;
}

void PhotoPrintPreview::Draw(wxDC& dc)
{
    const wxSize size = GetClientSize();
    DrawBitmapFrame(dc, 0, 0, size.x, size.y, frame, *wxWHITE);
    if (!printout)
        return;
    printout->SetDC(&dc);
    printout->DrawPage(dc, page, GetTopMargin(), GetLeftMargin());
    // The context is a local of the paint handler, so the printout must not keep its address.
    printout->SetDC(nullptr);
}

void PhotoPrintPreview::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}
