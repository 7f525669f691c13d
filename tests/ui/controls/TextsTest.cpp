/*
 * Checks the text controls and their neighbours: sizing, shortening, fonts from the skin, the
 * animation strip and the change of language at run time. Controls are made on a plain frame that
 * is destroyed after each test, and their results are read back through getters instead of from
 * the screen. A text has a translation key beside the label it shows, and the tests often pass the
 * same string for both. The last test brings the parts together: it swaps the catalogue, refreshes
 * a window tree and follows the posted notice.
 */
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include "ControlsTestSupport.h"
#include "app/common/ProgramEvents.h"
#include "ui/RefreshControlTranslations.h"
#include "ui/ZKAnimateCtl.h"
#include "ui/ZKBitmapButton.h"
#include "ui/ZKRadioButton.h"
#include "ui/ZKTrnspStaticText.h"
#include "ui/wxTrnspStaticText.h"

namespace {

class TextsTest : public ::testing::Test
{
protected:
    void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, wxT("texts"), wxDefaultPosition, wxSize(400, 300)); }
    // The frame goes first, so its controls are gone before the catalogue is cleared and before
    // the graphics member removes the skin and the image files.
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents();
        ClearCatalogue();
    }

    GraphicsFolder graphics;
    wxFrame* frame = nullptr;
};

TEST_F(TextsTest, AutoSizedTextFollowsItsLabelFixedTextKeepsItsSize)
{
    ZKTrnspStaticText* grows = new ZKTrnspStaticText(frame, wxID_ANY, wxT("Hi"), wxT("Hi"));
    const wxSize small = grows->GetClientSize();
    grows->SetLabel(wxT("A much longer label than before"));
    EXPECT_GT(grows->GetClientSize().x, small.x);
    EXPECT_EQ(grows->GetClientSize(), grows->GetTextSize());
    // Going back to the short label must also shrink the control to exactly the first size, so
    // growth is not one-way.
    grows->SetLabel(wxT("Hi"));
    EXPECT_EQ(small, grows->GetClientSize());

    ZKTrnspStaticText* fixed = new ZKTrnspStaticText(frame, wxID_ANY, wxT("Hi"), wxT("Hi"),
                                                     wxDefaultPosition, wxSize(80, 20),
                                                     wxST_NO_AUTORESIZE);
    // With wxST_NO_AUTORESIZE both sizes stay at the given 80 x 20, even when the label needs more
    // room.
    fixed->SetLabel(wxT("A much longer label than before"));
    EXPECT_EQ(wxSize(80, 20), fixed->GetClientSize());
    EXPECT_EQ(wxSize(80, 20), fixed->GetTextSize());
}

TEST_F(TextsTest, RestyledTextIsMeasuredAgainAndAKeylessTextKeepsItsLabel)
{
    ZKTrnspStaticText* text = new ZKTrnspStaticText(frame, wxID_ANY, wxT("Product version: 1.6 (build 79)"),
                                                    wxT("Product version: 1.6 (build 79)"));
    const wxSize before = text->GetClientSize();
    // The label does not change here, so a control that measured itself in SetLabel alone would
    // keep the old size.
    text->SetTextStyle(wxT("Arial"), 16, true, false, *wxBLACK);
    EXPECT_GT(text->GetClientSize().x, before.x) << "a larger font must not be cut off at the old width";
    EXPECT_GT(text->GetClientSize().y, before.y);

    // A text made without a key shows the label it was given, also after a restyle.
    ZKTrnspStaticText* keyless = new ZKTrnspStaticText(frame, wxID_ANY, wxString(), wxT("Arrange in VynManager:"));
    keyless->SetTextStyle(wxT("Arial"), 12, false, false, *wxBLACK);
    EXPECT_EQ(keyless->GetLabel(), wxT("Arrange in VynManager:"));
}

TEST_F(TextsTest, EllipsisBitsShortenPathsInTheMiddleAndTextsAtTheEnd)
{
    const wxString path = wxT("/home/someone/Pictures/Holidays/2023/summer/beach.jpg");
    ZKTrnspStaticText* middle = new ZKTrnspStaticText(
        frame, wxID_ANY, path, path, wxDefaultPosition, wxSize(150, 20),
        wxST_NO_AUTORESIZE | ZKST_ELLIPSIS_PATH);
    const wxString shown = middle->GetDrawnText();
    // The file name stays whole and the dots replace the end of the folder part, so the user can
    // still tell which file is meant.
    EXPECT_TRUE(shown.EndsWith(wxT(".../beach.jpg"))) << shown;
    // The path has its first dot in the extension, so what precedes the first dot in the drawn
    // text is the kept front part.
    EXPECT_TRUE(path.StartsWith(shown.BeforeFirst(wxT('.'))));
    EXPECT_LT(middle->GetTextExtent(shown).x, 150);
    // The front loses three characters per step.
    EXPECT_EQ(0u, (path.length() - shown.length() + 3) % 3);

    ZKTrnspStaticText* end = new ZKTrnspStaticText(
        frame, wxID_ANY, path, path, wxDefaultPosition, wxSize(150, 20),
        wxST_NO_AUTORESIZE | ZKST_ELLIPSIS_END);
    EXPECT_TRUE(end->GetDrawnText().EndsWith(wxT("..."))) << end->GetDrawnText();
    // Without its three dots the drawn text must be an unchanged beginning of the path.
    EXPECT_TRUE(path.StartsWith(end->GetDrawnText().Left(end->GetDrawnText().length() - 3)));

    // Five pixels cannot hold this text, so the shortening reaches its lower limit instead of
    // ending at a width that fits.
    ZKTrnspStaticText* tiny = new ZKTrnspStaticText(
        frame, wxID_ANY, wxT("abcdef"), wxT("abcdef"), wxDefaultPosition, wxSize(5, 20),
        wxST_NO_AUTORESIZE | ZKST_ELLIPSIS_END);
    EXPECT_EQ(wxT("abcdef"), tiny->GetDrawnText()) << "six characters are never shortened";
}

// "Coloured" gives a full font description, while "Bare" exists but has none, which leads to the
// defaults.
const char* const kTextSkin = R"(<Controls>
  <Coloured><TextFont Face="Arial" Size="12" Weight="NORMAL"><TextColor1 Red="200" Green="10" Blue="20"/></TextFont></Coloured>
  <Bare/>
</Controls>)";

TEST_F(TextsTest, SkinnedTextTakesFontAndColourFromItsSection)
{
    // Loaded before the controls are made, because they name their skin section in the
    // constructor.
    graphics.LoadSkin(kTextSkin);
    // An unusual colour on the parent shows whether a text without skin settings inherits it; the
    // expected result is the control's own default, 70, 70, 70.
    frame->SetForegroundColour(wxColour(1, 2, 3));
    wxTrnspStaticText* coloured = new wxTrnspStaticText(frame, wxID_ANY, wxT("x"), wxT("x"), wxT("Coloured"));
    EXPECT_EQ(wxColour(200, 10, 20), coloured->GetForegroundColour());
    EXPECT_EQ(12, coloured->GetFont().GetPointSize());

    wxTrnspStaticText* bare = new wxTrnspStaticText(frame, wxID_ANY, wxT("x"), wxT("x"), wxT("Bare"));
    EXPECT_EQ(wxColour(70, 70, 70), bare->GetForegroundColour());
    EXPECT_EQ(8, bare->GetFont().GetPointSize());
    EXPECT_EQ(wxFONTWEIGHT_BOLD, bare->GetFont().GetWeight());

    wxFont font;
    wxColour colour(9, 9, 9);
    // The function itself applies no defaults: it returns false and leaves the colour as it was,
    // so the fallback seen above belongs to the control.
    EXPECT_FALSE(ApplySkinTextFont(font, colour, wxT("Bare")));
    EXPECT_EQ(wxColour(9, 9, 9), colour);
    EXPECT_TRUE(ApplySkinTextFont(font, colour, wxT("Coloured")));
    EXPECT_EQ(wxColour(200, 10, 20), colour);
}

TEST_F(TextsTest, AnimationShowsOneFrameOfTheStripAndWrapsAround)
{
    // Eight frames stacked in a height of 128 are 16 pixels each, hence the control size of 16 x
    // 16.
    graphics.WriteImage(wxT("busy.png"), 16, 128);
    ZKAnimateCtl* busy = new ZKAnimateCtl(frame, wxID_ANY, graphics.Path(wxT("busy.png")), 8);
    ASSERT_TRUE(busy->GetHandle());
    EXPECT_EQ(wxSize(16, 16), busy->GetSize());
    // The timer is not started; it lends its id to an event that is handed over directly, so the
    // test steps through frames without waiting. The eighth tick returns to frame 0.
    wxTimer timer(busy, ZKAnimateCtl::kTimerId);
    wxTimerEvent tick(timer);
    for (int i = 1; i <= 8; ++i) {
        busy->GetEventHandler()->ProcessEvent(tick);
        EXPECT_EQ(i % 8, busy->GetCurrentFrame());
    }
    busy->Play(1000);
    EXPECT_TRUE(busy->IsPlaying());
    busy->Stop();
    EXPECT_FALSE(busy->IsPlaying());
    EXPECT_EQ(0, busy->GetCurrentFrame());

    ZKAnimateCtl* missing = new ZKAnimateCtl(frame, wxID_ANY, graphics.Path(wxT("no.png")), 8);
    EXPECT_FALSE(missing->GetHandle());
    delete missing;
    // The image is the good one from above, so the refusal comes from the frame count: a height
    // cannot be divided by 0.
    ZKAnimateCtl* noFrames = new ZKAnimateCtl(frame, wxID_ANY, graphics.Path(wxT("busy.png")), 0);
    EXPECT_FALSE(noFrames->GetHandle());
    delete noFrames;
}

TEST_F(TextsTest, LanguageRefreshRetranslatesBeforeNotifyingDialogs)
{
    graphics.WriteImage(wxT("button.png"), 250, 20);
    UseCatalogue(wxT("de"), {{"Hello", "Hallo"}});
    wxPanel* panel = new wxPanel(frame);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    ZKTrnspStaticText* text = new ZKTrnspStaticText(panel, wxID_ANY, wxT("Hello"), wxT("Hello"));
    sizer->Add(text);
    panel->SetSizer(sizer);
    wxDialog* dialog = new wxDialog(frame, 4711, wxT("dialog"));
    ZKTrnspStaticText* dialogText = new ZKTrnspStaticText(dialog, wxID_ANY, wxT("Hello"), wxT("Hello"));
    ZKBitmapButton* dialogButton = new ZKBitmapButton(dialog, wxID_ANY, graphics.Path(wxT("button.png")));
    dialogButton->SetCaption(wxT("Hello"));
    ZKRadioButton* radio = new ZKRadioButton(dialog, wxID_ANY, wxT("Hello"), wxT("Hello"));
    EXPECT_EQ(wxT("Hallo"), text->GetLabel());

    // This catalogue knows "Hello" but not "Hallo". A refresh that looked up the label on display
    // instead of the stored key would leave the German text in place.
    UseCatalogue(wxT("fr"), {{"Hello", "Bonjour"}});
    int notices = 0;
    wxString textWhenNotified;
    // The handler reads the dialog's text at the moment of the notice, which proves that the
    // controls were translated before it ran. The notice carries the id of the dialog.
    dialog->Bind(EVT_LANGUAGE_CHANGED, [&](wxCommandEvent& event) {
        ++notices;
        EXPECT_EQ(4711, event.GetId());
        textWhenNotified = dialogText->GetLabel();
    });
    // The dialog's handler does not skip the event, so its notice ends there; this one would run
    // if the frame got a notice of its own.
    frame->Bind(EVT_LANGUAGE_CHANGED, [&](wxCommandEvent& event) {
        ADD_FAILURE() << "the window walked is not notified itself";
        event.Skip();
    });
    RefreshControlTranslations(frame);
    EXPECT_EQ(wxT("Bonjour"), text->GetLabel());
    EXPECT_EQ(wxT("Bonjour"), dialogText->GetLabel());
    EXPECT_EQ(wxT("Bonjour"), dialogButton->GetCaption());
    EXPECT_EQ(wxT("Bonjour"), radio->GetLabel());
    EXPECT_EQ(0, notices) << "posted, not sent";
    // The posted notice is delivered here, while the local variables that the handlers refer to
    // still exist.
    RunPendingEvents();
    EXPECT_EQ(1, notices);
    EXPECT_EQ(wxT("Bonjour"), textWhenNotified);
    dialog->Destroy();
}

}  // namespace
