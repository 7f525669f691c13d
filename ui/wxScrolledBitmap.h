// A scrolled window showing one bitmap, centred when smaller than the window; its owner can
// lock the scrolling.
#pragma once

#include <wx/bitmap.h>
#include <wx/scrolwin.h>

class wxScrolledBitmap : public wxScrolledWindow
{
public:
    wxScrolledBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    void SetBitmap(const wxBitmap& newBitmap, bool resetPosition);
    const wxBitmap& GetBitmap() const { return bitmap; }
    wxSize GetBitmapSize() const;
    // The visible part of the bitmap, in bitmap coordinates.
    wxRect GetVisibleRect();
    // The part of the client area that shows the bitmap, in client coordinates.
    wxRect GetBitmapRect();
    // Draws a bitmap into the shown one at the top left of the visible part.
    void UpdateBitmap(const wxBitmap& part);

    bool scrollingAllowed = true;

private:
    void ComputeOffsets();
    void UpdateScrollBars(bool resetPosition);
    void OnPaint(wxPaintEvent& event);
    void OnScroll(wxScrollWinEvent& event);

    wxBitmap bitmap;
    int offsetX = 0;
    int offsetY = 0;
    int scrollX = 0;
    int scrollY = 0;

    wxDECLARE_EVENT_TABLE();
};
