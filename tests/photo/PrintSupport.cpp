/*
 * Writes photos of a single colour to disk, lists them in a source, and compares a pixel of a
 * picture with an expected colour. A test can so tell from a rendered picture which photo landed
 * at a point.
 */
#include "tests/photo/PrintSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/filename.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "tests/views/PhotoViewsTestSupport.h"

namespace {

// Counts up across the whole test run and is never reset, so two photos in one folder cannot share
// a file name; the first is solid001.jpg.
int solidSeed = 0;

}  // namespace

CIPhoto* AddSolidPhoto(PhotoSource& source, int width, int height, const wxColour& colour)
{
    const wxString path = source.folder + wxString::Format(wxT("/solid%03d.jpg"), ++solidSeed);
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    // JPEG is lossy, so high quality keeps the decoded colour close to the requested one; compare
    // it through ColourNear, not for equality.
    image.SetOption(wxIMAGE_OPTION_QUALITY, 95);
    EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_JPEG));
    auto* item = new CIPhoto(path);
    item->title = wxFileName(path).GetName();
    EXPECT_TRUE(source.list->AddUnique(item, true));
    return item;
}

wxColour PaletteColour(int index)
{
    static const unsigned char table[][3] = {{220, 30, 30},  {30, 160, 40},  {30, 60, 220},  {230, 200, 20},
                                             {200, 30, 200}, {20, 190, 200}, {120, 60, 20},  {250, 130, 20},
                                             {90, 90, 90},   {140, 200, 60}, {60, 20, 120},  {240, 120, 160},
                                             {0, 100, 100},  {180, 180, 250}, {100, 0, 0},   {0, 0, 0}};
    // Colours repeat after 16: index 17 gives the entry of index 1. The index must not be
    // negative, because % keeps its sign.
    const auto& c = table[index % 16];
    return wxColour(c[0], c[1], c[2]);
}

bool ColourNear(const wxImage& image, const wxPoint& point, const wxColour& expected, int tolerance)
{
    if (!image.IsOk() || point.x < 0 || point.y < 0 || point.x >= image.GetWidth() || point.y >= image.GetHeight())
        return false;
    // The channels are widened to int before subtracting, so a negative difference is not wrapped.
    // With 220 expected and a tolerance of 40, red passes from 180 up.
    return std::abs(image.GetRed(point.x, point.y) - expected.Red()) <= tolerance &&
           std::abs(image.GetGreen(point.x, point.y) - expected.Green()) <= tolerance &&
           std::abs(image.GetBlue(point.x, point.y) - expected.Blue()) <= tolerance;
}
