/*
 * Builds an image of one rectangle of a scaled picture by reading only the source pixels that
 * rectangle needs. Unusable input gives an invalid wxImage. When the scaled size equals the source
 * size, rows are copied directly; otherwise a table of source columns is worked out once and used
 * for each new row. Colour and alpha lie in separate planes and are filled in step.
 */
#include "views/NearestRegionScale.h"

#include <cstdint>
#include <cstring>
#include <vector>

wxImage ScaleRegionNearest(const wxImage& source, const wxSize& scaled, const wxRect& region)
{
    // GetRight and GetBottom name the last pixel inside the region: x 60 with width 40 gives 99,
    // which still fits a scaled width of 100. These checks keep every later read within the
    // source.
    if (!source.IsOk() || scaled.x < 1 || scaled.y < 1 || region.IsEmpty() || region.x < 0 || region.y < 0 ||
        region.GetRight() >= scaled.x || region.GetBottom() >= scaled.y)
        return wxImage();
    // 64 bits leave room for the 16-bit shift below: a width of 40000 becomes 2621440000, too
    // large for a signed 32-bit int.
    const uint64_t width = static_cast<uint64_t>(source.GetWidth());
    const uint64_t height = static_cast<uint64_t>(source.GetHeight());
    if (source.GetSize() == scaled) {
        // At the picture's own size every pixel is its own sample: whole rows are copied.
        wxImage part(region.width, region.height, false);
        const size_t rowBytes = static_cast<size_t>(region.width) * 3;
        for (int j = 0; j < region.height; ++j)
            std::memcpy(part.GetData() + static_cast<size_t>(j) * rowBytes,
                        source.GetData() + (static_cast<size_t>(region.y + j) * width + static_cast<size_t>(region.x)) * 3,
                        rowBytes);
        if (source.HasAlpha()) {
            part.SetAlpha();
            for (int j = 0; j < region.height; ++j)
                std::memcpy(part.GetAlpha() + static_cast<size_t>(j) * region.width,
                            source.GetAlpha() + static_cast<size_t>(region.y + j) * width + static_cast<size_t>(region.x),
                            static_cast<size_t>(region.width));
        }
        return part;
    }
    // 16.16 fixed-point steps, so every sampled pixel is the one a whole-picture resample picks.
    const uint64_t stepX = (width << 16) / static_cast<uint64_t>(scaled.x);
    const uint64_t stepY = (height << 16) / static_cast<uint64_t>(scaled.y);
    // Holds the source column for each output column, counted from the region's left edge. With a
    // source 4 wide scaled to 8, the step is 32768, so scaled column 5 reads source column 2. The
    // step is rounded down, so the last scaled column cannot reach past the source's last one.
    std::vector<uint32_t> columns(static_cast<size_t>(region.width));
    for (int i = 0; i < region.width; ++i)
        columns[static_cast<size_t>(i)] = static_cast<uint32_t>((static_cast<uint64_t>(region.x + i) * stepX) >> 16);

    // The new image is not cleared, since the loop writes every byte of it.
    wxImage part(region.width, region.height, false);
    const unsigned char* pixels = source.GetData();
    const unsigned char* alpha = source.HasAlpha() ? source.GetAlpha() : nullptr;
    // The alpha plane has to be allocated before GetAlpha is called below; without one, outAlpha
    // is null and the alpha steps are skipped.
    if (alpha)
        part.SetAlpha();
    unsigned char* out = part.GetData();
    unsigned char* outAlpha = part.GetAlpha();
    const uint32_t* column = columns.data();
    // No real row has this number, so the first row is always sampled and the copy from the row
    // above never reaches before the buffer.
    uint32_t lastRow = UINT32_MAX;
    for (int j = 0; j < region.height; ++j) {
        const uint32_t row = static_cast<uint32_t>((static_cast<uint64_t>(region.y + j) * stepY) >> 16);
        const size_t rowBytes = static_cast<size_t>(region.width) * 3;
        if (row == lastRow) {
            // Enlarged pictures repeat source rows: copy the row just made.
            std::memcpy(out, out - rowBytes, rowBytes);
            if (outAlpha) {
                std::memcpy(outAlpha, outAlpha - region.width, static_cast<size_t>(region.width));
                outAlpha += region.width;
            }
            out += rowBytes;
            continue;
        }
        // Remembered only for sampled rows; a copied row has the same number. Scaling 4 rows to 8
        // samples rows 0, 1, 2 and 3 once each and copies each once.
        lastRow = row;
        const unsigned char* line = pixels + static_cast<size_t>(row) * width * 3;
        for (int i = 0; i < region.width; ++i) {
            const unsigned char* pixel = line + static_cast<size_t>(column[i]) * 3;
            out[0] = pixel[0];
            out[1] = pixel[1];
            out[2] = pixel[2];
            out += 3;
        }
        if (outAlpha) {
            // Alpha has one byte per pixel, so the column numbers index it directly, without the
            // factor of 3 used for colour.
            const unsigned char* alphaLine = alpha + static_cast<size_t>(row) * width;
            for (int i = 0; i < region.width; ++i)
                *outAlpha++ = alphaLine[column[i]];
        }
    }
    return part;
}
