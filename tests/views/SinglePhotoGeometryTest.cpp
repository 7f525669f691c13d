/*
 * Checks the arithmetic of the single photo view on plain numbers, without opening a window: the
 * percentage that fits, the scaled size, the scroll range and the position after a drag. The table
 * cases carry a text that names them when they fail.
 */
#include "views/SinglePhotoGeometry.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SinglePhotoGeometry;

TEST(SinglePhotoGeometry, FitPercentageAndScaledSize)
{
    struct Case
    {
        const char* what;
        wxSize image;
        wxSize client;
        int fit;
    };
    const int fallback = 25;
    // The smaller ratio decides: 1600 x 400 in 800 x 600 gives 50 and 150, so 50. The result stays
    // within 1 to 100, and an empty image returns the fallback.
    for (const Case& c : std::vector<Case>{
             {"half size", {1600, 1200}, {800, 600}, 50},
             {"window larger than the photo", {1600, 1200}, {4000, 3000}, 100},
             {"the narrower side decides", {1600, 400}, {800, 600}, 50},
             {"truncated, not rounded", {3000, 3000}, {1000, 1000}, 33},
             {"huge photo, tiny window: still 1", {20000, 20000}, {100, 100}, 1},
             {"no image", {0, 0}, {800, 600}, fallback},
         })
        EXPECT_EQ(FitPercentage(c.image, c.client, fallback), c.fit) << c.what;

    EXPECT_EQ(ScaledSize(wxSize(1600, 1200), 0.5f), wxSize(800, 600));
    // A scale of zero still leaves one pixel a side.
    EXPECT_EQ(ScaledSize(wxSize(1600, 1200), 0.0f), wxSize(1, 1));
    EXPECT_EQ(ScaledSize(wxSize(20000, 20000), 0.01f), wxSize(200, 200));
}

TEST(SinglePhotoGeometry, ScrollRangeAndPanInWholeUnits)
{
    // A scroll unit is 50 pixels: 1600 / 50 = 32 and 1200 / 50 = 24. The extra 25 below costs one
    // more unit each way.
    const wxSize range = ScrollRange(wxSize(1600, 1200), 0);
    EXPECT_EQ(range, wxSize(32, 24));
    EXPECT_EQ(ScrollRange(wxSize(1600, 1200), 25), wxSize(33, 25));

    struct Case
    {
        const char* what;
        wxPoint start;
        wxPoint last;
        wxPoint now;
        wxPoint expected;
    };
    // The start moves against the drag, by whole units: from 100 to 50 is one unit, 5 + 1 = 6. In
    // the last case 31 + 10 = 41 is cut to 32.
    for (const Case& c : std::vector<Case>{
             {"49 pixels move nothing", {5, 5}, {100, 100}, {51, 100}, {5, 5}},
             {"50 pixels move one unit", {5, 5}, {100, 100}, {50, 100}, {6, 5}},
             {"dragging down moves up", {5, 5}, {100, 100}, {100, 200}, {5, 3}},
             {"clamped at the top left", {0, 1}, {0, 0}, {500, 500}, {0, 0}},
             {"clamped at the range", {31, 23}, {500, 500}, {0, 0}, {32, 24}},
         })
        EXPECT_EQ(PanStart(c.start, c.last, c.now, range), c.expected) << c.what;
}
