/*
 * Compares ScaleRegionNearest byte for byte with a reference that scales the whole source through
 * wxImage::Scale and then cuts the region out. Pattern makes the source, and each case gives a
 * source size, a scaled size and a region counted in scaled pixels. A second test passes regions,
 * sizes and pictures for which the result has to be an invalid image.
 */
#include "views/NearestRegionScale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

wxImage Pattern(int width, int height, bool withAlpha)
{
    wxImage image(width, height, false);
    unsigned char* data = image.GetData();
    // The value depends on the byte's index, so a wrong sample is likely to show: byte 1 is 37,
    // byte 7 is (259 + 1) % 253 = 7.
    for (int i = 0; i < width * height * 3; ++i)
        data[i] = static_cast<unsigned char>((i * 37 + i / 7) % 253);
    if (withAlpha) {
        // SetAlpha without data allocates the channel but leaves its contents open, so the loop
        // has to write each value.
        image.SetAlpha();
        for (int i = 0; i < width * height; ++i)
            image.GetAlpha()[i] = static_cast<unsigned char>(i * 11 % 256);
    }
    return image;
}

}  // namespace

// The reference is the toolkit's whole-picture nearest resample with the part cut out afterwards.
TEST(NearestRegionScale, PartEqualsTheSameCutOfTheWholeScaledPicture)
{
    struct Case
    {
        const char* what;
        wxSize source;
        wxSize scaled;
        wxRect region;
        bool alpha;
    };
    const std::vector<Case> cases = {
        {"three times, inside", {120, 90}, {360, 270}, {37, 51, 200, 150}, false},
        {"odd factor, right and bottom edges", {97, 61}, {230, 143}, {130, 43, 100, 100}, false},
        {"smaller, not a whole divisor", {300, 200}, {173, 121}, {0, 0, 173, 121}, false},
        {"actual size is the source", {64, 48}, {64, 48}, {5, 7, 40, 30}, false},
        {"one pixel", {50, 50}, {333, 333}, {332, 332, 1, 1}, false},
        {"with alpha", {80, 60}, {250, 190}, {10, 20, 130, 90}, true},
        {"actual size with alpha, to the corner", {80, 60}, {80, 60}, {33, 17, 47, 43}, true},
        {"actual size, whole picture", {31, 9}, {31, 9}, {0, 0, 31, 9}, false},
    };
    for (const Case& c : cases) {
        const wxImage source = Pattern(c.source.x, c.source.y, c.alpha);
        const wxImage expected = source.Scale(c.scaled.x, c.scaled.y, wxIMAGE_QUALITY_NEAREST).GetSubImage(c.region);
        const wxImage part = ScaleRegionNearest(source, c.scaled, c.region);
        ASSERT_TRUE(part.IsOk()) << c.what;
        // Equal sizes are asserted first because memcmp below reads the same number of bytes from
        // both pictures.
        ASSERT_EQ(c.region.GetSize(), part.GetSize()) << c.what;
        EXPECT_EQ(0, std::memcmp(expected.GetData(), part.GetData(), static_cast<size_t>(c.region.width) * c.region.height * 3))
            << c.what;
        ASSERT_EQ(c.alpha, part.HasAlpha()) << c.what;
        if (c.alpha) {
            EXPECT_EQ(0, std::memcmp(expected.GetAlpha(), part.GetAlpha(), static_cast<size_t>(c.region.width) * c.region.height))
                << c.what;
        }
    }
}

TEST(NearestRegionScale, RegionsOutsideThePictureGiveNothing)
{
    const wxImage source = Pattern(40, 30, false);
    // The scaled picture is 80 x 60: 70 + 11 = 81 is one column too far, and 55 + 6 = 61 one row
    // too far.
    for (const wxRect& region : {wxRect(-1, 0, 10, 10), wxRect(0, 0, 0, 5), wxRect(70, 0, 11, 10), wxRect(0, 55, 10, 6)})
        EXPECT_FALSE(ScaleRegionNearest(source, wxSize(80, 60), region).IsOk()) << region.x << "," << region.y;
    EXPECT_FALSE(ScaleRegionNearest(wxImage(), wxSize(80, 60), wxRect(0, 0, 5, 5)).IsOk());
    EXPECT_FALSE(ScaleRegionNearest(source, wxSize(0, 60), wxRect(0, 0, 5, 5)).IsOk());
}
