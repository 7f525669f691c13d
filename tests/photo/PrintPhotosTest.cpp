// Printing photos several to a page: the layout drawn on a memory DC, the framed preview and its paging,
// the print window's settings, and real printing through the system dialog into a PDF that poppler reads.
#include <cstring>
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/paper.h>
#include <wx/print.h>

#include "app/common/MarkedJpegImage.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "photo/PhotoPrintPreview.h"
#include "photo/PhotoPrintout.h"
#include "photo/PhotoWizards.h"
#include "photo/PrintPhotos.h"
#include "tests/photo/PrintSupport.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "views/PhotoEnvelope.h"
#include "ui/ZKSlider.h"
#include "views/ThumbnailStrip.h"
#include "ui/wxIntTextCtrl.h"

namespace {

// Prints small sets of plain-coloured photos and finds them again by colour, at places worked out
// from the page layout. The same PhotoPrintout is tested in three settings: drawn straight on a
// memory DC through DrawOnMemory, shown by PhotoPrintPreview, and driven by the PrintPhotos
// window, which keeps one printout for the preview and one for the printer. The window tests send
// it the events its controls would send, then read its texts, sliders and print data. The last
// group answers the system print dialog and examines the PDF that comes out, so a setting is
// followed from the window to the sheet and back.
wxImage DrawOnMemory(PhotoPrintout& printout, int page, const wxSize& size, int top = 0, int left = 0)
{
    wxBitmap bitmap(size);
    {
        // The inner block ends the DC before the bitmap is converted, because a bitmap should not
        // be read while it is still selected into a DC.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        // A new bitmap has undefined contents, and the tests look for white where nothing was
        // drawn.
        dc.Clear();
        printout.SetDC(&dc);
        printout.DrawPage(dc, page, top, left);
        // The DC is about to go out of scope, so the printout must not keep a pointer to it.
        printout.SetDC(nullptr);
    }
    return bitmap.ConvertToImage();
}

wxPoint Centre(const wxRect& rect) { return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2); }

}  // namespace

// --- the printout ---

TEST(PhotoPrintoutTest, CountsPagesFromTheGrid)
{
    // A single value of -1 means all pages, counted by rounding up: 13 photos at 2 by 3 need 3
    // pages, 12 need 2. Any other value in the table gives one page, even for an empty list.
    struct Case
    {
        int photos, rows, columns, single, pages;
    } cases[] = {{0, 1, 1, -1, 0}, {1, 1, 1, -1, 1}, {7, 2, 2, -1, 2}, {8, 2, 2, -1, 2}, {13, 2, 3, -1, 3},
                 {12, 2, 3, -1, 2}, {13, 2, 3, 2, 1}, {0, 1, 1, 5, 1}};
    for (const Case& c : cases) {
        ContentItemList list;
        // The list deletes the photos made below when it goes out of scope.
        list.SetOwnsItems(true);
        for (int i = 0; i < c.photos; ++i)
            list.AddUnique(new CIPhoto(wxString::Format(wxT("/photos/%d.jpg"), i)), false);
        PhotoPrintout printout;
        printout.SetItems(&list);
        // SetGrid takes columns first, while the table holds rows first.
        printout.SetGrid(c.columns, c.rows);
        printout.SetSinglePage(c.single);
        EXPECT_EQ(printout.GetPageCount(), c.pages) << c.photos << " photos, " << c.rows << "x" << c.columns;
        // For the empty list this asks for page 0, which is accepted, while page 1 is not.
        EXPECT_TRUE(printout.HasPage(c.pages));
        EXPECT_FALSE(printout.HasPage(c.pages + 1));
        int minPage = 0, maxPage = 0, from = 0, to = 0;
        printout.GetPageInfo(&minPage, &maxPage, &from, &to);
        EXPECT_EQ(maxPage, c.pages);
    }
    PhotoPrintout without;
    EXPECT_EQ(without.GetPageCount(), 0);
}

TEST(PhotoPrintoutTest, InsetFollowsThePrinterToScreenRatio)
{
    // The resolution ratio is cut to a whole number before it multiplies the 7 pixels: 600 / 96
    // gives 6 and an inset of 42, not 43. A printer coarser than the screen gives 0, and a screen
    // value of 0 falls back to 7.
    struct Case
    {
        int printer, screen, inset;
    } cases[] = {{600, 96, 42}, {300, 96, 21}, {96, 96, 7}, {72, 96, 0}, {600, 0, 7}};
    for (const Case& c : cases) {
        PhotoPrintout printout;
        printout.SetPPIPrinter(c.printer, c.printer);
        printout.SetPPIScreen(c.screen, c.screen);
        EXPECT_EQ(printout.GetInset(), wxSize(c.inset, c.inset)) << c.printer << "/" << c.screen;
    }
}

TEST(PhotoPrintoutTest, SecondPageOfSevenInTwoByTwoFillsThreeCellsRowByRow)
{
    PhotoSource source;
    for (int i = 0; i < 7; ++i)
        AddSolidPhoto(source, 160, 120, PaletteColour(i));
    PhotoPrintout printout;
    printout.SetItems(source.list);
    printout.SetGrid(2, 2);
    const wxSize page(400, 300);
    // Pages count from 1 and items from 0: at four to a page, page 2 starts at item 4, and seven
    // photos leave its last cell empty.
    const wxImage image = DrawOnMemory(printout, 2, page);
    // Cells of 200 x 150; 4:3 photos fill each cell less the 7-pixel inset.
    const wxPoint centres[] = {{100, 75}, {300, 75}, {100, 225}, {300, 225}};
    EXPECT_TRUE(ColourNear(image, centres[0], PaletteColour(4)));
    EXPECT_TRUE(ColourNear(image, centres[1], PaletteColour(5)));
    EXPECT_TRUE(ColourNear(image, centres[2], PaletteColour(6)));
    EXPECT_TRUE(ColourNear(image, centres[3], *wxWHITE, 2));
    const std::vector<PrintCell> cells = printout.LayoutPage(page, 2, 0, 0);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].item, 4);
    // The cell less 7 pixels on each side is 186 by 136. The height decides: 136 * 4 / 3 = 181.3,
    // cut to 181, and centring gives x = (200 - 181) / 2 = 9.
    EXPECT_EQ(cells[0].rect, wxRect(9, 7, 181, 136));
    EXPECT_EQ(cells[2].rect, wxRect(9, 157, 181, 136));
    // The inset stays white, the photo's own edge is coloured.
    EXPECT_TRUE(ColourNear(image, wxPoint(3, 3), *wxWHITE, 2));
    EXPECT_TRUE(ColourNear(image, wxPoint(9, 9), PaletteColour(4)));
    // The stored sizes were 0: the loaded pictures gave them.
    EXPECT_EQ(dynamic_cast<CIPhoto*>(source.list->GetItem(4))->width, 160);
}

TEST(PhotoPrintoutTest, FitsEachPhotoIntoItsCellKeepingItsShape)
{
    PhotoSource source;
    AddSolidPhoto(source, 90, 300, PaletteColour(0));  // portrait in a landscape cell
    AddSolidPhoto(source, 40, 20, PaletteColour(1));   // far smaller than its cell: enlarged
    PhotoPrintout printout;
    printout.SetItems(source.list);
    printout.SetGrid(2, 1);
    const wxSize page(600, 200);
    // The margins are passed top first, then left, here and in LayoutPage.
    const wxImage image = DrawOnMemory(printout, 1, page, 10, 20);
    const std::vector<PrintCell> cells = printout.LayoutPage(page, 1, 10, 20);
    ASSERT_EQ(cells.size(), 2u);
    // Cells of (600 - 40) / 2 = 280 by 200 - 20 = 180, inside margins of 20 across and 10 down.
    EXPECT_EQ(cells[0].rect.height, 180 - 14);
    // The height is the limit here: 166 * 90 / 300 = 49.8, cut to 49.
    EXPECT_EQ(cells[0].rect.width, 49);
    EXPECT_EQ(cells[0].rect.x, 20 + (280 - 49) / 2);
    EXPECT_EQ(cells[0].rect.y, 10 + 7);
    EXPECT_EQ(cells[1].rect.width, 280 - 14);
    // The width is the limit here: 266 * 20 / 40 = 133, which is less than the 166 available.
    EXPECT_EQ(cells[1].rect.height, 133);
    EXPECT_EQ(cells[1].rect.x, 20 + 280 + 7);
    EXPECT_TRUE(ColourNear(image, Centre(cells[0].rect), PaletteColour(0)));
    EXPECT_TRUE(ColourNear(image, Centre(cells[1].rect), PaletteColour(1)));
    EXPECT_TRUE(ColourNear(image, wxPoint(cells[0].rect.x - 3, 100), *wxWHITE, 2));
}

TEST(PhotoPrintoutTest, SinglePageIsDrawnForPageOneAndPrintedPicturesAreReleased)
{
    PhotoSource source;
    for (int i = 0; i < 5; ++i)
        AddSolidPhoto(source, 100, 100, PaletteColour(i));
    // Loaded before printing starts, so the printout finds this picture already there and must not
    // count it as its own.
    auto* held = dynamic_cast<CIPhoto*>(source.list->GetItem(3));
    ASSERT_TRUE(held->LoadFullImage());
    PhotoPrintout printout;
    printout.SetItems(source.list);
    printout.SetGrid(1, 2);
    // At two photos a page, page 2 holds items 2 and 3. It is then the printout's sole page and is
    // asked for as page 1.
    printout.SetSinglePage(2);
    ASSERT_EQ(printout.GetPageCount(), 1);
    wxBitmap bitmap(100, 200);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        printout.SetDC(&dc);
        // Goes through the call the print framework makes, which releases the page's pictures when
        // it is done; DrawPage, used by the other tests, keeps them.
        EXPECT_TRUE(printout.OnPrintPage(1));
        printout.SetDC(nullptr);
    }
    const wxImage image = bitmap.ConvertToImage();
    EXPECT_TRUE(ColourNear(image, wxPoint(50, 50), PaletteColour(2)));
    EXPECT_TRUE(ColourNear(image, wxPoint(50, 150), PaletteColour(3)));
    // What printing loaded is gone after the page; the photo someone else held stays held.
    EXPECT_EQ(printout.CountImagesLoadedHere(), 0);
    // Item 2 had no picture before the page, so the printout loaded it and had to let it go.
    EXPECT_EQ(dynamic_cast<CIPhoto*>(source.list->GetItem(2))->fullImage, nullptr);
    EXPECT_NE(held->fullImage, nullptr);
}

TEST(PhotoPrintoutTest, DrawingAnotherPageReleasesThePreviousPagesPictures)
{
    PhotoSource source;
    for (int i = 0; i < 6; ++i)
        AddSolidPhoto(source, 64, 48, PaletteColour(i));
    PhotoPrintout printout;
    printout.SetItems(source.list);
    printout.SetGrid(2, 1);
    DrawOnMemory(printout, 1, wxSize(200, 100));
    // The pictures stay after drawing, so that the same page can be drawn again without reading
    // the files.
    EXPECT_EQ(printout.CountImagesLoadedHere(), 2);
    DrawOnMemory(printout, 3, wxSize(200, 100));
    // Page 3 shows items 4 and 5. A count of 4 would mean that page 1's pictures were still held.
    EXPECT_EQ(printout.CountImagesLoadedHere(), 2);
    EXPECT_EQ(dynamic_cast<CIPhoto*>(source.list->GetItem(0))->fullImage, nullptr);
    EXPECT_NE(dynamic_cast<CIPhoto*>(source.list->GetItem(5))->fullImage, nullptr);
    // Without another page to draw, the last pictures stay until this call.
    printout.ReleaseImages();
    EXPECT_EQ(dynamic_cast<CIPhoto*>(source.list->GetItem(5))->fullImage, nullptr);
}

TEST(PhotoPrintoutTest, EmptyListsUnreadablePhotosAndTinyCellsDrawNothing)
{
    PhotoSource source;
    PhotoPrintout printout;
    printout.SetItems(source.list);
    // An empty list has no page 1, yet drawing it must leave the paper white without failing.
    EXPECT_TRUE(ColourNear(DrawOnMemory(printout, 1, wxSize(50, 50)), wxPoint(25, 25), *wxWHITE, 0));
    auto* missing = new CIPhoto(source.folder + wxT("/gone.jpg"));
    // The file does not exist, so the photo cannot be loaded. Its cell stays blank but keeps its
    // place, and the next photo is still drawn in the second cell.
    source.list->AddUnique(missing, true);
    AddSolidPhoto(source, 50, 50, PaletteColour(2));
    printout.SetGrid(2, 1);
    const wxImage image = DrawOnMemory(printout, 1, wxSize(200, 100));
    EXPECT_TRUE(ColourNear(image, wxPoint(50, 50), *wxWHITE, 0));
    EXPECT_TRUE(ColourNear(image, wxPoint(150, 50), PaletteColour(2)));
    // Ten columns on 100 pixels leave no room inside the inset.
    printout.SetGrid(10, 1);
    // A cell is 100 / 10 = 10 pixels wide, less than the 14 that the two insets take.
    EXPECT_TRUE(printout.LayoutPage(wxSize(100, 100), 1, 0, 0).empty());
    DrawOnMemory(printout, 1, wxSize(100, 100));
}

TEST(PhotoPrintoutTest, CellsAreScaledExactlyAsTheToolkitScalesThem)
{
    // Pictures with every pixel different, shrunk a lot, a little, not at all and enlarged, at odd
    // ratios: each cell must come out as wxImage::Scale and a bitmap blit would make it.
    const wxSize sizes[] = {{4000, 3000}, {301, 97}, {37, 23}, {178, 131}, {2, 3}, {1000, 999}};
    ContentItemList list;
    list.SetOwnsItems(true);
    std::vector<wxImage> pictures;
    for (const wxSize& size : sizes) {
        wxImage picture(size.x, size.y, false);
        unsigned char* data = picture.GetData();
        for (int i = 0; i < size.x * size.y * 3; ++i)
            data[i] = static_cast<unsigned char>((i * 131 + i / 7) & 0xff);
        pictures.push_back(picture);
        auto* photo = new CIPhoto(wxString::Format(wxT("/photos/%zu.jpg"), pictures.size()));
        // The paths name no files. Setting the picture as already loaded lets the test choose the
        // exact pixels and spares the rounding of JPEG.
        photo->fullImage = new MarkedJpegImage();
        photo->fullImage->SetImage(new wxImage(picture));
        list.AddUnique(photo, false);
    }
    PhotoPrintout printout;
    printout.SetItems(&list);
    printout.SetGrid(3, 2);
    // With 9 pixels left and right and 6 above and below, the cells are about 207 by 194 on the
    // first page and 60 by 260 on the second, so the same pictures are scaled at quite different
    // ratios.
    for (const wxSize& page : {wxSize(640, 400), wxSize(199, 533)}) {
        const std::vector<PrintCell> cells = printout.LayoutPage(page, 1, 6, 9);
        ASSERT_EQ(cells.size(), pictures.size());
        wxBitmap expected(page, 24);
        {
            wxMemoryDC dc(expected);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            // The expected page takes its rectangles from LayoutPage, so this compares scaling and
            // drawing, not the layout itself.
            for (const PrintCell& cell : cells)
                dc.DrawBitmap(wxBitmap(pictures[static_cast<size_t>(cell.item)].Scale(
                                  cell.rect.width, cell.rect.height, wxIMAGE_QUALITY_NORMAL)),
                              cell.rect.GetPosition(), false);
        }
        const wxImage drawn = DrawOnMemory(printout, 1, page, 6, 9);
        const wxImage wanted = expected.ConvertToImage();
        ASSERT_EQ(drawn.GetSize(), wanted.GetSize());
        // wxImage stores its rows without padding, so three bytes a pixel cover the whole page,
        // white gaps included.
        EXPECT_EQ(0, memcmp(drawn.GetData(), wanted.GetData(), static_cast<size_t>(page.x * page.y * 3)))
            << page.x << "x" << page.y;
    }
}

// --- the preview ---

class PreviewTest : public testing::Test
{
protected:
    void SetUp() override { owner = new wxFrame(nullptr, wxID_ANY, wxT("Preview"), wxPoint(0, 0), wxSize(500, 500)); }
    void TearDown() override
    {
        // Previews are children of the owner and go with it, so the tests do not delete them.
        owner->Destroy();
        Drain();
    }
    wxFrame* owner = nullptr;
};

TEST_F(PreviewTest, PagesOnlyWithinThePrintout)
{
    PhotoSource source;
    for (int i = 0; i < 5; ++i)
        AddSolidPhoto(source, 40, 30, PaletteColour(i));
    PhotoPrintout printout;
    printout.SetItems(source.list);
    printout.SetGrid(2, 1);
    auto* preview = new PhotoPrintPreview(owner, wxID_ANY, wxString(), &printout, wxPoint(0, 0), wxSize(300, 200));
    // A new preview stands before the first page. Five photos at two a page give pages 1 to 3, so
    // there is a next page but no previous one.
    EXPECT_EQ(preview->GetPage(), 0);
    EXPECT_TRUE(preview->HasNextPage());
    EXPECT_FALSE(preview->HasPrevPage());
    preview->NextPage();
    EXPECT_EQ(preview->GetPage(), 1);
    // These lie outside 1 to 3 and are ignored, not moved to the nearest page.
    for (int page : {0, 4, -1})
        preview->SetPage(page);
    EXPECT_EQ(preview->GetPage(), 1);
    preview->SetPage(3);
    EXPECT_FALSE(preview->HasNextPage());
    preview->NextPage();
    EXPECT_EQ(preview->GetPage(), 3);
    preview->PrevPage();
    EXPECT_EQ(preview->GetPage(), 2);

    // A printout without a list has no pages, so page 0 is the one place the preview can stand.
    PhotoPrintout empty;
    auto* blank = new PhotoPrintPreview(owner, wxID_ANY, wxString(), &empty, wxPoint(0, 0), wxSize(100, 100));
    blank->SetPage(1);
    EXPECT_EQ(blank->GetPage(), 0);
    blank->SetPage(0);
    EXPECT_EQ(blank->GetPage(), 0);
    EXPECT_FALSE(blank->HasNextPage());
}

TEST_F(PreviewTest, DrawsItsFrameAndThePageInsideIt)
{
    PhotoSource source;
    AddSolidPhoto(source, 300, 200, PaletteColour(2));
    PhotoPrintout printout;
    printout.SetItems(source.list);
    auto* preview = new PhotoPrintPreview(owner, wxID_ANY, wxString(), &printout, wxPoint(0, 0), wxSize(300, 200));
    // Needed before drawing, since a new preview is on page 0 and would show no photo.
    preview->SetPage(1);
    EXPECT_GT(preview->GetTopMargin(), 0);
    EXPECT_GT(preview->GetLeftMargin(), 0);
    const wxSize size = preview->GetClientSize();
    wxBitmap bitmap(size);
    {
        wxMemoryDC dc(bitmap);
        preview->Draw(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    // The preview draws the page inside its frame, so its own margins have to go into the layout
    // to find where the photo lies.
    const std::vector<PrintCell> cells =
        printout.LayoutPage(size, 1, preview->GetTopMargin(), preview->GetLeftMargin());
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_TRUE(ColourNear(image, Centre(cells[0].rect), PaletteColour(2)));
    // Two pixels to the left of the photo is still inside the 7-pixel inset, where the paper
    // shows.
    EXPECT_TRUE(ColourNear(image, wxPoint(cells[0].rect.x - 2, size.y / 2), *wxWHITE, 2));
    // The frame's own pixels are not the white of the paper.
    EXPECT_FALSE(ColourNear(image, wxPoint(0, size.y / 2), *wxWHITE, 2));
}

// --- the print window ---

class PrintWindowTest : public testing::Test
{
protected:
    void SetUp() override { owner = new wxFrame(nullptr, wxID_ANY, wxT("Page"), wxPoint(0, 0), wxSize(300, 200)); }
    void TearDown() override
    {
        // Null when a test opens its print window some other way than through Open.
        if (window)
            window->Destroy();
        owner->Destroy();
        Drain();
    }
    PrintPhotos* Open(ContentItemList* list)
    {
        window = PrintPhotos::Open(list, owner);
        Drain();
        return window;
    }
    // Takes rows first, unlike the printout's SetGrid. The new value is put in the slider before
    // the event goes out, as it is when a user lets go of the thumb.
    void SetGrid(int rows, int columns)
    {
        for (auto [slider, value] : {std::pair<ZKSlider*, int>{window->GetRowsSlider(), rows},
                                     {window->GetColumnsSlider(), columns}}) {
            slider->SetValue(value);
            wxScrollEvent event(wxEVT_SCROLL_THUMBRELEASE, slider->GetId(), value, wxHORIZONTAL);
            event.SetEventObject(slider);
            slider->GetEventHandler()->ProcessEvent(event);
        }
    }
    // The photo's index travels in the event itself, so the list's current index need not be set.
    void ChooseInStrip(int index)
    {
        wxCommandEvent event(EVT_CONTENT_SELECTION_CHANGED, window->GetId());
        event.SetInt(index);
        event.SetEventObject(window->GetThumbnailStrip());
        window->GetEventHandler()->ProcessEvent(event);
    }
    // Sends the click by id straight to the window, without looking up the button.
    void Press(int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        window->GetEventHandler()->ProcessEvent(event);
    }
    // The paper choice lists papers in the order of the wxWidgets paper database, so a position
    // there is also the expected selection. Gives -1 for a paper the database does not have.
    int PaperIndex(wxPaperSize id) const
    {
        for (size_t i = 0; i < wxThePrintPaperDatabase->GetCount(); ++i)
            if (wxThePrintPaperDatabase->Item(i)->GetId() == id)
                return static_cast<int>(i);
        return -1;
    }

    PhotoSource source;
    wxFrame* owner = nullptr;
    PrintPhotos* window = nullptr;
};

TEST_F(PrintWindowTest, OpensOnLandscapeA4WithOnePhotoAPage)
{
    for (int i = 0; i < 3; ++i)
        AddSolidPhoto(source, 400, 300, PaletteColour(i));
    ASSERT_NE(Open(source.list), nullptr);
    EXPECT_EQ(window->GetName(), wxT("PrintPhoto"));
    EXPECT_EQ(window->GetId(), 6006);
    EXPECT_TRUE(window->IsLandscape());
    EXPECT_EQ(window->GetPrintData().GetOrientation(), wxLANDSCAPE);
    EXPECT_EQ(window->GetPrintData().GetPaperId(), wxPAPER_A4);
    EXPECT_EQ(window->GetPaperChoice()->GetSelection(), PaperIndex(wxPAPER_A4));
    EXPECT_EQ(window->GetPageNumberText(), wxT("1"));
    EXPECT_EQ(window->GetPageCountText(), wxT("3"));
    EXPECT_EQ(window->GetCopiesField()->GetValue(), wxT("1"));
    EXPECT_EQ(window->GetPreview()->GetPage(), 1);
    EXPECT_EQ(window->GetRowsSlider()->GetId(), 6130);
    EXPECT_EQ(window->GetColumnsSlider()->GetId(), 6131);
    // A second open raises the first.
    EXPECT_EQ(PrintPhotos::Open(source.list, owner), nullptr);
    Screenshot(wxT("print-window"));
}

TEST_F(PrintWindowTest, PreviewTakesThePapersShapeCentredInItsArea)
{
    AddSolidPhoto(source, 400, 300, PaletteColour(0));
    ASSERT_NE(Open(source.list), nullptr);
    // Resized so that the area has a known, roomy size and the preview must be laid out again.
    window->SetSize(900, 700);
    Drain();
    const wxRect area = window->GetPreviewArea();
    wxRect shown = window->GetPreview()->GetRect();
    EXPECT_GT(shown.width, shown.height);
    // Landscape A4 is 297 by 210 mm, a ratio of 1.414; the tolerance allows for whole pixels.
    EXPECT_NEAR(static_cast<double>(shown.width) / shown.height, 297.0 / 210.0, 0.02);
    // The sheet has to be as large as fits, so it touches the area's limits in at least one
    // direction.
    EXPECT_TRUE(shown.width == area.width || shown.height == area.height);
    // The gaps on both sides may differ by one pixel when the space left over is odd.
    EXPECT_NEAR(shown.x - area.x, area.GetRight() - shown.GetRight(), 1);
    EXPECT_NEAR(shown.y - area.y, area.GetBottom() - shown.GetBottom(), 1);
    Press(1005);  // portrait
    shown = window->GetPreview()->GetRect();
    EXPECT_FALSE(window->IsLandscape());
    EXPECT_EQ(window->GetPrintData().GetOrientation(), wxPORTRAIT);
    EXPECT_LT(shown.width, shown.height);
    // The orientation stays portrait when the paper changes, so Letter must show 279.4 / 215.9 =
    // 1.294 times as high as wide.
    window->ChoosePaper(PaperIndex(wxPAPER_LETTER));
    shown = window->GetPreview()->GetRect();
    EXPECT_NEAR(static_cast<double>(shown.height) / shown.width, 279.4 / 215.9, 0.02);
    Screenshot(wxT("print-window-portrait"));
}

TEST_F(PrintWindowTest, GridSetsThePageCountAndTheStripChoosesThePage)
{
    for (int i = 0; i < 13; ++i)
        AddSolidPhoto(source, 300, 200, PaletteColour(i));
    ASSERT_NE(Open(source.list), nullptr);
    SetGrid(2, 3);
    EXPECT_EQ(window->GetPageCountText(), wxT("3"));
    EXPECT_EQ(window->GetPageNumberText(), wxT("1"));
    // The window keeps two printouts, and both must take the grid, or the sheets would differ from
    // the preview.
    EXPECT_EQ(window->GetPreviewPrintout()->GetRows(), 2);
    EXPECT_EQ(window->GetPrintPrintout()->GetColumns(), 3);
    // At six photos a page, index 6 falls on page 6 / 6 + 1 = 2, index 5 is the last on page 1,
    // and index 12 is alone on page 3.
    ChooseInStrip(6);
    EXPECT_EQ(window->GetPreview()->GetPage(), 2);
    EXPECT_EQ(window->GetPageNumberText(), wxT("2"));
    ChooseInStrip(5);
    EXPECT_EQ(window->GetPreview()->GetPage(), 1);
    ChooseInStrip(12);
    EXPECT_EQ(window->GetPageNumberText(), wxT("3"));
    Press(1007);  // next: already on the last page
    EXPECT_EQ(window->GetPageNumberText(), wxT("3"));
    Press(1006);
    EXPECT_EQ(window->GetPageNumberText(), wxT("2"));
    Screenshot(wxT("print-window-grid"));
    // A change of the strip's items resets the grid and the copies, but not the paper or orientation.
    Press(1005);
    // ChangeValue sends no text event, so the window learns of the 4 only if it reads the field.
    window->GetCopiesField()->ChangeValue(wxT("4"));
    wxCommandEvent refresh(EVT_REFRESH_VIEW, 0);
    window->GetEventHandler()->ProcessEvent(refresh);
    // Back at one photo a page, the 13 photos need 13 pages.
    EXPECT_EQ(window->GetPageCountText(), wxT("13"));
    EXPECT_EQ(window->GetPageNumberText(), wxT("1"));
    EXPECT_EQ(window->GetCopiesField()->GetValue(), wxT("1"));
    EXPECT_EQ(window->GetRowsSlider()->GetValue(), 1);
    EXPECT_FALSE(window->IsLandscape());
}

TEST_F(PrintWindowTest, WithoutPhotosShowsPageZero)
{
    // A null list is allowed and gives a window with no pages.
    ASSERT_NE(Open(nullptr), nullptr);
    EXPECT_EQ(window->GetPageNumberText(), wxT("0"));
    EXPECT_EQ(window->GetPageCountText(), wxT("0"));
    EXPECT_EQ(window->GetPreview()->GetPage(), 0);
    EXPECT_EQ(window->GetPreviewPrintout()->GetPageCount(), 0);
}

// --- printing into a PDF through the system dialog ---

class PrintToFileTest : public PrintWindowTest
{
protected:
    void SetUp() override
    {
        // The base class makes the owner frame, which Open needs below.
        PrintWindowTest::SetUp();
        // Comes before the window is opened, so that the window starts with the file printer as
        // its choice of printer.
        UseFilePrinterOnly();
        for (int i = 0; i < 13; ++i)
            AddSolidPhoto(source, 300, 200, PaletteColour(i));
        ASSERT_NE(Open(source.list), nullptr);
        SetGrid(2, 3);
    }
    bool PrintInto(const PrintDialogAnswer& answer, bool all)
    {
        // Has to stand before PrintPages, which does not return until the system dialog is closed;
        // the watch gives the answer from inside that wait.
        PrintDialogWatch watch(answer);
        const bool printed = window->PrintPages(all);
        // Catches a run in which the dialog did not appear, whose other results would mean little.
        EXPECT_TRUE(watch.Answered());
        Drain();
        return printed;
    }
    wxString Output(const wxString& name) const { return source.folder + wxT("/") + name; }
};

TEST_F(PrintToFileTest, PrintOnPageTwoGivesOneSheetWithPhotosSevenToTwelve)
{
    ChooseInStrip(6);
    ASSERT_EQ(window->GetPreview()->GetPage(), 2);
    const wxString pdf = Output(wxT("page2.pdf"));
    // With all set to false, the page now in the preview is printed alone.
    ASSERT_TRUE(PrintInto({pdf}, false));
    ASSERT_EQ(PdfPageCount(pdf), 1);
    const wxSize points = PdfPageSize(pdf);
    EXPECT_GT(points.x, points.y);  // landscape A4: 842 x 595
    EXPECT_NEAR(points.x, 842, 2);
    const wxImage page = PdfPageImage(pdf, 1, 30);
    ASSERT_TRUE(page.IsOk());
    // Two rows of three cells over the printable area; each cell's centre shows its photo.
    const int width = page.GetWidth(), height = page.GetHeight();
    for (int k = 0; k < 6; ++k) {
        // Centres lie at odd sixths across and odd quarters down. Cell 4 is column 1, row 1, so it
        // is looked for at 3/6 of the width and 3/4 of the height.
        const wxPoint centre((2 * (k % 3) + 1) * width / 6, (2 * (k / 3) + 1) * height / 4);
        EXPECT_TRUE(ColourNear(page, centre, PaletteColour(6 + k), 50)) << "cell " << k;
    }
    // The print left its choices in the window: landscape A4, one copy.
    EXPECT_EQ(window->GetCopiesField()->GetValue(), wxT("1"));
    EXPECT_TRUE(window->IsLandscape());
}

TEST_F(PrintToFileTest, PrintAllGivesEverySheetAndTheDialogsChoicesComeBack)
{
    const wxString pdf = Output(wxT("all.pdf"));
    PrintDialogAnswer answer{pdf};
    answer.paper = "iso_a5";
    answer.copies = 2;
    ASSERT_TRUE(PrintInto(answer, true));
    // Three sheets, each twice.
    const int pages = PdfPageCount(pdf);
    ASSERT_EQ(pages, 6);
    const wxSize points = PdfPageSize(pdf);
    // Compared as longer and shorter side, so the check holds for either orientation.
    EXPECT_NEAR(std::max(points.x, points.y), 595, 2);  // A5: 420 x 595
    EXPECT_NEAR(std::min(points.x, points.y), 420, 2);
    // The last page is the third sheet whether the copies come as 1 2 3 1 2 3 or as 1 1 2 2 3 3.
    const wxImage last = PdfPageImage(pdf, pages, 30);
    ASSERT_TRUE(last.IsOk());
    // Photo 12 is alone on the third sheet: the first cell shows it and the second stays white.
    EXPECT_TRUE(ColourNear(last, wxPoint(last.GetWidth() / 6, last.GetHeight() / 4), PaletteColour(12), 50));
    EXPECT_TRUE(ColourNear(last, wxPoint(last.GetWidth() / 2, last.GetHeight() / 4), *wxWHITE, 10));
    // Paper and copies were set in the dialog, not in the window, so finding them here shows that
    // the window takes over what the dialog returns.
    EXPECT_EQ(window->GetPaperChoice()->GetSelection(), PaperIndex(wxPAPER_A5));
    EXPECT_EQ(window->GetCopiesField()->GetValue(), wxT("2"));
    EXPECT_EQ(window->GetPrintData().GetNoCopies(), 2);
    // Nothing the print loaded stays loaded.
    EXPECT_EQ(window->GetPrintPrintout()->CountImagesLoadedHere(), 0);
}

TEST_F(PrintToFileTest, CopiesTypedIntoTheWindowReachThePrinter)
{
    // Typed into the window and left unchanged in the dialog, the 3 must come through to the print
    // data and still stand in the field afterwards.
    window->GetCopiesField()->ChangeValue(wxT("3"));
    const wxString pdf = Output(wxT("copies.pdf"));
    ASSERT_TRUE(PrintInto({pdf}, false));
    EXPECT_EQ(window->GetPrintData().GetNoCopies(), 3);
    EXPECT_EQ(window->GetCopiesField()->GetValue(), wxT("3"));
}

TEST_F(PrintToFileTest, CancelInTheDialogChangesNothing)
{
    // Portrait is not what the window opens with, so a cancel that put the defaults back would be
    // noticed below.
    Press(1005);
    PrintDialogAnswer answer{Output(wxT("never.pdf"))};
    answer.cancel = true;
    EXPECT_FALSE(PrintInto(answer, true));
    EXPECT_FALSE(wxFileExists(answer.path));
    EXPECT_FALSE(window->IsLandscape());
    EXPECT_EQ(window->GetPaperChoice()->GetSelection(), PaperIndex(wxPAPER_A4));
    // Three pages show that the 2 by 3 grid is also untouched.
    EXPECT_EQ(window->GetPageCountText(), wxT("3"));
}

TEST_F(PrintWindowTest, ThePhotoPagesPrintCommandTakesTheSelectedPhotosOnly)
{
    for (int i = 0; i < 4; ++i)
        AddSolidPhoto(source, 300, 200, PaletteColour(i));
    // Comes before the page's command is sent, because the command opens the print window through
    // what is registered here.
    RegisterPhotoWizards();
    PageFixture page;
    page.page->ShowNodeContent(source.list);
    const auto print = [&page] {
        wxCommandEvent command(wxEVT_BUTTON, 6113);
        page.page->GetEventHandler()->ProcessEvent(command);
        Drain();
        // The window is made by the page's command and not returned, so it is found by name; the
        // result is null if none was opened.
        return dynamic_cast<PrintPhotos*>(wxWindow::FindWindowByName(wxT("PrintPhoto")));
    };
    // Nothing selected: the window opens empty, for photos dropped on its strip.
    PrintPhotos* opened = print();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetItemList()->GetCount(), 0u);
    EXPECT_EQ(opened->GetPageNumberText(), wxT("0"));
    // One print window can be open at a time, so this one must be fully gone before the command is
    // sent again.
    opened->Destroy();
    Drain();
    source.list->GetItem(1)->selected = true;
    source.list->GetItem(3)->selected = true;
    opened = print();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetItemList()->GetCount(), 2u);
    // Two selected photos at one a page; the two left unselected must not be counted.
    EXPECT_EQ(opened->GetPageCountText(), wxT("2"));
    opened->Destroy();
    Drain();
}
