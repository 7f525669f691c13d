/*
 * Drives the skinned bitmap buttons by sending them synthetic mouse events and checks their size,
 * look, clicks, captions and tooltips, plus the function that shortens captions. A fixture writes
 * images into a graphics folder, builds buttons on a frame and counts the button events that
 * bubble up to it. Mouse events are handled at once, but the resulting click is queued, so pending
 * events must be run before the counter means anything. Translation tests install a catalogue
 * first, and the fixture clears it afterwards. One test goes past the object's state and reads the
 * drawn pixels back from the screen.
 */
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/tooltip.h>
#include <wx/utils.h>

#include "ControlsTestSupport.h"
#include "app/common/AppResources.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapButton.h"

namespace {

// Hands the event straight to the window's handler, so it is processed before Send returns and the
// real pointer plays no part. The default position (5, 5) lies within the 100 x 40 buttons that
// MakeButton creates. Object and id are filled in by hand because an event built in code carries
// neither.
void Send(wxWindow* window, wxEventType type, int x = 5, int y = 5)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(window);
    event.SetId(window->GetId());
    window->GetEventHandler()->ProcessEvent(event);
}

class ButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Five look cells side by side, so a button made from this picture is 500 / 5 = 100 wide
        // and 40 high.
        graphics.WriteImage(wxT("button.png"), 500, 40);
        frame = new wxFrame(nullptr, wxID_ANY, wxT("buttons"));
        // Command events propagate from a child to its parents, so one binding on the frame hears
        // the buttons created on it. The handler captures the fixture, which outlives the frame's
        // use in the test.
        frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
            ++clicks;
            lastId = event.GetId();
        });
    }
    void TearDown() override
    {
        // Destroying a top-level window is deferred, so pending events are run before the
        // catalogue is cleared and the fixture's members go away.
        frame->Destroy();
        RunPendingEvents();
        ClearCatalogue();
    }
    // The frame becomes the parent and deletes the button with itself, so tests need not free the
    // result. The default id is the one the click test expects back in lastId.
    ZKBitmapButton* MakeButton(int id = 6004)
    {
        return new ZKBitmapButton(frame, id, graphics.Path(wxT("button.png")));
    }

    GraphicsFolder graphics;
    wxFrame* frame = nullptr;
    int clicks = 0;
    int lastId = 0;
};

TEST_F(ButtonTest, OneCellOfTheStateBitmapIsTheButtonSize)
{
    // The cell width is the bitmap width divided by five with the remainder dropped: 502 / 5 gives
    // 100 and leaves two columns unused, and 5 / 5 gives the smallest cell, one pixel. The height
    // is taken over unchanged.
    struct Case { int width, height, cellWidth; } cases[] = {{500, 40, 100}, {502, 40, 100}, {5, 3, 1}};
    for (const Case& c : cases) {
        // The width goes into the name so that each case loads its own file, and the name is
        // compared again below without its folder.
        const wxString name = wxString::Format(wxT("b%d.png"), c.width);
        graphics.WriteImage(name, c.width, c.height);
        ZKBitmapButton* button = new ZKBitmapButton(frame, wxID_ANY, graphics.Path(name));
        ASSERT_TRUE(button->GetHandle()) << c.width;
        EXPECT_EQ(wxSize(c.cellWidth, c.height), button->GetSize()) << c.width;
        EXPECT_EQ(wxSize(c.cellWidth, c.height), button->GetBestSize()) << c.width;
        EXPECT_EQ(name, button->GetGraphicName());
    }
}

TEST_F(ButtonTest, MissingBitmapLeavesTheButtonWithoutAWindow)
{
    ZKBitmapButton* button = new ZKBitmapButton(frame, wxID_ANY, graphics.Path(wxT("none.png")));
    EXPECT_FALSE(button->GetHandle());
    EXPECT_FALSE(button->HasStateBitmap());
    button->RefreshTranslation();  // harmless without a bitmap
    // With no window created, the frame has no child to destroy, so the test must delete the
    // object itself.
    delete button;
}

TEST_F(ButtonTest, LookCodeFollowsMouseFocusAndFlags)
{
    ZKBitmapButton* button = MakeButton();
    EXPECT_EQ(ZKBitmapButton::LOOK_NORMAL, button->GetLookCode());
    Send(button, wxEVT_ENTER_WINDOW);
    EXPECT_EQ(ZKBitmapButton::LOOK_HOVER, button->GetLookCode());
    Send(button, wxEVT_LEFT_DOWN);
    EXPECT_EQ(ZKBitmapButton::LOOK_PRESSED, button->GetLookCode());
    // Leaving drops the pressed state together with the hover state, which is why the look goes
    // directly from pressed to normal.
    Send(button, wxEVT_LEAVE_WINDOW);
    EXPECT_EQ(ZKBitmapButton::LOOK_NORMAL, button->GetLookCode());

    // Selection borrows the pressed look without any mouse button being down. The disabled look
    // set next wins over it, so the order of precedence is disabled, then selected.
    button->SetSelected(true);
    EXPECT_EQ(ZKBitmapButton::LOOK_PRESSED, button->GetLookCode());
    button->SetDisabledLook(true);
    EXPECT_EQ(ZKBitmapButton::LOOK_DISABLED, button->GetLookCode());
    Send(button, wxEVT_ENTER_WINDOW);  // ignored while disabled
    button->SetDisabledLook(false);
    button->SetSelected(false);
    // Had the enter event been recorded while disabled, the look here would be hover once both
    // flags are cleared.
    EXPECT_EQ(ZKBitmapButton::LOOK_NORMAL, button->GetLookCode());
}

// Runs each event sequence on a fresh button, so no hover or press state carries over from the
// case before. A click needs press and release with no leave between them: in the third case the
// pointer is back inside at the release, yet leaving has already cancelled the press.
TEST_F(ButtonTest, ClickNeedsPressAndReleaseInside)
{
    struct Case {
        const char* name;
        std::vector<wxEventType> events;
        int clicks;
    } cases[] = {
        {"press and release inside", {wxEVT_ENTER_WINDOW, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}, 1},
        {"release outside", {wxEVT_ENTER_WINDOW, wxEVT_LEFT_DOWN, wxEVT_LEAVE_WINDOW, wxEVT_LEFT_UP}, 0},
        {"out and in again",
         {wxEVT_ENTER_WINDOW, wxEVT_LEFT_DOWN, wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW, wxEVT_LEFT_UP}, 0},
        {"release without press", {wxEVT_ENTER_WINDOW, wxEVT_LEFT_UP}, 0},
    };
    for (const Case& c : cases) {
        ZKBitmapButton* button = MakeButton();
        // The counter belongs to the fixture and is shared by the cases, so it has to start from
        // zero in each round.
        clicks = 0;
        for (wxEventType type : c.events)
            Send(button, type);
        EXPECT_EQ(0, clicks) << c.name << ": the click is queued, not sent";
        RunPendingEvents();
        EXPECT_EQ(c.clicks, clicks) << c.name;
        // lastId keeps the value of an earlier click, so it is compared just for the case that
        // expects one.
        if (c.clicks) {
            EXPECT_EQ(6004, lastId);
        }
        EXPECT_NE(ZKBitmapButton::LOOK_PRESSED, button->GetLookCode()) << c.name;
        button->Destroy();
    }
}

// The disabled look must block the click itself, not merely change the picture, so a complete
// enter, press and release is sent.
TEST_F(ButtonTest, DisabledLookIgnoresClicks)
{
    ZKBitmapButton* button = MakeButton();
    button->SetDisabledLook(true);
    Send(button, wxEVT_ENTER_WINDOW);
    Send(button, wxEVT_LEFT_DOWN);
    Send(button, wxEVT_LEFT_UP);
    RunPendingEvents();
    EXPECT_EQ(0, clicks);
    EXPECT_EQ(ZKBitmapButton::LOOK_DISABLED, button->GetLookCode());
}

// 8 pixels per character, dots included.
int FixedWidth(const wxString& text)
{
    // Stands in for a real font, which makes the expected results independent of the fonts
    // installed.
    return static_cast<int>(text.length()) * 8;
}

// Each step makes the whole string, dots included, three characters shorter: 12 characters become
// 9 (six letters and the dots), then 6. Shortening ends once six or fewer characters are left,
// even if the text is still too wide: "ABCDEFG" becomes "A...", which is 32 wide although 10 are
// available. Callers therefore can't rely on the result fitting a very small width.
TEST(CaptionFitting, ShortensThreeCharactersPerStep)
{
    struct Case { const char* text; int available; const char* fitted; } cases[] = {
        {"ABCDEFGHIJKL", 56, "ABC..."},     // 96, then 72, then 48 fits
        {"ABCDEFGHIJKL", 100, "ABCDEFGHIJKL"},
        {"ABCDEFGHIJKL", 80, "ABCDEF..."},  // 72 < 80
        {"ABCDEF", 10, "ABCDEF"},           // six characters are never shortened
        {"ABCDEFG", 10, "A..."},
        {"", 10, ""},
    };
    for (const Case& c : cases) {
        const wxString text = wxString::FromUTF8(c.text);
        EXPECT_EQ(wxString::FromUTF8(c.fitted),
                  FitTextWithEllipsis(text, text.length(), wxString(), c.available, FixedWidth))
            << c.text << " in " << c.available;
    }
}

TEST_F(ButtonTest, CaptionIsFittedIntoTheButtonWidth)
{
    // 300 / 5 gives a 60 pixel cell, the width the button is forced back to below after its long
    // caption has been taken into account.
    graphics.WriteImage(wxT("narrow.png"), 300, 20);
    ZKBitmapButton* button = new ZKBitmapButton(frame, wxID_ANY, graphics.Path(wxT("narrow.png")),
                                                wxT("key"), wxT("A rather long caption text"));
    button->SetSize(wxSize(60, 20));  // a layout that leaves it no more than its picture
    // A memory DC needs a bitmap selected before it can measure text; the bitmap's size has no
    // bearing on the extents.
    wxBitmap scratch(10, 10);
    wxMemoryDC dc(scratch);
    const wxString fitted = button->FitCaption(dc);
    EXPECT_TRUE(fitted.EndsWith(wxT("...")));
    // Selects the caption font explicitly so that the measurement below doesn't depend on which
    // font FitCaption left in the DC.
    dc.SetFont(*button->GetCaptionFont());
    EXPECT_LT(dc.GetTextExtent(fitted).x, 60 - 4);
    // Cuts off the three dots and checks that what remains is an unaltered beginning of the
    // caption.
    EXPECT_TRUE(wxString(wxT("A rather long caption text")).StartsWith(fitted.Left(fitted.length() - 3)));
}

// A picture whose ends and middle differ: 4 px red on the left, 4 px blue on the right, green between.
wxImage BandedCell(int width, int height)
{
    // Repeats the bands in every look cell, so the colours are the same whichever look is drawn.
    // With a width of 40, columns 0 to 3 of a cell are red, 4 to 35 green and 36 to 39 blue.
    wxImage image(width * ZKBitmapButton::kCellCount, height);
    for (int x = 0; x < image.GetWidth(); ++x) {
        const int inCell = x % width;
        const wxColour colour = inCell < 4 ? *wxRED : inCell >= width - 4 ? *wxBLUE : *wxGREEN;
        for (int y = 0; y < height; ++y)
            image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
    }
    return image;
}

// The window as the display shows it, read back by ImageMagick.
wxImage ShownPixels(wxWindow* window, const wxString& file)
{
    // Screen coordinates are needed because the command crops from the root window, not from the
    // button.
    const wxRect area = window->GetScreenRect();
    wxArrayString output;
    // The synchronous call returns after the command has ended, so the file isn't loaded while it
    // is still being written.
    wxExecute(wxString::Format(wxT("import -window root -crop %dx%d+%d+%d +repage \"%s\""), area.width,
                               area.height, area.x, area.y, file),
              output, wxEXEC_SYNC);
    wxImage image;
    image.LoadFile(file, wxBITMAP_TYPE_PNG);
    return image;
}

// Captions the picture leaves too little room for (a translation longer than the original) widen the
// button to the caption's width in the caption font; the picture's ends stay and its middle stretches.
TEST_F(ButtonTest, ALongCaptionWidensTheButtonAndItsPictureStretches)
{
    ASSERT_TRUE(BandedCell(40, 20).SaveFile(graphics.Path(wxT("banded.png")), wxBITMAP_TYPE_PNG));
    // Installs just the texts; the graphics language stays as it is, so banded.png is still found
    // in the base folder.
    UseCatalogue(wxT("de"), {{"Save As...", "Speichern unter..."}, {"OK", "OK"}});
    struct Case {
        const char* key;
        bool widens;
    } cases[] = {{"OK", false}, {"Save As...", true}};
    for (const Case& c : cases) {
        const wxString key = wxString::FromUTF8(c.key);
        ZKBitmapButton* button = new ZKBitmapButton(frame, wxID_ANY, graphics.Path(wxT("banded.png")), key,
                                                    wxGetTranslation(key), wxPoint(0, 0));
        ASSERT_TRUE(button->GetHandle());
        wxBitmap scratch(10, 10);
        wxMemoryDC measure(scratch);
        measure.SetFont(*button->GetCaptionFont());
        const int textWidth = measure.GetTextExtent(button->GetCaption()).x;
        // The caption must come back unshortened, which shows that the widened button leaves
        // FitCaption enough room.
        EXPECT_EQ(button->GetCaption(), button->FitCaption(measure)) << c.key << ": the whole caption shows";
        EXPECT_GE(button->GetBestSize().x, textWidth + 4) << c.key;
        EXPECT_EQ(button->GetBestSize(), button->GetSize()) << c.key;
        EXPECT_EQ(button->GetBestSize(), button->GetMinSize()) << c.key << ": a sizer keeps the width";
        EXPECT_EQ(c.widens, button->GetSize().x > 40) << c.key;
        EXPECT_EQ(20, button->GetSize().y) << c.key;
        button->Destroy();
    }

    // Drawn: the picture's ends at the widened button's ends, its middle between (row 1, above the caption).
    // On a panel: a frame's only child would be stretched over the frame.
    wxPanel* panel = new wxPanel(frame);
    ZKBitmapButton* button = new ZKBitmapButton(panel, wxID_ANY, graphics.Path(wxT("banded.png")),
                                                wxT("Save As..."), wxGetTranslation(wxT("Save As...")), wxPoint(0, 0));
    const int width = button->GetSize().x;
    ASSERT_GT(width, 40);
    // Leaves space around the button, so the frame doesn't clip the right end that is read back
    // later.
    frame->SetClientSize(width + 20, 60);
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return button->IsShownOnScreen(); }, "the button to be on the screen"));
    button->Update();
    // Shown is not yet drawn on the screen: a loaded X server paints later.
    wxImage shown;
    // Reads row 1 of the latest capture; it refers to the variable, so each new capture is seen
    // without rebuilding the function.
    const auto colourAt = [&](int x) { return wxColour(shown.GetRed(x, 1), shown.GetGreen(x, 1), shown.GetBlue(x, 1)); };
    ASSERT_TRUE(PumpUntil(
        [&] {
            shown = ShownPixels(button, graphics.Path(wxT("shown.png")));
            // The size is compared first so that no pixel is read from a capture of another size.
            // A red left column then tells that the picture itself has arrived.
            return shown.GetSize() == wxSize(width, 20) && colourAt(0) == *wxRED;
        },
        "the button's picture to be drawn on the screen"));
    EXPECT_EQ(*wxRED, colourAt(0));
    EXPECT_EQ(*wxRED, colourAt(3));
    // The bands keep their 4 pixel ends however wide the button is. At a width of 120, for
    // example, green runs from column 4 to 115 and blue from 116 to 119.
    EXPECT_EQ(*wxGREEN, colourAt(4));
    EXPECT_EQ(*wxGREEN, colourAt(width - 5)) << "the middle reaches the right end";
    EXPECT_EQ(*wxBLUE, colourAt(width - 4));
    EXPECT_EQ(*wxBLUE, colourAt(width - 1));
}

TEST_F(ButtonTest, CaptionTooltipAndBitmapFollowTheLanguage)
{
    // Has another size than the base picture, so the cell size reveals which file was loaded: 600
    // / 5 = 120 by 30 instead of 100 by 40.
    graphics.WriteImage(wxT("de/button.png"), 600, 30);
    UseCatalogue(wxT("de"), {{"Open", "Öffnen"}, {"Opens the file", "Öffnet die Datei"}});

    // The constructor takes key and displayed text separately and shows the text as given, so this
    // button stays "Open" until it is refreshed. SetCaption below takes a key and translates it at
    // once.
    ZKBitmapButton* captioned = new ZKBitmapButton(frame, wxID_ANY, graphics.Path(wxT("button.png")),
                                                   wxT("Open"), wxT("Open"));
    ASSERT_TRUE(captioned->GetToolTip());
    EXPECT_EQ(wxT("Open"), captioned->GetToolTip()->GetTip()) << "caption stands as tooltip";
    ZKBitmapButton* withTip = MakeButton();
    withTip->SetCaption(wxT("Open"));
    withTip->SetTooltipKey(wxT("Opens the file"));
    EXPECT_EQ(wxString::FromUTF8("Öffnen"), withTip->GetCaption());

    // A language with its own graphics folder.
    GetAppResources()->SetLanguage(wxT("de"));
    captioned->RefreshTranslation();
    withTip->RefreshTranslation();
    EXPECT_EQ(wxString::FromUTF8("Öffnen"), captioned->GetCaption());
    // Without a tooltip key of its own, the button's tooltip follows the translated caption; the
    // other button keeps its separate tip.
    EXPECT_EQ(wxString::FromUTF8("Öffnen"), captioned->GetToolTip()->GetTip());
    EXPECT_EQ(wxString::FromUTF8("Öffnet die Datei"), withTip->GetToolTip()->GetTip());
    EXPECT_EQ(wxSize(120, 30), captioned->GetCellSize()) << "bitmap of the language folder";

    // A caption given without a key is gone after a refresh.
    ZKBitmapButton* keyless = new ZKBitmapButton(frame, wxID_ANY, graphics.Path(wxT("button.png")),
                                                 wxString(), wxT("Plain"));
    keyless->RefreshTranslation();
    EXPECT_TRUE(keyless->GetCaption().empty());
}

// One section sets font, shadow and margins, the other is empty, so the same skin shows both the
// values read and the defaults used in their absence.
const char* const kButtonSkin = R"(<Controls>
  <Shiny>
    <ButtonFont Face="Tahoma" Size="11" Weight="BOLD" UseShadow="1">
      <TextColor1 Red="10" Green="20" Blue="30"/>
      <TextColor2 Red="1" Green="2" Blue="3"/>
    </ButtonFont>
    <ButtonMargins Left="7" Top="4"/>
  </Shiny>
  <Plain/>
</Controls>)";

TEST_F(ButtonTest, SkinnedButtonTakesFontColoursAndMarginsFromItsSection)
{
    graphics.LoadSkin(kButtonSkin);
    XMLBitmapButton* shiny = new XMLBitmapButton(frame, wxID_ANY, graphics.Path(wxT("button.png")),
                                                 wxT("Go"), wxT("Go"), wxT("Shiny"));
    ASSERT_TRUE(shiny->GetCaptionFont());
    EXPECT_EQ(11, shiny->GetCaptionFont()->GetPointSize());
    EXPECT_TRUE(shiny->UsesShadow());
    EXPECT_EQ(wxPoint(7, 4), shiny->GetCaptionPosition());

    XMLBitmapButton* plain = new XMLBitmapButton(frame, wxID_ANY, graphics.Path(wxT("button.png")),
                                                 wxT("Go"), wxT("Go"), wxT("Plain"));
    ASSERT_TRUE(plain->GetCaptionFont());
    // An empty section still yields a font, 8 point bold without shadow, and a position of (-1,
    // -1) when no margins are given.
    EXPECT_EQ(8, plain->GetCaptionFont()->GetPointSize());
    EXPECT_EQ(wxFONTWEIGHT_BOLD, plain->GetCaptionFont()->GetWeight());
    EXPECT_FALSE(plain->UsesShadow());
    EXPECT_EQ(wxPoint(-1, -1), plain->GetCaptionPosition());
}

}  // namespace
