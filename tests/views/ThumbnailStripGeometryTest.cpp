/*
 * Checks the layout, hit testing and paging arithmetic of the thumbnail strip on a made-up skin.
 * Layout turns a width into the number of shown frames and the x of the first one and stores both
 * in the geometry, so it has to run before HitTest, which reads them. Paging is kept apart in
 * static functions that work on item indexes alone and know nothing of pixels.
 */
#include "views/ThumbnailStripGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Frames 100 wide and 80 high, a gap of 6, a left part of 60, a 40-pixel instruction bitmap, a
// 30-pixel toolbar over a 100-pixel band.
ThumbnailStripGeometry Example()
{
    ThumbnailStripGeometry g;
    g.gap = 6;
    g.leftPart = 60;
    g.normalFrame = wxSize(100, 80);
    g.selectedFrame = wxSize(100, 80);
    g.instructionWidth = 40;
    g.toolbarHeight = 30;
    g.stripArea = 100;
    return g;
}

}  // namespace

TEST(ThumbnailStripGeometry, ShownCountAndFirstFrame)
{
    struct Case
    {
        const char* what;
        int leftPart;
        int gap;
        int selectedWidth;
        int width;
        long shown;
        int firstX;
    };
    // The frame pitch is the gap plus the selected width, 106. The left part is taken off twice,
    // then one frame is given up: (700 - 120) / 106 - 1 = 4. What remains is centred together with
    // the instruction bitmap: (700 - 4 * 106 - 40) / 2 = 118. At width 100 the count would be
    // negative and is held at 0.
    const std::vector<Case> cases = {
        {"700 pixels: 580 / 106 = 5, less 1", 60, 6, 100, 700, 4, 118},
        {"one frame more at 806", 60, 6, 100, 806, 5, (806 - 530 - 40) / 2},
        {"narrower than the two left parts shows none", 60, 6, 100, 100, 0, 30},
        {"no left part lays out nothing", 0, 6, 100, 700, 0, 0},
        {"no Selected frame and no gap divides by nothing", 60, 0, 0, 700, 0, 330},
    };
    for (const Case& c : cases) {
        ThumbnailStripGeometry g = Example();
        g.leftPart = c.leftPart;
        g.gap = c.gap;
        g.selectedFrame.SetWidth(c.selectedWidth);
        g.Layout(c.width);
        EXPECT_EQ(c.shown, g.shownCount) << c.what;
        EXPECT_EQ(c.firstX, g.firstX) << c.what;
    }
}

TEST(ThumbnailStripGeometry, HitTestWalksTheShownFrames)
{
    ThumbnailStripGeometry g = Example();
    g.Layout(700);  // frames at 118, 224, 330, 436; band from y = 30 + (100 - 80) / 2 = 40 to 120
    ASSERT_EQ(40, g.FrameTop());
    struct Case
    {
        const char* what;
        wxPoint point;
        long firstShown;
        long count;
        long hit;
    };
    // A frame covers 118 to 217, so 218 to 223 is gap and belongs to no item. The slot is added to
    // the first shown item, as in slot 1 + 5 = 6, and the sum must stay below the count. The four
    // pitches end at 542, where the instruction bitmap begins.
    const std::vector<Case> cases = {
        {"first frame's left edge", {118, 40}, 0, 10, 0},
        {"first frame's right edge", {217, 119}, 0, 10, 0},
        {"the gap after it", {220, 60}, 0, 10, -1},
        {"second frame", {224, 60}, 0, 10, 1},
        {"scrolled: the second slot shows item 6", {300, 60}, 5, 10, 6},
        {"fourth slot beyond the list's end", {440, 60}, 0, 3, -1},
        {"the instruction bitmap", {545, 60}, 0, 10, -1},
        {"left of the first frame", {117, 60}, 0, 10, -1},
        {"above the band (the toolbar)", {150, 39}, 0, 10, -1},
        {"below the band", {150, 120}, 0, 10, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hit, g.HitTest(c.point, c.firstShown, c.count)) << c.what;

    ThumbnailStripGeometry empty = Example();
    empty.leftPart = 0;
    empty.Layout(700);
    EXPECT_EQ(-1, empty.HitTest({118, 60}, 0, 10)) << "no left background answers no hits";
}

TEST(ThumbnailStripGeometry, PagingStaysInsideTheList)
{
    struct Case
    {
        const char* what;
        long (*step)(long, long, long);
        long first;
        long shown;
        long count;
        long result;
    };
    // The lambdas give the three functions one signature so that a single table can hold them.
    // They must stay without captures, or they would not convert to the function pointer in Case.
    auto left = [](long first, long shown, long) { return ThumbnailStripGeometry::ScrollLeft(first, shown); };
    auto right = [](long first, long shown, long count) {
        return ThumbnailStripGeometry::ScrollRight(first, shown, count);
    };
    // For these rows the table's first column holds the number of items to show, not a first
    // index. At least a full page is shown, so 1 of 10 with 4 slots starts at 10 - 4 = 6.
    auto last = [](long n, long shown, long count) { return ThumbnailStripGeometry::ShowLast(count, n, shown); };
    const std::vector<Case> cases = {
        {"right a page", right, 0, 4, 10, 4},
        {"right on the last page stops at the last item", right, 8, 4, 10, 9},
        {"right on an empty list", right, 0, 4, 0, 0},
        {"left a page", left, 8, 4, 10, 4},
        {"left never below the first", left, 2, 4, 10, 0},
        {"last one item shows a full page", last, 1, 4, 10, 6},
        {"last six of ten", last, 6, 4, 10, 4},
        {"more than the list", last, 20, 4, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.step(c.first, c.shown, c.count)) << c.what;
    EXPECT_FALSE(ThumbnailStripGeometry::CanScrollLeft(0));
    // Scrolling right is offered only while items lie beyond the page: 5 + 4 = 9 is below 10, but
    // 6 + 4 = 10 is not.
    EXPECT_TRUE(ThumbnailStripGeometry::CanScrollRight(5, 4, 10));
    EXPECT_FALSE(ThumbnailStripGeometry::CanScrollRight(6, 4, 10));
}
