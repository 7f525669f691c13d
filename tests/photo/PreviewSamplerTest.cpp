// The slider preview read from the base beside the path it replaces: the whole picture out of the
// library, turned and mirrored by the toolkit, rescaled with its nearest quality and cut to the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include <wx/image.h>

#include "photo/ImageAdjuster.h"
#include "photo/PreviewSampler.h"

namespace {

// Builds previews along two paths and requires them to agree in size and in each colour byte.
// WholePicturePreview is the plain path: it converts the whole base, turns, reflects, scales and
// then cuts. SamplePreview and ImageAdjuster::BuildPreview are the paths under test. NoisePicture
// supplies inputs whose neighbouring pixels differ, so a sample taken one pixel off is likely to
// show, and SameImage names the first byte that differs. The last test keeps one photo and one
// preview through a chain of edits, so its steps depend on their order.
wxImage NoisePicture(int width, int height)
{
    wxImage image(width, height, false);
    // Seeded from the size, so a given size gives the same picture on each run: 37 by 23 seeds
    // with 37 * 7919 + 23 = 293026.
    std::mt19937 random(static_cast<unsigned>(width * 7919 + height));
    unsigned char* data = image.GetData();
    for (int i = 0; i < width * height * 3; ++i)
        data[i] = static_cast<unsigned char>(random() & 0xff);
    return image;
}

// The order of the steps is part of the result: width, height and visible are measured on the
// picture after it has been turned and reflected, so scaling or cutting earlier would pick other
// pixels.
wxImage WholePicturePreview(const Magick::Image& base, int turns, bool mirror, bool flip, int width, int height,
                            wxRect visible)
{
    wxImage image = ImageAdjuster::ToWxImage(base);
    for (int i = 0; i < turns; ++i)
        image = image.Rotate90(true);
    if (mirror)
        image = image.Mirror(true);
    if (flip)
        image = image.Mirror(false);
    // A zero in either size leaves the picture at its turned size.
    if (width != 0 && height != 0)
        image.Rescale(width, height, wxIMAGE_QUALITY_NORMAL);
    if (visible.width > 0 && visible.height > 0) {
        // A part wider or taller than the view is first limited to it. For a 60 by 50 view and the
        // part (10, 10, 200, 20), the width becomes 60, and the intersection below leaves (10, 10,
        // 50, 20).
        visible.width = std::min(visible.width, width);
        visible.height = std::min(visible.height, height);
        // A part at least as large as the view in both directions cuts nothing, whatever its
        // position.
        if (visible.width < width || visible.height < height) {
            const wxRect inside = visible.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
            // A part that misses the picture, such as (100, 100, 10, 10) on 60 by 50, gives back
            // the whole picture and not an empty one.
            if (!inside.IsEmpty())
                image = image.GetSubImage(inside);
        }
    }
    return image;
}

::testing::AssertionResult SameImage(const wxImage& expected, const wxImage& actual)
{
    // Sizes come first because the loop below indexes both buffers by the expected size.
    if (!actual.IsOk() || expected.GetWidth() != actual.GetWidth() || expected.GetHeight() != actual.GetHeight())
        return ::testing::AssertionFailure() << "size " << actual.GetWidth() << "x" << actual.GetHeight()
                                             << ", expected " << expected.GetWidth() << "x" << expected.GetHeight();
    const unsigned char* a = expected.GetData();
    const unsigned char* b = actual.GetData();
    // Three bytes a pixel, row after row. At width 10, byte 65 is pixel 21, so it is reported as
    // 1,2 channel 2.
    for (int i = 0; i < expected.GetWidth() * expected.GetHeight() * 3; ++i)
        if (a[i] != b[i])
            return ::testing::AssertionFailure() << "pixel " << (i / 3) % expected.GetWidth() << ","
                                                 << (i / 3) / expected.GetWidth() << " channel " << i % 3 << ": "
                                                 << int(b[i]) << ", expected " << int(a[i]);
    return ::testing::AssertionSuccess();
}

struct PreviewCase
{
    const char* what;
    int baseWidth, baseHeight;
    int width, height;
    // In coordinates of the scaled view, not of the base.
    wxRect visible;
};

// Sizes that divide evenly on both axes are listed apart from odd ratios because wxImage then
// averages whole blocks instead of picking single pixels: 40 to 8 makes blocks of five by five. A
// quarter turn swaps the base's sides but not the view's, so 37 by 23 is also fitted as 23 by 37.
const PreviewCase kCases[] = {
    {"odd shrink, whole view", 37, 23, 10, 7, wxRect(0, 0, 10, 7)},
    {"odd enlarge, whole view", 37, 23, 101, 67, wxRect(0, 0, 101, 67)},
    {"enlarge, a part inside", 37, 23, 101, 67, wxRect(13, 9, 40, 30)},
    {"shrink one way, enlarge the other", 37, 23, 12, 50, wxRect(3, 5, 7, 40)},
    {"whole blocks on both axes", 40, 40, 8, 8, wxRect(0, 0, 8, 8)},
    {"blocks of two by four, a part", 40, 40, 20, 10, wxRect(5, 2, 9, 7)},
    {"one axis kept, the other halved", 40, 40, 40, 20, wxRect(0, 0, 40, 20)},
    {"same size, a part", 30, 30, 30, 30, wxRect(4, 6, 11, 9)},
    {"part running over the edge", 37, 23, 60, 50, wxRect(50, 40, 30, 30)},
    {"part outside the picture", 37, 23, 60, 50, wxRect(100, 100, 10, 10)},
    {"part wider than the view", 37, 23, 60, 50, wxRect(10, 10, 200, 20)},
    {"no part given", 37, 23, 60, 50, wxRect(0, 0, 0, 0)},
    {"unscaled when a size is zero", 37, 23, 0, 50, wxRect(2, 2, 10, 10)},
    {"one pixel enlarged", 1, 1, 5, 3, wxRect(0, 0, 5, 3)},
    {"one row", 50, 1, 7, 3, wxRect(0, 0, 7, 3)},
    {"fixed-point steps that do not divide", 999, 701, 123, 457, wxRect(17, 33, 90, 400)},
};

}  // namespace

TEST(PreviewSampler, EqualsTheWholePicturePathInEveryOrientation)
{
    for (const PreviewCase& c : kCases) {
        const Magick::Image base = ImageAdjuster::FromWxImage(NoisePicture(c.baseWidth, c.baseHeight));
        for (int turns = 0; turns < 4; ++turns)
            for (int reflection = 0; reflection < 4; ++reflection) {
                // Bit 0 mirrors and bit 1 flips, so the values 0 to 3 cover neither, one, the
                // other and both. With four turns that makes 16 orientations for each case.
                const bool mirror = (reflection & 1) != 0, flip = (reflection & 2) != 0;
                SCOPED_TRACE(std::string(c.what) + ", turns " + std::to_string(turns) + (mirror ? ", mirrored" : "") +
                             (flip ? ", flipped" : ""));
                EXPECT_TRUE(SameImage(WholePicturePreview(base, turns, mirror, flip, c.width, c.height, c.visible),
                                      SamplePreview(ImageAdjuster::ToWxImage(base), turns, mirror, flip, c.width, c.height, c.visible)));
            }
    }
}

// The preview adjuster starts from the sampled picture with the photo's settings, as it did from the old one.
TEST(PreviewSampler, PreviewAdjusterGetsTheSampledPictureWithTheSettings)
{
    const wxImage picture = NoisePicture(64, 48);
    ImageAdjuster full;
    full.SetImage(picture);
    full.RotateRight();
    full.ToggleMirror();
    full.SetBrightness(15);
    full.SetTemperature(-4);
    ImageAdjuster preview;
    ASSERT_TRUE(full.BuildPreview(preview, 90, 70, wxRect(20, 10, 50, 40)));

    ImageAdjuster expected;
    // The base is stored unturned, so the one right turn and the mirroring are passed here by
    // hand.
    expected.SetImage(WholePicturePreview(full.GetBase(), 1, true, false, 90, 70, wxRect(20, 10, 50, 40)));
    expected.SetBrightness(15);
    expected.SetTemperature(-4);
    EXPECT_TRUE(SameImage(ImageAdjuster::ToWxImage(expected.GetWorking()), ImageAdjuster::ToWxImage(preview.GetWorking())));
    EXPECT_EQ(preview.GetBrightness(), 15);
    // The turn is already in the sampled pixels; a preview that also counted it would turn the
    // picture twice.
    EXPECT_EQ(preview.GetQuarterTurns(), 0);
}

// Built again and again at one size, the preview is written over the picture it made last: after every
// change to the photo's base it still shows what a preview made afresh shows, and a picture handed out
// before keeps its pixels.
TEST(PreviewSampler, APreviewBuiltAgainShowsEveryChangeOfThePhoto)
{
    // One edit of the photo and the view to build after it. Edits add up, since the steps share
    // one photo.
    struct Step
    {
        const char* what;
        std::function<void(ImageAdjuster&)> change;
        int width, height;
        wxRect visible;
    };
    // View sizes follow the photo's shape. 120 by 90 is shown at 40 by 30; the right turn makes it
    // 90 by 120, shown at 30 by 40; the crop to 60 by 96 is shown at 30 by 48; the resize to 90 by
    // 120 returns to 30 by 40.
    const std::vector<Step> steps = {
        {"first build", [](ImageAdjuster&) {}, 40, 30, wxRect(0, 0, 40, 30)},
        {"same view again", [](ImageAdjuster&) {}, 40, 30, wxRect(0, 0, 40, 30)},
        {"turned and mirrored", [](ImageAdjuster& a) { a.RotateRight(); a.ToggleMirror(); }, 30, 40, wxRect(0, 0, 30, 40)},
        {"cropped", [](ImageAdjuster& a) { a.Crop(wxRect(7, 5, 60, 96)); }, 30, 48, wxRect(0, 0, 30, 48)},
        {"red eye taken out", [](ImageAdjuster& a) { a.RemoveRedEye(wxRect(3, 3, 20, 20)); }, 30, 48, wxRect(0, 0, 30, 48)},
        {"resized", [](ImageAdjuster& a) { a.Resize(90, 120); }, 30, 40, wxRect(0, 0, 30, 40)},
        {"enhanced", [](ImageAdjuster& a) { a.AutoEnhance(); }, 30, 40, wxRect(0, 0, 30, 40)},
        {"an effect committed",
         [](ImageAdjuster& a) {
             a.BeginEffect();
             a.Working().negate();
             a.CommitEffect();
         },
         30, 40, wxRect(0, 0, 30, 40)},
        {"straightened and cropped", [](ImageAdjuster& a) { a.SetStraighten(3.0); a.Crop(wxRect(2, 2, 60, 80)); }, 30, 40,
         wxRect(0, 0, 30, 40)},
        {"exported", [](ImageAdjuster& a) { wxImage out; a.ExportToImage(out); a.SetBrightness(-10); }, 30, 40,
         wxRect(0, 0, 30, 40)},
        {"zoomed into a part", [](ImageAdjuster&) {}, 30, 40, wxRect(5, 7, 20, 25)},
        {"a part of the same size elsewhere", [](ImageAdjuster&) {}, 30, 40, wxRect(9, 2, 20, 25)},
    };
    ImageAdjuster full;
    full.SetImage(NoisePicture(120, 90));
    full.SetSaturation(12);
    ImageAdjuster preview;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(full);
        // Empty on the first step, when the preview has no picture yet, so the check at the end of
        // the loop is skipped then.
        const wxImage before = preview.IsLoaded() ? ImageAdjuster::ToWxImage(preview.GetWorking()) : wxImage();
        // Copies of a Magick image share pixels until one is changed. Holding one across the
        // rebuild shows whether writing over the preview's picture reaches a copy handed out
        // earlier.
        const Magick::Image held = preview.GetWorking();
        ASSERT_TRUE(full.BuildPreview(preview, step.width, step.height, step.visible));

        ImageAdjuster expected;
        // Made from the photo's present base and orientation in a new adjuster, so nothing left
        // from an earlier step can hide in the expected picture.
        expected.SetImage(WholePicturePreview(full.GetBase(), full.GetQuarterTurns(), full.IsMirrored(),
                                              full.IsFlipped(), step.width, step.height, step.visible));
        expected.SetBrightness(full.GetBrightness());
        expected.SetSaturation(full.GetSaturation());
        EXPECT_TRUE(SameImage(ImageAdjuster::ToWxImage(expected.GetWorking()), ImageAdjuster::ToWxImage(preview.GetWorking())));
        if (before.IsOk()) {
            EXPECT_TRUE(SameImage(before, ImageAdjuster::ToWxImage(held)));
        }
    }
}
