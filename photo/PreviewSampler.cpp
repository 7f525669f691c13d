#include "photo/PreviewSampler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

#include "photo/ImageAdjuster.h"
#include "photo/PreviewBlockSums.h"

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

// An 8-bit value as the library reads it from a picture of 8-bit channels (its char-to-quantum scaling,
// which the library keeps to itself).
inline MagickCore::Quantum QuantumOfChar(unsigned char value)
{
    using MagickCore::Quantum;
    return static_cast<Quantum>(value * (QuantumRange / 255));
}

// Which base pixels make each target pixel: the visible part, and for each of its columns and rows the
// first base column and row of the span behind it.
struct SamplingPlan
{
    wxRect part;
    bool sideways = false;
    std::vector<int> columnOf;
    std::vector<int> rowOf;
    int columnBlock = 1;
    int rowBlock = 1;
};

bool PlanSampling(int baseWidth, int baseHeight, int quarterTurns, bool mirrored, bool flipped, int width, int height,
                  wxRect visible, SamplingPlan& plan)
{
    if (baseWidth <= 0 || baseHeight <= 0)
        return false;
    const int turns = quarterTurns & 3;
    const bool sideways = (turns & 1) != 0;
    const int turnedWidth = sideways ? baseHeight : baseWidth;
    const int turnedHeight = sideways ? baseWidth : baseHeight;
    const bool scaled = width != 0 && height != 0;
    if (scaled && (width < 0 || height < 0))
        return false;
    const int scaledWidth = scaled ? width : turnedWidth;
    const int scaledHeight = scaled ? height : turnedHeight;
    const wxRect part = VisiblePart(visible, width, height, scaledWidth, scaledHeight);

    const bool blocks = ShrinksByBlocks(turnedWidth, turnedHeight, scaledWidth, scaledHeight);
    const AxisSampling across = SampleAxis(turnedWidth, scaledWidth, blocks, part.x, part.width);
    const AxisSampling down = SampleAxis(turnedHeight, scaledHeight, blocks, part.y, part.height);

    // Each target column and row as a span of base columns or rows: a turned picture's columns are the
    // base's rows.
    plan.part = part;
    plan.sideways = sideways;
    plan.columnOf.assign(sideways ? down.first.size() : across.first.size(), 0);
    plan.rowOf.assign(sideways ? across.first.size() : down.first.size(), 0);
    plan.columnBlock = sideways ? down.block : across.block;
    plan.rowBlock = sideways ? across.block : down.block;
    for (size_t i = 0; i < across.first.size(); ++i) {
        const wxRect onBase = ImageAdjuster::MapToBase(wxRect(across.first[i], down.first[0], across.block, down.block),
                                                       baseWidth, baseHeight, turns, mirrored, flipped);
        (sideways ? plan.rowOf : plan.columnOf)[i] = sideways ? onBase.y : onBase.x;
    }
    for (size_t j = 0; j < down.first.size(); ++j) {
        const wxRect onBase = ImageAdjuster::MapToBase(wxRect(across.first[0], down.first[j], across.block, down.block),
                                                       baseWidth, baseHeight, turns, mirrored, flipped);
        (sideways ? plan.columnOf : plan.rowOf)[j] = sideways ? onBase.x : onBase.y;
    }
    return true;
}

// Hands each target pixel, by its index in the part, to write(index, red, green, blue).
template <typename Write>
void Sample(const wxImage& base, const SamplingPlan& plan, Write write)
{
    const std::vector<int>& columnOf = plan.columnOf;
    const std::vector<int>& rowOf = plan.rowOf;
    const int columnBlock = plan.columnBlock;
    const int rowBlock = plan.rowBlock;
    // Where a base column's and a base row's pixel lands in the target.
    const size_t targetRow = static_cast<size_t>(plan.part.width);
    const size_t columnStep = plan.sideways ? targetRow : 1;
    const size_t rowStep = plan.sideways ? 1 : targetRow;

    const auto [leftmost, rightmost] = std::minmax_element(columnOf.begin(), columnOf.end());
    const int left = *leftmost;
    const size_t span = static_cast<size_t>(*rightmost + columnBlock - left) * 3;
    const size_t stride = static_cast<size_t>(base.GetWidth()) * 3;
    const unsigned char* pixels = base.GetData() + static_cast<size_t>(left) * 3;
    const unsigned long count = static_cast<unsigned long>(columnBlock) * rowBlock;
    // Blocks are summed down each base column first, in one pass over the rows that vectorises, then
    // across. Sums of blocks of up to 257 pixels fit 16 bits, twice as many to a vector; a block holds at
    // most the whole picture, so a column's sum fits 32 bits.
    const bool narrowSums = count <= 257;
    std::vector<uint16_t> narrow(count == 1 || !narrowSums ? 0 : span);
    std::vector<uint32_t> wide(count == 1 || narrowSums ? 0 : span);
    const BlockDivider divide(static_cast<uint32_t>(count));
    // Each target pixel's channels from the column sums of its block.
    const auto average = [&](const auto& sums, size_t target) {
        for (size_t u = 0; u < columnOf.size(); ++u, target += columnStep) {
            const auto* columns = &sums[static_cast<size_t>(columnOf[u] - left) * 3];
            uint32_t red = 0, green = 0, blue = 0;
            for (int c = 0; c < columnBlock; ++c, columns += 3) {
                red += columns[0];
                green += columns[1];
                blue += columns[2];
            }
            write(target, static_cast<unsigned char>(divide(red)), static_cast<unsigned char>(divide(green)),
                  static_cast<unsigned char>(divide(blue)));
        }
    };
    for (size_t v = 0; v < rowOf.size(); ++v) {
        size_t target = v * rowStep;
        const unsigned char* row = pixels + static_cast<size_t>(rowOf[v]) * stride;
        if (count == 1) {
            for (size_t u = 0; u < columnOf.size(); ++u, target += columnStep) {
                const unsigned char* p = row + static_cast<size_t>(columnOf[u] - left) * 3;
                write(target, p[0], p[1], p[2]);
            }
        } else if (narrowSums) {
            SumBytesDown(row, stride, rowBlock, span, narrow.data());
            average(narrow, target);
        } else {
            std::fill(wide.begin(), wide.end(), 0U);
            for (int r = 0; r < rowBlock; ++r, row += stride)
                for (size_t k = 0; k < span; ++k)
                    wide[k] += row[k];
            average(wide, target);
        }
    }
}

}  // namespace

wxImage SamplePreview(const wxImage& base, int quarterTurns, bool mirrored, bool flipped, int width, int height,
                      wxRect visible)
{
    SamplingPlan plan;
    if (!base.IsOk() ||
        !PlanSampling(base.GetWidth(), base.GetHeight(), quarterTurns, mirrored, flipped, width, height, visible, plan))
        return wxImage();
    auto* data = static_cast<unsigned char*>(malloc(static_cast<size_t>(plan.part.width) * plan.part.height * 3));
    if (!data)
        throw std::bad_alloc();
    Sample(base, plan, [data](size_t i, unsigned char red, unsigned char green, unsigned char blue) {
        unsigned char* pixel = data + i * 3;
        pixel[0] = red;
        pixel[1] = green;
        pixel[2] = blue;
    });
    return wxImage(plan.part.width, plan.part.height, data, false);
}

bool SamplePreviewInto(Magick::Image& into, const wxImage& base, int quarterTurns, bool mirrored, bool flipped,
                       int width, int height, wxRect visible)
{
    SamplingPlan plan;
    if (!base.IsOk() ||
        !PlanSampling(base.GetWidth(), base.GetHeight(), quarterTurns, mirrored, flipped, width, height, visible,
                      plan) ||
        into.columns() != static_cast<size_t>(plan.part.width) || into.rows() != static_cast<size_t>(plan.part.height))
        return false;
    into.modifyImage();
    Magick::PixelPacket* pixels = into.getPixels(0, 0, into.columns(), into.rows());
    if (!pixels)
        throw std::runtime_error("the preview's pixels cannot be written");
    Sample(base, plan, [pixels](size_t i, unsigned char red, unsigned char green, unsigned char blue) {
        pixels[i].red = QuantumOfChar(red);
        pixels[i].green = QuantumOfChar(green);
        pixels[i].blue = QuantumOfChar(blue);
    });
    into.syncPixels();
    return true;
}
