/*
 * Pins the pixel arithmetic of the thumbnail grid with worked numbers and no window. Sizes builds
 * a geometry from three skin sizes; client width, scroll offset and item count are passed with
 * each call, so no check depends on an earlier one. The first test goes from a position to its
 * rectangle and the second from a point back to a position, so the two must agree on columns and
 * cell size. The last covers culling, keeping the scroll offset when the content height changes,
 * and the picture's box.
 */
#include "views/ThumbnailGridGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ThumbnailGridGeometry Sizes(int thumb, int between, int frame)
{
    ThumbnailGridGeometry g;
    g.thumbnailSize = thumb;
    g.betweenThumbsMargin = between;
    g.imageToFrameMargin = frame;
    return g;
}

}  // namespace

TEST(ThumbnailGridGeometry, ColumnsCellsAndContentHeight)
{
    struct Case
    {
        const char* what;
        ThumbnailGridGeometry geometry;
        int clientWidth;
        long count;
        int columns;
        int contentHeight;
        long position;
        wxRect cell;
    };
    // A cell is the thumbnail plus the between margin on both sides: 160 + 2 * 8 = 176, and 40 + 2
    // * 20 = 80 in the last case, where the frame margin of 4 adds nothing. At 900 pixels there
    // are 5 columns, so position 7 is row 1, column 2. Sizes of 0 give a 1-pixel cell, which keeps
    // the division defined.
    const std::vector<Case> cases = {
        {"defaults in 900 pixels: 5 columns, 20 pixels spare", Sizes(160, 8, 8), 900, 12, 5, 3 * 176, 7,
         wxRect(2 * 176, 176, 176, 176)},
        {"one full row", Sizes(160, 8, 8), 880, 5, 5, 176, 4, wxRect(4 * 176, 0, 176, 176)},
        {"narrower than a cell still one column", Sizes(160, 8, 8), 100, 3, 1, 3 * 176, 2,
         wxRect(0, 2 * 176, 176, 176)},
        {"no items, no height", Sizes(160, 8, 8), 900, 0, 5, 0, 0, wxRect(0, 0, 176, 176)},
        {"skin sizes all 0", Sizes(0, 0, 0), 900, 2000, 900, 3, 901, wxRect(1, 1, 1, 1)},
        {"small thumbs, wide margins", Sizes(40, 20, 4), 250, 7, 3, 3 * 80, 5, wxRect(160, 80, 80, 80)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.geometry.Columns(c.clientWidth), c.columns) << c.what;
        EXPECT_EQ(c.geometry.ContentHeight(c.count, c.clientWidth), c.contentHeight) << c.what;
        EXPECT_EQ(c.geometry.CellRect(c.position, c.clientWidth), c.cell) << c.what;
    }
    EXPECT_EQ(Sizes(160, 8, 8).ThumbnailSquare(6, 900), wxRect(176 + 8, 176 + 8, 160, 160));
}

TEST(ThumbnailGridGeometry, HitTestFindsCellsAndNothingBesideThem)
{
    const ThumbnailGridGeometry g = Sizes(160, 8, 8);
    struct Case
    {
        wxPoint point;
        int scrollY;
        long expected;
    };
    const long count = 12;  // rows of 5, 5 and 2 at 900 pixels
    // x = 885 falls in column 5, which does not exist; without a column check 0 * 5 + 5 would name
    // the first item of row 1. x = -1 must be refused as well, since -1 / 176 truncates to column
    // 0.
    for (const Case& c : std::vector<Case>{
             {{0, 0}, 0, 0},
             {{175, 175}, 0, 0},
             {{176, 0}, 0, 1},
             {{879, 10}, 0, 4},
             {{885, 10}, 0, -1},          // the spare strip right of the last column
             {{200, 10}, 176, 6},         // scrolled by one row
             {{2 * 176 + 5, 2 * 176 + 5}, 0, -1},  // right of the last item in its row
             {{5, 3 * 176 + 1}, 0, -1},   // below the last row
             {{-1, 5}, 0, -1},
         })
        EXPECT_EQ(g.HitTest(c.point, c.scrollY, count, 900), c.expected)
            << c.point.x << "," << c.point.y << " scrolled " << c.scrollY;
    EXPECT_EQ(Sizes(0, 0, 0).HitTest(wxPoint(3, 0), 0, 10, 900), 3);
}

TEST(ThumbnailGridGeometry, VisibilityScrollKeepingAndPictureBox)
{
    const wxSize client(900, 600);
    // A cell whose top equals the client height still counts as visible, while one whose bottom
    // edge, 176, equals the scroll offset does not.
    EXPECT_TRUE(ThumbnailGridGeometry::IsVisible(wxRect(0, 600, 176, 176), wxPoint(0, 0), client));
    EXPECT_FALSE(ThumbnailGridGeometry::IsVisible(wxRect(0, 601, 176, 176), wxPoint(0, 0), client));
    EXPECT_FALSE(ThumbnailGridGeometry::IsVisible(wxRect(0, 0, 176, 176), wxPoint(0, 176), client));
    EXPECT_TRUE(ThumbnailGridGeometry::IsVisible(wxRect(0, 0, 176, 176), wxPoint(0, 175), client));

    EXPECT_EQ(ThumbnailGridGeometry::KeptScrollStart(50, 1000, 2000), 100);
    EXPECT_EQ(ThumbnailGridGeometry::KeptScrollStart(50, 0, 2000), 0);
    // The offset scales with the height, and the product here, 100000 * 17600000, does not fit in
    // 32 bits.
    EXPECT_EQ(ThumbnailGridGeometry::KeptScrollStart(100000, 1760000, 17600000), 1000000);

    EXPECT_EQ(Sizes(160, 8, 8).PictureBox(), 144);
    // 10 - 2 * 8 is negative, so the box is held at 0.
    EXPECT_EQ(Sizes(10, 8, 8).PictureBox(), 0);
}
