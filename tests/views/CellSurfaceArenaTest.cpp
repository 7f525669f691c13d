// The grid's kept cells in shared blocks: each surface its own pixels, blocks given back when their
// last surface goes, one size to a block.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "views/CellSurfaceArena.h"

namespace {

// Every byte of the surface from its number, so one surface written over another shows.
void Fill(const CellSurface& cell, int number)
{
    cairo_surface_t* surface = cell.Get();
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int width = cairo_image_surface_get_width(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x)
            data[y * stride + x] = static_cast<unsigned char>(number * 31 + y * 7 + x);
    cairo_surface_mark_dirty(surface);
}

bool Holds(const CellSurface& cell, int number)
{
    cairo_surface_t* surface = cell.Get();
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int width = cairo_image_surface_get_width(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x)
            if (data[y * stride + x] != static_cast<unsigned char>(number * 31 + y * 7 + x))
                return false;
    return true;
}

}  // namespace

TEST(CellSurfaceArena, EachSurfaceKeepsItsOwnPixelsAndBlocksGoWithTheirLastSurface)
{
    const struct
    {
        int width;
        int height;
        int count;
    } cases[] = {{176, 176, 1}, {176, 176, 16}, {176, 176, 17}, {112, 112, 40}, {3, 1, 33}, {1, 500, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " x" << c.count);
        CellSurfaceArena arena;
        std::vector<CellSurface> cells;
        for (int i = 0; i < c.count; ++i) {
            cells.push_back(arena.Acquire(wxSize(c.width, c.height)));
            ASSERT_TRUE(cells.back());
            EXPECT_EQ(CAIRO_FORMAT_RGB24, cairo_image_surface_get_format(cells.back().Get()));
            EXPECT_EQ(c.width, cairo_image_surface_get_width(cells.back().Get()));
            EXPECT_EQ(c.height, cairo_image_surface_get_height(cells.back().Get()));
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(cairo_image_surface_get_data(cells.back().Get())) % 64)
                << "each starts a cache line";
            Fill(cells.back(), i);
        }
        // Sixteen to a block.
        const size_t blocks = (static_cast<size_t>(c.count) + 15) / 16;
        EXPECT_EQ(static_cast<size_t>(c.count), arena.LiveSurfaces());
        EXPECT_EQ(blocks, arena.BlockCount());
        for (int i = 0; i < c.count; ++i)
            EXPECT_TRUE(Holds(cells[i], i)) << "surface " << i << " written over";

        // Every other one goes; new ones take their places and write over none of the others.
        for (int i = 0; i < c.count; i += 2)
            cells[i].Reset();
        EXPECT_EQ(static_cast<size_t>(c.count / 2), arena.LiveSurfaces());
        for (int i = 0; i < c.count; i += 2) {
            cells[i] = arena.Acquire(wxSize(c.width, c.height));
            Fill(cells[i], 1000 + i);
        }
        EXPECT_EQ(blocks, arena.BlockCount()) << "the places given back are used again";
        for (int i = 0; i < c.count; ++i)
            EXPECT_TRUE(Holds(cells[i], i % 2 == 0 ? 1000 + i : i)) << "surface " << i;

        cells.clear();
        EXPECT_EQ(0u, arena.LiveSurfaces());
        EXPECT_EQ(0u, arena.BlockCount()) << "every block given back";
    }
}

TEST(CellSurfaceArena, SizesDoNotShareBlocksAndEmptySizesGetNothing)
{
    CellSurfaceArena arena;
    CellSurface large = arena.Acquire(wxSize(176, 176));
    CellSurface small = arena.Acquire(wxSize(112, 112));
    EXPECT_EQ(2u, arena.BlockCount());
    for (const wxSize& empty : {wxSize(0, 176), wxSize(176, 0), wxSize(-1, -1)})
        EXPECT_FALSE(arena.Acquire(empty));
    EXPECT_EQ(2u, arena.LiveSurfaces());
    // Moved, a surface still gives its place back once.
    CellSurface moved = std::move(large);
    EXPECT_FALSE(large);
    moved.Reset();
    EXPECT_EQ(1u, arena.LiveSurfaces());
    EXPECT_EQ(1u, arena.BlockCount());
}

// A surface's pattern puts the surface pixel for pixel where it is asked to, again and again, back at a
// place it was at before too: every pixel of a canvas is the surface's where the surface covers it and the
// canvas's own colour elsewhere, with a context that does and one that does not move the origin.
TEST(CellSurfaceArena, APatternDrawsItsSurfaceWhereItIsAsked)
{
    CellSurfaceArena arena;
    CellSurface cell = arena.Acquire(wxSize(7, 5));
    ASSERT_TRUE(cell);
    Fill(cell, 3);
    cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 30);
    const uint32_t clear = 0x00123456;
    const struct
    {
        int x;
        int y;
        int originX;
        int originY;
    } draws[] = {{0, 0, 0, 0}, {10, 4, 0, 0}, {36, 27, 0, 0}, {10, 4, 0, 0}, {0, 0, 0, 0}, {2, 30, 5, -20}, {2, 30, 0, 0}};
    for (const auto& draw : draws) {
        SCOPED_TRACE(testing::Message() << "at " << draw.x << "," << draw.y << " with the origin moved by "
                                        << draw.originX << "," << draw.originY);
        cairo_t* context = cairo_create(canvas);
        cairo_set_source_rgb(context, 0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0);
        cairo_paint(context);
        cairo_translate(context, draw.originX, draw.originY);
        cairo_set_source(context, cell.PatternAt(wxPoint(draw.x, draw.y)));
        cairo_paint(context);
        cairo_destroy(context);
        cairo_surface_flush(canvas);
        const unsigned char* pixels = cairo_image_surface_get_data(canvas);
        const int stride = cairo_image_surface_get_stride(canvas);
        const unsigned char* source = cairo_image_surface_get_data(cell.Get());
        const int sourceStride = cairo_image_surface_get_stride(cell.Get());
        long wrong = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                uint32_t pixel;
                std::memcpy(&pixel, pixels + y * stride + 4 * x, 4);
                const int sx = x - draw.x - draw.originX;
                const int sy = y - draw.y - draw.originY;
                uint32_t expected = clear;
                if (sx >= 0 && sx < 7 && sy >= 0 && sy < 5)
                    std::memcpy(&expected, source + sy * sourceStride + 4 * sx, 4);
                // The byte above the colour is not a pixel's in this format.
                wrong += (pixel & 0xFFFFFF) == (expected & 0xFFFFFF) ? 0 : 1;
            }
        EXPECT_EQ(0, wrong) << "pixels not as the surface and the canvas put them";
    }
    cairo_surface_destroy(canvas);
}
