#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/region.h>

#include <string>

#include "ui/KeptBackground.h"
#include "ui/OffScreenPaint.h"

namespace {

// A background whose every pixel tells where it is: a tiled 7 x 5 piece of stripes over a fill, drawn at
// the rectangle's position, so a part put from the wrong place shows.
wxBitmap StripedPiece()
{
    wxImage piece(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            piece.SetRGB(x, y, static_cast<unsigned char>(30 * x), static_cast<unsigned char>(40 * y), 90);
    return wxBitmap(piece);
}

void DrawStripes(wxDC& dc, const wxRect& whole, const wxBitmap& piece)
{
    dc.SetBrush(wxBrush(wxColour(10, 200, 10)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(whole);
    for (int y = whole.y + 2; y < whole.GetBottom() - 3; y += piece.GetHeight())
        for (int x = whole.x + 3; x < whole.GetRight() - 2; x += piece.GetWidth())
            dc.DrawBitmap(piece, x, y, false);
}

// A 60 x 40 target in grey with the parts of the background painted on it, by `paint`.
template <typename Paint>
std::string PaintedPixels(Paint paint)
{
    wxBitmap target(60, 40, 24);
    {
        wxMemoryDC dc(target);
        dc.SetBackground(wxBrush(wxColour(128, 128, 128)));
        dc.Clear();
        paint(dc);
    }
    const wxImage image = target.ConvertToImage();
    return std::string(reinterpret_cast<const char*>(image.GetData()), 60 * 40 * 3);
}

}  // namespace

// The parts put from the kept drawing are, pixel for pixel, what drawing the background through a bitmap
// of each part's own (the form it replaces) puts there; outside the parts nothing changes.
TEST(KeptBackground, PutsThePartsAsDrawingThemDoes)
{
    const wxBitmap piece = StripedPiece();
    const wxRect whole(5, 4, 50, 33);
    struct Case
    {
        const char* name;
        wxRegion parts;
    };
    wxRegion apart(wxRect(6, 5, 10, 8));
    apart.Union(wxRect(40, 20, 15, 17));
    wxRegion overhanging(wxRect(0, 0, 20, 20));
    const Case cases[] = {{"all of it", wxRegion(whole)}, {"two parts apart", apart},
                          {"a part over its edge", overhanging}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const std::string reference = PaintedPixels([&](wxDC& dc) {
            for (wxRegionIterator part(each.parts); part; ++part) {
                const wxRect area = part.GetRect().Intersect(whole);
                PaintOffScreen(dc, area, [&](wxDC& canvas) { DrawStripes(canvas, whole, piece); });
            }
        });
        KeptBackground kept;
        const std::string fromKept = PaintedPixels(
            [&](wxDC& dc) { kept.Paint(dc, whole, each.parts, [&](wxDC& canvas) { DrawStripes(canvas, whole, piece); }); });
        EXPECT_TRUE(reference == fromKept);
    }
}

// Drawn once for as many paints as come at one size, wherever the rectangle stands; again when the size
// changes or the look is forgotten.
TEST(KeptBackground, DrawsAgainOnlyForANewSizeOrLook)
{
    const wxBitmap piece = StripedPiece();
    KeptBackground kept;
    int drawn = 0;
    auto paint = [&](const wxRect& whole) {
        PaintedPixels([&](wxDC& dc) {
            kept.Paint(dc, whole, wxRegion(whole), [&](wxDC& canvas) {
                ++drawn;
                DrawStripes(canvas, whole, piece);
            });
        });
    };
    const long allBefore = KeptBackground::DrawsOfAll();
    for (int i = 0; i < 3; ++i)
        paint(wxRect(0, 0, 30, 20));
    paint(wxRect(10, 10, 30, 20));
    EXPECT_EQ(1, drawn) << "four paints at one size";
    paint(wxRect(0, 0, 31, 20));
    EXPECT_EQ(2, drawn) << "after the size changed";
    kept.Forget();
    paint(wxRect(0, 0, 31, 20));
    EXPECT_EQ(3, drawn) << "after the look was forgotten";
    EXPECT_EQ(3, kept.Draws());
    EXPECT_EQ(3, KeptBackground::DrawsOfAll() - allBefore);
}
