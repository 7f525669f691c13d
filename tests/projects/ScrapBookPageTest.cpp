// The page canvas: fitting and centring, placing new elements, selecting, dragging and resizing with
// the mouse, the page XML round trip, and pages read from damaged files.
#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include <wx/ffile.h>
#include <wx/xml/xml.h>

#include "app/common/ProgramEvents.h"
#include "projects/ScrapBookFile.h"
#include "projects/ScrapBookPage.h"
#include "tests/projects/ScrapBookTestSupport.h"
#include "tests/support/GuiTestEnvironment.h"

namespace {

// The picture files that the page tests share. They are written with plain colours and known
// sizes, so a test can work out which colour belongs at a given pixel.
struct Folders {
    Folders()
        : root(ScrapTestFolder(wxT("page"))), frames(root + wxT("/SBFrames")), patterns(root + wxT("/Patterns")),
          clipart(root + wxT("/Clipart")), images(root + wxT("/Images"))
    {
        // A frame picture: its left half the corner (red), its right half the edge (green).
        wxImage frame = MakePicture(80, 40, *wxRED);
        frame.SetRGB(wxRect(40, 0, 40, 40), 0, 255, 0);
        WritePicture(frames, wxT("leaf.png"), frame);
        WritePicture(patterns, wxT("dots.png"), MakePicture(50, 30, wxColour(200, 100, 0), *wxBLACK));
        WritePicture(patterns, wxT("tiny.png"), MakePicture(1, 1, wxColour(9, 9, 9)));
        WritePicture(frames, wxT("tiny.png"), MakePicture(2, 1, wxColour(9, 9, 9)));
        WritePicture(clipart + wxT("/Animals"), wxT("cat.png"), MakePicture(60, 40, *wxBLUE, *wxWHITE));
        // A JPEG changes colours a little, so tests that need its exact pixels load this file
        // again instead of using the colours given here.
        WritePicture(images, wxT("photo.jpg"), MakePicture(400, 300, wxColour(30, 160, 90), *wxRED));
    }
    // The root has to stay first: members are initialised in the order of this declaration, and
    // the other paths are built from it.
    wxString root, frames, patterns, clipart, images;
};

// Written at the first call and then shared by the tests of this program. A test that damages or
// removes files must therefore use a folder of its own.
Folders& Data()
{
    static Folders folders;
    return folders;
}

TEST(ScrapBookPage, ThePaperIsFittedWithoutEnlargingAndCentred)
{
    // The scale is the smaller of the two ratios, but at most 1. For 1200 by 1600 in 600 by 600
    // these are 0.5 and 0.375, so 0.375; for 1200 by 1200 in 2000 by 1500 the smaller is 1.25, cut
    // to 1. A box without size gives 0.
    const struct {
        wxSize paper, box;
        float scale;
    } cases[] = {
        {{1200, 1600}, {600, 600}, 0.375f},
        {{1200, 1200}, {2000, 1500}, 1.0f},
        {{1600, 1200}, {800, 600}, 0.5f},
        {{1200, 1200}, {0, 0}, 0.0f},
    };
    PageWindow window(wxSize(600, 600));
    for (const auto& c : cases) {
        window.page->NewPage(c.paper);
        EXPECT_FLOAT_EQ(c.scale, window.page->ComputeScale(c.box)) << c.paper.x << "x" << c.paper.y;
    }
    window.page->NewPage(wxSize(1200, 1600));
    EXPECT_FLOAT_EQ(0.375f, window.page->GetScale());
    // The paper is 1200 * 0.375 = 450 pixels wide, which leaves (600 - 450) / 2 = 75 on either
    // side; its height of 600 fills the window.
    EXPECT_EQ(wxPoint(75, 0), window.page->GetOrigin());
    // The bitmap holds the paper alone, without the margins of the window.
    EXPECT_EQ(wxSize(450, 600), window.page->RenderBitmap(window.page->GetScale()).GetSize());
    EXPECT_TRUE(window.page->IsModified());
}

TEST(ScrapBookPage, NewElementsLandAtAThirdAndAQuarterOfThePaper)
{
    PageWindow window(wxSize(800, 600));
    window.page->NewPage(wxSize(1600, 1200));
    ASSERT_TRUE(window.page->AddImage(Data().images + wxT("/photo.jpg"), SBTYPE_IMAGE));
    SBItem* photo = window.page->GetSelection();
    // A photo goes to a third of the paper: 1600 / 3 = 533, truncated, and 1200 / 3 = 400.
    EXPECT_EQ(wxPoint(533, 400), wxPoint(photo->x, photo->y));
    EXPECT_TRUE(photo->selected);
    ASSERT_TRUE(window.page->AddText(wxT("Sans"), 48, false, false, false, 0, *wxBLACK));
    // There is one selection at a time; adding an element moves it to the new one and clears the
    // flag on the old.
    EXPECT_FALSE(photo->selected);
    SBText* text = window.page->GetSelectedText();
    ASSERT_TRUE(text);
    // A text goes to a quarter: 1600 / 4 and 1200 / 4.
    EXPECT_EQ(wxPoint(400, 300), wxPoint(text->x, text->y));
    EXPECT_FALSE(window.page->AddImage(Data().images + wxT("/none.jpg"), SBTYPE_IMAGE));
    // A failed add does not leave the text selected: the selection is empty afterwards, so callers
    // must check for null.
    EXPECT_EQ(nullptr, window.page->GetSelection());
    // The photo and the text; the text counts although no string was set yet.
    EXPECT_EQ(2u, window.page->GetItems().size());
}

// Paper 800 by 600 in a 1000 by 800 window: scale 1, origin (100, 100).
struct ScaleOnePage : PageWindow {
    ScaleOnePage() : PageWindow(wxSize(1000, 800), Data().frames, Data().patterns, Data().clipart)
    {
        page->NewPage(wxSize(800, 600));
    }
    // Adds an element through the page, then overwrites its place and size directly, so that tests
    // start from round numbers. The page owns the returned element, which is also the selection
    // until the next Add. Kinds other than SBTYPE_IMAGE get the clip art.
    SBItem* Add(int kind, int x, int y, int width, int height)
    {
        const wxString path
            = kind == SBTYPE_IMAGE ? Data().images + wxT("/photo.jpg") : Data().clipart + wxT("/Animals/cat.png");
        // EXPECT, as gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(page->AddImage(path, kind));
        SBItem* item = page->GetSelection();
        item->x = x;
        item->y = y;
        item->width = width;
        item->height = height;
        return item;
    }
    // From page units to window pixels. It adds the origin only, which is enough as the scale is
    // 1.
    wxPoint At(int x, int y) const { return wxPoint(100 + x, 100 + y); }
};

TEST(ScrapBookPage, AClickSelectsWithinFourPixelsAndPrefersTheUpperElement)
{
    ScaleOnePage window;
    ASSERT_FLOAT_EQ(1.0f, window.page->GetScale());
    ASSERT_EQ(wxPoint(100, 100), window.page->GetOrigin());
    // Covers x 100 to 300 and y 100 to 200. The upper one starts at (250, 150), so the two share
    // the area from there to (300, 200).
    SBItem* lower = window.Add(SBTYPE_CLIPART, 100, 100, 200, 100);
    SBItem* upper = window.Add(SBTYPE_CLIPART, 250, 150, 200, 100);
    std::vector<wxEventType> posted;
    // Both handlers write into one list, so the number of events and which came last can be
    // checked together.
    window.frame->Bind(EVT_PROJECT_ITEM_CHANGED, [&](wxCommandEvent&) { posted.push_back(EVT_PROJECT_ITEM_CHANGED); });
    window.frame->Bind(EVT_PROJECT_PAGE_CHANGED, [&](wxCommandEvent&) { posted.push_back(EVT_PROJECT_PAGE_CHANGED); });
    // Points are in page units. The rectangle is enlarged by 4 on each side, so the left limit is
    // 100 - 4 = 96: 96 still hits and 95 misses. On the right, 303 lies within 300 + 4.
    const struct {
        wxPoint point;
        SBItem* selected;
    } cases[] = {
        {{97, 120}, lower},  // 3 left of the rectangle
        {{95, 120}, nullptr},  // 5 left
        {{96, 120}, lower},  // the enlarged edge itself
        {{260, 160}, upper},  // the overlap
        {{120, 120}, lower},
        {{303, 120}, lower},
        {{700, 500}, nullptr},
    };
    for (const auto& c : cases) {
        PressAt(window.page, window.At(c.point.x, c.point.y).x, window.At(c.point.x, c.point.y).y);
        // Ends the press, so that the next one starts from a page with no drag under way.
        ReleaseAt(window.page, 0, 0);
        EXPECT_EQ(c.selected, window.page->GetSelection()) << c.point.x << "," << c.point.y;
        // The flag on the element and the selection of the page are separate records and must
        // agree after each click.
        EXPECT_EQ(c.selected == lower, lower->selected);
        EXPECT_EQ(c.selected == upper, upper->selected);
    }
    DrainGuiEvents();
    // The selection starts at the upper element and goes to lower, none, lower, upper, lower,
    // lower, none: seven clicks, of which the sixth changes nothing.
    EXPECT_EQ(6u, posted.size());  // a click on the selection again posts nothing
    window.page->AddText(wxT("Sans"), 20, false, false, false, 0, *wxBLACK);
    window.page->SetText(wxT("hello"));
    SBItem* text = window.page->GetSelection();
    // Place and size are set by hand, so the hit does not depend on how wide the font is.
    text->x = 500;
    text->y = 400;
    text->width = 50;
    text->height = 20;
    // This point lies outside the paper and clears the selection, so the next press is a real
    // change and posts an event.
    PressAt(window.page, 0, 0);  // away, then onto the text
    PressAt(window.page, window.At(510, 410).x, window.At(510, 410).y);
    DrainGuiEvents();
    // Selecting a text ends with the page event as the last one posted.
    EXPECT_EQ(EVT_PROJECT_PAGE_CHANGED, posted.back());
}

TEST(ScrapBookPage, DraggingMovesAndResizesByTheHandleGrabbed)
{
    // Rectangles are in page units. A photo keeps its ratio: 400 by 200 made 40 wider becomes 440
    // by 220. At 400 by 300 the height would be 330, and truncation makes it 329. From the
    // top-left, the corner at (500, 400) stays, so the new place is 500 - 440 = 60 and 400 - 329 =
    // 71. Clip art changes only the side that is pulled.
    const struct {
        const char* what;
        int kind;
        wxRect start;
        wxPoint grab;  // relative to the element's top-left corner
        wxPoint move;
        // A step that breaks a limit is refused whole, not cut to fit. A width of 200 - 195 = 5 is
        // below 10, so 200 stays; x 100 - 150 is off the paper, so 100 stays. The last photo would
        // be 600 by 450 and end at y 730 on a paper 600 high.
        wxRect end;
    } cases[] = {
        {"photo bottom-right corner", SBTYPE_IMAGE, {100, 100, 400, 200}, {398, 198}, {40, 0}, {100, 100, 440, 220}},
        {"photo right edge keeps its ratio", SBTYPE_IMAGE, {100, 100, 400, 300}, {398, 150}, {40, 0},
            {100, 100, 440, 329}},
        {"photo top-left keeps the opposite corner", SBTYPE_IMAGE, {100, 100, 400, 300}, {1, 1}, {-40, 0},
            {60, 71, 440, 329}},
        {"photo moved", SBTYPE_IMAGE, {100, 100, 400, 300}, {200, 150}, {30, -20}, {130, 80, 400, 300}},
        {"clip art right edge", SBTYPE_CLIPART, {100, 100, 200, 100}, {199, 50}, {50, 0}, {100, 100, 250, 100}},
        {"clip art left edge", SBTYPE_CLIPART, {100, 100, 200, 100}, {0, 50}, {-30, 0}, {70, 100, 230, 100}},
        {"clip art bottom edge", SBTYPE_CLIPART, {100, 100, 200, 100}, {100, 99}, {0, 25}, {100, 100, 200, 125}},
        {"never smaller than 10 pixels", SBTYPE_CLIPART, {100, 100, 200, 100}, {199, 50}, {-195, 0},
            {100, 100, 200, 100}},
        {"never out of the paper", SBTYPE_CLIPART, {100, 100, 200, 100}, {100, 50}, {-150, 0}, {100, 100, 200, 100}},
        {"a proportional resize past the paper is refused", SBTYPE_IMAGE, {100, 280, 400, 300}, {398, 150}, {200, 0},
            {100, 280, 400, 300}},
    };
    for (const auto& c : cases) {
        // A new page for each case, so no selection or drag mode is carried over.
        ScaleOnePage window;
        SBItem* item = window.Add(c.kind, c.start.x, c.start.y, c.start.width, c.start.height);
        // The grab point is relative to the element, so it is added to the start before going to
        // window pixels.
        const wxPoint from = window.At(c.start.x + c.grab.x, c.start.y + c.grab.y);
        PressAt(window.page, from.x, from.y);
        // The first motion picks the handle; the move comes in one step (the ratio of a photo is taken
        // anew at every step, so several steps truncate several times).
        DragTo(window.page, from.x, from.y);
        DragTo(window.page, from.x + c.move.x, from.y + c.move.y);
        ReleaseAt(window.page, from.x + c.move.x, from.y + c.move.y);
        EXPECT_EQ(c.end, wxRect(item->x, item->y, item->width, item->height)) << c.what;
        // Releasing the button must end the drag, or later motions would go on changing the
        // element.
        EXPECT_EQ(ScrapBookPage::DRAG_NONE, window.page->GetDragMode()) << c.what;
    }
}

TEST(ScrapBookPage, ATextOnlyMovesWhereverItIsGrabbed)
{
    ScaleOnePage window;
    window.page->AddText(wxT("Sans"), 20, false, false, false, 0, *wxBLACK);
    window.page->SetText(wxT("moving"));
    SBItem* text = window.page->GetSelection();
    text->x = 100;
    text->y = 100;
    window.page->RenderBitmap(1.0f);  // measures the text
    // Taken only after the page was drawn, because a text gets its width and height from being
    // measured.
    const wxSize size(text->width, text->height);
    const wxPoint corner = window.At(100 + size.x - 1, 100 + size.y - 1);
    // The bottom-right corner, where a photo or clip art would be resized. HandleTest takes page
    // units, whereas PressAt below takes window pixels, hence the two forms of the same point.
    EXPECT_EQ(ScrapBookPage::DRAG_MOVE, window.page->HandleTest(wxPoint(100 + size.x - 1, 100 + size.y - 1)));
    PressAt(window.page, corner.x, corner.y);
    DragTo(window.page, corner.x + 30, corner.y + 10);
    // Moved from (100, 100) by (30, 10), with the measured size unchanged.
    EXPECT_EQ(wxRect(130, 110, size.x, size.y), wxRect(text->x, text->y, text->width, text->height));
}

TEST(ScrapBookPage, AReadOnlyPageLetsClicksThroughAndRefusesEdits)
{
    ScaleOnePage window;
    SBItem* art = window.Add(SBTYPE_CLIPART, 100, 100, 200, 100);
    wxXmlNode page(wxXML_ELEMENT_NODE, wxT("Page1"));
    window.page->SavePage(&page);
    // The third argument is what differs from the editable loads in the other tests. There is no
    // images folder here, and none is needed, as the page holds clip art alone.
    window.page->LoadPage(&page, nullptr, false, true);
    EXPECT_FALSE(window.page->IsEditable());
    ASSERT_EQ(1u, window.page->GetItems().size());
    // Loading builds new elements, so the pointer from Add must not be used any more and is
    // fetched again.
    art = window.page->GetItems()[0];
    PressAt(window.page, window.At(150, 150).x, window.At(150, 150).y);
    EXPECT_EQ(nullptr, window.page->GetSelection());
    EXPECT_FALSE(window.page->AddImage(Data().images + wxT("/photo.jpg"), SBTYPE_IMAGE));
    EXPECT_FALSE(window.page->AddText(wxT("Sans"), 20, false, false, false, 0, *wxBLACK));
    EXPECT_FALSE(window.page->SetPattern(Data().patterns + wxT("/dots.png")));
    window.page->SetPageColour(*wxRED);
    // SetPageColour reports nothing here, so the refusal shows only in the colour that stayed
    // white.
    EXPECT_EQ(*wxWHITE, window.page->GetPageColour());
    EXPECT_FALSE(window.page->DeleteSelected());
    EXPECT_EQ(wxRect(100, 100, 200, 100), wxRect(art->x, art->y, art->width, art->height));
}

TEST(ScrapBookPage, RestackingAndDeletingChangeTheDrawingOrder)
{
    ScaleOnePage window;
    SBItem* first = window.Add(SBTYPE_CLIPART, 10, 10, 60, 40);
    SBItem* second = window.Add(SBTYPE_CLIPART, 20, 20, 60, 40);
    // Cleared so that the check at the end proves that restacking and deleting mark the page as
    // changed.
    window.page->SetModified(false);
    ASSERT_EQ(second, window.page->GetSelection());
    EXPECT_TRUE(window.page->SendToBack());
    // The list is in drawing order, the backmost first, so sending to the back moves an element to
    // its front.
    EXPECT_EQ((SBItemList {second, first}), window.page->GetItems());
    EXPECT_TRUE(window.page->BringToFront());
    EXPECT_EQ((SBItemList {first, second}), window.page->GetItems());
    // The page frees what it deletes, so from here on "second" is compared with nothing and not
    // followed.
    EXPECT_TRUE(window.page->DeleteSelected());
    EXPECT_EQ((SBItemList {first}), window.page->GetItems());
    EXPECT_EQ(nullptr, window.page->GetSelection());
    // Without a selection there is nothing to move, and the call says so by returning false.
    EXPECT_FALSE(window.page->BringToFront());
    EXPECT_TRUE(window.page->IsModified());
}

// Draws at the scale given, not at that of the window, and returns the pixels as an image.
wxImage Pixels(ScrapBookPage* page, float scale) { return page->RenderBitmap(scale).ConvertToImage(); }

// Compares the colour bytes exactly. A picture that is not valid never equals another, so two
// failed drawings do not pass as a match. The sizes are compared first, as std::equal would
// otherwise read past the shorter buffer.
bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize()
        && std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

TEST(ScrapBookPage, APageSavedReadAndSavedAgainGivesTheSameXmlAndPixels)
{
    PageWindow window(wxSize(600, 600), Data().frames, Data().patterns, Data().clipart);
    ScrapBookPage* page = window.page;
    page->SetImagesFolder(Data().images);
    page->NewPage(wxSize(1200, 1600));
    ASSERT_TRUE(page->SetPattern(Data().patterns + wxT("/dots.png")));
    ASSERT_TRUE(page->SetFrame(Data().frames + wxT("/leaf.png")));
    ASSERT_TRUE(page->AddImage(Data().images + wxT("/photo.jpg"), SBTYPE_IMAGE));
    ASSERT_TRUE(page->AddImage(Data().clipart + wxT("/Animals/cat.png"), SBTYPE_CLIPART));
    ASSERT_TRUE(page->AddText(wxT("Sans"), 48, true, false, true, SBALIGN_CENTRE, wxColour(200, 0, 50)));
    // Angle brackets, an ampersand, quotes and a line break: the characters that escaping has to
    // carry through the file.
    page->SetText(wxT("Summer <2009> & \"friends\"\nsecond line"));
    // The fitted and the full scale are both kept, as rounding that agrees at one may differ at
    // the other.
    const wxImage before = Pixels(page, 0.375f);
    const wxImage full = Pixels(page, 1.0f);

    wxXmlNode first(wxXML_ELEMENT_NODE, wxT("Page1"));
    // A child left from an earlier save. SavePage must replace what the node holds, or each save
    // would add the page once more.
    first.AddChild(new wxXmlNode(wxXML_ELEMENT_NODE, wxT("Stale")));
    ASSERT_TRUE(page->SavePage(&first));
    const wxString text = XmlText(&first);
    EXPECT_EQ(wxNOT_FOUND, text.Find(wxT("Stale")));
    const wxXmlNode* child = first.GetChildren();
    std::vector<wxString> names;
    for (; child; child = child->GetNext())
        names.push_back(child->GetName());
    // The paper comes first and the elements last, in drawing order. There is no PageColor,
    // because a pattern is set.
    EXPECT_EQ((std::vector<wxString> {
                  wxT("PaperSize"), wxT("PagePattern"), wxT("PageFrame"), wxT("Image"), wxT("Clipart"), wxT("Text")}),
        names);

    // Read back through text, as from the file, into a page that showed something else.
    std::unique_ptr<wxXmlNode> parsed(ParseElement(text));
    ASSERT_TRUE(parsed);
    PageWindow other(wxSize(600, 600), Data().frames, Data().patterns, Data().clipart);
    // Paper in the other direction, so a load that ignored the saved size would show in both the
    // XML and the pixels.
    other.page->NewPage(wxSize(1600, 1200));
    other.page->SetModified(false);
    ASSERT_TRUE(other.page->LoadPage(parsed.get(), &Data().images, true, true));
    // Reading a page does not count as an edit, so a project that was only opened needs no save.
    EXPECT_FALSE(other.page->IsModified());
    EXPECT_EQ(wxT("dots.png"), other.page->GetPatternName());
    EXPECT_EQ(wxT("leaf.png"), other.page->GetFrameName());
    wxXmlNode second(wxXML_ELEMENT_NODE, wxT("Page1"));
    other.page->SavePage(&second);
    EXPECT_EQ(text, XmlText(&second));
    EXPECT_TRUE(SamePixels(before, Pixels(other.page, 0.375f)));
    EXPECT_TRUE(SamePixels(full, Pixels(other.page, 1.0f)));
}

// A page keeps what it drew between repaints; whatever changes in turn, each repaint shows the pixels
// of a page with the same contents that never painted before.
TEST(ScrapBookPage, EveryRepaintAfterAChangeShowsWhatAFreshPageShows)
{
    // What a page should look like after one step. The steps run in order on one page, and each
    // differs from the one before in a single respect, so a failure points at what was wrongly
    // kept.
    struct Look {
        const char* what;
        wxColour colour;
        wxString pattern;  // empty: none
        wxString frame;
        int photoX;
        float scale;
    };
    const wxString dots = Data().patterns + wxT("/dots.png");
    const wxString leaf = Data().frames + wxT("/leaf.png");
    // A drag from 100 to 108 is small on purpose: at 0.375 it moves the photo from pixel 37 to 40,
    // so most of its area is drawn over its old place. Taking pattern or frame away again must
    // uncover the colour set earlier.
    const std::vector<Look> looks = {
        {"first paint", *wxWHITE, wxT(""), wxT(""), 100, 0.375f},
        {"photo dragged", *wxWHITE, wxT(""), wxT(""), 108, 0.375f},
        {"dragged back", *wxWHITE, wxT(""), wxT(""), 100, 0.375f},
        {"another colour", wxColour(10, 200, 30), wxT(""), wxT(""), 100, 0.375f},
        {"a pattern", wxColour(10, 200, 30), dots, wxT(""), 100, 0.375f},
        {"a frame", wxColour(10, 200, 30), dots, leaf, 100, 0.375f},
        {"another scale", wxColour(10, 200, 30), dots, leaf, 100, 0.5f},
        {"dragged with pattern and frame", wxColour(10, 200, 30), dots, leaf, 140, 0.5f},
        {"pattern gone", wxColour(10, 200, 30), wxT(""), leaf, 140, 0.5f},
        {"frame gone", wxColour(10, 200, 30), wxT(""), wxT(""), 140, 0.5f},
    };
    // Only what differs is set, so a page that changes nothing but the photo keeps its pattern and frame.
    auto apply = [](ScrapBookPage* page, const Look& look, SBItem* photo) {
        // The colour goes first, because setting one removes the pattern; the other way round a
        // fresh page would lose the pattern it was just given.
        if (page->GetPageColour() != look.colour)
            page->SetPageColour(look.colour);
        if (look.pattern.IsEmpty() && page->HasPattern())
            page->ClearPattern();
        // Looks only at whether there is a pattern, not at which one, so a step that swaps one
        // pattern for another would need a ClearPattern first.
        if (!look.pattern.IsEmpty() && !page->HasPattern()) {
            ASSERT_TRUE(page->SetPattern(look.pattern));
        }
        if (look.frame.IsEmpty() && page->HasFrame())
            page->ClearFrame();
        if (!look.frame.IsEmpty() && !page->HasFrame()) {
            ASSERT_TRUE(page->SetFrame(look.frame));
        }
        // Written straight into the element without telling the page, so the page has to notice by
        // itself that what it drew is out of date.
        photo->x = look.photoX;
    };
    auto addPhoto = [](ScrapBookPage* page) {
        EXPECT_TRUE(page->AddImage(Data().images + wxT("/photo.jpg"), SBTYPE_IMAGE));
        SBItem* photo = page->GetSelection();
        photo->y = 900;
        return photo;
    };
    PageWindow window(wxSize(600, 600), Data().frames, Data().patterns, Data().clipart);
    window.page->NewPage(wxSize(1200, 1600));
    SBItem* photo = addPhoto(window.page);
    for (const Look& look : looks) {
        apply(window.page, look, photo);
        // Built anew for each step and drawn once, so it has nothing kept from earlier that could
        // be wrong.
        PageWindow fresh(wxSize(600, 600), Data().frames, Data().patterns, Data().clipart);
        fresh.page->NewPage(wxSize(1200, 1600));
        apply(fresh.page, look, addPhoto(fresh.page));
        EXPECT_TRUE(SamePixels(Pixels(fresh.page, look.scale), Pixels(window.page, look.scale))) << look.what;
    }
}

// Each photo shows as the toolkit's nearest resample of the whole photo to its drawn size, cut by the
// paper, the later ones over the earlier; sizes and places in pixels are the page units times the
// scale, each truncated.
TEST(ScrapBookPage, PhotosShowAsTheirWholeScaledPicturesCutByThePaper)
{
    // Page units, as stored in the elements; the lambda "scaled" below turns them into pixels.
    struct Placed {
        int x, y, width, height;
    };
    struct Look {
        const char* what;
        float scale;
        std::vector<Placed> photos;
    };
    // Chosen to meet each side of the paper: places below zero cut a photo at the left and top,
    // and 900 + 600 passes the right edge of 1200. The case at scale 1 draws the photo at its own
    // 400 by 300, where no resampling is needed.
    const std::vector<Look> looks = {
        {"inside, overlapping", 0.375f, {{100, 120, 400, 300}, {300, 250, 500, 420}}},
        {"past every edge", 0.375f, {{-150, -90, 700, 500}, {900, 1300, 600, 700}}},
        {"enlarged past the right and bottom", 0.5f, {{700, 1100, 1300, 900}}},
        {"at the photo's own size", 1.0f, {{17, 33, 400, 300}, {-11, 250, 400, 300}}},
        {"small scale", 0.1f, {{0, 0, 1200, 1600}, {37, 41, 133, 97}}},
    };
    // Loaded from the file, so the expected pixels carry the same JPEG loss as those the page
    // draws.
    const wxImage photo(Data().images + wxT("/photo.jpg"));
    ASSERT_TRUE(photo.IsOk());
    for (const Look& look : looks) {
        PageWindow window(wxSize(600, 600), Data().frames, Data().patterns, Data().clipart);
        window.page->NewPage(wxSize(1200, 1600));
        window.page->SetPageColour(wxColour(250, 240, 10));
        // Has to do the sum in float and cut towards zero as the page does. For -150 at 0.375 that
        // is -56.25, cut to -56; rounding down would give -57 and shift the photo by a pixel.
        const auto scaled = [&](int v) { return static_cast<int>(static_cast<float>(v) * look.scale); };
        // The false leaves the pixels unset, which is fine as the next line fills the whole
        // picture.
        wxImage expected(scaled(1200), scaled(1600), false);
        expected.SetRGB(wxRect(expected.GetSize()), 250, 240, 10);
        for (const Placed& placed : look.photos) {
            ASSERT_TRUE(window.page->AddImage(Data().images + wxT("/photo.jpg"), SBTYPE_IMAGE));
            SBItem* item = window.page->GetSelection();
            item->x = placed.x;
            item->y = placed.y;
            item->width = placed.width;
            item->height = placed.height;
            // Paste drops what falls outside the picture, also for negative places, and pasting in
            // list order puts later photos over earlier ones.
            expected.Paste(photo.Scale(scaled(placed.width), scaled(placed.height), wxIMAGE_QUALITY_NEAREST),
                scaled(placed.x), scaled(placed.y));
        }
        EXPECT_TRUE(SamePixels(expected, Pixels(window.page, look.scale))) << look.what;
        // Drawn again from what it kept.
        EXPECT_TRUE(SamePixels(expected, Pixels(window.page, look.scale))) << look.what;
    }
}

// The page draws into the bitmap it handed out last only once nobody holds that bitmap any more.
TEST(ScrapBookPage, ABitmapHandedOutKeepsItsPixelsWhenThePageIsDrawnAgain)
{
    PageWindow window(wxSize(600, 600), Data().frames, Data().patterns, Data().clipart);
    window.page->NewPage(wxSize(1200, 1600));
    ASSERT_TRUE(window.page->AddImage(Data().images + wxT("/photo.jpg"), SBTYPE_IMAGE));
    SBItem* photo = window.page->GetSelection();
    // A wxBitmap is counted by reference, so this copy shares its pixels with whatever the page
    // kept. That is what would make drawing into the same bitmap visible here.
    const wxBitmap held = window.page->RenderBitmap(0.375f);
    // A copy of the pixels, independent of the bitmap, to compare with later.
    const wxImage first = held.ConvertToImage();
    // 200 units are 75 pixels at this scale, far enough for the pictures to differ.
    photo->x += 200;
    const wxImage moved = Pixels(window.page, 0.375f);
    // Proves that the page really drew something else; without it the next check would show
    // nothing.
    EXPECT_FALSE(SamePixels(first, moved));
    EXPECT_TRUE(SamePixels(first, held.ConvertToImage()));
    photo->x -= 200;
    // Pixels lets go of its bitmap on return, so from here the page may draw into the one it used
    // last, and the result must still be right in both places.
    EXPECT_TRUE(SamePixels(first, Pixels(window.page, 0.375f)));
    photo->x += 200;
    EXPECT_TRUE(SamePixels(moved, Pixels(window.page, 0.375f)));
}

TEST(ScrapBookPage, ThePageColourIsWrittenOnlyWithoutAPattern)
{
    PageWindow window(wxSize(300, 300), Data().frames, Data().patterns, Data().clipart);
    window.page->NewPage(wxSize(1200, 1200));
    // Set before the pattern, since a colour set afterwards would remove it.
    window.page->SetPageColour(wxColour(1, 2, 3));
    window.page->SetPattern(Data().patterns + wxT("/dots.png"));
    wxXmlNode page(wxXML_ELEMENT_NODE, wxT("Page1"));
    window.page->SavePage(&page);
    EXPECT_TRUE(XmlText(&page).Contains(wxT("<PagePattern Name=\"dots.png\"/>")));
    EXPECT_FALSE(XmlText(&page).Contains(wxT("PageColor")));
    window.page->ClearPattern();
    // The same node is written again: the pattern element must be gone, and the colour set before
    // the pattern is back.
    window.page->SavePage(&page);
    EXPECT_TRUE(XmlText(&page).Contains(
        wxT("<PaperSize Width=\"1200\" Height=\"1200\"/>\n <PageColor Red=\"1\" Green=\"2\" Blue=\"3\"/>")));
    // A colour removes the pattern; a picture that does not load removes it too.
    window.page->SetPattern(Data().patterns + wxT("/dots.png"));
    window.page->SetPageColour(*wxWHITE);
    EXPECT_FALSE(window.page->HasPattern());
    window.page->SetPattern(Data().patterns + wxT("/dots.png"));
    // A failed SetPattern does not fall back to the pattern that was there: both the picture and
    // its name are gone.
    EXPECT_FALSE(window.page->SetPattern(Data().patterns + wxT("/none.png")));
    EXPECT_FALSE(window.page->HasPattern());
    EXPECT_TRUE(window.page->GetPatternName().IsEmpty());
    EXPECT_FALSE(window.page->SetFrame(Data().frames + wxT("/none.png")));
    EXPECT_TRUE(window.page->GetFrameName().IsEmpty());
}

TEST(ScrapBookPage, PatternAndFrameAreDrawnAtTheirPixelSizeInPageUnits)
{
    PageWindow window(wxSize(300, 300), Data().frames, Data().patterns, Data().clipart);
    // Smaller than the other papers, so a few tiles cover it and the points below are easy to work
    // out.
    window.page->NewPage(wxSize(400, 300));
    window.page->SetPattern(Data().patterns + wxT("/dots.png"));
    wxImage image = Pixels(window.page, 1.0f);
    // The 50 by 30 tile repeats from the top-left corner: its black diagonal starts again at x 50.
    for (const wxPoint p : {wxPoint(0, 0), wxPoint(50, 0), wxPoint(52, 2), wxPoint(100, 30), wxPoint(360, 280)})
        EXPECT_EQ(0, image.GetRed(p.x, p.y)) << p.x << "," << p.y;
    // The last pixel of the first row of the tile, off the diagonal, so it shows the ground
    // colour.
    EXPECT_EQ(200, image.GetRed(49, 0));
    window.page->SetFrame(Data().frames + wxT("/leaf.png"));
    image = Pixels(window.page, 1.0f);
    // An 80 by 40 frame shows at half size: 20 by 20 red corners, 20 by 20 green edges.
    const struct {
        wxPoint p;
        wxColour colour;
    } expected[] = {{{0, 0}, *wxRED}, {{19, 19}, *wxRED}, {{399, 0}, *wxRED}, {{0, 299}, *wxRED}, {{399, 299}, *wxRED},
        {{25, 5}, *wxGREEN}, {{5, 150}, *wxGREEN}, {{395, 150}, *wxGREEN}, {{200, 295}, *wxGREEN}};
    // The points lie at the far ends of the corners and inside all four edges, so a piece that is
    // missing, misplaced or of the wrong size shows the pattern or the wrong colour. At (19, 19)
    // is the last pixel of the first corner.
    for (const auto& e : expected)
        EXPECT_EQ(
            e.colour, wxColour(image.GetRed(e.p.x, e.p.y), image.GetGreen(e.p.x, e.p.y), image.GetBlue(e.p.x, e.p.y)))
            << e.p.x << "," << e.p.y;
}

// A picture whose scaled size comes to 0 pixels must neither stall nor leave the page undrawn.
TEST(ScrapBookPage, PicturesScaledToNothingDoNotStallThePage)
{
    PageWindow window(wxSize(300, 300), Data().frames, Data().patterns, Data().clipart);
    window.page->NewPage(wxSize(1200, 1600));
    // One pixel at scale 0.1 truncates to 0, and a loop that moves on by the tile's width would
    // never end.
    ASSERT_TRUE(window.page->SetPattern(Data().patterns + wxT("/tiny.png")));
    ASSERT_TRUE(window.page->SetFrame(Data().frames + wxT("/tiny.png")));
    const wxImage image = Pixels(window.page, 0.1f);
    ASSERT_EQ(wxSize(120, 160), image.GetSize());
    // The pattern still shows in its own colour although its tile has no size at this scale.
    EXPECT_EQ(9, image.GetRed(60, 80));
    window.page->Refresh();
    // Update repaints at once, so the drawing in the window is tried as well as the one into a
    // bitmap.
    window.page->Update();
}

TEST(ScrapBookPage, DamagedPagesLoadWhatTheyCanAndNeverBreakThePaper)
{
    // A paper size is taken only when both sides are usable: a width of 900 without a height is
    // dropped, and the size from before the load stays. An element that cannot be used is skipped,
    // and those after it are still read.
    const struct {
        const char* what;
        const char* xml;
        wxSize paper;
        size_t items;
    } cases[] = {
        {"no paper size keeps the last one", "<Page1><PageColor Red=\"5\"/></Page1>", {1200, 1600}, 0},
        {"zero paper", "<Page1><PaperSize Width=\"0\" Height=\"0\"/></Page1>", {1200, 1600}, 0},
        {"missing height", "<Page1><PaperSize Width=\"900\"/></Page1>", {1200, 1600}, 0},
        {"negative paper", "<Page1><PaperSize Width=\"-5\" Height=\"100\"/></Page1>", {1200, 1600}, 0},
        {"huge paper", "<Page1><PaperSize Width=\"1000000000\" Height=\"1000000000\"/></Page1>", {1200, 1600}, 0},
        {"good paper", "<Page1><PaperSize Width=\"1600\" Height=\"1200\"/></Page1>", {1600, 1200}, 0},
        {"an empty text is left out", "<Page1><Text><String></String></Text><Text><String>a</String></Text></Page1>",
            {1200, 1600}, 1},
        {"text before the paper size",
            "<Page1><Text><Font Size=\"20\"/><String>a</String></Text><PaperSize Width=\"1600\" "
            "Height=\"1200\"/></Page1>",
            {1600, 1200}, 1},
        {"names leaving their folders",
            "<Page1><Image Name=\"../Patterns/dots.png\" Width=\"5\" Height=\"5\"/>"
            "<Clipart Category=\"..\" Name=\"Images/photo.jpg\"/><PagePattern Name=\"../Images/photo.jpg\"/>"
            "<PageFrame Name=\"../SBFrames/leaf.png\"/></Page1>",
            {1200, 1600}, 0},
        {"unknown elements and missing files",
            "<Page1><Sticker/><Image Name=\"gone.jpg\"/><Image Name=\"photo.jpg\"/></Page1>", {1200, 1600}, 1},
        {"huge and negative places",
            "<Page1><Image Name=\"photo.jpg\" PosX=\"-2147483648\" PosY=\"99999999999\" Width=\"2147483647\" "
            "Height=\"-1\"/>"
            "<Clipart Category=\"Animals\" Name=\"cat.png\" PosX=\"-10\" Width=\"100000000\" "
            "Height=\"100000000\"/></Page1>",
            {1200, 1600}, 2},
    };
    for (const auto& c : cases) {
        // A new page of 1200 by 1600 for each case, which is the size the refused papers must
        // leave in place.
        PageWindow window(wxSize(300, 400), Data().frames, Data().patterns, Data().clipart);
        window.page->NewPage(wxSize(1200, 1600));
        std::unique_ptr<wxXmlNode> node(ParseElement(wxString::FromUTF8(c.xml)));
        ASSERT_TRUE(node) << c.what;
        // Damage inside a page does not make the load fail; it returns true with whatever could be
        // read.
        EXPECT_TRUE(window.page->LoadPage(node.get(), &Data().images, true, true)) << c.what;
        EXPECT_EQ(c.paper, window.page->GetPaperSize()) << c.what;
        // In the case of names leaving their folders the files do exist at those paths, so 0
        // elements means that the names were refused, not that the files were missing.
        EXPECT_EQ(c.items, window.page->GetItems().size()) << c.what;
        EXPECT_FALSE(window.page->HasPattern()) << c.what;
        EXPECT_FALSE(window.page->HasFrame()) << c.what;
        // A paper of no or negative size would break the scale, and everything drawn depends on
        // it.
        EXPECT_GT(window.page->GetScale(), 0.0f) << c.what;
        EXPECT_TRUE(window.page->RenderBitmap(window.page->GetScale()).IsOk()) << c.what;
        // The full scale is tried too, as huge sizes grow with it and overflow sooner than in the
        // small window.
        EXPECT_TRUE(window.page->RenderBitmap(1.0f).IsOk()) << c.what;
        window.page->Update();
    }
}

TEST(ScrapBookPage, ThePageIsSavedAsAnImageAtItsPaperSize)
{
    PageWindow window(wxSize(300, 400), Data().frames, Data().patterns, Data().clipart);
    window.page->NewPage(wxSize(1200, 1600));
    window.page->SetPageColour(wxColour(250, 10, 10));
    const wxString folder = ScrapTestFolder(wxT("export"));
    for (const wxString name : {wxT("page.jpg"), wxT("page.png")}) {
        // The window is only 300 by 400, so a file of 1200 by 1600 shows that the export does not
        // use the scale on screen.
        ASSERT_TRUE(window.page->SaveImage(folder + wxT("/") + name));
        wxImage image(folder + wxT("/") + name);
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(wxSize(1200, 1600), image.GetSize());
        // JPEG does not keep colours exactly, hence the 4 levels of tolerance; the PNG passes the
        // same check.
        EXPECT_NEAR(250, image.GetRed(600, 800), 4);
    }
    // SaveImage does not make the folder: the caller must, and gets false when it is not there.
    EXPECT_FALSE(window.page->SaveImage(folder + wxT("/missing/page.jpg")));
}

}  // namespace

// A photo of the page that does not load (a truncated copy) is not shown, but a save writes its element
// back as it was, in its place, and the project's save leaves its file in Images/.
TEST(ScrapBookPage, AnImageThatDoesNotLoadStaysListedAndOnDisk)
{
    // A folder of its own, since this test saves the project, and that deletes files.
    const wxString project = ScrapTestFolder(wxT("unshown"));
    const wxString images = project + wxT("/Images");
    WritePicture(images, wxT("photo.jpg"), MakePicture(400, 300, wxColour(30, 160, 90), *wxRED));
    {
        // The block closes both files at its end, so the cut copy is complete on disk before the
        // page reads it.
        wxFFile whole(images + wxT("/photo.jpg"), wxT("rb"));
        std::vector<char> bytes(200);
        // Makes sure that the photo has at least 200 bytes; only the start of the picture gets
        // into the copy.
        ASSERT_EQ(bytes.size(), whole.Read(bytes.data(), bytes.size()));
        wxFFile cut(images + wxT("/cut.jpg"), wxT("wb"));
        cut.Write(bytes.data(), bytes.size());
    }
    const wxString unshown = wxT("<Image Name=\"cut.jpg\" PosX=\"100\" PosY=\"200\" Width=\"300\" Height=\"400\" Angle=\"0\"/>");
    std::unique_ptr<wxXmlNode> root(ParseElement(
        wxT("<ScrapBook><Page1><PaperSize Width=\"1200\" Height=\"1600\"/>"
            "<Image Name=\"photo.jpg\" PosX=\"10\" PosY=\"20\" Width=\"400\" Height=\"300\"/>") + unshown +
        wxT("<Text><String>after</String></Text></Page1></ScrapBook>")));
    ASSERT_TRUE(root);
    // Belongs to the root. The page is saved into this same node, which puts the result into the
    // project that is saved below.
    wxXmlNode* pageNode = root->GetChildren();
    PageWindow window(wxSize(300, 400), Data().frames, Data().patterns, Data().clipart);
    ASSERT_TRUE(window.page->LoadPage(pageNode, &images, true, true));
    // The photo and the text. The cut photo is no element of the list, so it can be neither drawn
    // nor selected.
    ASSERT_EQ(2u, window.page->GetItems().size()) << "the cut photo is not shown";
    ASSERT_TRUE(window.page->SavePage(pageNode));

    std::vector<wxString> names;
    const wxXmlNode* kept = nullptr;
    for (const wxXmlNode* child = pageNode->GetChildren(); child; child = child->GetNext()) {
        names.push_back(child->GetName() + wxT(":") + child->GetAttribute(wxT("Name")));
        if (child->GetAttribute(wxT("Name")) == wxT("cut.jpg"))
            kept = child;
    }
    // The cut photo keeps its place between the photo and the text, although the list of elements
    // has a gap there. PageColor is new: the page has no pattern, so a save writes its colour.
    EXPECT_EQ((std::vector<wxString>{wxT("PaperSize:"), wxT("PageColor:"), wxT("Image:photo.jpg"), wxT("Image:cut.jpg"),
                  wxT("Text:")}),
        names);
    ASSERT_NE(nullptr, kept);
    // Place and size must come back as they were read, not as values from a picture that did not
    // load.
    for (const auto& attribute : {std::make_pair(wxT("PosX"), wxT("100")), std::make_pair(wxT("PosY"), wxT("200")),
             std::make_pair(wxT("Width"), wxT("300")), std::make_pair(wxT("Height"), wxT("400"))})
        EXPECT_EQ(attribute.second, kept->GetAttribute(attribute.first)) << attribute.first;

    // A good save replaces the root, so pageNode and kept point into a freed tree after this line.
    // The clean-up goes by the names in the XML, which is why the element written back is what
    // protects the file.
    ASSERT_TRUE(SaveScrapBookProject(project, images, root));
    EXPECT_TRUE(wxFileExists(images + wxT("/cut.jpg"))) << "its file stays";
    EXPECT_TRUE(wxFileExists(images + wxT("/photo.jpg")));
}
