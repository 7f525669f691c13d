// The frame picture's pixels: the fast composition gives the reference's bytes for every turn, mirror, zoom and
// offset, and the placed photo is what the toolkit's own turns and mirrors make of the scaled photo.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include <wx/image.h>

#include "projects/FrameComposition.h"

namespace {

// A fixed seed gives the same bytes on each run, so a failing case can be repeated. The cast keeps
// the low eight bits of each number.
std::vector<uint8_t> Noise(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

}  // namespace

TEST(FrameComposition, FastFormGivesTheReferenceBytes)
{
    // The four sizes all differ and none is even, so a swapped width and height or a wrong row
    // length shows up in the bytes.
    const int pw = 37, ph = 23, fw = 61, fh = 45;
    const std::vector<uint8_t> photoRgb = Noise(size_t(pw) * ph * 3, 1);
    const std::vector<uint8_t> frameRgb = Noise(size_t(fw) * fh * 3, 2);
    // Every third value is then overwritten, in turn with 0 and 255: index 0 gets 0, 3 gets 255, 6
    // gets 0. The values between stay random.
    std::vector<uint8_t> alpha = Noise(size_t(fw) * fh, 3);
    // Fully opaque and fully clear pixels too, as real frames have them.
    for (size_t i = 0; i < alpha.size(); i += 3)
        alpha[i] = i % 2 ? 255 : 0;
    // The last zoom shrinks the photo to nothing: 37 * 0.01 is 0.37, less than one pixel.
    const float zooms[] = {0.5f, 1.0f, 1.37f, 2.0f, 0.01f};
    // The offsets cut the photo at different edges. {55, 40} leaves a corner of 6 x 5 pixels in
    // the 61 x 45 frame, {3, 44} only the last row, and {-200, 0} puts even the doubled photo, 74
    // wide, outside.
    const wxPoint offsets[] = {{0, 0}, {-9, 5}, {20, -13}, {55, 40}, {-200, 0}, {3, 44}};
    int cases = 0;
    for (const bool withAlpha : {true, false})
        for (int turns = 0; turns < 4; ++turns)
            for (int flips = 0; flips < 4; ++flips)
                for (const float zoom : zooms)
                    for (const wxPoint& at : offsets) {
                        FramePhoto photo;
                        photo.rgb = photoRgb.data();
                        photo.width = pw;
                        photo.height = ph;
                        photo.zoom = zoom;
                        photo.turns = turns;
                        // The counter holds two bits: bit 0 is the vertical mirror and bit 1 the
                        // horizontal one, so 3 means both.
                        photo.flipVertical = flips & 1;
                        photo.flipHorizontal = flips & 2;
                        photo.x = at.x;
                        photo.y = at.y;
                        const FrameLayer frame{frameRgb.data(), withAlpha ? alpha.data() : nullptr, fw, fh};
                        // The buffers start with different values, so a byte that either form
                        // leaves unwritten makes the comparison fail.
                        std::vector<uint8_t> reference(size_t(fw) * fh * 3, 7), fast(size_t(fw) * fh * 3, 9);
                        ComposeFramePictureReference(photo, frame, reference.data());
                        ComposeFramePicture(photo, frame, fast.data());
                        ASSERT_EQ(reference, fast) << "turns " << turns << " flips " << flips << " zoom " << zoom
                                                   << " at " << at.x << "," << at.y << " alpha " << withAlpha;
                        ++cases;
                    }
    // The product is 960. The check would catch a loop that ran too few times.
    EXPECT_EQ(2 * 4 * 4 * 5 * 6, cases);
}

TEST(FrameComposition, ClearFramePixelsShowThePhotoAndWhiteBesideIt)
{
    const uint8_t photoRgb[] = {10, 20, 30, 40, 50, 60};  // 2 x 1
    const uint8_t frameRgb[4 * 1 * 3] = {200, 200, 200, 0, 0, 0, 0, 0, 0, 100, 100, 100};
    const uint8_t alpha[4] = {255, 0, 0, 128};
    FramePhoto photo;
    photo.rgb = photoRgb;
    photo.width = 2;
    photo.height = 1;
    // The photo's two pixels land in columns 1 and 2. Column 3 lies beside it, so the half-opaque
    // frame pixel there is mixed with white.
    photo.x = 1;
    uint8_t out[12] = {};
    ComposeFramePicture(photo, FrameLayer{frameRgb, alpha, 4, 1}, out);
    // Opaque frame; photo; photo; half frame over white: (255 * 127 + 100 * 128 + 127) / 255 = 177.
    const uint8_t expected[12] = {200, 200, 200, 10, 20, 30, 40, 50, 60, 177, 177, 177};
    EXPECT_EQ(0, std::memcmp(expected, out, sizeof out));
}

TEST(FrameComposition, PlacedPhotoIsTheScaledPhotoTurnedThenMirrored)
{
    wxImage source(5, 3, false);
    const std::vector<uint8_t> bytes = Noise(5 * 3 * 3, 4);
    std::memcpy(source.GetData(), bytes.data(), bytes.size());
    for (int turns = 0; turns < 4; ++turns)
        for (int flips = 0; flips < 4; ++flips) {
            FramePhoto photo;
            // The photo only points at the image's bytes, so the image has to stay alive and
            // unchanged. Scale returns a new image and leaves this one alone.
            photo.rgb = source.GetData();
            photo.width = 5;
            photo.height = 3;
            photo.zoom = 2.0f;
            photo.turns = turns;
            photo.flipVertical = flips & 1;
            photo.flipHorizontal = flips & 2;
            // The expected picture is built in the order scale, turn, mirror. The order matters:
            // after a single quarter turn, mirroring first would give a different picture.
            wxImage expected = source.Scale(10, 6, wxIMAGE_QUALITY_NEAREST);
            for (int i = 0; i < turns; ++i)
                expected = expected.Rotate90(true);
            if (photo.flipVertical)
                expected = expected.Mirror(false);
            if (photo.flipHorizontal)
                expected = expected.Mirror(true);
            int width = 0, height = 0;
            PlacedPhotoSize(photo, width, height);
            // Odd numbers of turns swap the sides, so 10 x 6 becomes 6 x 10. Both size checks stop
            // the test before memcmp could read past a shorter buffer.
            ASSERT_EQ(expected.GetSize(), wxSize(width, height));
            const std::vector<uint8_t> placed = PlacePhoto(photo);
            ASSERT_EQ(size_t(width) * height * 3, placed.size());
            EXPECT_EQ(0, std::memcmp(expected.GetData(), placed.data(), placed.size()))
                << "turns " << turns << " flips " << flips;
        }
}

TEST(FrameComposition, APhotoScaledToNothingLeavesTheFrameOverWhite)
{
    const uint8_t photoRgb[3] = {1, 2, 3};
    const uint8_t frameRgb[3] = {0, 0, 0};
    const uint8_t alpha[1] = {0};
    FramePhoto photo;
    photo.rgb = photoRgb;
    photo.width = 1;
    photo.height = 1;
    // Half of one pixel comes out as 0 and is not raised to 1, so there is no photo left to place.
    photo.zoom = 0.5f;
    // The sizes start at -1 so that a function that did not set them could not pass for one that
    // returned 0.
    int width = -1, height = -1;
    PlacedPhotoSize(photo, width, height);
    EXPECT_EQ(0, width);
    EXPECT_TRUE(PlacePhoto(photo).empty());
    uint8_t out[3] = {};
    ComposeFramePicture(photo, FrameLayer{frameRgb, alpha, 1, 1}, out);
    // The buffer held 0 and the frame pixel is black but fully clear, so 255 can only be the white
    // background.
    EXPECT_EQ(255, out[0]);
}
