// The test browser frame and the About box in a real web view.
#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/statusbr.h>
#include <wx/webview.h>

#include "HomePageTestSupport.h"
#include "app/AboutDialog.h"
#include "app/WebTest.h"
#include "ui/WebBrowser.h"
#include "ui/ZKTrnspStaticText.h"
#include "tests/ui/controls/ControlsTestSupport.h"

namespace {

// The fixture's folder is a member, so it exists before SetUp runs and outlives TearDown, and the
// pages a test writes stay available while queued window work is finished. A skip in SetUp keeps
// the test body from running, but TearDown still runs.
class BrowserWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HasWebView())
            GTEST_SKIP() << "no web view backend on this machine";
    }
    // Destroy() queues a top-level window for deletion instead of deleting it on the spot, so
    // pending work is run here, before the fixture's members go away.
    void TearDown() override { RunPendingEvents(); }

    GraphicsFolder graphics;
};

TEST_F(BrowserWindowsTest, WebTestShowsTitleAndStatusAndOpensNoWindows)
{
    graphics.Write(wxT("start.html"),
                   "<html><head><title>Start page</title></head><body>"
                   "<a id='popup' href='start.html' target='_blank'>new</a></body></html>");
    // Written before the frame is constructed, because the test hands the frame its address in no
    // other way.
    wxConfigBase::Get()->Write(wxT("/WebTest/StartAddress"), FileUrl(graphics.Path(wxT("start.html"))));

    WebTest* frame = new WebTest(nullptr);
    EXPECT_EQ(WebTest::kFrameId, frame->GetId());
    EXPECT_EQ(WebTest::kBrowserId, frame->GetBrowser()->GetId());
    ASSERT_TRUE(frame->GetStatusBar());
    EXPECT_EQ(wxT("status_line"), frame->GetStatusBar()->GetName());
    frame->Show();
    // Loading is asynchronous, so the caption is polled while events are pumped instead of being
    // compared once after Show().
    ASSERT_TRUE(PumpUntil([&] { return frame->GetTitle() == wxT("Start page"); }, "the start page's title"))
        << "the page title becomes the caption";

    // The engine's hover signal reaches the frame through this call.
    frame->GetBrowser()->ReportStatusText(wxT("file:///somewhere/next.html"));
    EXPECT_EQ(wxT("file:///somewhere/next.html"), frame->GetStatusBar()->GetStatusText(0));

    // The count is relative: it includes the frame itself and whatever else is open, so only a
    // change caused by the click matters.
    const size_t windows = TopLevelWindowCount();
    ClickElement(frame->GetBrowser(), "popup");
    // A window that must not appear gives no event to wait for, so the loop runs for a fixed time
    // before counting again.
    Settle();
    EXPECT_EQ(windows, TopLevelWindowCount());
    frame->Destroy();
}

TEST_F(BrowserWindowsTest, WebTestStartsFromItsSetting)
{
    // Removes what another test may have stored under the same key, so that the built-in default
    // is what gets read. Only its scheme is checked.
    wxConfigBase::Get()->DeleteEntry(wxT("/WebTest/StartAddress"));
    EXPECT_TRUE(WebTest::GetStartAddress().StartsWith(wxT("https://")));
    wxConfigBase::Get()->Write(wxT("/WebTest/StartAddress"), wxT("http://127.0.0.1:9/"));
    EXPECT_EQ(wxT("http://127.0.0.1:9/"), WebTest::GetStartAddress());
}

TEST_F(BrowserWindowsTest, AboutBoxShowsVersionAndCredits)
{
    graphics.Write(wxT("html/credits.html"),
                   "<html><head><title>Credits</title></head><body>"
                   "<a id='popup' href='credits.html' target='_blank'>new</a>"
                   "<a id='next' href='more.html'>more</a></body></html>");
    graphics.Write(wxT("html/more.html"), "<html><head><title>More</title></head></html>");

    // The credits page is written first, and the box is expected to find it by itself: no path is
    // passed in.
    AboutDialog* about = new AboutDialog(nullptr, wxT("About Vyn Manager"), wxSize(400, 500));
    EXPECT_EQ(wxT("About Vyn Manager"), about->GetTitle());
    EXPECT_EQ(wxSize(400, 500), about->GetSize());
    EXPECT_EQ(wxT("Product version: 1.6 (build 79)"), about->GetVersionText()->GetLabel());
    EXPECT_EQ(5105, about->GetVersionText()->GetId());
    EXPECT_EQ(graphics.Path(wxT("html/credits.html")), about->GetCreditsPath());
    about->Show();
    ASSERT_TRUE(WaitForTitle(about->GetBrowser(), wxT("Credits")));

    const size_t windows = TopLevelWindowCount();
    ClickElement(about->GetBrowser(), "popup");
    Settle();
    EXPECT_EQ(windows, TopLevelWindowCount()) << "no new window from the credits";
    ClickElement(about->GetBrowser(), "next");
    // This link has no target attribute, unlike the popup link, so the title changing to More
    // shows that refusing new windows does not block navigation.
    EXPECT_TRUE(WaitForTitle(about->GetBrowser(), wxT("More"))) << "ordinary links navigate in the box";
    about->Destroy();
}

// Without a window manager there is no close box: the button and Escape end the box.
TEST_F(BrowserWindowsTest, AboutBoxClosesWithItsButtonAndWithEscape)
{
    for (bool escape : {false, true}) {
        AboutDialog about(nullptr, wxT("About"), wxSize(400, 500));
        wxWindow* button = about.FindWindow(wxID_OK);
        ASSERT_NE(button, nullptr);
        // ShowModal() blocks, so the input is queued beforehand and delivered by the dialog's own
        // event loop. The references captured stay valid because the dialog and the button live
        // until after ShowModal() returns.
        about.CallAfter([&] {
            if (escape) {
                wxKeyEvent key(wxEVT_CHAR_HOOK);
                key.m_keyCode = WXK_ESCAPE;
                // The key starts at the browser, where focus could be, and a char hook event
                // travels up through the parents, so the dialog gets it as it would in use.
                key.SetEventObject(about.GetBrowser());
                about.GetBrowser()->GetEventHandler()->ProcessEvent(key);
            } else {
                wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
                click.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(click);
            }
        });
        EXPECT_EQ(about.ShowModal(), wxID_OK) << (escape ? "Escape" : "button");
    }
}

TEST_F(BrowserWindowsTest, AboutBoxWithoutCreditsStaysEmptyAndSilent)
{
    // Installed before the box is made, so an error dialog would be counted and dismissed instead
    // of blocking the test.
    DialogAnswerer answerer;
    AboutDialog* about = new AboutDialog(nullptr, wxT("About"), wxSize(400, 500));
    about->Show();
    Settle();
    EXPECT_EQ(0, answerer.shown);
    EXPECT_TRUE(about->GetCreditsPath().empty());
    const wxString shown = about->GetBrowser()->GetCurrentAddress();
    EXPECT_TRUE(shown.empty() || shown == wxT("about:blank")) << shown;
    about->Destroy();
}

TEST_F(BrowserWindowsTest, AboutVersionLineIsTranslatedWordByWord)
{
    // The two phrases are separate catalogue entries and the numbers come from neither, so
    // "Product version:" and "build" are replaced while 1.6 and 79 stay as they are.
    UseCatalogue(wxT("de"), {{"Product version:", "Produktversion:"}, {"build", "Build"}});
    EXPECT_EQ(wxT("Produktversion: 1.6 (Build 79)"), AboutDialog::VersionLine());
    ClearCatalogue();
}

}  // namespace
