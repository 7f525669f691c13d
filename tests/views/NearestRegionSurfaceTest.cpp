/*
 * Checks the cairo surface made by ScaleRegionNearestSurface against a cut from the whole picture
 * scaled by wxImage::Scale. Pattern supplies opaque sources, and the loop walks the surface by its
 * stride, rebuilding the expected colour word for each pixel. A second test expects an empty
 * surface for sources with alpha or a mask, for invalid input and for regions that are empty or
 * leave the scaled picture.
 */
#include "views/NearestRegionSurface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

wxImage Pattern(int width, int height)
{
    // The false skips clearing the new picture, so the loop below has to fill all width * height *
    // 3 bytes.
    wxImage image(width, height, false);
    unsigned char* data = image.GetData();
    for (int i = 0; i < width * height * 3; ++i)
        data[i] = static_cast<unsigned char>((i * 37 + i / 7) % 253);
    return image;
}

}  // namespace

// The reference is the toolkit's whole-picture nearest resample with the part cut out afterwards, each
// pixel written as cairo's 0x00RRGGBB word.
TEST(NearestRegionSurface, PartEqualsTheSameCutOfTheWholeScaledPicture)
{
    struct Case {
        const char* what;
        wxSize source;
        wxSize scaled;
        wxRect region;
    };
    // In the 5 x 4 to 17 x 13 case, scaled columns 14 to 16 all fall in source column 4 (14 * 5 /
    // 17 is already 4), which exercises repeated reads of the last pixel.
    const std::vector<Case> cases = {
        {"three times, inside", {120, 90}, {360, 270}, {37, 51, 200, 150}},
        {"odd factor, right and bottom edges", {97, 61}, {230, 143}, {130, 43, 100, 100}},
        {"smaller, not a whole divisor", {300, 200}, {173, 121}, {0, 0, 173, 121}},
        {"actual size is the source", {64, 48}, {64, 48}, {5, 7, 40, 30}},
        {"actual size, to the last pixel", {31, 9}, {31, 9}, {0, 0, 31, 9}},
        {"enlarged: several columns of the last row sample the last pixel", {5, 4}, {17, 13}, {3, 6, 14, 7}},
        {"one pixel enlarged", {1, 1}, {9, 5}, {0, 0, 9, 5}},
        {"one pixel of an enlargement", {50, 50}, {333, 333}, {332, 332, 1, 1}},
        {"one column", {40, 30}, {1, 77}, {0, 10, 1, 60}},
    };
    for (const Case& c : cases) {
        const wxImage source = Pattern(c.source.x, c.source.y);
        const wxImage expected = source.Scale(c.scaled.x, c.scaled.y, wxIMAGE_QUALITY_NEAREST).GetSubImage(c.region);
        const CairoSurface surface = ScaleRegionNearestSurface(source, c.scaled, c.region);
        ASSERT_TRUE(surface) << c.what;
        ASSERT_EQ(CAIRO_FORMAT_RGB24, cairo_image_surface_get_format(surface.get())) << c.what;
        ASSERT_EQ(c.region.width, cairo_image_surface_get_width(surface.get())) << c.what;
        ASSERT_EQ(c.region.height, cairo_image_surface_get_height(surface.get())) << c.what;
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        int wrong = 0;
        for (int y = 0; y < c.region.height; ++y)
            for (int x = 0; x < c.region.width; ++x) {
                uint32_t word;
                // Rows start at multiples of the stride, which cairo may make larger than width *
                // 4. memcpy reads the word in the machine's byte order, as cairo stores it,
                // without casting the byte pointer.
                std::memcpy(&word, data + y * stride + x * 4, 4);
                // Red 1, green 2 and blue 3 give 0x010203.
                const uint32_t want = static_cast<uint32_t>(expected.GetRed(x, y)) << 16 |
                                      static_cast<uint32_t>(expected.GetGreen(x, y)) << 8 | expected.GetBlue(x, y);
                // Cairo leaves the top byte of an RGB24 pixel unused, so it is masked off.
                // Mismatches are counted to give one message for a case instead of one for each
                // pixel.
                wrong += (word & 0xFFFFFFu) != want;
            }
        EXPECT_EQ(0, wrong) << c.what;
    }
}

TEST(NearestRegionSurface, TransparentPicturesAndRegionsOutsideGiveNothing)
{
    wxImage withAlpha = Pattern(20, 20);
    withAlpha.SetAlpha();
    wxImage withMask = Pattern(20, 20);
    withMask.SetMaskColour(1, 2, 3);
    EXPECT_FALSE(ScaleRegionNearestSurface(withAlpha, wxSize(40, 40), wxRect(0, 0, 10, 10)));
    EXPECT_FALSE(ScaleRegionNearestSurface(withMask, wxSize(40, 40), wxRect(0, 0, 10, 10)));
    const wxImage source = Pattern(40, 30);
    for (const wxRect& region : {wxRect(-1, 0, 10, 10), wxRect(0, 0, 0, 5), wxRect(70, 0, 11, 10), wxRect(0, 55, 10, 6)})
        EXPECT_FALSE(ScaleRegionNearestSurface(source, wxSize(80, 60), region)) << region.x << "," << region.y;
    EXPECT_FALSE(ScaleRegionNearestSurface(wxImage(), wxSize(80, 60), wxRect(0, 0, 5, 5)));
    EXPECT_FALSE(ScaleRegionNearestSurface(source, wxSize(0, 60), wxRect(0, 0, 5, 5)));
}
