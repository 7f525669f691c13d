// Opaque cairo surfaces laid one after the other in large blocks, a block for each size: the cells a
// grid keeps from one paint to the next. Allocated one by one, the cells landed wherever the heap had
// room between the grid's other pictures, and a repaint (a copy of every shown cell) paid a few percent
// more for those pixels than for the same pixels held together.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <cairo.h>
#include <wx/gdicmn.h>

class CellSurfaceArena;

// One cell's surface; gives its place back to the arena when it goes.
class CellSurface
{
public:
    CellSurface() = default;
    ~CellSurface() { Reset(); }
    CellSurface(CellSurface&& other) noexcept { *this = std::move(other); }
    CellSurface& operator=(CellSurface&& other) noexcept;
    CellSurface(const CellSurface&) = delete;
    CellSurface& operator=(const CellSurface&) = delete;

    cairo_surface_t* Get() const { return surface; }
    // A pattern of the surface drawn pixel for pixel with its top left corner at `at` in user space, made
    // once (one made for every draw costs its allocation, set-up and release each time) and placed again
    // only when it is asked for another place than the last time.
    cairo_pattern_t* PatternAt(const wxPoint& at);
    explicit operator bool() const { return surface != nullptr; }
    void Reset();

private:
    friend class CellSurfaceArena;
    CellSurfaceArena* arena = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_pattern_t* pattern = nullptr;
    wxPoint placed;
    size_t block = 0;
    size_t slot = 0;
};

class CellSurfaceArena
{
public:
    // Cells per block: a screenful of the default cells and the next in a few blocks.
    static constexpr size_t kSlotsPerBlock = 16;

    CellSurfaceArena() = default;
    ~CellSurfaceArena();
    CellSurfaceArena(const CellSurfaceArena&) = delete;
    CellSurfaceArena& operator=(const CellSurfaceArena&) = delete;

    // An RGB24 surface of that size, its pixels undefined; empty for an empty size or when no memory is left.
    // The arena must outlive it.
    CellSurface Acquire(const wxSize& size);
    // Surfaces handed out and not yet given back, and the blocks that hold them.
    size_t LiveSurfaces() const { return live; }
    size_t BlockCount() const;

private:
    friend class CellSurface;
    struct Block
    {
        unsigned char* pixels = nullptr;
        wxSize size;
        size_t slotBytes = 0;
        int stride = 0;
        std::vector<size_t> freeSlots;
    };
    void Release(size_t block, size_t slot);

    std::vector<Block> blocks;
    size_t live = 0;
};
