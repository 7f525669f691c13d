/*
 * Prints story pages, splitting a body text that outgrows its layout area over further sheets.
 * OnPreparePrinting paginates each selected page in advance and fills the sheet list; OnPrintPage
 * looks a sheet up there, and RenderSheet paginates that page again before it draws the wanted
 * part. Both passes must therefore use the same scaling and layout, or the part numbers stop
 * matching. The reference size has to be set before either pass. The text blocks, the text area
 * and the overflow buffer are shared state, reused from page to page.
 */
#include "projects/StoryPrintout.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "app/common/ImageUtils.h"
#include "projects/DrawPictureFrame.h"
#include "projects/StoryProject.h"

namespace
{
// One inch, so a margin in pixels is about the printer's resolution: 600 ppi gives 600 * 254 /
// 254.1, cut to 599.
const int kMargin = 254;  // tenths of a millimetre

// Discards any earlier layout and wraps the text to the width of rect. The height stays open, so
// lines can run below the rectangle; PaginateBody depends on that to find the overflow.
void LayOut(wxDC& dc, wxRichTextBuffer& buffer, const wxRect& rect)
{
    wxRichTextDrawingContext context(&buffer);
    buffer.Invalidate(wxRICHTEXT_ALL);
    buffer.Layout(dc, context, rect, rect, wxRICHTEXT_FIXED_WIDTH | wxRICHTEXT_VARIABLE_HEIGHT);
}

// Calls visit(paragraph, line, lineY) for every line in document order until it returns false.
template <typename Visit>
void ForEachLine(wxRichTextBuffer& buffer, Visit visit)
{
    for (wxRichTextObjectList::compatibility_iterator node = buffer.GetChildren().GetFirst(); node;
         node = node->GetNext())
    {
        auto* paragraph = wxDynamicCast(node->GetData(), wxRichTextParagraph);
        if (!paragraph)
            continue;
        const wxRichTextLineVector& lines = paragraph->GetLines();
        for (size_t i = 0; i < lines.size(); ++i)
        {
            wxRichTextLine* line = lines[i];
            // Line positions are relative to their paragraph, hence the sum. The last argument
            // marks a paragraph's first line, where a page break can apply.
            if (!visit(*paragraph, *line, paragraph->GetPosition().y + line->GetPosition().y, i == 0))
                return;
        }
    }
}
}  // namespace

// Scales just the position by page to reference size: x 40 on a reference width of 402 becomes 44
// on a page 450 wide. A width or height of -1 is filled up to the gap instead; other sizes pass
// through unchanged.
wxRect MapStoryPrintArea(const wxRect& area, const wxRect& page, const wxSize& reference, int rightGap, int bottomGap)
{
    wxRect mapped(area);
    if (mapped.width == -1)
        mapped.width = page.width - rightGap - area.x + 1;
    if (mapped.height == -1)
        mapped.height = page.height - area.y - bottomGap + 1;
    if (reference.x > 0)
        mapped.x = static_cast<int>(static_cast<double>(page.width) * area.x / reference.x);
    if (reference.y > 0)
        mapped.y = static_cast<int>(static_cast<double>(page.height) * area.y / reference.y);
    return mapped;
}

// Scales the whole area to the page, then centres the fitted picture in it. With a reference of
// 400 x 500, a page of 800 x 1000 and an area of 100 x 100 at 50, 100, the mapped area is 200 x
// 200 at 100, 200; a picture fitted to 200 x 150 lands at 100, 225.
wxRect PlaceStoryPrintPicture(const wxRect& area, const wxSize& pageSize, const wxSize& reference,
                              const wxSize& picture)
{
    if (reference.x <= 0 || reference.y <= 0)
        return wxRect();
    const double mappedWidth = static_cast<double>(area.width) * pageSize.x / reference.x;
    const double mappedHeight = static_cast<double>(area.height) * pageSize.y / reference.y;
    const int left = static_cast<int>(static_cast<double>(pageSize.x) * area.x / reference.x);
    const int top = static_cast<int>(static_cast<double>(pageSize.y) * area.y / reference.y);
    const wxSize fitted = FitSize(picture.x, picture.y, static_cast<int>(mappedWidth), static_cast<int>(mappedHeight),
                                  false);
    return wxRect(static_cast<int>(mappedWidth * 0.5 - fitted.x * 0.5 + left),
                  static_cast<int>(mappedHeight * 0.5 - fitted.y * 0.5 + top), fitted.x, fitted.y);
}

StoryPrintout::StoryPrintout(wxWindow* ownerWindow, StoryProject* storyModel, const wxString& title)
    : wxPrintout(title), owner(ownerWindow), model(storyModel)
{
}

StoryPrintout::~StoryPrintout() = default;

void StoryPrintout::SetReferenceSize(const wxSize& size, int right, int bottom)
{
    reference = size;
    rightGap = right;
    bottomGap = bottom;
    marginLeft = marginTop = marginRight = marginBottom = kMargin;
}

// Sets the device context's scale, then turns the margins from device pixels into the logical
// units the text is laid out in. At a scale of 10, a 599 pixel margin becomes 59, and a page 4960
// pixels wide leaves (4960 - 2 * 599) / 10, cut to 376.
void StoryPrintout::CalculateScaling(wxDC& dc)
{
    FitThisSizeToPaper(reference);
    marginLeft = marginTop = marginRight = marginBottom = kMargin;
    double scaleX = 1.0;
    double scaleY = 1.0;
    dc.GetUserScale(&scaleX, &scaleY);
    const double scale = scaleX > 0 ? scaleX : 1.0;
    int ppiX = 0;
    int ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    const int left = static_cast<int>(ppiX * marginLeft / 254.1);
    const int top = static_cast<int>(ppiX * marginTop / 254.1);
    const int right = static_cast<int>(ppiX * marginRight / 254.1);
    const int bottom = static_cast<int>(ppiX * marginBottom / 254.1);
    int pageWidth = 0;
    int pageHeight = 0;
    GetPageSizePixels(&pageWidth, &pageHeight);
    textArea = wxRect(static_cast<int>(left / scale), static_cast<int>(top / scale),
                      static_cast<int>((pageWidth - right - left) / scale),
                      static_cast<int>((pageHeight - bottom - top) / scale));
}

bool StoryPrintout::PrepareText(wxDC& dc, const wxString& key, int page, TextBlock& block)
{
    // Lowered first, so a field missing on this page cannot be drawn with the text of the previous
    // one.
    block.ready = false;
    const wxRect area = model->GetTextRect(key, page);
    if (area == wxRect(0, 0, 0, 0))
        return false;
    if (!block.buffer)
        block.buffer.reset(new wxRichTextBuffer);
    block.buffer->ResetAndClearCommands();
    block.buffer->Clear();
    if (!model->LoadRichText(page, key, *block.buffer))
        return false;
    block.area = MapStoryPrintArea(area, GetLogicalPageRect(), reference, rightGap, bottomGap);
    if (block.area.width <= 0 || block.area.height <= 0)
        return false;
    LayOut(dc, *block.buffer, block.area);
    block.ready = true;
    return true;
}

// The first part's range counts in the block's own buffer, the later ones in rest, which stays
// filled for RenderSheet to draw from.
std::vector<StoryPrintout::BodyPart> StoryPrintout::PaginateBody(wxDC& dc, TextBlock& block)
{
    std::vector<BodyPart> parts;
    wxRichTextBuffer& text = *block.buffer;
    // The first sheet holds the lines that fit the layout's own area.
    const int areaBottom = block.area.y + block.area.height - 1;
    long fitEnd = -1;
    int fitBottom = block.area.y;
    long remainder = -1;
    ForEachLine(text, [&](wxRichTextParagraph& paragraph, wxRichTextLine& line, int y, bool first) {
        // A break before anything is placed is ignored, or the first sheet would get no text.
        const bool hardBreak = first && paragraph.GetAttributes().HasPageBreak() && fitEnd >= 0;
        if (y + line.GetSize().y > areaBottom || hardBreak)
        {
            remainder = line.GetAbsoluteRange().GetStart();
            return false;
        }
        fitEnd = line.GetAbsoluteRange().GetEnd();
        fitBottom = y + line.GetSize().y;
        return true;
    });
    // When not even the first line fits, fitEnd is still -1: the range 0 to -1 is empty, DrawPart
    // skips it, and the whole text moves on with remainder 0.
    parts.push_back({wxRichTextRange(0, fitEnd), 0,
                     wxRect(block.area.x, block.area.y, block.area.width, fitBottom - block.area.y)});
    if (remainder < 0 || textArea.width <= 0 || textArea.height <= 0)
        return parts;

    // The rest is laid out afresh over the sheet's text area and flows over as many sheets as it needs;
    // every sheet takes at least one line, so a line taller than a sheet cannot stall the count.
    rest.reset(new wxRichTextBuffer(text));
    // Both ends are inclusive: a remainder starting at 120 removes 0 to 119, and old position 120
    // becomes 0 in rest.
    if (remainder > 0)
        rest->DeleteRange(wxRichTextRange(0, remainder - 1));
    LayOut(dc, *rest, textArea);
    const int bottom = textArea.y + textArea.height - 1;
    int offset = 0;
    long start = 0;
    long lastEnd = -1;
    int lastBottom = textArea.y;
    bool lineOnSheet = false;
    ForEachLine(*rest, [&](wxRichTextParagraph& paragraph, wxRichTextLine& line, int y, bool first) {
        const int moved = y - offset;
        const bool hardBreak = first && paragraph.GetAttributes().HasPageBreak();
        // The flag also keeps a page break on the first line of a sheet from ending that sheet
        // again.
        if (lineOnSheet && (moved + line.GetSize().y > bottom || hardBreak))
        {
            parts.push_back({wxRichTextRange(start, lastEnd), offset,
                             wxRect(textArea.x, textArea.y, textArea.width, lastBottom - textArea.y)});
            // The line that did not fit moves to the top of the next sheet: with a text area at y
            // 59, a line at 700 makes the offset 641, and a later one at 1350 adds 709 - 59 to
            // reach 1291.
            offset += moved - textArea.y;
            start = line.GetAbsoluteRange().GetStart();
            lineOnSheet = false;
        }
        lineOnSheet = true;
        lastEnd = line.GetAbsoluteRange().GetEnd();
        lastBottom = y - offset + line.GetSize().y;
        return true;
    });
    if (lineOnSheet)
        parts.push_back({wxRichTextRange(start, rest->GetOwnRange().GetEnd()), offset,
                         wxRect(textArea.x, textArea.y, textArea.width, lastBottom - textArea.y)});
    return parts;
}

void StoryPrintout::DrawPart(wxDC& dc, wxRichTextBuffer& text, const BodyPart& part)
{
    if (part.range.GetEnd() < part.range.GetStart() || part.rect.height <= 0)
        return;
    const wxPoint origin = dc.GetLogicalOrigin();
    // Shifts the origin so that text laid out yOffset further down appears on this sheet; the clip
    // and the drawing rectangle stay in layout coordinates.
    dc.SetLogicalOrigin(origin.x, origin.y + part.yOffset);
    // Lines of other sheets stay outside the clip.
    dc.SetClippingRegion(part.rect.x, part.rect.y + part.yOffset, part.rect.width, part.rect.height);
    wxRichTextDrawingContext context(&text);
    text.Draw(dc, context, part.range, wxRichTextSelection(), wxRect(part.rect.x, part.rect.y + part.yOffset,
                                                                       part.rect.width, part.rect.height),
              0, wxRICHTEXT_DRAW_IGNORE_CACHE | wxRICHTEXT_DRAW_PRINT);
    dc.DestroyClippingRegion();
    dc.SetLogicalOrigin(origin.x, origin.y);
}

void StoryPrintout::DrawWhole(wxDC& dc, TextBlock& block)
{
    if (!block.ready)
        return;
    wxRichTextDrawingContext context(block.buffer.get());
    block.buffer->Draw(dc, context, block.buffer->GetOwnRange(), wxRichTextSelection(), block.area, 0,
                       wxRICHTEXT_DRAW_IGNORE_CACHE | wxRICHTEXT_DRAW_PRINT);
}

void StoryPrintout::DrawBackgroundAndFrame(wxDC& dc, int page)
{
    const wxRect paper = GetLogicalPageRect();
    const wxColour colour = model->GetColour(page);
    if (colour.IsOk())
    {
        dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
        dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
        dc.DrawRectangle(paper);
    }
    const wxString framePath = model->GetFrame(page);
    if (framePath.empty())
        return;
    wxImage frame;
    {
        wxLogNull quiet;
        if (!wxFileExists(framePath) || !frame.LoadFile(framePath))
            return;
    }
    DrawPictureFrame(dc, frame, paper.x, paper.y, paper.width, paper.height, 0.4f, false);
}

void StoryPrintout::DrawPicture(wxDC& dc, int page)
{
    const wxString path = model->GetImage(page);
    if (path.empty() || !wxFileExists(path))
        return;
    wxImage picture;
    {
        wxLogNull quiet;
        if (!picture.LoadFile(path) || !picture.IsOk())
            return;
    }
    const wxRect area = model->GetImageRect(page);
    // At scale 1 the paper rectangle is in device pixels, so the picture is scaled once to its
    // final size. The scale is not put back; the caller has to run CalculateScaling again before
    // it lays out text.
    dc.SetUserScale(1.0, 1.0);
    const wxRect paper = GetLogicalPageRect();
    const wxRect placed = PlaceStoryPrintPicture(area, paper.GetSize(), reference, picture.GetSize());
    if (placed.width > 0 && placed.height > 0)
    {
        const wxImage scaled = picture.Scale(placed.width, placed.height, wxIMAGE_QUALITY_NEAREST);
        dc.DrawBitmap(wxBitmap(scaled), placed.x, placed.y, false);
    }
}

void StoryPrintout::RenderSheet(wxDC& dc, const Sheet& sheet)
{
    wxBusyCursor busy;
    CalculateScaling(dc);
    DrawBackgroundAndFrame(dc, sheet.page);
    // Background and frame repeat on every sheet of a page; picture, title, author and date belong
    // to the first one.
    if (sheet.part == 0)
    {
        DrawPicture(dc, sheet.page);
        CalculateScaling(dc);
        PrepareText(dc, wxT("title"), sheet.page, title);
        PrepareText(dc, wxT("date"), sheet.page, date);
        PrepareText(dc, wxT("author"), sheet.page, author);
        PrepareText(dc, wxT("body"), sheet.page, body);
        DrawWhole(dc, title);
        DrawWhole(dc, author);
        DrawWhole(dc, date);
        if (body.ready)
        {
            const std::vector<BodyPart> parts = PaginateBody(dc, body);
            // The first part belongs to the layout in the page's own area.
            LayOut(dc, *body.buffer, body.area);
            DrawPart(dc, *body.buffer, parts.front());
        }
        return;
    }
    if (!PrepareText(dc, wxT("body"), sheet.page, body))
        return;
    // Paginates again because rest may still hold the overflow of another page.
    const std::vector<BodyPart> parts = PaginateBody(dc, body);
    if (static_cast<size_t>(sheet.part) < parts.size() && rest)
        DrawPart(dc, *rest, parts[static_cast<size_t>(sheet.part)]);
}

void StoryPrintout::OnPreparePrinting()
{
    sheets.clear();
    wxDC* dc = GetDC();
    const int chapterCount = model ? model->GetChapterCount() : -1;
    if (!dc || chapterCount < 0)
        return;
    int first = 0;
    // Page numbers run from 0 up to and including the chapter count, so a count of 3 gives the
    // pages 0 to 3.
    int last = chapterCount;
    if (pageToPrint >= 0)
    {
        if (pageToPrint > chapterCount)
            return;
        first = last = pageToPrint;
    }
    wxBusyCursor busy;
    CalculateScaling(*dc);
    // A dry run of the body's pagination: the printing system asks for the number of sheets up front.
    for (int page = first; page <= last; ++page)
    {
        // A page without body text still takes one sheet. If page 0 has none and page 1 splits
        // into three parts, the list is (0,0), (1,0), (1,1), (1,2), and sheet 3 prints part 1 of
        // page 1.
        size_t count = 1;
        if (PrepareText(*dc, wxT("body"), page, body))
            count = std::max<size_t>(1, PaginateBody(*dc, body).size());
        for (size_t part = 0; part < count; ++part)
            sheets.push_back({page, static_cast<int>(part)});
    }
}

void StoryPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    *minPage = 1;
    *maxPage = GetSheetCount();
    *pageFrom = 1;
    *pageTo = GetSheetCount();
}

bool StoryPrintout::HasPage(int sheet)
{
    return sheet >= 1 && sheet <= GetSheetCount();
}

bool StoryPrintout::OnPrintPage(int sheet)
{
    wxDC* dc = GetDC();
    if (!dc)
        return false;
    // Sheets count from 1. A number outside the list draws nothing yet returns true, because false
    // would cancel the print job.
    if (HasPage(sheet))
        RenderSheet(*dc, sheets[static_cast<size_t>(sheet - 1)]);
    return true;
}
