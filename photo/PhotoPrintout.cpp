#include "photo/PhotoPrintout.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/graphics.h>

#include "app/common/ImageUtils.h"
#include "app/common/MarkedJpegImage.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"

namespace {

// Pixels one inch is made of on the printer for each one on the screen; 1 without a screen resolution.
int ResolutionFactor(int printer, int screen) { return screen == 0 ? 1 : printer / screen; }

wxSize PhotoSize(const CIPhoto& photo)
{
    // A size never read from the file is 0: the loaded picture knows it.
    if ((photo.width == 0 || photo.height == 0) && photo.fullImage && photo.fullImage->GetImage())
        return photo.fullImage->GetImage()->GetSize();
    return wxSize(photo.width, photo.height);
}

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

// The picture scaled to width x height the way the toolkit's normal-quality scaling picks its pixels
// (nearest, in 16.16 fixed-point steps), written straight into a cairo surface; null if none is made.
cairo_surface_t* ScaledSurface(const wxImage& image, int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* target = cairo_image_surface_get_data(surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
    const uint64_t sourceWidth = static_cast<uint64_t>(image.GetWidth());
    const uint64_t sourceHeight = static_cast<uint64_t>(image.GetHeight());
    const uint64_t columnStep = (sourceWidth << 16) / static_cast<uint64_t>(width);
    const uint64_t rowStep = (sourceHeight << 16) / static_cast<uint64_t>(height);
    const unsigned char* source = image.GetData();
    uint64_t previousRow = UINT64_MAX;
    for (int y = 0; y < height; ++y) {
        unsigned char* line = target + static_cast<size_t>(y) * stride;
        const uint64_t row = (y * rowStep) >> 16;
        // Enlarging repeats source rows: the row already made is copied.
        if (row == previousRow) {
            std::memcpy(line, line - stride, static_cast<size_t>(width) * 4);
            continue;
        }
        previousRow = row;
        const unsigned char* in = source + row * sourceWidth * 3;
        auto* out = reinterpret_cast<uint32_t*>(line);
        uint64_t column = 0;
        if (row + 1 < sourceHeight) {
            for (int x = 0; x < width; ++x, column += columnStep)
                out[x] = PackedPixel(in + (column >> 16) * 3);
        } else {
            // The picture's last row: a four-byte load could pass its end.
            for (int x = 0; x < width; ++x, column += columnStep) {
                const unsigned char* pixel = in + (column >> 16) * 3;
                out[x] = static_cast<uint32_t>(pixel[0]) << 16 | static_cast<uint32_t>(pixel[1]) << 8 | pixel[2];
            }
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Scaling into a bitmap and converting that for cairo copies every cell twice more: where the DC
// draws through cairo, the scaled pixels go straight into a surface it paints. False where it does not.
bool DrawScaledThroughCairo(wxDC& dc, const wxImage& image, const wxRect& rect)
{
    wxGraphicsContext* context = dc.GetGraphicsContext();
    if (!context || context->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer() || image.HasAlpha() ||
        image.HasMask())
        return false;
    auto* cairo = static_cast<cairo_t*>(context->GetNativeContext());
    if (!cairo)
        return false;
    cairo_surface_t* surface = ScaledSurface(image, rect.width, rect.height);
    if (!surface)
        return false;
    cairo_save(cairo);
    cairo_set_source_surface(cairo, surface, rect.x, rect.y);
    cairo_rectangle(cairo, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(cairo);
    cairo_restore(cairo);
    cairo_surface_destroy(surface);
    return true;
}

}  // namespace

PhotoPrintout::PhotoPrintout() : wxPrintout(wxT("Printout")), items(nullptr), columns(1), rows(1), singlePage(-1) {}

PhotoPrintout::~PhotoPrintout() = default;

void PhotoPrintout::SetItems(ContentItemList* list)
{
    if (list != items)
        ReleaseImages();
    items = list;
}

void PhotoPrintout::SetGrid(int columnCount, int rowCount)
{
    columns = std::max(1, columnCount);
    rows = std::max(1, rowCount);
}

int PhotoPrintout::GetPageCount() const
{
    if (singlePage != -1)
        return 1;
    if (!items)
        return 0;
    const double pages = static_cast<double>(items->GetCount()) / static_cast<double>(columns * rows);
    return static_cast<int>(std::ceil(pages));
}

bool PhotoPrintout::HasPage(int page) { return page <= GetPageCount(); }

void PhotoPrintout::GetPageInfo(int* minPage, int* maxPage, int* selectionFrom, int* selectionTo)
{
    // The toolkit's own range (up to 32000 pages) would give the system dialog blank sheets to offer.
    const int count = GetPageCount();
    *minPage = 1;
    *maxPage = count;
    *selectionFrom = 1;
    *selectionTo = count;
}

bool PhotoPrintout::OnPrintPage(int page)
{
    if (wxDC* dc = GetDC())
        DrawPage(*dc, singlePage != -1 ? singlePage : page, 0, 0);
    // A page on paper is done with: its pictures go, so that printing many pages holds one page's worth.
    ReleaseImages();
    return true;
}

wxSize PhotoPrintout::GetInset() const
{
    int screenX = 0, screenY = 0, printerX = 0, printerY = 0;
    GetPPIScreen(&screenX, &screenY);
    GetPPIPrinter(&printerX, &printerY);
    return wxSize(7 * ResolutionFactor(printerX, screenX), 7 * ResolutionFactor(printerY, screenY));
}

CIPhoto* PhotoPrintout::PhotoAt(long index) const
{
    return items ? dynamic_cast<CIPhoto*>(items->GetItem(index)) : nullptr;
}

std::vector<PrintCell> PhotoPrintout::LayoutPage(const wxSize& pageSize, int page, int topMargin,
                                                 int leftMargin) const
{
    std::vector<PrintCell> cells;
    if (!items || items->GetCount() == 0 || page < 1)
        return cells;
    const long perPage = static_cast<long>(columns) * rows;
    const long first = perPage * (page - 1);
    const long end = std::min(first + perPage, static_cast<long>(items->GetCount()));
    const wxSize inset = GetInset();
    const int cellWidth = static_cast<int>(static_cast<double>(pageSize.x - 2 * leftMargin) / columns);
    const int cellHeight = static_cast<int>(static_cast<double>(pageSize.y - 2 * topMargin) / rows);
    for (long i = first; i < end; ++i) {
        const ContentItem* item = items->GetItem(i);
        if (!item)
            break;
        const auto* photo = dynamic_cast<const CIPhoto*>(item);
        if (!photo)
            continue;
        const wxSize photoSize = PhotoSize(*photo);
        const wxSize size =
            FitSize(photoSize.x, photoSize.y, cellWidth - 2 * inset.x, cellHeight - 2 * inset.y, false);
        // A cell too small for its inset, or a photo of unknown size, leaves the cell empty.
        if (size.x <= 0 || size.y <= 0)
            continue;
        const long k = i - first;
        const int column = static_cast<int>(k % columns);
        const int row = static_cast<int>(k / columns);
        const int x = column * cellWidth + (cellWidth - size.x) / 2 + leftMargin;
        const int y = row * cellHeight + (cellHeight - size.y) / 2 + topMargin;
        cells.push_back({i, wxRect(wxPoint(x, y), size)});
    }
    return cells;
}

void PhotoPrintout::DrawPage(wxDC& dc, int page, int topMargin, int leftMargin)
{
    if (!items || items->GetCount() == 0 || page < 1)
        return;
    const long perPage = static_cast<long>(columns) * rows;
    const long first = perPage * (page - 1);
    const long end = std::min(first + perPage, static_cast<long>(items->GetCount()));
    // Only the shown page's pictures are held: paging through many photos keeps one page's worth.
    ReleaseAllBut(first, end);
    for (long i = first; i < end; ++i)
        if (CIPhoto* photo = PhotoAt(i))
            Hold(photo);

    wxCoord width = 0, height = 0;
    dc.GetSize(&width, &height);
    const wxSize pageSize(dc.DeviceToLogicalXRel(width), dc.DeviceToLogicalYRel(height));
    for (const PrintCell& cell : LayoutPage(pageSize, page, topMargin, leftMargin)) {
        const CIPhoto* photo = PhotoAt(cell.item);
        const wxImage* image = photo && photo->fullImage ? photo->fullImage->GetImage() : nullptr;
        if (!image || !image->IsOk())
            continue;
        if (DrawScaledThroughCairo(dc, *image, cell.rect))
            continue;
        const wxBitmap bitmap(cell.rect.GetSize() == image->GetSize()
                                  ? *image
                                  : image->Scale(cell.rect.width, cell.rect.height, wxIMAGE_QUALITY_NORMAL));
        dc.DrawBitmap(bitmap, cell.rect.x, cell.rect.y, false);
    }
}

bool PhotoPrintout::Hold(CIPhoto* photo)
{
    if (photo->fullImage)
        return true;
    if (!photo->LoadFullImage())
        return false;
    loadedHere.push_back(photo);
    return true;
}

void PhotoPrintout::ReleaseAllBut(long first, long end)
{
    auto kept = loadedHere.begin();
    for (CIPhoto* photo : loadedHere) {
        const long index = items ? items->IndexOf(photo) : -1;
        if (index >= first && index < end) {
            *kept++ = photo;
            continue;
        }
        // A photo no longer in the list is not ours to touch.
        if (index >= 0)
            photo->UnloadFullImage();
    }
    loadedHere.erase(kept, loadedHere.end());
}

void PhotoPrintout::ReleaseImages() { ReleaseAllBut(0, 0); }
