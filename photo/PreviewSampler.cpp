#include "photo/PreviewSampler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

#include "photo/ImageAdjuster.h"

namespace {

// The source pixels behind one axis of the scaled picture: the toolkit averages whole blocks when the old
// size is a multiple of the new one, and otherwise steps through the old size in 16.16 fixed point.
struct AxisSampling
{
    int block;  // source pixels averaged per target pixel
    std::vector<int> first;
};

bool ShrinksByBlocks(long oldWidth, long oldHeight, long width, long height)
{
    return oldWidth % width == 0 && oldWidth >= width && oldHeight % height == 0 && oldHeight >= height;
}

AxisSampling SampleAxis(long oldSize, long size, bool blocks, int start, int count)
{
    AxisSampling axis;
    axis.first.resize(static_cast<size_t>(count));
    if (blocks) {
        axis.block = static_cast<int>(oldSize / size);
        for (int i = 0; i < count; ++i)
            axis.first[static_cast<size_t>(i)] = (start + i) * axis.block;
        return axis;
    }
    axis.block = 1;
    const unsigned long delta = (static_cast<unsigned long>(oldSize) << 16) / static_cast<unsigned long>(size);
    for (int i = 0; i < count; ++i)
        axis.first[static_cast<size_t>(i)] = static_cast<int>((static_cast<unsigned long>(start + i) * delta) >> 16);
    return axis;
}

// The visible part as the old cut of the scaled picture chose it: the whole picture unless the rectangle
// is smaller than the view and meets the picture.
wxRect VisiblePart(wxRect visible, int width, int height, int scaledWidth, int scaledHeight)
{
    const wxRect whole(0, 0, scaledWidth, scaledHeight);
    if (visible.width <= 0 || visible.height <= 0)
        return whole;
    visible.width = std::min(visible.width, width);
    visible.height = std::min(visible.height, height);
    if (visible.width >= width && visible.height >= height)
        return whole;
    const wxRect inside = visible.Intersect(whole);
    return inside.IsEmpty() ? whole : inside;
}

}  // namespace

wxImage SamplePreview(const Magick::Image& base, int quarterTurns, bool mirrored, bool flipped, int width,
                      int height, wxRect visible)
{
    const int baseWidth = static_cast<int>(base.columns());
    const int baseHeight = static_cast<int>(base.rows());
    if (baseWidth <= 0 || baseHeight <= 0)
        return wxImage();
    const int turns = quarterTurns & 3;
    const bool sideways = (turns & 1) != 0;
    const int turnedWidth = sideways ? baseHeight : baseWidth;
    const int turnedHeight = sideways ? baseWidth : baseHeight;
    const bool scaled = width != 0 && height != 0;
    if (scaled && (width < 0 || height < 0))
        return wxImage();
    const int scaledWidth = scaled ? width : turnedWidth;
    const int scaledHeight = scaled ? height : turnedHeight;
    const wxRect part = VisiblePart(visible, width, height, scaledWidth, scaledHeight);

    const bool blocks = ShrinksByBlocks(turnedWidth, turnedHeight, scaledWidth, scaledHeight);
    const AxisSampling across = SampleAxis(turnedWidth, scaledWidth, blocks, part.x, part.width);
    const AxisSampling down = SampleAxis(turnedHeight, scaledHeight, blocks, part.y, part.height);

    // Each target column and row as a span of base columns or rows: a turned picture's columns are the
    // base's rows.
    std::vector<int> columnOf(sideways ? down.first.size() : across.first.size());
    std::vector<int> rowOf(sideways ? across.first.size() : down.first.size());
    const int columnBlock = sideways ? down.block : across.block;
    const int rowBlock = sideways ? across.block : down.block;
    for (size_t i = 0; i < across.first.size(); ++i) {
        const wxRect onBase = ImageAdjuster::MapToBase(wxRect(across.first[i], down.first[0], across.block, down.block),
                                                       baseWidth, baseHeight, turns, mirrored, flipped);
        (sideways ? rowOf : columnOf)[i] = sideways ? onBase.y : onBase.x;
    }
    for (size_t j = 0; j < down.first.size(); ++j) {
        const wxRect onBase = ImageAdjuster::MapToBase(wxRect(across.first[0], down.first[j], across.block, down.block),
                                                       baseWidth, baseHeight, turns, mirrored, flipped);
        (sideways ? columnOf : rowOf)[j] = sideways ? onBase.x : onBase.y;
    }

    auto* data = static_cast<unsigned char*>(malloc(static_cast<size_t>(part.width) * part.height * 3));
    if (!data)
        throw std::bad_alloc();
    // Where a base column's and a base row's pixel lands in the target.
    const size_t targetRow = static_cast<size_t>(part.width) * 3;
    const size_t columnStep = sideways ? targetRow : 3;
    const size_t rowStep = sideways ? 3 : targetRow;

    const auto [leftmost, rightmost] = std::minmax_element(columnOf.begin(), columnOf.end());
    const int left = *leftmost;
    const size_t span = static_cast<size_t>(*rightmost + columnBlock - left);
    const unsigned long count = static_cast<unsigned long>(columnBlock) * rowBlock;
    using MagickCore::Quantum;
    constexpr size_t kLanes = sizeof(Magick::PixelPacket) / sizeof(Quantum);
    static_assert(sizeof(Magick::PixelPacket) == kLanes * sizeof(Quantum), "a pixel is whole channels");
    const size_t lanes[3] = {offsetof(Magick::PixelPacket, red) / sizeof(Quantum),
                             offsetof(Magick::PixelPacket, green) / sizeof(Quantum),
                             offsetof(Magick::PixelPacket, blue) / sizeof(Quantum)};
    // Blocks are summed down each base column first, in one pass over the row that vectorises, then
    // across; a block holds at most the whole picture, so a column's sum fits 32 bits.
    std::vector<uint32_t> columnSums(count == 1 ? 0 : span * kLanes);
    const auto rowPixels = [&](int row) {
        const Magick::PixelPacket* pixels = base.getConstPixels(left, row, span, 1);
        if (!pixels)
            throw std::runtime_error("the picture's pixels cannot be read");
        return pixels;
    };
    try {
        for (size_t v = 0; v < rowOf.size(); ++v) {
            unsigned char* target = data + v * rowStep;
            if (count == 1) {
                const Magick::PixelPacket* pixels = rowPixels(rowOf[v]);
                for (size_t u = 0; u < columnOf.size(); ++u, target += columnStep) {
                    const Magick::PixelPacket& p = pixels[columnOf[u] - left];
                    target[0] = MagickCore::ScaleQuantumToChar(p.red);
                    target[1] = MagickCore::ScaleQuantumToChar(p.green);
                    target[2] = MagickCore::ScaleQuantumToChar(p.blue);
                }
                continue;
            }
            std::fill(columnSums.begin(), columnSums.end(), 0U);
            for (int r = 0; r < rowBlock; ++r) {
                const Quantum* channels = reinterpret_cast<const Quantum*>(rowPixels(rowOf[v] + r));
                for (size_t k = 0; k < span * kLanes; ++k)
                    columnSums[k] += MagickCore::ScaleQuantumToChar(channels[k]);
            }
            for (size_t u = 0; u < columnOf.size(); ++u, target += columnStep) {
                const uint32_t* sums = &columnSums[static_cast<size_t>(columnOf[u] - left) * kLanes];
                for (int k = 0; k < 3; ++k) {
                    unsigned long total = 0;
                    for (int c = 0; c < columnBlock; ++c)
                        total += sums[static_cast<size_t>(c) * kLanes + lanes[k]];
                    target[k] = static_cast<unsigned char>(total / count);
                }
            }
        }
    } catch (...) {
        free(data);
        throw;
    }
    return wxImage(part.width, part.height, data, false);
}
