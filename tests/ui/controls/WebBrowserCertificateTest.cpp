// The embedded browser against a loopback HTTPS server: the configured CA bundle decides which server
// certificates it takes, as it does for every other request of the program.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/webview.h>

#include "ControlsTestSupport.h"
#include "app/common/NetworkUtils.h"
#include "tests/peers/LoopbackHttpsServer.h"
#include "ui/BrowserEvents.h"
#include "ui/WebBrowser.h"

namespace {

struct TitleSink : BrowserEvents {
    void OnTitleChange(const wxString& text) override { title = text; }
    wxString title;
};

PeerReply SignInPage(const PeerRequest&)
{
    return PeerReply::Text("<html><head><title>Signed in</title></head><body>granted</body></html>", "text/html");
}

bool AskedFor(const LoopbackHttpsServer& server, const std::string& path)
{
    for (const PeerRequest& request : server.Requests())
        if (request.path == path)
            return true;
    return false;
}

}  // namespace

TEST(BrowserCertificates, TheConfiguredBundleDecidesWhichServersThePageComesFrom)
{
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
        GTEST_SKIP() << "no web view backend on this machine";
    const NetworkSettings saved = GetNetworkSettings();
    NetworkSettings settings = saved;
    settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
    SetNetworkSettings(settings);
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxT("browser"), wxDefaultPosition, wxSize(400, 300));
    TitleSink sink;
    auto* browser = new WebBrowser(frame, wxID_ANY, &sink);
    ASSERT_TRUE(browser->GetWebView());
    frame->Show();

    // Issued by the bundle's authority, unknown to the system's store: the page comes.
    LoopbackHttpsServer trusted(SignInPage);
    browser->Navigate(wxString::FromUTF8(trusted.Url("/signin")));
    EXPECT_TRUE(PumpUntil([&] { return sink.title == wxT("Signed in"); }, "the sign-in page from the trusted server"));
    EXPECT_TRUE(AskedFor(trusted, "/signin"));

    // Issued by an authority the bundle does not hold: the server never hears the request.
    LoopbackHttpsServer foreign(SignInPage, LoopbackHttpsServer::Certificate::Foreign);
    sink.title.clear();
    bool failed = false;
    browser->GetWebView()->Bind(wxEVT_WEBVIEW_ERROR, [&](wxWebViewEvent& event) {
        failed = true;
        event.Skip();
    });
    browser->Navigate(wxString::FromUTF8(foreign.Url("/signin")));
    EXPECT_TRUE(PumpUntil([&] { return failed; }, "the browser to refuse the foreign server's certificate"));
    EXPECT_FALSE(AskedFor(foreign, "/signin"));
    EXPECT_NE(sink.title, wxT("Signed in"));

    browser->SetSink(nullptr);
    frame->Destroy();
    RunPendingEvents();
    SetNetworkSettings(saved);
}
