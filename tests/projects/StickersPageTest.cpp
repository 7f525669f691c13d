// The sticker canvas over real files: the worked numbers of the photo zoom and the clip-art fit, the project
// file's round trip (same file, same pixels), the preview's label range, the mouse, and damaged or hostile
// project files.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/frame.h>

#include "app/common/ProgramEvents.h"
#include "projects/StickersPage.h"
#include "tests/projects/ProjectsTestSupport.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"

namespace {

// A stock whose sticker is width by height canvas pixels on this screen.
StickerTemplate StockOf(const wxSize& ppi, int width, int height, int columns = 3, int rows = 2)
{
    // Sizes are in thousandths of an inch and rounded up, so that a conversion back that truncates
    // lands on the wanted pixel count. At 96 ppi a width of 200 gives 200095 / 96 = 2084, and 2084
    // * 96 / 1000 is 200 again; rounding down would give 2083 and then 199.
    StickerTemplate t;
    t.Width = (width * 1000 + ppi.x - 1) / ppi.x;
    t.Height = (height * 1000 + ppi.y - 1) / ppi.y;
    t.Columns = columns;
    t.Rows = rows;
    t.MarginLeft = 100;
    t.MarginTop = 200;
    t.SpaceH = 50;
    t.SpaceV = 40;
    return t;
}

// Both images must be valid and equal in size before the bytes are compared, because memcmp reads
// the length of the first image from both buffers. Three bytes per pixel cover red, green and
// blue; an alpha channel is not compared.
bool SameImages(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize()
           && memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

// Each test gets its own folder with one clip-art category, a template folder and a shown frame
// holding the page, so files and designs do not carry over between tests.
class StickersPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTempFolder(wxT("stickers"));
        clipart = folder + wxT("/Clipart");
        templates = folder + wxT("/Templates");
        wxFileName::Mkdir(clipart + wxT("/Shapes"), 0755, wxPATH_MKDIR_FULL);
        wxFileName::Mkdir(templates, 0755, wxPATH_MKDIR_FULL);
        WritePng(clipart + wxT("/Shapes/big.png"), SolidImage(120, 120, *wxBLUE, 255));
        WritePng(clipart + wxT("/Shapes/small.png"), SolidImage(20, 10, *wxGREEN, 255));
        WritePng(templates + wxT("/outline.png"), SolidImage(40, 20, *wxBLACK, 0));
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Stickers"), wxPoint(0, 0), wxSize(640, 480));
        page = new StickersPage(frame, 10001, clipart, templates, wxPoint(0, 0), wxSize(600, 400));
        frame->Show();
        // A frame with a single child stretches it over its client area when it is laid out, so
        // the size is set again after Show.
        page->SetSize(600, 400);
        Drain();
        // Stocks are built from this resolution, so tests pass it to StockOf to get stickers of an
        // exact pixel size on whatever screen runs them.
        ppi = page->GetScreenPPI();
    }
    void TearDown() override
    {
        // Destroying a top-level window is deferred, so the queue is drained afterwards to let it
        // go before the next test. The page is a child of the frame and is deleted with it.
        frame->Destroy();
        Drain();
    }
    // Writes an opaque single-colour photo into the test folder and returns its path. The same
    // name overwrites the earlier file.
    wxString Photo(const wxString& name, int width, int height)
    {
        const wxString path = folder + wxT("/") + name;
        WritePng(path, SolidImage(width, height, wxColour(200, 30, 30)));
        return path;
    }

    wxString folder;
    wxString clipart;
    wxString templates;
    wxFrame* frame = nullptr;
    StickersPage* page = nullptr;
    wxSize ppi;
};

}  // namespace

TEST_F(StickersPageTest, PhotoZoomAndClipartFitFollowTheWorkedNumbers)
{
    page->NewProject(StockOf(ppi, 200, 100));
    ASSERT_EQ(wxSize(200, 100), page->GetStickerSize());
    EXPECT_TRUE(page->IsModified());
    const struct {
        wxSize photo;
        // A whole percentage, as SetImage returns it; the project file holds the same value as a
        // factor.
        int zoom;
    } cases[] = {
        {{2000, 1000}, 10},  // reduced to the sticker
        {{100, 50}, 200},    // enlarged to it
        {{1000, 2000}, 20},  // portrait: fitted with its sides exchanged
        {{10, 10}, 200},     // limited to twice its size
        {{40000, 100}, 10},  // limited to a tenth
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photo.x << "x" << c.photo.y);
        // The size is part of the file name, so each case loads a file of its own. The page is
        // kept, so every photo after the first replaces another one.
        EXPECT_EQ(c.zoom, page->SetImage(Photo(wxString::Format(wxT("p%dx%d.png"), c.photo.x, c.photo.y), c.photo.x,
                                               c.photo.y)));
        EXPECT_TRUE(page->HasPhoto());
        EXPECT_EQ(wxPoint(0, 0), page->GetPhotoPosition());
    }
    // A failed load returns -1 and also removes the photo of the last case instead of keeping it.
    EXPECT_EQ(-1, page->SetImage(folder + wxT("/missing.jpg")));
    EXPECT_FALSE(page->HasPhoto());

    // Clip art larger than a quarter of the sticker is reduced into 50 by 25, a smaller one stays.
    ASSERT_TRUE(page->AddClipart(clipart + wxT("/Shapes/big.png")));
    // 120 x (25 / 120) in single precision truncates to 24.
    EXPECT_EQ(wxSize(24, 25), wxSize(page->GetSelection()->width, page->GetSelection()->height));
    // New clip art becomes the selection and starts at (10, 10).
    EXPECT_EQ(wxPoint(10, 10), wxPoint(page->GetSelection()->x, page->GetSelection()->y));
    ASSERT_TRUE(page->AddClipart(clipart + wxT("/Shapes/small.png")));
    EXPECT_EQ(wxSize(20, 10), wxSize(page->GetSelection()->width, page->GetSelection()->height));
    EXPECT_FALSE(page->AddClipart(folder + wxT("/missing.png")));
    // The failed call clears the selection, which was the small picture until then, but leaves the
    // two elements in the list.
    EXPECT_EQ(nullptr, page->GetSelection());
    EXPECT_EQ(2u, page->GetItems().size());
}

TEST_F(StickersPageTest, ProjectFileRoundTripGivesTheSameFileAndPixels)
{
    page->NewProject(StockOf(ppi, 240, 120));
    page->SetStickerColour(wxColour(250, 240, 10));
    page->SetImage(Photo(wxT("photo.png"), 300, 200));
    page->AddClipart(clipart + wxT("/Shapes/big.png"));
    page->AddText(wxT("Sans"), 24, true, false, true, SBALIGN_CENTRE, wxColour(10, 20, 30));
    // The line break is there on purpose: it has to survive saving and loading too.
    page->SetText(wxT("Hello\nStickers"));
    const wxSize size(480, 240);
    // The reference picture is taken before saving, at twice the 240 by 120 sticker with a
    // matching scale of 2.
    const wxImage before = page->RenderSticker(size, 2.0f, true).ConvertToImage();

    const wxString first = folder + wxT("/first.xml");
    const wxString second = folder + wxT("/second.xml");
    ASSERT_TRUE(page->SaveProject(first));
    EXPECT_FALSE(page->IsModified());
    // Loading into the same page must replace the design. Elements added to the existing ones
    // would show up in the second file and in the pixels.
    ASSERT_TRUE(page->LoadProject(first));
    EXPECT_FALSE(page->IsModified());
    ASSERT_TRUE(page->SaveProject(second));
    EXPECT_EQ(ReadAll(first), ReadAll(second));
    EXPECT_TRUE(SameImages(before, page->RenderSticker(size, 2.0f, true).ConvertToImage()));

    const std::string xml = ReadAll(first);
    EXPECT_NE(std::string::npos, xml.find("<StickerSize Width=\"")) << xml;
    // StockOf sets no template, so the attribute is written but empty.
    EXPECT_NE(std::string::npos, xml.find("Template=\"\"/>")) << xml;
    EXPECT_NE(std::string::npos, xml.find("<StickerColor Red=\"250\" Green=\"240\" Blue=\"10\"/>")) << xml;
    // The 300 by 200 photo on a 240 by 120 sticker allows 240 / 300 = 0.8 and 120 / 200 = 0.6; the
    // smaller factor wins.
    EXPECT_NE(std::string::npos, xml.find("Zoom=\"0.600000\"")) << xml;
    EXPECT_NE(std::string::npos, xml.find("<Clipart Category=\"Shapes\" Name=\"big.png\"")) << xml;
    // Elements are written in the order they were added, clip art before text.
    EXPECT_LT(xml.find("<Clipart"), xml.find("<Text")) << xml;
    // Position 0 means that nothing, not even a byte order mark, precedes the declaration.
    EXPECT_EQ(0u, xml.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << xml;
}

TEST_F(StickersPageTest, PreviewShowsOnlyTheLabelsOfTheRange)
{
    StickerTemplate stock = StockOf(ppi, 100, 50, 3, 2);
    page->NewProject(stock);
    page->SetStickerColour(wxColour(255, 0, 0));
    // Labels count from 1, row by row, and both ends belong to the range: here the last two of the
    // upper row.
    page->SetPrintRange(2, 3);
    const wxSize area(2000, 2000);  // large enough to show the sheet unscaled
    wxBitmap canvas(area.x, area.y, 24);
    {
        // The inner block ends the DC's life, which releases the bitmap before it is converted to
        // an image.
        wxMemoryDC dc(canvas);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        page->DrawPreview(dc, area);
    }
    const wxImage shown = canvas.ConvertToImage();
    wxMemoryDC probe;
    // The preview converts gaps and margins with the resolution of the DC, which may differ from
    // the window's. The window's value stands in if the DC reports none.
    const int dcPpi = probe.GetPPI().x > 0 ? probe.GetPPI().x : ppi.x;
    // Each gap and margin is truncated to pixels before it is multiplied, and the order matters
    // for the result. At 96 ppi the gap is 4 and the margin 9, so the page is 8 + 300 + 18 = 326
    // wide.
    const int pageWidth = (stock.SpaceH * dcPpi / 1000) * 2 + 3 * 100 + 2 * (stock.MarginLeft * dcPpi / 1000);
    const int pageHeight = (stock.SpaceV * dcPpi / 1000) + 2 * 50 + 2 * (stock.MarginTop * dcPpi / 1000);
    // The page is centred: with a width of 326 it starts at (2000 - 326) / 2 = 837.
    const wxPoint pageAt((area.x - pageWidth) / 2, (area.y - pageHeight) / 2);
    const int left = pageAt.x + stock.MarginLeft * dcPpi / 1000;
    const int top = pageAt.y + stock.MarginTop * dcPpi / 1000;
    const int stepX = 100 + stock.SpaceH * dcPpi / 1000;
    const int stepY = 50 + stock.SpaceV * dcPpi / 1000;
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        // Probes the middle of each label. Label 5 is in column 4 % 3 = 1 and row 4 / 3 = 1, so it
        // lies one step right and one step down from the first.
        const int x = left + ((n - 1) % 3) * stepX + 50;
        const int y = top + ((n - 1) / 3) * stepY + 25;
        // Green is tested as well because white also has a red value of 255.
        const bool red = shown.GetRed(x, y) == 255 && shown.GetGreen(x, y) == 0;
        EXPECT_EQ(n == 2 || n == 3, red);
    }
}

TEST_F(StickersPageTest, MouseSelectsMovesAndPansOnlyInEditMode)
{
    page->NewProject(StockOf(ppi, 200, 100));
    page->SetImage(Photo(wxT("photo.png"), 400, 200));
    page->AddClipart(clipart + wxT("/Shapes/big.png"));  // 24 by 25 at (10, 10)
    SBItem* item = page->GetSelection();
    ASSERT_NE(nullptr, item);
    page->SetEditMode(true);
    page->Refresh();
    // Forces a paint before the scale and the origin are read, since every mouse position below is
    // derived from them.
    page->Update();
    Drain();
    const float scale = page->GetViewScale();
    ASSERT_GT(scale, 0.0f);
    const wxPoint origin = page->GetDrawingOrigin();
    // Turns canvas pixels of the sticker into window pixels, which is what mouse events carry.
    auto at = [&](int x, int y) { return origin + wxPoint(static_cast<int>(x * scale), static_cast<int>(y * scale)); };
    std::vector<wxEventType> notices;
    // Command events travel up from the page to its parent, so the frame can record them in order.
    frame->Bind(EVT_PROJECT_ITEM_CHANGED, [&](wxCommandEvent&) { notices.push_back(EVT_PROJECT_ITEM_CHANGED); });
    frame->Bind(EVT_PROJECT_PAGE_CHANGED, [&](wxCommandEvent&) { notices.push_back(EVT_PROJECT_PAGE_CHANGED); });

    // Pressing in the middle of the element and dragging moves it by the pointer's way in canvas pixels
    // (the first motion, still inside, decides that it is a move).
    Click(page, at(22, 22));
    wxMouseEvent drag(wxEVT_MOTION);
    // A made-up event carries its own button state, so the left button must be set for the motion
    // to count as a drag. The same event object is reused for all the motions below.
    drag.SetLeftDown(true);
    drag.SetPosition(at(22, 22) + wxPoint(1, 1));
    page->GetEventHandler()->ProcessEvent(drag);
    drag.SetPosition(at(22, 22) + wxPoint(static_cast<int>(30 * scale), static_cast<int>(20 * scale)));
    page->GetEventHandler()->ProcessEvent(drag);
    // The element goes from 10 to 10 + 30 = 40 across and from 10 to 10 + 20 = 30 down. One pixel
    // of tolerance absorbs the truncation to window pixels.
    EXPECT_NEAR(40, item->x, 1);
    EXPECT_NEAR(30, item->y, 1);
    // A drag that would push it beyond the sticker's right edge is dropped.
    drag.SetPosition(drag.GetPosition() + wxPoint(static_cast<int>(500 * scale), 0));
    page->GetEventHandler()->ProcessEvent(drag);
    EXPECT_NEAR(40, item->x, 1);
    Release(page, drag.GetPosition());

    // A click beside every element deselects and tells the maker; the following drag pans the photo.
    notices.clear();
    // The element now covers about (40, 30) to (64, 55), so this point hits only the photo.
    Click(page, at(150, 80));
    Drain();
    EXPECT_EQ(nullptr, page->GetSelection());
    // Exactly one notice about the element is expected, and none about the page.
    EXPECT_EQ(std::vector<wxEventType>{EVT_PROJECT_ITEM_CHANGED}, notices);
    drag.SetPosition(at(150, 80) + wxPoint(static_cast<int>(-20 * scale), static_cast<int>(-10 * scale)));
    page->GetEventHandler()->ProcessEvent(drag);
    EXPECT_NEAR(-20, page->GetPhotoPosition().x, 1);
    EXPECT_NEAR(-10, page->GetPhotoPosition().y, 1);
    Release(page, drag.GetPosition());

    // In preview nothing moves.
    page->SetEditMode(false);
    const wxPoint photoAt = page->GetPhotoPosition();
    // This point lies inside the element at (40, 30), so in edit mode the click would have
    // selected it.
    Click(page, at(45, 35));
    page->GetEventHandler()->ProcessEvent(drag);
    EXPECT_EQ(photoAt, page->GetPhotoPosition());
    EXPECT_EQ(nullptr, page->GetSelection());
}

TEST_F(StickersPageTest, DamagedAndHostileProjectFilesLoadSafely)
{
    page->NewProject(StockOf(ppi, 200, 100));
    // Outside the clip-art root and the template folder.
    WritePng(folder + wxT("/secret.png"), SolidImage(30, 30, *wxRED, 255));
    const struct {
        const char* name;
        std::string content;
        // Expected result of LoadProject, and also of saving over the same file afterwards.
        bool parsed;
        // Elements expected to remain. Of the clip art only the plain Shapes/small.png counts, and
        // of the texts only the one that has a string.
        size_t items;
    } cases[] = {
        {"not-xml", "this is not a project", false, 0},
        {"bad-utf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Stickers><Text PosX=\"1\"><String>\xff\xfe</String></Text>",
         false, 0},
        {"zero-sizes", "<Stickers><StickerSize Width=\"0\" Height=\"-5\" Columns=\"0\" Rows=\"x\"/></Stickers>", true, 0},
        {"huge-sizes",
         "<Stickers><StickerSize Width=\"2000000000\" Height=\"99999999999\" Columns=\"2000000000\" Rows=\"2000000000\" "
         "SpaceH=\"-2000000000\" MarginLeft=\"2000000000\"/><Image Path=\"PHOTO\" Zoom=\"1e9\"/></Stickers>",
         true, 0},
        {"escaping-names",
         "<Stickers><StickerSize Width=\"2000\" Height=\"1000\" Columns=\"1\" Rows=\"1\" Template=\"../secret.png\"/>"
         "<Clipart Category=\"..\" Name=\"secret.png\" PosX=\"1\" PosY=\"1\" Width=\"5\" Height=\"5\"/>"
         "<Clipart Category=\"Shapes\" Name=\"../../secret.png\"/>"
         "<Clipart Category=\"Shapes\" Name=\"small.png\" PosX=\"1\" PosY=\"1\" Width=\"5\" Height=\"5\"/></Stickers>",
         true, 1},
        {"missing-attributes", "<Stickers><StickerSize/><StickerColor/><Image/><Text><String>t</String></Text>"
                               "<Text/><Clipart/></Stickers>", true, 1},
        {"colour-modulo", "<Stickers><StickerColor Red=\"257\" Green=\"-1\" Blue=\"1000\"/></Stickers>", true, 0},
    };
    const wxString photo = Photo(wxT("photo.png"), 50, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = folder + wxT("/") + wxString::FromUTF8(c.name) + wxT(".xml");
        std::string content = c.content;
        const size_t marker = content.find("PHOTO");
        // The photo's path is known only at run time, so the placeholder is replaced here. Cases
        // without it are written unchanged.
        if (marker != std::string::npos)
            content.replace(marker, 5, std::string(photo.utf8_str()));
        // The temporary file object closes at the end of the statement, so the loader finds the
        // complete content.
        wxFile(path, wxFile::write).Write(content.data(), content.size());
        EXPECT_EQ(c.parsed, page->LoadProject(path));
        EXPECT_FALSE(page->IsModified());
        // The page is reused for all cases, so the count also shows that nothing is left from the
        // case before.
        EXPECT_EQ(c.items, page->GetItems().size());
        EXPECT_EQ(!c.parsed, page->IsUnreadable());
        // Whatever was read draws, previews and saves without harm; an unreadable file is never replaced.
        page->SetEditMode(true);
        page->Refresh();
        page->Update();
        page->RenderSticker(wxSize(50, 50), 0.25f, false);
        wxBitmap canvas(300, 300, 24);
        {
            wxMemoryDC dc(canvas);
            page->DrawPreview(dc, wxSize(300, 300));
        }
        const bool saved = page->SaveProject(path);
        EXPECT_EQ(c.parsed, saved);
        if (!c.parsed) {
            // The refused save must leave the file byte for byte as it was.
            EXPECT_EQ(content, ReadAll(path));
        }
        if (page->HasPhoto()) {
            // A zoom factor such as 1e9 from the file has to end up within the page's limits.
            EXPECT_GE(page->GetPhotoZoom(), StickersPage::kMinZoom);
            EXPECT_LE(page->GetPhotoZoom(), StickersPage::kMaxZoom);
        }
        if (std::string(c.name) == "colour-modulo") {
            // Colour values wrap modulo 256: 257 becomes 1, -1 becomes 255, and 1000 - 3 * 256 is
            // 232.
            EXPECT_EQ(wxColour(1, 255, 232), page->GetStickerColour());
        }
    }
    // A missing file is an empty design that may be saved.
    EXPECT_FALSE(page->LoadProject(folder + wxT("/none.xml")));
    // Loading returns false here as for a damaged file; this flag tells the two apart and decides
    // whether saving is allowed.
    EXPECT_FALSE(page->IsUnreadable());
    EXPECT_TRUE(page->SaveProject(folder + wxT("/none.xml")));
}
