/*
 * Composes a sheet of identical labels and prints it as a single page. The printout asks the
 * design for one rendered label at 1000 pixels per inch, works out the sheet's size in printer
 * pixels and draws it in bands of rows. Every band is sampled straight from that one label, so the
 * printing path needs memory for a label and a band, not for the sheet. The range and the
 * adjustments are read while the page prints, so they must be set before that. A second composer
 * builds the whole sheet and scales it, as a yardstick for the first.
 */
#include "projects/StickersPrintout.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include <wx/dc.h>
#include <wx/intl.h>

#include "projects/StickersPage.h"

namespace {

// Rows of printer pixels composed and drawn at a time.
constexpr int kBandRows = 256;

// Cuts the fraction off towards zero, so 2549.9 gives 2549 and -15.5 gives -15.
int Truncated(double value)
{
    // Casting a double that an int cannot hold is undefined, so such values are caught first. The
    // tests are negated so that NaN fails them as well: NaN and very low values give 0, very high
    // ones INT_MAX.
    if (!(value > INT_MIN) || !(value < INT_MAX))
        return value > 0 ? INT_MAX : 0;
    return static_cast<int>(value);
}

// Where each output line of one direction samples the sheet: the label index along that direction and the
// offset inside the label, or -1 in a gap. The steps are the toolkit's 16.16 nearest-neighbour steps.
void SampleAxis(long long sheetLength, int outLength, int label, int space, int count, int firstOut, int outCount,
                std::vector<int>& index, std::vector<int>& offset)
{
    // Each line counts as a gap until it is found to fall on a label.
    index.assign(static_cast<size_t>(outCount), -1);
    offset.assign(static_cast<size_t>(outCount), 0);
    // Rounded down, so the last sample stays inside the sheet. A sheet 8500 long on 2550 pixels
    // gives 218453, and pixel 400 then samples position 1333. With labels of 1000 and gaps of 125
    // that is label 1, offset 208.
    const unsigned long long step = (static_cast<unsigned long long>(sheetLength) << 16) / outLength;
    const long long pitch = static_cast<long long>(label) + space;
    for (int i = 0; i < outCount; ++i) {
        // Counts from the top of the whole output, not of the band, so neighbouring bands join
        // without a seam.
        const long long at = static_cast<long long>((static_cast<unsigned long long>(firstOut + i) * step) >> 16);
        const long long which = pitch > 0 ? at / pitch : 0;
        const long long inside = at - which * pitch;
        if (which < count && inside < label) {
            index[static_cast<size_t>(i)] = static_cast<int>(which);
            offset[static_cast<size_t>(i)] = static_cast<int>(inside);
        }
    }
}

}  // namespace

wxSize StickerSheetSize(const StickerTemplate& t)
{
    if (!t.IsUsable())
        return wxSize(0, 0);
    // Gaps lie only between labels, one fewer than the columns: three labels of 2000 with gaps of
    // 100 make 6200. The sum is done in 64 bits so that the INT_MAX check below sees the true
    // size.
    const long long width = static_cast<long long>(t.Columns) * t.Width + static_cast<long long>(t.Columns - 1) * t.SpaceH;
    const long long height = static_cast<long long>(t.Rows) * t.Height + static_cast<long long>(t.Rows - 1) * t.SpaceV;
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return wxSize(0, 0);
    return wxSize(static_cast<int>(width), static_cast<int>(height));
}

wxImage ComposeStickerSheet(const wxImage& sticker, const StickerTemplate& t, int from, int to, int width, int height,
                            int firstRow, int rows)
{
    const wxSize sheet = StickerSheetSize(t);
    // The sticker must cover a full label, because the offsets run up to the label's width and
    // height less one and index its pixels unchecked.
    if (!sticker.IsOk() || sheet.x <= 0 || width <= 0 || height <= 0 || firstRow < 0 || rows <= 0
        || firstRow + rows > height || sticker.GetWidth() < t.Width || sticker.GetHeight() < t.Height)
        return wxImage();
    wxImage band(width, rows, false);
    if (!band.IsOk())
        return wxImage();
    std::vector<int> column, columnOffset, row, rowOffset;
    SampleAxis(sheet.x, width, t.Width, t.SpaceH, t.Columns, 0, width, column, columnOffset);
    SampleAxis(sheet.y, height, t.Height, t.SpaceV, t.Rows, firstRow, rows, row, rowOffset);
    const long long first = std::max(from, 1);
    // Labels are numbered from 1, row by row: with three columns, row 1 and column 2 (both from 0)
    // is label 6. The range is cut to the labels that exist.
    const long long last = std::min<long long>(to, static_cast<long long>(t.Columns) * t.Rows);
    const unsigned char* source = sticker.GetData();
    const size_t sourceStride = static_cast<size_t>(sticker.GetWidth()) * 3;
    unsigned char* out = band.GetData();
    for (int j = 0; j < rows; ++j, out += static_cast<size_t>(width) * 3) {
        // The row starts white, so gaps and labels outside the range need only be skipped.
        std::memset(out, 0xff, static_cast<size_t>(width) * 3);
        if (row[static_cast<size_t>(j)] < 0)
            continue;
        const long long rowStart = static_cast<long long>(row[static_cast<size_t>(j)]) * t.Columns;
        const unsigned char* line = source + static_cast<size_t>(rowOffset[static_cast<size_t>(j)]) * sourceStride;
        for (int i = 0; i < width; ++i) {
            const int c = column[static_cast<size_t>(i)];
            if (c < 0)
                continue;
            const long long number = rowStart + c + 1;
            if (number < first || number > last)
                continue;
            const unsigned char* pixel = line + static_cast<size_t>(columnOffset[static_cast<size_t>(i)]) * 3;
            out[i * 3] = pixel[0];
            out[i * 3 + 1] = pixel[1];
            out[i * 3 + 2] = pixel[2];
        }
    }
    return band;
}

wxImage ComposeStickerSheetReference(const wxImage& sticker, const StickerTemplate& t, int from, int to, int width,
                                     int height)
{
    const wxSize sheetSize = StickerSheetSize(t);
    if (!sticker.IsOk() || sheetSize.x <= 0)
        return wxImage();
    // Three bytes for each pixel of the full sheet: 8500 by 11000 takes about 280 MB.
    wxImage sheet(sheetSize.x, sheetSize.y, false);
    sheet.SetRGB(wxRect(sheetSize), 255, 255, 255);
    const wxImage label = sticker.GetSubImage(wxRect(0, 0, t.Width, t.Height));
    for (int r = 0; r < t.Rows; ++r)
        for (int c = 0; c < t.Columns; ++c) {
            const long long n = static_cast<long long>(r) * t.Columns + c + 1;
            if (n >= from && n <= to)
                sheet.Paste(label, c * (t.Width + t.SpaceH), r * (t.Height + t.SpaceV));
        }
    return sheet.Scale(width, height, wxIMAGE_QUALITY_NORMAL);
}

StickersPrintout::StickersPrintout(StickersPage* page, const wxString& title) : wxPrintout(title), page(page)
{
}

void StickersPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    // The toolkit's GTK printing asks for the page count before the first page.
    *minPage = 1;
    *maxPage = 1;
    *pageFrom = 1;
    *pageTo = 1;
}

bool StickersPrintout::OnPrintPage(int pageNumber)
{
    failure.clear();
    wxDC* dc = GetDC();
    if (!dc || !page || pageNumber != 1)
        return false;
    const StickerTemplate t = page->GetTemplate();
    const wxSize sheet = StickerSheetSize(t);
    int ppiX = 0;
    int ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    if (sheet.x <= 0 || ppiX <= 0 || ppiY <= 0) {
        failure = _("The label sheet of this project has no labels to print.");
        return false;
    }
    // Turns screen pixels into thousandths of an inch, the unit of the label stock: at 96 pixels
    // per inch the scale is about 10.42.
    const float scale = 1000.0f / static_cast<float>(page->GetScreenPPI().x);
    const wxBitmap rendered = page->RenderSticker(wxSize(t.Width, t.Height), scale, true);
    const wxImage sticker = rendered.IsOk() ? rendered.ConvertToImage() : wxImage();
    // Thousandths of an inch to printer pixels: 8500 at 300 per inch gives 2550.
    const int width = Truncated(sheet.x / 1000.0 * ppiX);
    const int height = Truncated(sheet.y / 1000.0 * ppiY);
    if (!sticker.IsOk() || width <= 0 || height <= 0) {
        failure = _("The sticker is too large to print.");
        return false;
    }
    // Margins count from the paper's edge, while the device origin is the corner of the printable
    // area, so the paper rectangle's offset (often negative) is added.
    const wxRect paper = GetPaperRectPixels();
    const int x = paper.x + Truncated(t.MarginLeft / 1000.0 * ppiX) + Truncated(LeftAdjust / 1000.0 * ppiX);
    const int y = paper.y + Truncated(t.MarginTop / 1000.0 * ppiY) + Truncated(TopAdjust / 1000.0 * ppiY);
    for (int top = 0; top < height; top += kBandRows) {
        // The last band may be shorter: 3300 rows make twelve bands of 256 and one of 228.
        const int rows = std::min(kBandRows, height - top);
        const wxImage band = ComposeStickerSheet(sticker, t, From, To, width, height, top, rows);
        if (!band.IsOk()) {
            failure = _("The sticker is too large to print.");
            return false;
        }
        dc->DrawBitmap(wxBitmap(band), x, y + top, false);
    }
    return true;
}
