/*
 * Lays a zoomed, turned and mirrored photo on white and blends a frame picture over it. The work
 * runs backwards: for a pixel of the result the mirrors are undone, then the turn, then the zoom,
 * which leads to one source pixel. ScaledOf decides whether there is a photo to draw, and a size
 * of 0 by 0 means white alone lies under the frame. ComposeFramePicture looks the source up in
 * tables, ComposeFramePictureReference works it out for each pixel, and both must yield the same
 * bytes, so a change to rounding or geometry has to hold for both.
 */
#include "projects/FrameComposition.h"

#include <algorithm>
#include <cstddef>

namespace {

struct ScaledSize {
    int width = 0;
    int height = 0;
};

ScaledSize ScaledOf(const FramePhoto& photo)
{
    // Written as a negated comparison so that a zoom that is not a number is refused too; zoom <=
    // 0 would let it through.
    if (!photo.rgb || photo.width <= 0 || photo.height <= 0 || !(photo.zoom > 0.0f))
        return {};
    ScaledSize size;
    size.width = static_cast<int>(static_cast<float>(photo.width) * photo.zoom);
    size.height = static_cast<int>(static_cast<float>(photo.height) * photo.zoom);
    // The cast drops the fraction, so a side of 3 at zoom 0.3 gives 0.9 and thus 0. Such a photo
    // counts as none.
    if (size.width <= 0 || size.height <= 0)
        return {};
    return size;
}

// Nearest source index of a scaled index: the source pixel under the scaled pixel's centre, a centre that falls
// exactly on a source pixel boundary taking the pixel before it (as ImageMagick's sampling does). Integers only:
// ceil((2i + 1) * source / (2 * scaled)) - 1.
int SourceIndex(int scaled, int scaledSize, int sourceSize)
{
    // Shrinking 4 pixels to 2 takes the sources 0 and 2: for index 0 the sum is (1 * 4 + 4 - 1) /
    // 4 - 1 = 0, for index 1 it is (3 * 4 + 4 - 1) / 4 - 1 = 2. The products are formed in 64 bits
    // because they can exceed an int.
    const int64_t twice = 2 * static_cast<int64_t>(scaledSize);
    const int64_t index = ((2 * static_cast<int64_t>(scaled) + 1) * sourceSize + twice - 1) / twice - 1;
    return static_cast<int>(std::min<int64_t>(index, sourceSize - 1));
}

// (v + 127) / 255 for v up to 255 * 255, without the division.
inline uint8_t DivideBy255(unsigned v) { return static_cast<uint8_t>(((v + 128u) * 257u) >> 16); }

// The two weights add up to 255, so the sum stays within the 255 * 255 that DivideBy255 allows.
// Under 200, over 100 and alpha 51 give 45900, which becomes 180.
inline uint8_t Blend(unsigned under, unsigned over, unsigned alpha)
{
    return DivideBy255(under * (255u - alpha) + over * alpha);
}

// The scaled-photo pixel under a pixel of the placed photo (turned, then mirrored).
void ScaledPixelOf(const FramePhoto& photo, const ScaledSize& scaled, int px, int py, int& sx, int& sy)
{
    const bool odd = (photo.turns & 1) != 0;
    const int placedWidth = odd ? scaled.height : scaled.width;
    const int placedHeight = odd ? scaled.width : scaled.height;
    // The mirrors are applied after the turn, so they are undone before it.
    const int qx = photo.flipHorizontal ? placedWidth - 1 - px : px;
    const int qy = photo.flipVertical ? placedHeight - 1 - py : py;
    // The mask takes any turn count into 0 to 3. Example for one turn: a scaled photo 3 wide and 2
    // high is placed 2 wide and 3 high, and its placed pixel (0, 0) comes from (0, 1), the bottom
    // left pixel, as a clockwise turn requires.
    switch (photo.turns & 3) {
    case 0:
        sx = qx;
        sy = qy;
        break;
    case 1:
        sx = qy;
        sy = scaled.height - 1 - qx;
        break;
    case 2:
        sx = scaled.width - 1 - qx;
        sy = scaled.height - 1 - qy;
        break;
    default:
        sx = scaled.width - 1 - qy;
        sy = qx;
        break;
    }
}

// Byte offsets into the photo for each column and each row of the placed photo; a pixel's offset is the sum.
// The turn and the mirrors never mix the axes: along a row of the placed photo only one scaled coordinate
// moves (x for even turns, y for odd ones), down a column only the other.
void OffsetTables(const FramePhoto& photo, const ScaledSize& scaled, std::vector<size_t>& columns,
                  std::vector<size_t>& rows)
{
    const bool odd = (photo.turns & 1) != 0;
    const int placedWidth = odd ? scaled.height : scaled.width;
    const int placedHeight = odd ? scaled.width : scaled.height;
    // Rows are packed without padding, so a row is exactly width * 3 bytes.
    const size_t stride = static_cast<size_t>(photo.width) * 3;
    auto columnPart = [&](int sx) { return static_cast<size_t>(SourceIndex(sx, scaled.width, photo.width)) * 3; };
    auto rowPart = [&](int sy) { return static_cast<size_t>(SourceIndex(sy, scaled.height, photo.height)) * stride; };
    columns.resize(static_cast<size_t>(placedWidth));
    rows.resize(static_cast<size_t>(placedHeight));
    // The row passed is 0, but any would do, because it does not affect the coordinate used here.
    // After an odd turn, moving along a placed row moves through the photo's rows, so the column
    // table then holds row offsets.
    for (int px = 0; px < placedWidth; ++px) {
        int sx = 0, sy = 0;
        ScaledPixelOf(photo, scaled, px, 0, sx, sy);
        // In an unturned photo 4 pixels wide, source column 2 gives 6 and source row 1 gives 12;
        // together they address byte 18.
        columns[static_cast<size_t>(px)] = odd ? rowPart(sy) : columnPart(sx);
    }
    for (int py = 0; py < placedHeight; ++py) {
        int sx = 0, sy = 0;
        ScaledPixelOf(photo, scaled, 0, py, sx, sy);
        rows[static_cast<size_t>(py)] = odd ? columnPart(sx) : rowPart(sy);
    }
}

}  // namespace

void PlacedPhotoSize(const FramePhoto& photo, int& width, int& height)
{
    // Gives 0 by 0 for a photo that ScaledOf refuses.
    const ScaledSize scaled = ScaledOf(photo);
    const bool odd = (photo.turns & 1) != 0;
    width = odd ? scaled.height : scaled.width;
    height = odd ? scaled.width : scaled.height;
}

std::vector<uint8_t> PlacePhoto(const FramePhoto& photo)
{
    const ScaledSize scaled = ScaledOf(photo);
    int width = 0, height = 0;
    PlacedPhotoSize(photo, width, height);
    std::vector<uint8_t> placed(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // An unusable photo ends here with an empty image, before its pixel pointer is touched.
    if (placed.empty())
        return placed;
    std::vector<size_t> columns, rows;
    OffsetTables(photo, scaled, columns, rows);
    uint8_t* out = placed.data();
    for (int py = 0; py < height; ++py) {
        const uint8_t* base = photo.rgb + rows[static_cast<size_t>(py)];
        for (int px = 0; px < width; ++px, out += 3) {
            const uint8_t* source = base + columns[static_cast<size_t>(px)];
            out[0] = source[0];
            out[1] = source[1];
            out[2] = source[2];
        }
    }
    return placed;
}

void ComposeFramePictureReference(const FramePhoto& photo, const FrameLayer& frame, uint8_t* out)
{
    // Without frame pixels or a target, out is left as it was.
    if (!frame.rgb || !out || frame.width <= 0 || frame.height <= 0)
        return;
    const ScaledSize scaled = ScaledOf(photo);
    int placedWidth = 0, placedHeight = 0;
    PlacedPhotoSize(photo, placedWidth, placedHeight);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x);
            // White is what shows through wherever the photo does not reach.
            uint8_t under[3] = {255, 255, 255};
            const int px = x - photo.x;
            const int py = y - photo.y;
            // The photo may stick out on any side or start at a negative offset; this test clips
            // it. A placed size of 0 fails it at every pixel, so a null photo is never read.
            if (px >= 0 && py >= 0 && px < placedWidth && py < placedHeight) {
                int sx = 0, sy = 0;
                ScaledPixelOf(photo, scaled, px, py, sx, sy);
                const int col = SourceIndex(sx, scaled.width, photo.width);
                const int row = SourceIndex(sy, scaled.height, photo.height);
                const uint8_t* source
                    = photo.rgb + (static_cast<size_t>(row) * static_cast<size_t>(photo.width) + static_cast<size_t>(col)) * 3;
                under[0] = source[0];
                under[1] = source[1];
                under[2] = source[2];
            }
            const unsigned alpha = frame.alpha ? frame.alpha[at] : 255u;
            for (int c = 0; c < 3; ++c) {
                // Adding 127 before the division rounds to the nearest value. DivideBy255 gives
                // the same result, which the equality of both composers relies on.
                const unsigned mixed = under[c] * (255u - alpha) + frame.rgb[at * 3 + c] * alpha;
                out[at * 3 + c] = static_cast<uint8_t>((mixed + 127u) / 255u);
            }
        }
    }
}

namespace {

// Frame over white for pixels [from, to) of a row.
void BlendOverWhite(const uint8_t* frameRgb, const uint8_t* alpha, uint8_t* out, int from, int to)
{
    // The pointers are row starts and x counts from the row's first pixel; an empty range paints
    // nothing.
    for (int x = from; x < to; ++x) {
        const unsigned a = alpha ? alpha[x] : 255u;
        // White's share is the same for all three channels, so it is worked out once a pixel.
        const unsigned white = 255u * (255u - a);
        for (int c = 0; c < 3; ++c)
            out[x * 3 + c] = DivideBy255(white + frameRgb[x * 3 + c] * a);
    }
}

}  // namespace

void ComposeFramePicture(const FramePhoto& photo, const FrameLayer& frame, uint8_t* out)
{
    if (!frame.rgb || !out || frame.width <= 0 || frame.height <= 0)
        return;
    const ScaledSize scaled = ScaledOf(photo);
    int placedWidth = 0, placedHeight = 0;
    PlacedPhotoSize(photo, placedWidth, placedHeight);
    std::vector<size_t> columns, rows;
    // Without a photo the tables stay empty; placedHeight is 0 then, and each row below takes the
    // white branch before using them.
    if (placedWidth > 0)
        OffsetTables(photo, scaled, columns, rows);
    // The columns where the photo lies, clipped to the frame.
    const int from = std::clamp(photo.x, 0, frame.width);
    // A photo 100 wide at x = -20 on a frame 60 wide covers columns 0 to 60, the end not included.
    const int to = std::clamp(photo.x + placedWidth, 0, frame.width);
    const size_t rowBytes = static_cast<size_t>(frame.width) * 3;
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* frameRgb = frame.rgb + static_cast<size_t>(y) * rowBytes;
        const uint8_t* alpha = frame.alpha ? frame.alpha + static_cast<size_t>(y) * static_cast<size_t>(frame.width) : nullptr;
        uint8_t* target = out + static_cast<size_t>(y) * rowBytes;
        const int py = y - photo.y;
        // Rows above or below the photo, and all rows when it lies entirely to one side, have just
        // white under the frame.
        if (py < 0 || py >= placedHeight || from >= to) {
            BlendOverWhite(frameRgb, alpha, target, 0, frame.width);
            continue;
        }
        BlendOverWhite(frameRgb, alpha, target, 0, from);
        const uint8_t* base = photo.rgb + rows[static_cast<size_t>(py)];
        // Skips the placed columns cut off on the left: at x = -20 the first one used is column
        // 20. The difference cannot be negative, since from >= to has been ruled out.
        const size_t* column = columns.data() + (from - photo.x);
        if (alpha) {
            for (int x = from; x < to; ++x, ++column) {
                const uint8_t* source = base + *column;
                const unsigned a = alpha[x];
                target[x * 3 + 0] = Blend(source[0], frameRgb[x * 3 + 0], a);
                target[x * 3 + 1] = Blend(source[1], frameRgb[x * 3 + 1], a);
                target[x * 3 + 2] = Blend(source[2], frameRgb[x * 3 + 2], a);
            }
        } else {
            // An opaque frame hides the photo.
            std::copy(frameRgb + from * 3, frameRgb + to * 3, target + from * 3);
        }
        // Completes the row: left of the photo, the photo and right of it together write each
        // pixel once.
        BlendOverWhite(frameRgb, alpha, target, to, frame.width);
    }
}
