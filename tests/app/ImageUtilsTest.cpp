/*
 * Checks how a picture is fitted into a box and how new images are made from a source. CopyImage
 * and ScaleImageCopy hand a raw pointer to the caller, so each result goes straight into a
 * unique_ptr.
 */
#include <gtest/gtest.h>
#include <memory>

#include "app/common/ImageUtils.h"

TEST(FitSize, Table)
{
    // The smaller of the two ratios wins and fractions are cut off: 320/4000 beats 320/3000, and
    // 3000 times slightly less than 0.08 gives 239. noEnlarge matters only when the box is larger:
    // 200x100 stays, or grows by 1.6 to 320x160.
    const struct { int w, h, maxW, maxH; bool noEnlarge; int expectW, expectH; } cases[] = {
        {4000, 3000, 320, 320, true, 320, 239},  // 0.08 in single precision is slightly below 0.08
        {3000, 4000, 320, 320, true, 239, 320},
        {640, 480, 320, 320, true, 320, 240},
        {200, 100, 320, 320, true, 200, 100},
        {200, 100, 320, 320, false, 320, 160},
        {1600, 1200, 800, 600, true, 800, 600},  // equal ratios take the second branch
        {1000, 100, 500, 500, true, 500, 50},    // only the width too large
        {0, 0, 320, 320, false, 0, 0},
    };
    for (const auto& c : cases) {
        const wxSize size = FitSize(c.w, c.h, c.maxW, c.maxH, c.noEnlarge);
        EXPECT_EQ(size, wxSize(c.expectW, c.expectH)) << c.w << "x" << c.h << " into " << c.maxW << "x" << c.maxH;
    }
}

TEST(ImageCopies, CopyKeepsPixelsOnlyAndScaleFitsWithoutEnlarging)
{
    wxImage source(40, 30);
    source.SetRGB(wxRect(0, 0, 40, 30), 10, 20, 30);
    source.SetRGB(5, 6, 200, 100, 50);
    // Alpha and a mask are added so that the checks for their absence in the copies can fail.
    source.InitAlpha();
    source.SetMaskColour(1, 2, 3);

    std::unique_ptr<wxImage> copy(CopyImage(source));
    ASSERT_TRUE(copy->IsOk());
    EXPECT_EQ(copy->GetSize(), wxSize(40, 30));
    EXPECT_FALSE(copy->HasAlpha());
    EXPECT_FALSE(copy->HasMask());
    EXPECT_EQ(copy->GetRed(5, 6), 200);
    EXPECT_EQ(copy->GetBlue(0, 0), 30);

    // A bound of 0 sets no limit on that side: 20 by 0 halves 40x30 by its width alone.
    const struct { int maxW, maxH; wxSize expected; } cases[] = {
        {20, 20, wxSize(20, 15)}, {80, 80, wxSize(40, 30)}, {0, 0, wxSize(40, 30)}, {20, 0, wxSize(20, 15)},
        {0, 15, wxSize(20, 15)},
    };
    for (const auto& c : cases) {
        std::unique_ptr<wxImage> scaled(ScaleImageCopy(source, c.maxW, c.maxH));
        EXPECT_EQ(scaled->GetSize(), c.expected) << c.maxW << "x" << c.maxH;
        EXPECT_FALSE(scaled->HasAlpha());
    }
    // A source without pixels gives a usable pointer to an invalid image, so callers must test
    // IsOk.
    std::unique_ptr<wxImage> empty(CopyImage(wxImage()));
    EXPECT_FALSE(empty->IsOk());
}
