/*
 * Checks a sizer that draws a skinned frame and background around the items it lays out. Skin text
 * is put together from small fragments and loaded, sizers are built for a named section, and their
 * insets, item positions and painted pixels are compared with hand-computed values. Most painting
 * goes into an off-screen bitmap, where an untouched pixel keeps a known fill colour. The last
 * test instead attaches sizers to a real window and waits for its paint events. The skin must be
 * loaded before a sizer is constructed from it.
 */
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "ControlsTestSupport.h"
#include "ui/ZKBitmapSizer.h"

namespace {

// Three clearly different colours, so a pixel tells whether it shows the start of a tile, the rest
// of a tile or the untouched surface.
const wxColour kMarker(0, 200, 0);
const wxColour kBody(200, 0, 0);
const wxColour kFill(0, 0, 200);

// A bitmap whose first row (or column) is the marker colour, the rest the body colour.
wxBitmap MarkedBitmap(int width, int height, bool markRow)
{
    // The whole area gets the body colour first and the mark is painted over it, so each copy of
    // the bitmap begins with one recognisable line.
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), kBody.Red(), kBody.Green(), kBody.Blue());
    const wxRect mark = markRow ? wxRect(0, 0, width, 1) : wxRect(0, 0, 1, height);
    image.SetRGB(mark, kMarker.Red(), kMarker.Green(), kMarker.Blue());
    return wxBitmap(image);
}

void SaveMarked(const GraphicsFolder& graphics, const wxString& name, int width, int height, bool markRow)
{
    // A fatal assertion returns from this helper alone, and it needs a void function; the calling
    // test would carry on after a failure.
    ASSERT_TRUE(MarkedBitmap(width, height, markRow).SaveFile(graphics.Path(name), wxBITMAP_TYPE_PNG));
}

wxColour PixelAt(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Paints into a fresh bitmap filled with the fill colour and returns the image.
template <typename PaintFn>
wxImage Render(int width, int height, PaintFn paint)
{
    // The inner block ends the DC's life before the conversion, because a bitmap should not be
    // read while it is still selected into a DC.
    wxBitmap bitmap(width, height, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(kFill));
        dc.Clear();
        paint(dc);
    }
    return bitmap.ConvertToImage();
}

// The first argument lands inside the BitmapFrame element, the second beside it in the same
// section. The NoFrame section is part of each result and has a colour but no frame.
std::string Skin(const std::string& frame, const std::string& extra = std::string())
{
    return "<Controls><Framed><BitmapFrame>" + frame + "</BitmapFrame>" + extra +
           "</Framed><NoFrame><BackgroundColor Red=\"1\" Green=\"2\" Blue=\"3\"/></NoFrame></Controls>";
}

class SizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("sizers"), wxDefaultPosition, wxSize(300, 200));
        panel = new wxPanel(frame);
        // Left edge 2 wide and top edge 3 high: these are the insets expected where a skin gives
        // no margins.
        graphics.WriteImage(wxT("corner.png"), 8, 8);
        graphics.WriteImage(wxT("left.png"), 2, 8);
        graphics.WriteImage(wxT("top.png"), 8, 3);
    }
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents();
    }

    GraphicsFolder graphics;
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

// Leaves out the right and bottom edges on purpose, so those two insets have no bitmap to come
// from and fall back to 0.
const char* const kPieces = R"(<Item Type="LEFT" Graphic="left.png"/><Item Type="TOP" Graphic="top.png"/>
  <Item Type="LEFTTOP" Graphic="corner.png"/><Item Type="RIGHTTOP" Graphic="corner.png"/>
  <Item Type="LEFTBOTTOM" Graphic="corner.png"/><Item Type="RIGHTBOTTOM" Graphic="corner.png"/>)";

// Each side is settled separately: a margin replaces the size of the edge bitmap, and a side
// without one keeps it. With just Left="5" the insets are 5 and 3. Top="1" gives 1 although the
// top bitmap is 3 high, so it isn't the larger of the two that counts.
TEST_F(SizerTest, InsetsComeFromMarginsOrEdgeBitmaps)
{
    struct Case { std::string margins; int left, top, right, bottom; } cases[] = {
        {"", 2, 3, 0, 0},
        {"<Margins Left=\"5\"/>", 5, 3, 0, 0},
        {"<Margins Left=\"5\" Top=\"1\" Right=\"4\" Bottom=\"6\"/>", 5, 1, 4, 6},
    };
    for (const Case& c : cases) {
        graphics.LoadSkin(Skin(kPieces + c.margins));
        ZKBitmapSizer* sizer = new ZKBitmapSizer(wxHORIZONTAL, panel, wxT("Framed"));
        EXPECT_EQ(c.left, sizer->GetLeftInset()) << c.margins;
        EXPECT_EQ(c.top, sizer->GetTopInset()) << c.margins;
        EXPECT_EQ(c.right, sizer->GetRightInset()) << c.margins;
        EXPECT_EQ(c.bottom, sizer->GetBottomInset()) << c.margins;
        EXPECT_FALSE(sizer->GetBackgroundColour().IsOk()) << "section without BackgroundColor";
        // The panel takes ownership and deletes the sizer of the previous round, which keeps the
        // loop from leaking.
        panel->SetSizer(sizer, true);
    }
}

TEST_F(SizerTest, ItemsAreLaidOutInsideTheFrame)
{
    graphics.LoadSkin(Skin(kPieces + std::string("<Margins Left=\"5\" Top=\"4\" Right=\"6\" Bottom=\"7\"/>")));
    ZKBitmapSizer* sizer = new ZKBitmapSizer(wxHORIZONTAL, panel, wxT("Framed"));
    wxPanel* child = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxSize(40, 30));
    sizer->Add(child, 1, wxEXPAND);
    panel->SetSizer(sizer);
    // The minimum grows by 10 and 8, twice the left and top margins, giving 50 x 38.
    EXPECT_EQ(wxSize(40 + 10, 30 + 8), sizer->GetMinSize());
    sizer->SetDimension(wxPoint(10, 20), wxSize(100, 80));
    // Here the opposite sides are added up: 5 + 6 and 4 + 7 each take away 11, leaving 89 x 69.
    // The child starts at 10 + 5 and 20 + 4.
    EXPECT_EQ(wxRect(15, 24, 100 - 11, 80 - 11), child->GetRect());
}

// A section that doesn't exist gives white and no insets, and one without a frame gives its own
// colour. Neither sizer is handed to the panel, so the test deletes both.
TEST_F(SizerTest, MissingSectionOrFrameFillsWhiteOrWithTheColour)
{
    graphics.LoadSkin(Skin(""));
    ZKBitmapSizer* missing = new ZKBitmapSizer(wxVERTICAL, panel, wxT("Nowhere"));
    EXPECT_EQ(wxColour(255, 255, 255), missing->GetBackgroundColour());
    EXPECT_EQ(0, missing->GetLeftInset());
    wxImage white = Render(20, 20, [&](wxDC& dc) { missing->Paint(dc, 0, 0, 20, 20); });
    EXPECT_EQ(wxColour(255, 255, 255), PixelAt(white, 10, 10));
    delete missing;

    ZKBitmapSizer* coloured = new ZKBitmapSizer(wxVERTICAL, panel, wxT("NoFrame"));
    wxImage filled = Render(20, 20, [&](wxDC& dc) { coloured->Paint(dc, 5, 5, 10, 10); });
    EXPECT_EQ(wxColour(1, 2, 3), PixelAt(filled, 10, 10));
    // The painted rectangle starts at (5, 5), so this pixel must still show the surface below.
    EXPECT_EQ(kFill, PixelAt(filled, 2, 2));
    delete coloured;
}

TEST_F(SizerTest, WideBackgroundTilesDownwardsAndEndsAtTheBottom)
{
    // Wider than high, so copies are stacked downwards. The marked first row shows where each copy
    // starts.
    SaveMarked(graphics, wxT("wide.png"), 40, 10, true);
    graphics.LoadSkin(Skin("<Item Type=\"BACKGROUND\" Graphic=\"wide.png\"/>"));
    ZKBitmapSizer* sizer = new ZKBitmapSizer(wxVERTICAL, panel, wxT("Framed"));
    // 60 high: copies at 0, 10, 20, 30, 40 and the last one at 50.
    wxImage tiled = Render(120, 70, [&](wxDC& dc) { sizer->Paint(dc, 0, 5, 100, 60); });
    // Painting starts at y = 5, so the marker rows are 5, 15 and so on up to 55, and the last
    // painted row is 64.
    for (int y = 5; y < 65; ++y)
        EXPECT_EQ((y - 5) % 10 == 0 ? kMarker : kBody, PixelAt(tiled, 20, y)) << y;
    EXPECT_EQ(kFill, PixelAt(tiled, 20, 66));

    sizer->tileBackground = false;
    wxImage once = Render(120, 70, [&](wxDC& dc) { sizer->Paint(dc, 0, 5, 100, 60); });
    // Centred: x = (100 - 40) / 2, y = 5 + (60 - 10) / 2.
    EXPECT_EQ(kMarker, PixelAt(once, 30, 30));
    EXPECT_EQ(kBody, PixelAt(once, 30, 31));
    // Just left of and just above the single copy; the checks say merely that the bitmap doesn't
    // reach there, not what is drawn instead.
    EXPECT_NE(kBody, PixelAt(once, 29, 31));
    EXPECT_NE(kBody, PixelAt(once, 30, 29));
    delete sizer;
}

// Tiles start right of the 10 pixel left corner, at 10, 40 and 70. The last one spans 70 to 99 and
// overlaps the right corner at 90 to 99, so the corner must be drawn after the edge to stay
// visible at 95. The surface is wider than the frame so that drawing past its right end would show
// up.
TEST(BitmapFrameDrawing, TopEdgeTilesUpToTheRightCorner)
{
    BitmapFrame frame;
    frame.pieces[BitmapFrame::TOP] = MarkedBitmap(30, 4, false);
    wxImage corner(10, 10);
    corner.SetRGB(wxRect(0, 0, 10, 10), 255, 255, 0);
    frame.pieces[BitmapFrame::LEFTTOP] = wxBitmap(corner);
    frame.pieces[BitmapFrame::RIGHTTOP] = wxBitmap(corner);
    wxImage image = Render(130, 40, [&](wxDC& dc) {
        DrawBitmapFrame(dc, 0, 0, 100, 40, frame, wxColour(0, 0, 90));
    });
    for (int x : {10, 40, 70})
        EXPECT_EQ(kMarker, PixelAt(image, x, 2)) << x;
    EXPECT_EQ(kBody, PixelAt(image, 41, 2));
    EXPECT_EQ(wxColour(255, 255, 0), PixelAt(image, 95, 2)) << "the corner covers the last tile";
    EXPECT_EQ(kFill, PixelAt(image, 101, 2)) << "nothing beyond the rectangle";
    EXPECT_EQ(wxColour(0, 0, 90), PixelAt(image, 50, 20));
}

// Counts calls and then passes them on, so the real painting code still runs during the window
// test.
class CountingSizer : public ZKBitmapSizer
{
public:
    using ZKBitmapSizer::ZKBitmapSizer;
    void Paint(wxDC& dc, int x, int y, int w, int h) override
    {
        ++paints;
        ZKBitmapSizer::Paint(dc, x, y, w, h);
    }
    int paints = 0;
};

// Two sizers share one owner window, and both must be painted; a handler that ended the paint
// event for itself would starve the other. They sit inside a plain box sizer on a child panel, so
// attaching from the frame has to search both windows and nested sizers.
TEST_F(SizerTest, EveryAttachedSizerPaintsItsAreaOnTheOwner)
{
    graphics.LoadSkin(Skin(kPieces, "<BackgroundColor Red=\"9\" Green=\"9\" Blue=\"9\"/>"));
    wxBoxSizer* outer = new wxBoxSizer(wxVERTICAL);
    CountingSizer* first = new CountingSizer(wxHORIZONTAL, panel, wxT("Framed"));
    CountingSizer* second = new CountingSizer(wxHORIZONTAL, panel, wxT("Framed"));
    first->Add(new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxSize(50, 20)));
    second->Add(new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxSize(50, 20)));
    outer->Add(first, 1, wxEXPAND);
    outer->Add(second, 1, wxEXPAND);
    panel->SetSizer(outer);
    frame->Show();
    frame->Layout();
    EXPECT_FALSE(first->IsAttached());
    AttachBitmapSizers(frame);
    EXPECT_TRUE(first->IsAttached());
    EXPECT_TRUE(second->IsAttached());
    // Refresh merely marks the panel for repainting, so the events are pumped until both counters
    // have moved.
    panel->Refresh();
    EXPECT_TRUE(
        PumpUntil([&] { return first->paints > 0 && second->paints > 0; }, "both sizers' bitmaps to be painted"));

    // A sizer deleted before its owner leaves no handler behind.
    panel->SetSizer(nullptr, true);
    panel->Refresh();
    panel->Update();
    PumpFor(std::chrono::milliseconds(50));
}

}  // namespace
