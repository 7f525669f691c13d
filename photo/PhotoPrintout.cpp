#include "photo/PhotoPrintout.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <wx/bitmap.h>
#include <wx/dc.h>

#include "app/common/ImageUtils.h"
#include "app/common/MarkedJpegImage.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "views/NearestRegionSurface.h"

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

// Scaling into a bitmap and converting that for cairo copies every cell twice more: where the DC
// draws through cairo, the scaled pixels go straight into a surface it paints. False where it does not.
bool DrawScaledThroughCairo(wxDC& dc, const wxImage& image, const wxRect& rect)
{
    cairo_t* cairo = CairoContextOf(dc);
    if (!cairo)
        return false;
    const CairoSurface surface
        = ScaleRegionNearestSurface(image, rect.GetSize(), wxRect(0, 0, rect.width, rect.height));
    if (!surface)
        return false;
    PaintSurface(cairo, surface.get(), rect.x, rect.y);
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
