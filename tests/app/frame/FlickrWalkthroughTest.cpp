// A new user's first visit to Flickr in the running program, against the Flickr peer: the Flickr row of
// the tree signs in and lists the account's photos, then three library photos go through "Upload to
// Flickr" into an existing set and the transfer window shows them sent. Each step leaves a screenshot
// when VYN_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/radiobut.h>
#include <wx/utils.h>

#include "app/AppController.h"
#include "app/VynFrame.h"
#include "app/common/NetworkUtils.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItemList.h"
#include "library/VynTreeCtl.h"
#include "sharing/DlgUploadMedia.h"
#include "sharing/NodeInternet.h"
#include "sharing/NodeTransferStatusDlg.h"
#include "sharing/WebSession.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/peers/FlickrPeer.h"
#include "tests/sharing/FlickrSettings.h"
#include "tests/support/ButtonClick.h"
#include "ui/SkinBitmap.h"
#include "ui/content/EnvelopeBase.h"

using frametest::Frame;
using frametest::RowNamed;
using frametest::Screenshot;
using frametest::SendWord;
using frametest::Tree;

TEST(FlickrWalkthrough, SignInBrowseAndUploadThreePhotosIntoASet)
{
    AppController* controller = AppController::Get();
    ASSERT_TRUE(PumpUntil([&] { return !controller->IsImportRunning(); }, "the first-run import to end"));

    // The shipped keys sign the peer's requests; every Flickr address points at the peer.
    wxConfigBase* config = wxConfigBase::Get();
    const std::string key = config->Read(wxT("/APIKeys/FlickrApiKey")).utf8_string();
    const std::string secret = config->Read(wxT("/APIKeys/FlickrSecret")).utf8_string();
    FlickrPeer peer(key, secret);
    peer.SetImage(MakeJpeg(320, 240));
    peer.AddPhoto({"101", "aa", "7", "3", "Dune", false});
    peer.AddPhoto({"102", "bb", "7", "3", "Lighthouse", false});
    peer.AddSet({"900", "Seaside", "3", {"101", "102"}});
    peer.AddSet({"901", "Trip", "3", {}});
    ConfigureFlickr(peer, key, secret);
    NetworkSettings settings = GetNetworkSettings();
    settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
    SetNetworkSettings(settings);
    // The person at the authorization page grants access.
    NodeInternet::SetLoginPageShower(
        [](NodeInternet*, const wxString& address) { FetchUrl(address.utf8_string(), 1 << 20); });
    NodeInternet::SetMessageShower([](const wxString&, const wxString&) {});
    frametest::ModalRecorder boxes;

    Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    controller->SetMode(1);
    VynTreeItem* flickrRow = RowNamed(wxT("Flickr"));
    ASSERT_NE(flickrRow, nullptr);
    Tree()->SelectItem(flickrRow);
    ContentItemList* shown = frametest::WaitForShownList(2);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(Tree()->GetItemNode(flickrRow)->IsLoggedIn(), true);
    PumpUntil([&] { return shown->CountThumbnails() == 2; }, "the thumbnails of two photos");
    Screenshot("flickr-1-browse");

    // The library's three photos (the first start imported them), all going.
    Tree()->SelectItem(controller->FindNodeItem(controller->GetDatabaseNode()));
    shown = frametest::WaitForShownList(3);
    ASSERT_NE(shown, nullptr);
    SendWord(wxT("ZKGO:WIZFLIKR"));
    auto* wizard = dynamic_cast<DlgUploadMedia*>(wxWindow::FindWindowByName(wxT("Upload Media")));
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->GetTitle(), wxT("Upload to Flickr (3 photos)"));
    auto* existing = dynamic_cast<wxRadioButton*>(wizard->FindWindow(DlgUploadMedia::kExistingAlbumId));
    ASSERT_NE(existing, nullptr);
    existing->SetValue(true);
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, DlgUploadMedia::kExistingAlbumId);
    chosen.SetEventObject(existing);
    existing->GetEventHandler()->ProcessEvent(chosen);
    ASSERT_TRUE(wizard->GetAlbumChoice()->SetStringSelection(wxT("Trip")));
    Screenshot("flickr-2-upload-wizard");

    // The first upload is held at the peer, so the window is seen while it sends.
    peer.HoldUploads(true);
    ClickButton(wizard, DlgUploadMedia::kUploadId);
    ASSERT_TRUE(peer.WaitForHeldUpload());
    frametest::Pump(20);
    wxWindow* transfers = wxWindow::FindWindowById(NodeTransferStatusDlg::kFrameId);
    ASSERT_NE(transfers, nullptr);
    EXPECT_TRUE(transfers->IsShown());
    // The row being sent plays the shipped transfer animation.
    EXPECT_FALSE(FindSkinGraphic(wxT("animation_transfer_16.png")).empty());
    transfers->Raise();
    Screenshot("flickr-3-transfer-window");
    peer.HoldUploads(false);
    ASSERT_TRUE(PumpUntil([&] { return peer.SetPhotos("901").size() == 3; }, "three photos in the Flickr set"));
    transfers->Raise();
    Screenshot("flickr-4-sent");
    EXPECT_EQ(peer.Uploads().size(), 3u);
    EXPECT_EQ(peer.BadSignatures(), 0);

    NodeInternet::SetLoginPageShower(nullptr);
    NodeInternet::SetMessageShower(nullptr);
}
