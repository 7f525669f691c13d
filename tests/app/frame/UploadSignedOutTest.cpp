// "Upload to Flickr..." from the Share menu while signed out, when the sign-in cannot happen: the program
// says why, telling a service it cannot reach from one that answers with an error.
#include <gtest/gtest.h>
#include <wx/config.h>

#include "app/AppController.h"
#include "app/VynFrame.h"
#include "app/common/NetworkUtils.h"
#include "library/VynTreeCtl.h"
#include "sharing/NodeInternet.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/peers/LoopbackHttpsServer.h"

using frametest::Frame;
using frametest::RowNamed;
using frametest::SendWord;
using frametest::Tree;

TEST(UploadSignedOut, TheShareMenuSaysWhyTheSignInDidNotHappen)
{
    AppController* controller = AppController::Get();
    // Waited out first, so that the import of a first start is not still at work while the cases
    // below pump events and watch for a message.
    ASSERT_TRUE(PumpUntil([&] { return !controller->IsImportRunning(); }, "the first-run import to end"));
    NetworkSettings settings = GetNetworkSettings();
    // The loopback servers' own CA is made the trusted one. Without it the TLS handshake could
    // fail before the 500 is read, and the second case would look like an unreachable service.
    settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
    SetNetworkSettings(settings);
    LoopbackHttpsServer failing([](const PeerRequest&) { return PeerReply::Status(500, "<html>down</html>"); });
    // A port nothing listens on: the peer's, after it has gone.
    std::string unreachable;
    {
        LoopbackHttpsServer gone([](const PeerRequest&) { return PeerReply::Status(200); });
        // The port is copied into a string that outlives the server; at the closing brace the
        // server is destroyed and the address leads nowhere.
        unreachable = "https://127.0.0.1:" + std::to_string(gone.Port());
    }
    // Each case carries the wording of the other as notSaid, so a message that names both causes
    // fails as well.
    struct Case {
        std::string address;
        const wxChar* said;
        const wxChar* notSaid;
    } cases[] = {
        {unreachable, wxT("internet connection"), wxT("answered with an error")},
        {"https://127.0.0.1:" + std::to_string(failing.Port()), wxT("the service answered with an error"),
         wxT("internet connection")},
    };
    VynTreeItem* flickrRow = RowNamed(wxT("Flickr"));
    ASSERT_NE(flickrRow, nullptr);
    VynNode* flickr = Tree()->GetItemNode(flickrRow);
    for (const Case& c : cases) {
        // All three addresses point at the same peer, so the outcome does not depend on which of
        // them the sign-in asks first.
        for (const wxChar* name : {wxT("FlickrApi"), wxT("FlickrAuth"), wxT("FlickrUpload")})
            wxConfigBase::Get()->Write(wxString(wxT("/ServiceAddresses/")) + name, wxString::FromUTF8(c.address));
        flickr->SetLoggedIn(false);
        // A new recorder for each case, so the wait below cannot be met by the box of the case
        // before.
        frametest::ModalRecorder boxes;
        Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
        Tree()->SelectItem(controller->FindNodeItem(controller->GetDatabaseNode()));
        SendWord(wxT("ZKGO:WIZFLIKR"));
        // This has to be an ASSERT: back() on an empty list of boxes is undefined.
        ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }, "a message about the sign-in")) << c.address;
        const wxString text = boxes.boxes.back().message;
        EXPECT_NE(text.Find(wxT("Flickr")), wxNOT_FOUND) << text;
        EXPECT_NE(text.Find(c.said), wxNOT_FOUND) << text;
        EXPECT_EQ(text.Find(c.notSaid), wxNOT_FOUND) << text;
        EXPECT_EQ(wxWindow::FindWindowByName(wxT("Upload Media")), nullptr);
    }
}
