/*
 * Runs the browser control, its dialog and its frame against small HTML files on disk and checks
 * which addresses they ask about, load or refuse. The fixture writes two linked pages and opens a
 * host window. Pages load asynchronously, so the tests pump events until the sink or listener has
 * recorded what they wait for. A sink lives on the test's stack while the browser belongs to the
 * host window, which goes later in TearDown, so the sink is detached before the test returns.
 */
#include <gtest/gtest.h>

#include <vector>
#include <wx/frame.h>
#include <wx/webview.h>

#include "ControlsTestSupport.h"
#include "ui/BrowserEvents.h"
#include "ui/ReloadEventCallbackClass.h"
#include "ui/WebBrowser.h"
#include "ui/WebBrowserDialog.h"
#include "ui/WebBrowserFrame.h"

namespace {

// Refuses command links (of any letter case) and records what it sees.
class RecordingSink : public BrowserEvents
{
public:
    bool OnBeforeNavigate(const wxString& address) override
    {
        // Recorded before the verdict, so refused addresses are listed too; the tests wait on this
        // list to learn that a veto has taken place.
        asked.push_back(address);
        // ZKGO:MANAGEPHOTOS becomes zkgo:managephotos, matches the prefix and gives false, which
        // vetoes the navigation.
        return refuseAll ? false : !address.Lower().StartsWith(wxT("zkgo:"));
    }
    void OnNavigateComplete(const wxString& address) override { completed.push_back(address); }
    void OnTitleChange(const wxString& text) override { title = text; }

    bool refuseAll = false;
    std::vector<wxString> asked;
    std::vector<wxString> completed;
    wxString title;
};

// Looks for a fragment, since the recorded addresses are full URLs and the tests know just the
// page name.
bool Contains(const std::vector<wxString>& list, const wxString& part)
{
    for (const wxString& entry : list)
        if (entry.Contains(part))
            return true;
    return false;
}

class BrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip leaves frame null, and TearDown still runs after it, which is why it checks the
        // pointer.
        if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
            GTEST_SKIP() << "no web view backend on this machine";
        graphics.Write(wxT("html/page.html"),
                       "<html><head><title>Menu page</title></head><body>"
                       "<a id='go' href='ZKGO:MANAGEPHOTOS'>photos</a>"
                       "<a id='next' href='next.html'>next</a></body></html>");
        graphics.Write(wxT("html/next.html"), "<html><head><title>Next</title></head></html>");
        frame = new wxFrame(nullptr, wxID_ANY, wxT("browser"), wxDefaultPosition, wxSize(400, 300));
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        RunPendingEvents();
    }
    wxString Url(const wxString& page) const { return wxT("file://") + graphics.Path(wxT("html/") + page); }
    // Clicks through script, so the page itself starts the navigation. The id goes unescaped into
    // a quoted JavaScript string and must not contain a quote.
    void Click(WebBrowser* browser, const char* id)
    {
        browser->GetWebView()->RunScript(wxString::Format(wxT("document.getElementById('%s').click();"), id));
    }

    GraphicsFolder graphics;
    wxFrame* frame = nullptr;
};

TEST_F(BrowserTest, LocalPageLoadsAndCommandLinksAreVetoed)
{
    RecordingSink sink;
    WebBrowser* browser = new WebBrowser(frame, wxID_ANY, &sink);
    ASSERT_TRUE(browser->GetWebView());
    frame->Show();
    browser->Navigate(Url(wxT("page.html")));
    ASSERT_TRUE(PumpUntil([&] { return sink.title == wxT("Menu page"); }, "the menu page's title"));
    EXPECT_TRUE(Contains(sink.completed, wxT("page.html")));
    EXPECT_TRUE(Contains(sink.asked, wxT("page.html")));

    Click(browser, "go");
    ASSERT_TRUE(PumpUntil(
        [&] { return Contains(sink.asked, wxT("MANAGEPHOTOS")); }, "the browser to ask about the command link"));
    // A vetoed navigation has no event to wait for, so the test gives a wrong load 200 ms to show
    // itself before checking that nothing moved.
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(browser->GetCurrentAddress().EndsWith(wxT("page.html"))) << "the command link went nowhere";
    EXPECT_FALSE(Contains(sink.completed, wxT("MANAGEPHOTOS")));

    // An ordinary link must still work after a veto, and going back must report the first title
    // again.
    Click(browser, "next");
    ASSERT_TRUE(PumpUntil([&] { return sink.title == wxT("Next"); }, "the next page's title"));
    EXPECT_TRUE(browser->GoBack());
    ASSERT_TRUE(PumpUntil([&] { return sink.title == wxT("Menu page"); }, "the menu page's title again"));
    browser->Stop();
    browser->SetSink(nullptr);
}

TEST_F(BrowserTest, BlankPageLoadsEvenWhenEveryAddressIsRefused)
{
    RecordingSink sink;
    sink.refuseAll = true;
    WebBrowser* browser = new WebBrowser(frame, wxID_ANY, &sink);
    frame->Show();
    browser->Navigate(Url(wxT("page.html")));
    ASSERT_TRUE(PumpUntil([&] { return Contains(sink.asked, wxT("page.html")); }, "the browser to ask about the page"));
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(Contains(sink.completed, wxT("page.html")));
    // An empty address stands for the blank page, which loads without consulting the sink even
    // though refuseAll is still set.
    browser->Navigate(wxString());
    ASSERT_TRUE(PumpUntil([&] { return Contains(sink.completed, wxT("about:blank")); }, "the blank page to load"));
    EXPECT_FALSE(Contains(sink.asked, wxT("about:blank"))) << "the blank page is not asked about";
    EXPECT_FALSE(browser->GoForward());
    browser->SetSink(nullptr);
}

TEST_F(BrowserTest, BrowserFillsItsHost)
{
    // The browser also has to work without a sink.
    WebBrowser* browser = new WebBrowser(frame, wxID_ANY, nullptr);
    frame->Show();
    frame->SetClientSize(wxSize(320, 240));
    ASSERT_TRUE(PumpUntil(
        [&] { return browser->GetClientSize() == wxSize(320, 240); }, "the browser to take the frame's size"));
    EXPECT_EQ(browser->GetClientSize(), browser->GetWebView()->GetSize());
}

class Listener : public ReloadEventCallbackClass
{
public:
    bool OnReload(const wxString& address) override
    {
        seen.push_back(address);
        // Refuses next.html alone, so one listener covers both answers.
        return !address.Contains(wxT("next.html"));
    }
    std::vector<wxString> seen;
};

TEST_F(BrowserTest, DialogAsksItsListenerAndFrameRefusesNewWindows)
{
    WebBrowserDialog* dialog = new WebBrowserDialog(frame);
    EXPECT_EQ(WebBrowserDialog::kDialogId, dialog->GetId());
    EXPECT_EQ(WebBrowserDialog::kBrowserId, dialog->GetBrowser()->GetId());
    EXPECT_TRUE(dialog->OnBeforeNavigate(wxT("http://anywhere/")) ) << "no listener: every page";
    EXPECT_TRUE(dialog->OnNewWindow());

    Listener listener;
    dialog->SetListener(&listener);
    dialog->Show();
    ASSERT_TRUE(dialog->Navigate(Url(wxT("page.html"))));
    // OnReload serves both as the question before loading and as the report afterwards, so one
    // page gives at least two entries.
    ASSERT_TRUE(PumpUntil([&] { return listener.seen.size() >= 2; }, "the listener to be asked, then told"))
        << "asked, then told";
    EXPECT_FALSE(dialog->OnBeforeNavigate(Url(wxT("next.html"))));
    dialog->Destroy();

    // Has no parent, so the fixture's frame does not take it along and the test destroys it
    // itself.
    WebBrowserFrame* help = new WebBrowserFrame(nullptr, wxID_ANY, wxT("help"));
    EXPECT_FALSE(help->OnNewWindow());
    EXPECT_TRUE(help->OnBeforeNavigate(wxT("http://anywhere/")));
    help->Destroy();
}

}  // namespace
