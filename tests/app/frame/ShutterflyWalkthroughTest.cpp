// A new user's first prints from Shutterfly in the running program, against the Shutterfly peer: the
// Shutterfly row signs in on the service's token page and lists the account's photos; three library
// photos go into a new album through "Upload to Shutterfly"; Order prints uploads three photos into the
// dated order album, where one refused upload holds the order back until it has gone too, and then
// opens the signed order page once; on Shutterfly's own page Order prints orders the selected photo at
// once. Each step leaves a screenshot when VYN_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "app/AppController.h"
#include "app/VynFrame.h"
#include "app/common/NetworkUtils.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynTreeCtl.h"
#include "sharing/DlgUploadMedia.h"
#include "sharing/NodeInternet.h"
#include "sharing/shutterfly/DlgOrderPrints.h"
#include "sharing/shutterfly/NodeShutterFly.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/peers/ShutterflyPeer.h"
#include "tests/sharing/FlickrSettings.h"
#include "tests/sharing/PageBrowser.h"
#include "tests/support/ButtonClick.h"

using frametest::Frame;
using frametest::RowNamed;
using frametest::Screenshot;
using frametest::SendWord;
using frametest::Tree;

namespace {


std::vector<std::string> UploadAlbums(const ShutterflyPeer& peer)
{
    std::vector<std::string> albums;
    for (const auto& upload : peer.Uploads())
        albums.push_back(upload.album);
    return albums;
}

}  // namespace

TEST(ShutterflyWalkthrough, SignInUploadAndOrderPrints)
{
    AppController* controller = AppController::Get();
    ASSERT_TRUE(PumpUntil([&] { return !controller->IsImportRunning(); }, "the first-run import to end"));

    // The source read its keys when the program started: the peer signs with the same ones.
    wxConfigBase* config = wxConfigBase::Get();
    ShutterflyPeer peer(
        config->Read(wxT("/APIKeys/SFAppID")).utf8_string(), config->Read(wxT("/APIKeys/SFSecret")).utf8_string());
    peer.SetPicture(MakeJpeg(320, 240));
    peer.SetCallbackPage(peer.Url("/callback/loginsuccessful.php"));
    peer.AddAlbum({"1", "Trip A", {{"p1", "Beach", "Sand"}, {"p2", "Dune", ""}}, ""});
    peer.AddAlbum({"2", "Family", {{"p3", "Grandma", ""}}, ""});
    config->Write(wxT("/APIKeys/SFLoginURL"), wxString::FromUTF8(peer.Url("/oflyuser/createToken.sfly?")));
    for (const wxChar* setting :
        {wxT("ShutterflyRest"), wxT("ShutterflyUpload"), wxT("ShutterflyCallback"), wxT("ShutterflyWeb")})
        config->Write(wxString(wxT("/ServiceAddresses/")) + setting, wxString::FromUTF8(peer.Url("/")));
    NetworkSettings settings = GetNetworkSettings();
    settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
    SetNetworkSettings(settings);
    PageBrowser browser;
    std::vector<std::string> messages;
    NodeInternet::SetMessageShower([&messages](const wxString& title, const wxString& text) {
        messages.push_back(title.utf8_string() + ": " + text.utf8_string());
    });
    frametest::ModalRecorder boxes;

    // The Shutterfly row: the token page, then the account's photos.
    Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    controller->SetMode(1);
    VynTreeItem* row = RowNamed(wxT("Shutterfly"));
    ASSERT_NE(row, nullptr);
    auto* shutterfly = dynamic_cast<NodeShutterFly*>(Tree()->GetItemNode(row));
    ASSERT_NE(shutterfly, nullptr);
    Tree()->SelectItem(row);
    ContentItemList* shown = frametest::WaitForShownList(3);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shutterfly->IsLoggedIn());
    EXPECT_EQ(peer.TokenPagesShown().size(), 1u);
    PumpUntil([&] { return shown->CountThumbnails() == 3; }, "the thumbnails of three photos");
    Screenshot("shutterfly-1-browse");

    // Three library photos into a new album; nothing picked out (whatever an earlier test left): all three go.
    Tree()->SelectItem(controller->FindNodeItem(controller->GetDatabaseNode()));
    shown = frametest::WaitForShownList(3);
    ASSERT_NE(shown, nullptr);
    shown->SelectAll(false);
    SendWord(wxT("ZKGO:WIZSHUTTERFLY"));
    auto* wizard = dynamic_cast<DlgUploadMedia*>(wxWindow::FindWindowByName(wxT("Upload Media")));
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->GetTitle(), wxT("Upload to Shutterfly (3 photos)"));
    EXPECT_EQ(wizard->GetAlbumChoice()->GetCount(), 2u);
    auto* newAlbum = dynamic_cast<wxRadioButton*>(wizard->FindWindow(DlgUploadMedia::kNewAlbumId));
    ASSERT_NE(newAlbum, nullptr);
    newAlbum->SetValue(true);
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, DlgUploadMedia::kNewAlbumId);
    chosen.SetEventObject(newAlbum);
    newAlbum->GetEventHandler()->ProcessEvent(chosen);
    wizard->GetNewAlbumField()->SetValue(wxT("Garden"));
    Screenshot("shutterfly-2-upload-wizard");
    ClickButton(wizard, DlgUploadMedia::kUploadId);
    ASSERT_TRUE(PumpUntil([&] { return peer.Uploads().size() == 3 && !shutterfly->IsTransferThreadRunning(); },
        "three uploads to Shutterfly"));
    EXPECT_EQ(UploadAlbums(peer), (std::vector<std::string> {"Garden", "Garden", "Garden"}));
    frametest::Pump(10);

    // Order prints: the dated album, one refused upload, the order page once all three are up.
    Tree()->SelectItem(controller->FindNodeItem(controller->GetDatabaseNode()));
    shown = frametest::WaitForShownList(3);
    ASSERT_NE(shown, nullptr);
    shown->SelectAll(false);
    PumpUntil([] { return !wxWindow::FindWindowByName(wxT("Upload Media")); }, "the upload wizard to close");
    SendWord(wxT("ZKGO:WIZORDERPRINTS"));
    auto* order = dynamic_cast<DlgOrderPrints*>(wxWindow::FindWindowByName(wxT("Upload Media")));
    ASSERT_NE(order, nullptr);
    const wxString album = DlgOrderPrints::MakeOrderAlbumName();
    EXPECT_EQ(order->GetTitle(), wxT("Order prints on Shutterfly (3 photos)"));
    EXPECT_EQ(order->GetOrderAlbum(), album);
    EXPECT_EQ(order->GetAlbumChoice(), nullptr);
    EXPECT_NE(order->GetBodyText().Find(wxT("into the \"") + album + wxT("\"")), wxNOT_FOUND);
    Screenshot("shutterfly-3-order-prints");
    // A second wizard is not opened while this one stands.
    SendWord(wxT("ZKGO:WIZSHUTTERFLY"));
    EXPECT_EQ(wxWindow::FindWindowByName(wxT("Upload Media")), order);

    peer.RefuseUploads(1);
    ClickButton(order, DlgUploadMedia::kUploadId);
    ASSERT_TRUE(PumpUntil([&] { return peer.Uploads().size() == 6 && !shutterfly->IsTransferThreadRunning(); },
        "six uploads to Shutterfly"));
    frametest::Pump(20);
    EXPECT_EQ(messages, (std::vector<std::string> {"Message: Error uploading photo. Please try again."}));
    EXPECT_EQ(shutterfly->GetUploadedOrderCount(), 2);
    EXPECT_TRUE(peer.StartPages().empty());
    EXPECT_TRUE(peer.Orders().empty());
    // The refused photo goes again; with it the order is complete and its page opens.
    shutterfly->StartTransferThread();
    ASSERT_TRUE(PumpUntil([&] { return peer.StartPages().size() == 1; }, "the order's start page"));
    frametest::Pump(10);
    ASSERT_EQ(peer.Orders().size(), 1u);
    EXPECT_EQ(UploadAlbums(peer).back(), album.utf8_string());
    EXPECT_TRUE(peer.StartPages()[0].signatureOk);
    EXPECT_EQ(shutterfly->OrderedAddresses(true).size(), 3u);
    Screenshot("shutterfly-4-order-sent");

    // On Shutterfly's own page Order prints orders the selected photo directly, without a wizard.
    Tree()->SelectItem(row);
    shown = frametest::WaitForShownList(shutterfly->GetItemList(MEDIA_PHOTO)->GetCount());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->GetOwnerNode(), shutterfly);
    shown->GetItem(0)->selected = true;
    SendWord(wxT("ZKGO:WIZORDERPRINTS"));
    ASSERT_TRUE(PumpUntil([&] { return peer.StartPages().size() == 2; }, "the second order's start page"));
    EXPECT_EQ(wxWindow::FindWindowByName(wxT("Upload Media")), nullptr);
    EXPECT_TRUE(peer.StartPages()[1].signatureOk);
    EXPECT_EQ(peer.BadSignatures(), 0);

    NodeInternet::SetMessageShower(nullptr);
}
