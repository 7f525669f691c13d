// The adjustment engine on small images made here: the fixed rendering order, turns and reflections
// under crop, red eye and resize, straighten, and the library's results beside its command-line tool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <wx/filename.h>
#include <wx/image.h>

#include "photo/ImageAdjuster.h"
#include "photo/RedEyePass.h"
#include "tests/support/TestMedia.h"

namespace {

// Every pixel a different colour, so any displacement shows.
wxImage NumberedImage(int width, int height)
{
    // The pixels are left uncleared because the loop below writes every byte of them.
    wxImage image(width, height, false);
    unsigned char* data = image.GetData();
    for (int i = 0; i < width * height; ++i) {
        // Red holds the low byte of the pixel number and green the high byte, so colours stay
        // unique up to 65536 pixels. Pixel 300 gets red 44, green 1 and blue 200.
        data[3 * i] = static_cast<unsigned char>(i & 0xff);
        data[3 * i + 1] = static_cast<unsigned char>((i >> 8) & 0xff);
        data[3 * i + 2] = static_cast<unsigned char>(200 - (i % 50));
    }
    return image;
}

// The generator gives the same sequence for the same seed, so a test can call this again with
// equal arguments to get the original picture back instead of keeping a copy.
wxImage NoiseImage(int width, int height, unsigned seed)
{
    wxImage image(width, height, false);
    std::mt19937 random(seed);
    unsigned char* data = image.GetData();
    for (int i = 0; i < width * height * 3; ++i)
        data[i] = static_cast<unsigned char>(random() & 0xff);
    return image;
}

wxImage Filled(int width, int height, unsigned char r, unsigned char g, unsigned char b)
{
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), r, g, b);
    return image;
}

wxImage WorkingOf(const ImageAdjuster& adjuster) { return ImageAdjuster::ToWxImage(adjuster.GetWorking()); }

// The sizes are compared first, and && stops there when they differ, so the pixel comparison does
// not run past the end of the smaller buffer.
bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

// The turns come before the reflections here. Turning and reflecting do not commute, but the
// adjuster is expected to render in its own fixed order whatever the order of the calls.
void Orient(ImageAdjuster& adjuster, int turns, bool mirror, bool flip)
{
    for (int i = 0; i < turns; ++i)
        adjuster.RotateRight();
    if (mirror)
        adjuster.ToggleMirror();
    if (flip)
        adjuster.ToggleFlip();
}

}  // namespace

wxString MakeTempFolder(const wxString& name)
{
    // mkdtemp writes the folder's real name over the six X characters, so it needs a writable
    // buffer that outlives the call. The pattern string provides it until the result is copied
    // into a wxString.
    std::string pattern = "/tmp/vyn-photo-" + name.ToStdString() + "-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    // A null result means that no folder was made. The caller then gets an empty string, and a
    // path built on it would start at the root folder.
    return made ? wxString::FromUTF8(made) : wxString();
}

TEST(ImageAdjuster, EmptyAdjusterRendersNothingAndReportsNoChange)
{
    ImageAdjuster adjuster;
    EXPECT_FALSE(adjuster.SetBrightness(10));
    EXPECT_EQ(adjuster.GetBrightness(), 10);  // stored, nothing rendered
    // The return value tells whether a new picture was rendered, not whether the setting was
    // accepted. The brightness above is stored although its call returns false.
    EXPECT_FALSE(adjuster.RotateLeft());
    EXPECT_FALSE(adjuster.SetStraighten(2.0));
    // Straighten differs from brightness here: without a picture the angle is not kept.
    EXPECT_EQ(adjuster.GetStraighten(), 0.0);
    wxImage out;
    EXPECT_FALSE(adjuster.ExportToImage(out));
    EXPECT_FALSE(adjuster.Crop(wxRect(0, 0, 5, 5)));
    EXPECT_FALSE(adjuster.Resize(10, 10));
    EXPECT_FALSE(adjuster.IsChanged());
}

TEST(ImageAdjuster, SettingsChangeOnlyWhenTheValueDoes)
{
    ImageAdjuster adjuster;
    adjuster.SetImage(NoiseImage(40, 30, 1));
    EXPECT_FALSE(adjuster.IsChanged());
    EXPECT_FALSE(adjuster.SetContrast(0));
    EXPECT_FALSE(adjuster.IsChanged());
    EXPECT_TRUE(adjuster.SetContrast(20));
    EXPECT_TRUE(adjuster.IsChanged());
    // Setting the value it already has returns false, so a caller can skip redrawing.
    EXPECT_FALSE(adjuster.SetContrast(20));
    // Moving a setting back gives the picture back exactly.
    EXPECT_TRUE(adjuster.SetContrast(0));
    // This holds only if each render starts again from the kept base. Undoing contrast 20 on the
    // rendered bytes could not bring back values that were rounded or clipped.
    EXPECT_TRUE(SamePixels(WorkingOf(adjuster), NoiseImage(40, 30, 1)));
}

TEST(ImageAdjuster, QuarterTurnsWrapAround)
{
    ImageAdjuster adjuster;
    adjuster.SetImage(NumberedImage(6, 4));
    adjuster.RotateLeft();
    // One turn left from 0 wraps to 3, because turns are counted to the right and kept in the
    // range 0 to 3.
    EXPECT_EQ(adjuster.GetQuarterTurns(), 3);
    EXPECT_EQ(adjuster.Width(), 4);
    adjuster.RotateRight();
    EXPECT_EQ(adjuster.GetQuarterTurns(), 0);
    EXPECT_TRUE(SamePixels(WorkingOf(adjuster), NumberedImage(6, 4)));
    // The picture still counts as reoriented although the two turns cancel out, so this flag
    // cannot be worked out from the number of turns alone.
    EXPECT_TRUE(adjuster.IsReoriented());
}

// A crop of the picture as shown keeps showing exactly that cut after the next rebuild, in every
// orientation: the base is cut through the inverse turns and reflections.
TEST(ImageAdjuster, CropCutsWhatIsShownInEveryOrientation)
{
    // The cut ends at column 3 and row 3, so it lies inside both the 7x5 picture and the 5x7 one
    // that an odd number of turns gives.
    const wxRect cut(1, 2, 3, 2);
    for (int turns = 0; turns < 4; ++turns) {
        // Bit 0 stands for the mirror and bit 1 for the flip, which makes sixteen orientations
        // with the four turns.
        for (int reflections = 0; reflections < 4; ++reflections) {
            SCOPED_TRACE(testing::Message() << "turns " << turns << " reflections " << reflections);
            ImageAdjuster adjuster;
            adjuster.SetImage(NumberedImage(7, 5));
            Orient(adjuster, turns, reflections & 1, reflections & 2);
            // The expected pixels are taken before the crop, which replaces the working picture.
            const wxImage expected = WorkingOf(adjuster).GetSubImage(cut);
            ASSERT_TRUE(adjuster.Crop(cut));
            EXPECT_TRUE(SamePixels(WorkingOf(adjuster), expected));
            // The first comparison sees only the working picture. The rebuild renders again from
            // the base, so the second comparison fails if the base was cut in the wrong place.
            ASSERT_TRUE(adjuster.Rebuild());
            EXPECT_TRUE(SamePixels(WorkingOf(adjuster), expected));
        }
    }
}

// The reflections are undone first and the turns after them. In the last row, mirror and flip move
// (1, 2, 3, 4) to (6, 4, 3, 4); undoing one right turn then gives x 4, y 10 - 6 - 3 = 1 and
// swapped sides, the same rectangle as for three turns.
TEST(ImageAdjuster, MapToBaseTable)
{
    struct Case {
        int turns;
        bool mirror, flip;
        wxRect expected;
    } cases[] = {
        {0, false, false, wxRect(1, 2, 3, 4)},  {1, false, false, wxRect(2, 6, 4, 3)},
        {2, false, false, wxRect(6, 4, 3, 4)},  {3, false, false, wxRect(4, 1, 4, 3)},
        {0, true, false, wxRect(6, 2, 3, 4)},   {0, false, true, wxRect(1, 4, 3, 4)},
        {1, true, true, wxRect(4, 1, 4, 3)},
    };
    // Base 10 x 10: rect (1, 2, 3, 4) of the shown picture.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.turns << c.mirror << c.flip);
        EXPECT_EQ(ImageAdjuster::MapToBase(wxRect(1, 2, 3, 4), 10, 10, c.turns, c.mirror, c.flip), c.expected);
    }
}

TEST(ImageAdjuster, CropOutsideThePictureIsCutToIt)
{
    ImageAdjuster adjuster;
    adjuster.SetImage(NumberedImage(10, 8));
    // A rectangle without any overlap is refused and the picture keeps its size.
    EXPECT_FALSE(adjuster.Crop(wxRect(20, 20, 5, 5)));
    EXPECT_EQ(adjuster.Width(), 10);
    // Only the overlap is kept: 10 - 6 = 4 columns and 8 - 4 = 4 rows.
    EXPECT_TRUE(adjuster.Crop(wxRect(6, 4, 10, 10)));
    EXPECT_EQ(adjuster.Width(), 4);
    EXPECT_EQ(adjuster.Height(), 4);
}

TEST(ImageAdjuster, ResizeAfterAQuarterTurnFitsTheShownPicture)
{
    ImageAdjuster adjuster;
    adjuster.SetImage(NoiseImage(400, 300, 2));
    adjuster.RotateRight();
    // The 400x300 base is shown as 300x400, so the box is given in shown sides and halves both.
    // The base itself has to be resized with the sides swapped, which the sizes after the rebuild
    // confirm.
    ASSERT_TRUE(adjuster.Resize(150, 200));
    EXPECT_EQ(adjuster.Width(), 150);
    EXPECT_EQ(adjuster.Height(), 200);
    adjuster.Rebuild();
    EXPECT_EQ(adjuster.Width(), 150);
    EXPECT_EQ(adjuster.Height(), 200);
    // A box narrower than the proportions: the picture fits inside it.
    ASSERT_TRUE(adjuster.Resize(75, 400));
    // From 150x200 the width allows a factor of 0.5 and the height a factor of 2. The smaller one
    // wins, giving 75x100.
    EXPECT_EQ(adjuster.Width(), 75);
    EXPECT_EQ(adjuster.Height(), 100);
}

TEST(ImageAdjuster, StraightenTrimsToTheTurnedPictureWithoutCanvasCorners)
{
    struct Case {
        int turns;
        int width, height;
    } cases[] = {{0, 346, 260}, {1, 260, 346}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        ImageAdjuster adjuster;
        adjuster.SetImage(Filled(400, 300, 255, 255, 255));
        Orient(adjuster, c.turns, false, false);
        ASSERT_TRUE(adjuster.SetStraighten(3.0));
        EXPECT_EQ(adjuster.Width(), c.width);
        EXPECT_EQ(adjuster.Height(), c.height);
        const wxImage shown = WorkingOf(adjuster);
        // The picture is white all over, so a dark corner can only come from the canvas that the
        // rotation uncovers. The limit of 200 still accepts a corner pixel that is slightly
        // blended.
        for (const wxPoint& corner : {wxPoint(0, 0), wxPoint(c.width - 1, 0), wxPoint(0, c.height - 1),
                                      wxPoint(c.width - 1, c.height - 1)})
            EXPECT_GT(shown.GetRed(corner.x, corner.y), 200) << corner.x << "," << corner.y;
        ASSERT_TRUE(adjuster.SetStraighten(0.0));
        // Comparing the area lets one check serve both orientations, since 400x300 and 300x400
        // have the same product.
        EXPECT_EQ(adjuster.Width() * adjuster.Height(), 400 * 300);
    }
}

// Trimming takes a strip off each side, so on a side of one to three pixels it could leave
// nothing. The size must stay at least 1.
TEST(ImageAdjuster, StraightenOfATinyPictureStillGivesAPicture)
{
    ImageAdjuster adjuster;
    adjuster.SetImage(Filled(1, 1, 10, 20, 30));
    EXPECT_TRUE(adjuster.SetStraighten(-3.0));
    EXPECT_GE(adjuster.Width(), 1);
    adjuster.SetImage(Filled(3, 40, 10, 20, 30));
    EXPECT_TRUE(adjuster.SetStraighten(3.0));
    EXPECT_GE(adjuster.Height(), 1);
}

TEST(ImageAdjuster, CropWhileStraightenedKeepsTheLookAndClearsTheAngle)
{
    ImageAdjuster adjuster;
    adjuster.SetImage(NoiseImage(200, 150, 3));
    ASSERT_TRUE(adjuster.SetStraighten(2.0));
    const wxImage expected = WorkingOf(adjuster).GetSubImage(wxRect(10, 10, 50, 40));
    // The straightened look becomes part of the base here. If the angle stayed set, the rebuild
    // below would turn the cut a second time.
    ASSERT_TRUE(adjuster.Crop(wxRect(10, 10, 50, 40)));
    EXPECT_EQ(adjuster.GetStraighten(), 0.0);
    adjuster.Rebuild();
    EXPECT_TRUE(SamePixels(WorkingOf(adjuster), expected));
}

TEST(ImageAdjuster, ExportFoldsTheResultIntoTheBase)
{
    ImageAdjuster adjuster;
    adjuster.SetImage(NoiseImage(30, 20, 4));
    adjuster.SetBrightness(20);
    adjuster.RotateRight();
    wxImage out;
    ASSERT_TRUE(adjuster.ExportToImage(out));
    EXPECT_FALSE(adjuster.IsChanged());
    // The settings must return to zero because the base now contains them. Otherwise the rebuild
    // at the end would brighten and turn the exported picture again.
    EXPECT_EQ(adjuster.GetBrightness(), 0);
    EXPECT_EQ(adjuster.GetQuarterTurns(), 0);
    EXPECT_EQ(out.GetWidth(), 20);
    adjuster.Rebuild();
    EXPECT_TRUE(SamePixels(WorkingOf(adjuster), out));
}

TEST(ImageAdjuster, ExtremeGammaFactorsReachTheLibrary)
{
    ImageAdjuster adjuster;
    adjuster.SetImage(NoiseImage(20, 20, 5));
    adjuster.SetTemperature(10);
    EXPECT_TRUE(adjuster.SetTint(5));   // red factor 1 - 0.8 - 0.2 = 0
    EXPECT_TRUE(adjuster.SetTint(10));  // below 0
    // At the other end blue is the factor that falls below zero: 1 - 0.8 - 0.24 = -0.04 with tint
    // 6.
    adjuster.SetTemperature(-10);
    EXPECT_TRUE(adjuster.SetTint(6));
}

// The inputs are 8-bit values times 257, which maps 255 to 65535. In the second case red 25700 is
// weighted to about 13192, less than green 15420, so the pixel is not taken for red eye.
TEST(RedEyePass, WorkedPixel)
{
    // The new red is worked out in 8 bits and then scaled up to the library's depth: the factor is
    // 1 at 8 bits and 256 at 16 bits.
    const int scale = 1 << (MAGICKCORE_QUANTUM_DEPTH - 8);
    // The 64-bit 1 keeps the shift defined even for a depth of 32 bits.
    const Magick::Quantum full = static_cast<Magick::Quantum>((1ULL << MAGICKCORE_QUANTUM_DEPTH) - 1);
    // 8-bit (200, 50, 40): r' = 26385 >= 12850, b' = 1987; new red ((50 + 7) / 1.0266666) = 55.
    EXPECT_EQ(RedEyeRed(200 * 257, 50 * 257, 40 * 257), 55 * scale);
    // Green outweighs the weighted red: unchanged.
    EXPECT_EQ(RedEyeRed(100 * 257, 60 * 257, 0), 100 * 257);
    // Blue outweighs it: unchanged.
    EXPECT_EQ(RedEyeRed(20 * 257, 0, full), 20 * 257);
    // Pure red: the new red is 0.
    EXPECT_EQ(RedEyeRed(full, 0, 0), 0);
}

TEST(RedEyePass, RowFormEqualsThePixelForm)
{
    const wxImage source = NoiseImage(97, 61, 6);
    // The areas cover the whole picture, an inner part, one reaching past the top left, one past
    // the bottom right, and a single column. Both forms must clip and skip edges in the same way.
    for (const wxRect& area : {wxRect(0, 0, 97, 61), wxRect(5, 7, 40, 30), wxRect(-5, -5, 30, 30),
                               wxRect(90, 50, 30, 30), wxRect(3, 3, 1, 20)}) {
        // Each form changes its picture in place, so each needs its own copy of the source.
        Magick::Image byPixel = ImageAdjuster::FromWxImage(source);
        Magick::Image byRow = ImageAdjuster::FromWxImage(source);
        RemoveRedEyeByPixel(byPixel, area.x, area.y, area.width, area.height);
        RemoveRedEyeByRow(byRow, area.x, area.y, area.width, area.height);
        EXPECT_TRUE(SamePixels(ImageAdjuster::ToWxImage(byPixel), ImageAdjuster::ToWxImage(byRow)))
            << area.x << "," << area.y << " " << area.width << "x" << area.height;
    }
}

TEST(RedEyePass, LastRowAndColumnAndThinRectanglesStayAsTheyWere)
{
    ImageAdjuster adjuster;
    adjuster.SetImage(Filled(10, 10, 220, 10, 10));
    // The rectangle spans columns and rows 2 to 5, but the pass stops one short of the end in both
    // directions. So (4, 4) is corrected while (5, 4) and (4, 5) keep red 220.
    ASSERT_TRUE(adjuster.RemoveRedEye(wxRect(2, 2, 4, 4)));
    const wxImage shown = WorkingOf(adjuster);
    EXPECT_LT(shown.GetRed(2, 2), 20);
    EXPECT_LT(shown.GetRed(4, 4), 20);
    EXPECT_EQ(shown.GetRed(5, 4), 220);
    EXPECT_EQ(shown.GetRed(4, 5), 220);
    EXPECT_EQ(shown.GetRed(1, 1), 220);
    ImageAdjuster thin;
    thin.SetImage(Filled(10, 10, 220, 10, 10));
    // With a width of 1 the only column is also the last one, so no pixel is touched.
    thin.RemoveRedEye(wxRect(2, 2, 1, 6));
    EXPECT_TRUE(SamePixels(WorkingOf(thin), Filled(10, 10, 220, 10, 10)));
}

// After a turn and a mirror the eye is fixed where it is shown, and stays fixed after the next rebuild.
TEST(RedEyePass, FixesTheShownEyeAfterTurnsAndSurvivesARebuild)
{
    wxImage photo = Filled(40, 20, 90, 90, 90);
    photo.SetRGB(wxRect(30, 2, 6, 6), 230, 20, 20);  // the eye, top right of the landscape photo
    ImageAdjuster adjuster;
    adjuster.SetImage(photo);
    adjuster.RotateRight();
    adjuster.ToggleMirror();
    // Turned right, the eye is at x 12..17, y 30..35; mirrored, at x 2..7.
    const wxImage before = WorkingOf(adjuster);
    ASSERT_EQ(before.GetRed(4, 32), 230);
    // The rectangle is larger than the eye, so the skipped last row and column hold only grey.
    // Grey inside it stays too, because green 90 outweighs the weighted red of about 46.
    ASSERT_TRUE(adjuster.RemoveRedEye(wxRect(0, 28, 10, 10)));
    // Brightness is already 0, so this call changes nothing and the explicit rebuild has to do the
    // rendering from the base.
    adjuster.SetBrightness(0);
    adjuster.Rebuild();
    const wxImage after = WorkingOf(adjuster);
    EXPECT_LT(after.GetRed(4, 32), 40);
    EXPECT_EQ(after.GetRed(15, 5), 90);
}

// The adjustments beside ImageMagick's own tool with the same options on the same picture.
class ConvertOracle : public testing::Test
{
protected:
    // The shell returns 0 only if the command exists and succeeds. Its output is discarded to keep
    // the test log readable.
    static bool HasConvert() { return std::system("convert -version > /dev/null 2>&1") == 0; }

    wxImage RunConvert(const wxImage& image, const std::string& options)
    {
        const wxString folder = MakeTempFolder(wxT("convert-oracle"));
        const std::string in = (folder + wxT("/in.ppm")).ToStdString();
        const std::string out = (folder + wxT("/out.ppm")).ToStdString();
        {
            // The inner block closes the stream, and so flushes the file, before the tool reads
            // it.
            std::ofstream file(in, std::ios::binary);
            // A binary PPM is this short header followed by raw RGB bytes, the same layout as the
            // wxImage buffer, so the pixels go out in one write.
            file << "P6\n" << image.GetWidth() << " " << image.GetHeight() << "\n255\n";
            file.write(reinterpret_cast<const char*>(image.GetData()), image.GetWidth() * image.GetHeight() * 3);
        }
        const std::string command = "convert " + in + " " + options + " " + out;
        // This is an EXPECT because gtest's ASSERT macros cannot be used in a function that
        // returns a value. The command is printed on failure so that it can be run by hand.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        wxImage result;
        Magick::Image read;
        read.read(out);
        result = ImageAdjuster::ToWxImage(read);
        RemoveTree(folder);
        return result;
    }

    static int LargestDifference(const wxImage& a, const wxImage& b)
    {
        if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
            return 1000;
        int largest = 0;
        for (int i = 0; i < a.GetWidth() * a.GetHeight() * 3; ++i)
            largest = std::max(largest, std::abs(a.GetData()[i] - b.GetData()[i]));
        return largest;
    }
};

TEST_F(ConvertOracle, EachRebuildStepMatchesTheTool)
{
    if (!HasConvert())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    // The lambdas capture nothing, so they convert to plain function pointers. The options spell
    // out the engine's scales: brightness 24 is 124 percent, temperature 3 shifts red and blue by
    // 3 * 0.08 = 0.24, and tint -5 shifts the channels by 5 * 0.04 = 0.2.
    struct Case {
        const char* name;
        void (*apply)(ImageAdjuster&);
        const char* options;
    } cases[] = {
        {"brightness", [](ImageAdjuster& a) { a.SetBrightness(24); }, "-modulate 124,100,100"},
        {"saturation", [](ImageAdjuster& a) { a.SetSaturation(-60); }, "-modulate 100,40,100"},
        {"contrast up", [](ImageAdjuster& a) { a.SetContrast(30); }, "-sigmoidal-contrast 30x50%"},
        {"contrast down", [](ImageAdjuster& a) { a.SetContrast(-20); }, "+sigmoidal-contrast 20x50%"},
        {"sharpen", [](ImageAdjuster& a) { a.SetSharpen(5); }, "-unsharp 0.24x0.2+5+0"},
        {"soften", [](ImageAdjuster& a) { a.SetSharpen(-4); }, "-blur 2x0.4"},
        {"temperature", [](ImageAdjuster& a) { a.SetTemperature(3); }, "-gamma 0.76,1,1.24"},
        {"tint", [](ImageAdjuster& a) { a.SetTint(-5); }, "-gamma 1.2,0.8,1.2"},
        {"turn and mirror", [](ImageAdjuster& a) { a.RotateRight(); a.ToggleMirror(); }, "-rotate 90 -flop"},
        {"enhance", [](ImageAdjuster& a) { a.AutoEnhance(); }, "-normalize"},
    };
    // Soft noise in the middle of the range, so that every step has room to move it.
    wxImage picture = NoiseImage(120, 90, 7);
    // Halving and adding 60 puts the bytes in the range 60 to 187.
    for (int i = 0; i < 120 * 90 * 3; ++i)
        picture.GetData()[i] = static_cast<unsigned char>(60 + picture.GetData()[i] / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new adjuster for each case keeps the settings from adding up, since the tool gets only
        // one adjustment at a time.
        ImageAdjuster adjuster;
        adjuster.SetImage(picture);
        c.apply(adjuster);
        // One level of difference is allowed for rounding on the way through 8-bit files and
        // images.
        EXPECT_LE(LargestDifference(WorkingOf(adjuster), RunConvert(picture, c.options)), 1);
    }
}
