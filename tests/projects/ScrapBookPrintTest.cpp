// Printing: the sheet count the printing system is told up front, each page fitted to the printable
// area from its top-left corner.
#include <gtest/gtest.h>

#include <memory>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/print.h>
#include <wx/xml/xml.h>

#include "projects/SBPrintout.h"
#include "projects/ScrapBookPage.h"
#include "tests/projects/ScrapBookTestSupport.h"

namespace {

// Three pages of three colours.
std::unique_ptr<wxXmlNode> ThreePages()
{
    // The unique_ptr takes over the element that ParseElement hands out. SetPages is given only
    // the raw pointer, so each test keeps its root alive until its last OnPrintPage call.
    return std::unique_ptr<wxXmlNode>(ParseElement(
        wxT("<ScrapBook>"
            "<Page1><PaperSize Width=\"1200\" Height=\"1600\"/><PageColor Red=\"255\" Green=\"0\" Blue=\"0\"/></Page1>"
            "<Page2><PaperSize Width=\"1200\" Height=\"1600\"/><PageColor Red=\"0\" Green=\"255\" Blue=\"0\"/></Page2>"
            "<Page3><PaperSize Width=\"1200\" Height=\"1600\"/><PageColor Red=\"0\" Green=\"0\" Blue=\"255\"/></Page3>"
            "</ScrapBook>")));
}

struct Sheets {
    int min, max, from, to;
};

Sheets Info(SBPrintout& printout)
{
    // Zeroed first, so a value that GetPageInfo left unwritten would fail the checks, which expect
    // at least 1.
    Sheets s {};
    printout.GetPageInfo(&s.min, &s.max, &s.from, &s.to);
    return s;
}

TEST(ScrapBookPrint, ThePrintingSystemIsToldTheRealSheetCount)
{
    PageWindow window(wxSize(300, 400));
    SBPrintout printout(window.page, wxT("Printout"));
    std::unique_ptr<wxXmlNode> root = ThreePages();
    // The element has three pages in every row, so the 10000 row shows that the count comes from
    // the number passed in. Without "all" the answer is one sheet, even for 0 pages.
    const struct {
        int pages;
        bool all;
        int sheets;
    } cases[] = {{3, true, 3}, {3, false, 1}, {1, true, 1}, {10000, true, 10000}, {0, false, 1}};
    for (const auto& c : cases) {
        printout.SetPages(c.pages, root.get(), c.all);
        const Sheets s = Info(printout);
        EXPECT_EQ(1, s.min);
        EXPECT_EQ(c.sheets, s.max) << c.pages;
        EXPECT_EQ(1, s.from);
        EXPECT_EQ(c.sheets, s.to);
        EXPECT_TRUE(printout.HasPage(c.sheets)) << c.pages;
        EXPECT_FALSE(printout.HasPage(c.sheets + 1)) << c.pages;
    }
}

TEST(ScrapBookPrint, EachPageFillsThePrintableAreaFromItsCorner)
{
    PageWindow window(wxSize(300, 400));
    window.page->NewPage(wxSize(1200, 1600));
    SBPrintout printout(window.page, wxT("Printout"));
    // 4800 / 1200 and 6400 / 1600 are both 4. For 600 by 900 the ratios are 0.5 and 0.5625, and
    // the smaller one wins so that the whole page fits.
    EXPECT_FLOAT_EQ(4.0f, printout.FitScale(wxSize(4800, 6400)));
    EXPECT_FLOAT_EQ(0.5f, printout.FitScale(wxSize(600, 900)));
    std::unique_ptr<wxXmlNode> root = ThreePages();
    printout.SetPages(3, root.get(), true);
    const wxColour expected[] = {wxColour(255, 0, 0), wxColour(0, 255, 0), wxColour(0, 0, 255)};
    for (int n = 1; n <= 3; ++n) {
        wxBitmap sheet(700, 900, 24);
        wxMemoryDC dc(sheet);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        printout.SetDC(&dc);
        EXPECT_TRUE(printout.OnPrintPage(n));
        // The bitmap is taken out of the DC before its pixels are read.
        dc.SelectObject(wxNullBitmap);
        const wxImage image = sheet.ConvertToImage();
        // 700 wide: scale 700 / 1200, so 700 by 933 would not fit; 900 high gives 675 by 900.
        EXPECT_EQ(expected[n - 1], wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0))) << n;
        // The page covers columns 0 to 674 and rows 0 to 899, so this is its last pixel. Column
        // 676 below lies just beyond it and must still show the white background.
        EXPECT_EQ(expected[n - 1], wxColour(image.GetRed(674, 899), image.GetGreen(674, 899), image.GetBlue(674, 899)))
            << n;
        EXPECT_EQ(*wxWHITE, wxColour(image.GetRed(676, 10), image.GetGreen(676, 10), image.GetBlue(676, 10))) << n;
    }
    // The canvas keeps the last page, read-only.
    EXPECT_EQ(wxColour(0, 0, 255), window.page->GetPageColour());
    EXPECT_FALSE(window.page->IsEditable());
    // The printout still points to the last loop pass's DC, which is gone. With no DC there is
    // nothing to draw on and OnPrintPage reports failure.
    printout.SetDC(nullptr);
    EXPECT_FALSE(printout.OnPrintPage(1));
}

TEST(ScrapBookPrint, AMissingPageNumberPrintsAnEmptySheet)
{
    PageWindow window(wxSize(300, 400));
    window.page->NewPage(wxSize(1200, 1600));
    SBPrintout printout(window.page, wxT("Printout"));
    // Two pages, but no Page2: sheets are looked up by name, not by position, so Page3 does not
    // move up.
    std::unique_ptr<wxXmlNode> root(ParseElement(wxT("<ScrapBook><Page1/><Page3/></ScrapBook>")));
    printout.SetPages(2, root.get(), true);
    wxBitmap sheet(60, 80, 24);
    wxMemoryDC dc(sheet);
    // On a black sheet anything drawn, even a blank white page, would raise the red value checked
    // below above 0.
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    printout.SetDC(&dc);
    // The gap still counts as a printed sheet, so the call returns true.
    EXPECT_TRUE(printout.OnPrintPage(2));
    dc.SelectObject(wxNullBitmap);
    EXPECT_EQ(0, sheet.ConvertToImage().GetRed(30, 40));
    printout.SetDC(nullptr);
}

}  // namespace
