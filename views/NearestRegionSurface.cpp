#include "views/NearestRegionSurface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <wx/dc.h>
#include <wx/graphics.h>

namespace {

// One RGB pixel as cairo's native-endian 0x00RRGGBB word, from a single load of four bytes (the
// fourth belongs to the next pixel and is shifted out).
inline uint32_t PackedPixel(const unsigned char* pixel)
{
    uint32_t word;
    std::memcpy(&word, pixel, 4);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap32(word);
#endif
    return word >> 8;
}

inline uint32_t PackedPixelAtEnd(const unsigned char* pixel)
{
    return static_cast<uint32_t>(pixel[0]) << 16 | static_cast<uint32_t>(pixel[1]) << 8 | pixel[2];
}

}  // namespace

CairoSurface ScaleRegionNearestSurface(const wxImage& source, const wxSize& scaled, const wxRect& region)
{
    if (!source.IsOk() || source.HasAlpha() || source.HasMask() || scaled.x < 1 || scaled.y < 1 || region.IsEmpty() ||
        region.x < 0 || region.y < 0 || region.GetRight() >= scaled.x || region.GetBottom() >= scaled.y)
        return nullptr;
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, region.width, region.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_surface_flush(surface.get());
    unsigned char* target = cairo_image_surface_get_data(surface.get());
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface.get()));
    const uint64_t width = static_cast<uint64_t>(source.GetWidth());
    const uint64_t height = static_cast<uint64_t>(source.GetHeight());
    // 16.16 fixed-point steps, so every sampled pixel is the one a whole-picture resample picks.
    const uint64_t stepX = (width << 16) / static_cast<uint64_t>(scaled.x);
    const uint64_t stepY = (height << 16) / static_cast<uint64_t>(scaled.y);
    std::vector<uint32_t> offsets(static_cast<size_t>(region.width));
    for (int i = 0; i < region.width; ++i)
        offsets[static_cast<size_t>(i)] = static_cast<uint32_t>(((static_cast<uint64_t>(region.x + i) * stepX) >> 16) * 3);
    const uint32_t* offset = offsets.data();
    // The picture's last pixel has no fourth byte after it to load: on the last row, the columns that
    // sample it (several when enlarging) are read byte by byte.
    const uint32_t lastPixel = static_cast<uint32_t>((width - 1) * 3);
    const int beforeLastPixel
        = static_cast<int>(std::lower_bound(offsets.begin(), offsets.end(), lastPixel) - offsets.begin());
    const unsigned char* pixels = source.GetData();
    const size_t rowBytes = static_cast<size_t>(region.width) * 4;
    uint64_t lastRow = UINT64_MAX;
    for (int j = 0; j < region.height; ++j) {
        unsigned char* line = target + static_cast<size_t>(j) * stride;
        const uint64_t row = (static_cast<uint64_t>(region.y + j) * stepY) >> 16;
        if (row == lastRow) {
            // Enlarged pictures repeat source rows: copy the row just made.
            std::memcpy(line, line - stride, rowBytes);
            continue;
        }
        lastRow = row;
        const unsigned char* in = pixels + row * width * 3;
        // The next source row is fetched while this one is packed: rows lie a stride apart the hardware
        // does not follow when the picture is shrunk.
        if (j + 1 < region.height) {
            const uint64_t next = (static_cast<uint64_t>(region.y + j + 1) * stepY) >> 16;
            if (next != row) {
                const unsigned char* ahead = pixels + next * width * 3;
                for (uint32_t at = offset[0]; at <= offset[region.width - 1]; at += 64)
                    __builtin_prefetch(ahead + at);
            }
        }
        auto* out = reinterpret_cast<uint32_t*>(line);
        int i = 0;
        const int wide = row + 1 < height ? region.width : beforeLastPixel;
        for (; i < wide; ++i)
            out[i] = PackedPixel(in + offset[i]);
        for (; i < region.width; ++i)
            out[i] = PackedPixelAtEnd(in + offset[i]);
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

cairo_t* CairoContextOf(wxDC& dc)
{
    wxGraphicsContext* context = dc.GetGraphicsContext();
    if (!context || context->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer())
        return nullptr;
    return static_cast<cairo_t*>(context->GetNativeContext());
}

cairo_t* PixelCairoContextOf(wxDC& dc)
{
    double scaleX = 0;
    double scaleY = 0;
    dc.GetUserScale(&scaleX, &scaleY);
    if (scaleX != 1 || scaleY != 1)
        return nullptr;
    dc.GetLogicalScale(&scaleX, &scaleY);
    if (scaleX != 1 || scaleY != 1)
        return nullptr;
    return CairoContextOf(dc);
}

void PaintSurface(cairo_t* context, cairo_surface_t* surface, int x, int y)
{
    cairo_save(context);
    cairo_set_source_surface(context, surface, x, y);
    cairo_rectangle(context, x, y, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    cairo_fill(context);
    cairo_restore(context);
}
