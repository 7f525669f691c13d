/*
 * Adds a second set of caps and tile for the stretch left of the thumb. Create builds the plain
 * slider and then loads the progress bitmaps. OnPaint draws in a fixed order, so that each later
 * piece covers what an earlier one let run too far. The base's event table points at a virtual
 * OnPaint, which is why no table is needed here.
 */
#include "ui/ZKProgressSlider.h"

#include <wx/dcbuffer.h>

#include "ui/SkinBitmap.h"

wxIMPLEMENT_DYNAMIC_CLASS(ZKProgressSlider, ZKSlider);

ZKProgressSlider::ZKProgressSlider() = default;

ZKProgressSlider::ZKProgressSlider(wxWindow* parent, wxWindowID id, const wxString& leftFile,
                                   const wxString& midFile, const wxString& rightFile,
                                   const wxString& progressLeftFile,
                                   const wxString& progressMidFile,
                                   const wxString& progressRightFile, const wxString& thumbFile,
                                   int width, int32_t min, int32_t max, const wxPoint& position)
{
    Create(parent, id, leftFile, midFile, rightFile, progressLeftFile, progressMidFile,
           progressRightFile, thumbFile, width, min, max, position);
}

bool ZKProgressSlider::Create(wxWindow* parent, wxWindowID id, const wxString& leftFile,
                              const wxString& midFile, const wxString& rightFile,
                              const wxString& progressLeftFile, const wxString& progressMidFile,
                              const wxString& progressRightFile, const wxString& thumbFile,
                              int width, int32_t min, int32_t max, const wxPoint& position)
{
    if (!ZKSlider::Create(parent, id, leftFile, midFile, rightFile, thumbFile, width, min, max,
                          position))
        return false;
    // The window exists by now, unlike after a bitmap failure in the base. The chain stops at the
    // first bitmap that fails.
    return LoadSkinBitmap(progressLeftFile, progressLeftCap) &&
           LoadSkinBitmap(progressRightFile, progressRightCap) &&
           LoadSkinBitmap(progressMidFile, progressMiddleTile);
}

bool ZKProgressSlider::DrawsProgressLeftCap() const
{
    return GetThumbPosition() > 0 && progressLeftCap.IsOk();
}

bool ZKProgressSlider::DrawsProgressRightCap() const
{
    const int thumbWidth = thumb.IsOk() ? thumb.GetWidth() : 0;
    // With width 200, thumb 20 and a range of 0 to 1000, value 1000 sits at 180 and 180 + 20 ==
    // 200; value 999 lands at 179 and keeps the plain cap.
    return GetThumbPosition() + thumbWidth == GetSize().x && progressRightCap.IsOk();
}

void ZKProgressSlider::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const int width = GetSize().x;
    if (HasSegments()) {
        const int thumbPosition = GetThumbPosition();
        const int thumbWidth = thumb.IsOk() ? thumb.GetWidth() : 0;
        const wxBitmap& left = DrawsProgressLeftCap() ? progressLeftCap : leftCap;
        const wxBitmap& right = DrawsProgressRightCap() ? progressRightCap : rightCap;
        dc.DrawBitmap(left, 0, 0, false);
        if (progressMiddleTile.IsOk() && progressMiddleTile.GetWidth() > 0) {
            // The last progress tile may run past the thumb's left edge: with a cap of 10, tiles
            // of 30 and the thumb at 50, the tiles at 10 and 40 reach 69. The plain tiles and the
            // thumb, drawn later, cover the excess.
            for (int x = left.GetWidth(); x <= thumbPosition; x += progressMiddleTile.GetWidth())
                dc.DrawBitmap(progressMiddleTile, x, 0, false);
        }
        const int end = width - right.GetWidth();
        for (int x = thumbPosition + thumbWidth; x <= end && middleTile.GetWidth() > 0;
             x += middleTile.GetWidth())
            dc.DrawBitmap(middleTile, x, 0, false);
        dc.DrawBitmap(right, end, 0, false);
    }
    DrawThumb(dc);
}
