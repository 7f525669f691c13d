// The sticker printout on a memory device standing for the printer: labels at the stock's margins and pitch
// plus the adjustments (62 thousandths at 600 ppi = 37 pixels), the label range, the printer's two
// resolutions, one page only; and the sheet composed at printer size against composing at 1000 ppi first.
#include <gtest/gtest.h>
#include <string>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/print.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include "tests/support/TestMedia.h"

#include "projects/StickersPage.h"
#include "projects/StickersPrintout.h"
#include "tests/projects/ProjectsTestSupport.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "VynTestPaths.h"

namespace {

StickerTemplate Stock(int width, int height, int columns, int rows, int marginLeft, int marginTop, int spaceH,
                      int spaceV)
{
    StickerTemplate t;
    t.Width = width;
    t.Height = height;
    t.Columns = columns;
    t.Rows = rows;
    t.MarginLeft = marginLeft;
    t.MarginTop = marginTop;
    t.SpaceH = spaceH;
    t.SpaceV = spaceV;
    return t;
}

// A sticker picture that tells its pixels apart.
wxImage Pattern(int width, int height)
{
    wxImage image(width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x * 7), static_cast<unsigned char>(y * 3),
                         static_cast<unsigned char>(x ^ y));
    return image;
}

// Prints page 1 into a Letter PDF in 600 ppi printer pixels, as the toolkit's cairo printing does, and
// reads it back through poppler at 100 ppi; an empty image when either step fails.
wxImage PrintFirstPageThroughPdf(StickersPrintout& printout, const wxString& folder, const wxString& name)
{
    const wxString pdf = folder + wxT("/") + name + wxT(".pdf");
    bool printed = false;
    {
        cairo_surface_t* surface = cairo_pdf_surface_create(pdf.utf8_str(), 612, 792);
        cairo_t* cairo = cairo_create(surface);
        cairo_scale(cairo, 72.0 / 600.0, 72.0 / 600.0);
        {
            wxGCDC dc(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cairo));
            printout.SetDC(&dc);
            printout.SetPPIPrinter(600, 600);
            printout.SetPaperRectPixels(wxRect(0, 0, 5100, 6600));
            printed = printout.OnPrintPage(1);
            printout.SetDC(nullptr);
        }
        cairo_destroy(cairo);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
    }
    EXPECT_TRUE(printed);
    wxArrayString output;
    wxArrayString errors;
    const long status = wxExecute(wxT("pdftoppm -r 100 -png -singlefile ") + pdf + wxT(" ") + folder + wxT("/") + name,
                                  output, errors, wxEXEC_SYNC);
    EXPECT_EQ(0, status) << "pdftoppm (poppler-utils) is needed";
    wxImage sheet;
    if (printed && status == 0)
        sheet.LoadFile(folder + wxT("/") + name + wxT(".png"), wxBITMAP_TYPE_PNG);
    return sheet;
}

class StickersPrintTest : public testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Stickers"), wxPoint(0, 0), wxSize(400, 300));
        page = new StickersPage(frame, 10001, wxString(), wxString(), wxPoint(0, 0), wxSize(300, 200));
        frame->Show();
        Drain();
    }
    void TearDown() override
    {
        frame->Destroy();
        Drain();
    }
    // Prints onto a white bitmap of the size; the paper starts at paper (relative to the printable area).
    wxImage Print(StickersPrintout& printout, int ppiX, int ppiY, const wxSize& size, const wxPoint& paper)
    {
        wxBitmap bitmap(size.x, size.y, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        printout.SetDC(&dc);
        printout.SetPPIPrinter(ppiX, ppiY);
        printout.SetPaperRectPixels(wxRect(paper.x, paper.y, size.x, size.y));
        printed = printout.OnPrintPage(1);
        printout.SetDC(nullptr);
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }
    static bool IsRed(const wxImage& image, int x, int y)
    {
        return x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight() && image.GetRed(x, y) == 255
               && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0;
    }
    // The first red pixel of a row, from the left; -1 when none.
    static int FirstRed(const wxImage& image, int y)
    {
        for (int x = 0; x < image.GetWidth(); ++x)
            if (IsRed(image, x, y))
                return x;
        return -1;
    }

    wxFrame* frame = nullptr;
    StickersPage* page = nullptr;
    bool printed = false;
};

}  // namespace

TEST_F(StickersPrintTest, LabelsLandAtTheMarginsPitchAndAdjustments)
{
    // 1 by 0.5 inch labels, 3 by 4, margins 0.5 and 0.25 inch, gaps 0.25 and 0.125 inch.
    page->NewProject(Stock(1000, 500, 3, 4, 500, 250, 250, 125));
    page->SetStickerColour(wxColour(255, 0, 0));
    StickersPrintout printout(page, wxT("Printout"));
    printout.From = 1;
    printout.To = 12;
    const struct {
        int leftAdjust;
        int topAdjust;
        int ppiX;
        int ppiY;
        wxPoint paper;
        int left;  // expected first label column, printer pixels
        int top;
    } cases[] = {
        {0, 0, 600, 600, {0, 0}, 300, 150},
        {62, 0, 600, 600, {0, 0}, 337, 150},
        {-62, 0, 600, 600, {0, 0}, 263, 150},
        {0, 125, 600, 600, {0, 0}, 300, 225},
        {0, 0, 600, 600, {-20, -10}, 280, 140},
        {0, 0, 1200, 600, {0, 0}, 600, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leftAdjust << " " << c.topAdjust << " " << c.ppiX);
        printout.LeftAdjust = c.leftAdjust;
        printout.TopAdjust = c.topAdjust;
        const wxImage sheet = Print(printout, c.ppiX, c.ppiY, wxSize(c.ppiX * 5, 2000), c.paper);
        ASSERT_TRUE(printed);
        const int labelWidth = c.ppiX;        // 1 inch
        const int labelHeight = c.ppiY / 2;   // 0.5 inch
        const int pitchX = c.ppiX * 5 / 4;    // 1.25 inch
        const int pitchY = c.ppiY * 5 / 8;    // 0.625 inch
        // The sheet's corner is exact; inner label edges are within a pixel (the sheet is scaled from 1000 ppi).
        EXPECT_EQ(c.left, FirstRed(sheet, c.top + 2));
        EXPECT_TRUE(IsRed(sheet, c.left, c.top));
        EXPECT_FALSE(IsRed(sheet, c.left + 2, c.top - 1));
        EXPECT_TRUE(IsRed(sheet, c.left + labelWidth - 2, c.top + labelHeight - 2));
        EXPECT_FALSE(IsRed(sheet, c.left + labelWidth + 1, c.top + 2));
        EXPECT_FALSE(IsRed(sheet, c.left + pitchX - 2, c.top + 2));
        EXPECT_TRUE(IsRed(sheet, c.left + pitchX + 1, c.top + 2));
        EXPECT_FALSE(IsRed(sheet, c.left + 2, c.top + labelHeight + 1));
        EXPECT_TRUE(IsRed(sheet, c.left + 2, c.top + pitchY + 1));
        EXPECT_TRUE(IsRed(sheet, c.left + 2 * pitchX + labelWidth - 2, c.top + 3 * pitchY + labelHeight - 2));
        EXPECT_FALSE(IsRed(sheet, c.left + 2 * pitchX + labelWidth + 1, c.top + 3 * pitchY + 2));
        EXPECT_FALSE(IsRed(sheet, c.left + 2, c.top + 3 * pitchY + labelHeight + 1));
    }
}

TEST_F(StickersPrintTest, RangeChoosesTheLabelsAndThereIsOnePage)
{
    page->NewProject(Stock(1000, 500, 3, 10, 0, 0, 0, 0));
    page->SetStickerColour(wxColour(255, 0, 0));
    StickersPrintout printout(page, wxT("Printout"));
    const struct {
        int from;
        int to;
        std::vector<int> red;  // label numbers printed among the first 12
    } cases[] = {
        {4, 6, {4, 5, 6}},
        {3, 3, {3}},
        {0, 2, {1, 2}},
        {11, 1000, {11, 12}},
        {5, 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "-" << c.to);
        printout.From = c.from;
        printout.To = c.to;
        const wxImage sheet = Print(printout, 100, 100, wxSize(300, 200), wxPoint(0, 0));
        ASSERT_TRUE(printed);
        for (int n = 1; n <= 12; ++n) {
            const int x = ((n - 1) % 3) * 100 + 50;
            const int y = ((n - 1) / 3) * 50 + 25;
            EXPECT_EQ(std::count(c.red.begin(), c.red.end(), n) == 1, IsRed(sheet, x, y)) << n;
        }
    }
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(1, minPage);
    EXPECT_EQ(1, maxPage);
    EXPECT_TRUE(printout.HasPage(1));
    EXPECT_FALSE(printout.HasPage(2));
    EXPECT_FALSE(printout.OnPrintPage(2));
}

TEST_F(StickersPrintTest, StocksWithoutLabelsPrintNothingAndSayWhy)
{
    StickersPrintout printout(page, wxT("Printout"));
    for (const StickerTemplate& stock : {Stock(0, 500, 3, 4, 0, 0, 0, 0), Stock(1000, 500, 0, 4, 0, 0, 0, 0),
                                         Stock(1000, -1, 3, 4, 0, 0, 0, 0)}) {
        page->NewProject(stock);
        Print(printout, 100, 100, wxSize(100, 100), wxPoint(0, 0));
        EXPECT_FALSE(printed);
        EXPECT_FALSE(printout.GetFailure().empty());
    }
    // Without a device nothing is printed.
    page->NewProject(Stock(1000, 500, 1, 1, 0, 0, 0, 0));
    printout.SetDC(nullptr);
    EXPECT_FALSE(printout.OnPrintPage(1));
}

TEST_F(StickersPrintTest, SheetMadeAtPrinterSizeEqualsTheScaledFullSheet)
{
    const struct {
        StickerTemplate stock;
        int from;
        int to;
        wxSize out;
    } cases[] = {
        {Stock(90, 40, 3, 4, 0, 0, 13, 7), 1, 12, {150, 90}},
        {Stock(90, 40, 3, 4, 0, 0, 13, 7), 2, 9, {600, 333}},
        {Stock(57, 33, 5, 2, 0, 0, 0, 0), 1, 10, {97, 29}},
        {Stock(10, 10, 1, 1, 0, 0, 0, 0), 1, 1, {37, 41}},
        {Stock(120, 60, 2, 3, 0, 0, 250, 3), 0, 100, {211, 77}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stock.Columns << "x" << c.stock.Rows << " -> " << c.out.x << "x" << c.out.y);
        const wxImage sticker = Pattern(c.stock.Width, c.stock.Height);
        const wxImage reference = ComposeStickerSheetReference(sticker, c.stock, c.from, c.to, c.out.x, c.out.y);
        const wxImage whole = ComposeStickerSheet(sticker, c.stock, c.from, c.to, c.out.x, c.out.y, 0, c.out.y);
        ASSERT_TRUE(reference.IsOk());
        ASSERT_TRUE(whole.IsOk());
        ASSERT_EQ(reference.GetSize(), whole.GetSize());
        EXPECT_EQ(0, memcmp(reference.GetData(), whole.GetData(), static_cast<size_t>(c.out.x) * c.out.y * 3));
        // Bands put together give the same sheet.
        const int band = c.out.y / 3 + 1;
        for (int top = 0; top < c.out.y; top += band) {
            const int rows = std::min(band, c.out.y - top);
            const wxImage part = ComposeStickerSheet(sticker, c.stock, c.from, c.to, c.out.x, c.out.y, top, rows);
            ASSERT_TRUE(part.IsOk());
            EXPECT_EQ(0, memcmp(reference.GetData() + static_cast<size_t>(top) * c.out.x * 3, part.GetData(),
                                static_cast<size_t>(rows) * c.out.x * 3));
        }
    }
}

TEST_F(StickersPrintTest, PrintsToAPdfFileWithTheLabelsInPlace)
{
    // Address labels on Letter: 2.625 by 1 inch, 3 by 10, margins 0.187 and 0.5 inch, gap 0.125 inch.
    page->NewProject(Stock(2625, 1000, 3, 10, 187, 500, 125, 0));
    page->SetStickerColour(wxColour(255, 0, 0));
    StickersPrintout printout(page, wxT("Printout"));
    printout.From = 1;
    printout.To = 30;
    printout.LeftAdjust = 62;
    const wxString folder = MakeTempFolder(wxT("pdf"));
    const wxImage sheet = PrintFirstPageThroughPdf(printout, folder, wxT("sheet"));
    ASSERT_TRUE(sheet.IsOk());
    ASSERT_EQ(wxSize(850, 1100), sheet.GetSize());
    auto red = [&](int x, int y) { return sheet.GetRed(x, y) > 200 && sheet.GetGreen(x, y) < 60; };
    // At 100 ppi: left 18.7 + 6.2 (the 1/16 inch adjustment), top 50, label 262.5 by 100, pitch 275 by 100.
    const double left = 18.7 + 6.2;
    for (int column = 0; column < 3; ++column) {
        const double x0 = left + column * 275.0;
        SCOPED_TRACE(column);
        EXPECT_FALSE(red(static_cast<int>(x0) - 1, 100));
        EXPECT_TRUE(red(static_cast<int>(x0) + 2, 100));
        EXPECT_TRUE(red(static_cast<int>(x0 + 262.5) - 2, 100));
        EXPECT_FALSE(red(static_cast<int>(x0 + 262.5) + 1, 100));
    }
    EXPECT_FALSE(red(100, 48));
    EXPECT_TRUE(red(100, 52));
    EXPECT_TRUE(red(100, 1048));
    EXPECT_FALSE(red(100, 1052));
}

// Round labels, 2.5 inch, 3 by 4, margins 0.25 and 0.2 inch, gaps 0.25 and 0.2 inch, over the shipped
// round sheet: the printer leaves the paper white outside each circle, as the window shows it.
TEST(StickersPrintRound, RoundLabelsPrintAsCirclesInAPdf)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("Stickers"), wxPoint(0, 0), wxSize(400, 300));
    StickersPage* page = new StickersPage(frame, 10001, wxString(), wxT(VYN_SOURCE_DIR "/resources/StickerTemplates"),
                                          wxPoint(0, 0), wxSize(300, 200));
    frame->Show();
    Drain();
    StickerTemplate round = Stock(2500, 2500, 3, 4, 250, 200, 250, 200);
    round.Template = wxT("label_round.png");
    page->NewProject(round);
    page->SetStickerColour(wxColour(255, 0, 0));
    StickersPrintout printout(page, wxT("Printout"));
    printout.From = 1;
    printout.To = 12;
    const wxString folder = MakeTempFolder(wxT("roundpdf"));
    const wxImage sheet = PrintFirstPageThroughPdf(printout, folder, wxT("round"));
    frame->Destroy();
    Drain();
    ASSERT_TRUE(sheet.IsOk());
    auto red = [&](int x, int y) { return sheet.GetRed(x, y) > 200 && sheet.GetGreen(x, y) < 60; };
    auto white = [&](int x, int y) { return sheet.GetRed(x, y) > 240 && sheet.GetGreen(x, y) > 240; };
    // At 100 ppi each label is a 250 pixel square at 25 + 275 c, 20 + 270 r; its circle has a radius of 125.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE("label " + std::to_string(r * 3 + c + 1));
            const int x0 = 25 + 275 * c;
            const int y0 = 20 + 270 * r;
            const int cx = x0 + 125;
            const int cy = y0 + 125;
            EXPECT_TRUE(red(cx, cy));
            // Inside the circle, 100 pixels from the centre along each axis and a diagonal.
            EXPECT_TRUE(red(cx - 100, cy));
            EXPECT_TRUE(red(cx, cy + 100));
            EXPECT_TRUE(red(cx + 70, cy - 70));
            // The square's corners lie 177 pixels from the centre: outside the circle, on blank paper.
            for (const wxPoint& corner : {wxPoint(x0 + 5, y0 + 5), wxPoint(x0 + 244, y0 + 5),
                                          wxPoint(x0 + 5, y0 + 244), wxPoint(x0 + 244, y0 + 244)})
                EXPECT_TRUE(white(corner.x, corner.y)) << corner.x << "," << corner.y;
        }
}

