// A sign-in through the program's own embedded browser (not a stand-in for it): Flickr's authorization
// page comes from the loopback peer over HTTPS, trusted through the configured CA bundle, and the person
// closes the window once the page says access was granted.
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/timer.h>
#include <wx/webview.h>

#include <algorithm>

#include "app/AppController.h"
#include "app/common/NetworkUtils.h"
#include "sharing/NodeInternet.h"
#include "sharing/flickr/NodeFlickr.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/peers/FlickrPeer.h"
#include "tests/sharing/FlickrSettings.h"
#include "ui/WebBrowserDialog.h"


TEST(RealBrowserSignIn, FlickrSignsInThroughTheEmbeddedBrowser)
{
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
        GTEST_SKIP() << "no web view backend on this machine";
    AppController* controller = AppController::Get();
    ASSERT_TRUE(PumpUntil([&] { return !controller->IsImportRunning(); }, "the first-run import to end"));
    wxConfigBase* config = wxConfigBase::Get();
    const std::string key = config->Read(wxT("/APIKeys/FlickrApiKey")).utf8_string();
    const std::string secret = config->Read(wxT("/APIKeys/FlickrSecret")).utf8_string();
    FlickrPeer peer(key, secret);
    ConfigureFlickr(peer, key, secret);
    NetworkSettings settings = GetNetworkSettings();
    settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
    SetNetworkSettings(settings);
    NodeInternet::SetLoginPageShower(nullptr);
    NodeInternet::SetMessageShower([](const wxString&, const wxString&) {});
    // A source of its own, signed out and holding no token, whatever the tree's Flickr row took from the
    // tests before this one in the program.
    NodeFlickr source;
    NodeFlickr* flickr = &source;

    // The person at the window: reads the page, then closes the window.
    struct Person : wxTimer {
        LoopbackHttpsServer* peerServer = nullptr;
        bool sawDialog = false;
        bool closed = false;
        void Notify() override
        {
            auto* dialog = dynamic_cast<WebBrowserDialog*>(wxWindow::FindWindowById(WebBrowserDialog::kDialogId));
            if (!dialog || !dialog->IsModal() || closed)
                return;
            sawDialog = true;
            for (const PeerRequest& request : peerServer->Requests())
                if (request.path == "/services/auth/") {
                    closed = true;
                    dialog->EndModal(wxID_OK);
                    return;
                }
        }
    } person;
    person.peerServer = &peer.Server();
    person.Start(50);
    EXPECT_TRUE(flickr->Login());
    person.Stop();
    EXPECT_TRUE(person.sawDialog);
    EXPECT_TRUE(person.closed);
    EXPECT_TRUE(flickr->IsLoggedIn());
    const std::vector<std::string> methods = peer.Methods();
    EXPECT_NE(std::find(methods.begin(), methods.end(), "flickr.auth.getToken"), methods.end());
    NodeInternet::SetMessageShower(nullptr);
}
