/*
 * Cuts page-aligned blocks into sixteen equal places and wraps each place in a cairo surface with
 * its own pattern. Acquire finds or allocates a block of exactly the asked size and hands out a
 * CellSurface that remembers block index and slot. Its Reset, also run by the destructor and by
 * move assignment, returns both through Release, which frees the pixels once all sixteen are back.
 * Entries of the block vector are emptied and refilled but not erased, so remembered indexes stay
 * valid.
 */
#include "views/CellSurfaceArena.h"

#include <cstdlib>

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kLine = 64;

}  // namespace

CellSurface& CellSurface::operator=(CellSurface&& other) noexcept
{
    if (this != &other) {
        Reset();
        arena = other.arena;
        surface = other.surface;
        pattern = other.pattern;
        placed = other.placed;
        block = other.block;
        slot = other.slot;
        // With its surface null, the source's own Reset returns at once and the slot is given back
        // only once.
        other.arena = nullptr;
        other.surface = nullptr;
        other.pattern = nullptr;
    }
    return *this;
}

cairo_pattern_t* CellSurface::PatternAt(const wxPoint& at)
{
    // A fresh pattern has the identity matrix, which matches the initial (0, 0) in placed.
    if (at != placed) {
        cairo_matrix_t place;
        // The matrix maps user space to the pattern, hence the minus: with at = (100, 40), user
        // point (100, 40) reads pixel (0, 0).
        cairo_matrix_init_translate(&place, -at.x, -at.y);
        cairo_pattern_set_matrix(pattern, &place);
        placed = at;
    }
    return pattern;
}

void CellSurface::Reset()
{
    if (!surface)
        return;
    // Finished first: whatever still holds the surface (a context its pattern is the source of) can no
    // longer reach the place given back.
    cairo_surface_finish(surface);
    cairo_pattern_destroy(pattern);
    pattern = nullptr;
    cairo_surface_destroy(surface);
    surface = nullptr;
    arena->Release(block, slot);
    arena = nullptr;
}

CellSurfaceArena::~CellSurfaceArena()
{
    for (Block& block : blocks)
        std::free(block.pixels);
}

size_t CellSurfaceArena::BlockCount() const
{
    size_t count = 0;
    for (const Block& block : blocks)
        count += block.pixels ? 1 : 0;
    return count;
}

CellSurface CellSurfaceArena::Acquire(const wxSize& size)
{
    CellSurface cell;
    if (size.x <= 0 || size.y <= 0)
        return cell;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, size.x);
    if (stride <= 0)
        return cell;
    size_t index = blocks.size();
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].pixels && blocks[i].size == size && !blocks[i].freeSlots.empty()) {
            index = i;
            break;
        }
    if (index == blocks.size()) {
        Block block;
        block.size = size;
        block.stride = stride;
        // One after the other, each on a cache line of its own.
        block.slotBytes = (static_cast<size_t>(stride) * static_cast<size_t>(size.y) + kLine - 1) / kLine * kLine;
        // aligned_alloc wants a multiple of the alignment. A 150 x 100 cell has a stride of 600,
        // so 60000 bytes round up to 60032 a slot; sixteen make 960512, rounded up to 962560.
        const size_t bytes = (block.slotBytes * kSlotsPerBlock + kPage - 1) / kPage * kPage;
        block.pixels = static_cast<unsigned char*>(std::aligned_alloc(kPage, bytes));
        if (!block.pixels)
            return cell;
        // Pushed from the highest down, so that back() hands out slot 0 first and then its
        // neighbours in memory.
        for (size_t slot = kSlotsPerBlock; slot-- > 0;)
            block.freeSlots.push_back(slot);
        // The place of a block given back whole, or a new one.
        index = blocks.size();
        for (size_t i = 0; i < blocks.size(); ++i)
            if (!blocks[i].pixels) {
                index = i;
                break;
            }
        if (index == blocks.size())
            blocks.push_back(std::move(block));
        else
            blocks[index] = std::move(block);
    }
    Block& block = blocks[index];
    const size_t slot = block.freeSlots.back();
    cairo_surface_t* surface = cairo_image_surface_create_for_data(block.pixels + slot * block.slotBytes,
                                                                   CAIRO_FORMAT_RGB24, size.x, size.y, block.stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return cell;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(surface);
        return cell;
    }
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    // Taken off the list only now that surface and pattern both exist; the failure returns above
    // leave the slot free.
    block.freeSlots.pop_back();
    ++live;
    cell.arena = this;
    cell.surface = surface;
    cell.pattern = pattern;
    cell.block = index;
    cell.slot = slot;
    return cell;
}

void CellSurfaceArena::Release(size_t index, size_t slot)
{
    Block& block = blocks[index];
    block.freeSlots.push_back(slot);
    --live;
    if (block.freeSlots.size() == kSlotsPerBlock) {
        std::free(block.pixels);
        // The emptied entry keeps its position; Acquire recognises it by its null pixels and may
        // refill it with another size.
        block = Block();
    }
}
