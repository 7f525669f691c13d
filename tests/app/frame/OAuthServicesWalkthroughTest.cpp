// A new user's first visits to MySpace and Photobucket in the running program, against their peers:
// the service's row of the tree signs in through the service's page and lists the account's photos,
// then the library's three photos go through "Upload to ..." into a new album, and on Photobucket a
// video follows into an existing album. Each step leaves a screenshot when VYN_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/file.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "app/AppController.h"
#include "app/VynFrame.h"
#include "app/common/NetworkUtils.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "library/VynTreeCtl.h"
#include "sharing/DlgUploadMedia.h"
#include "sharing/NodeInternet.h"
#include "sharing/NodeTransferStatusDlg.h"
#include "sharing/WebSession.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/peers/MySpacePeer.h"
#include "tests/peers/PhotoBucketPeer.h"
#include "tests/sharing/FlickrSettings.h"
#include "tests/support/ButtonClick.h"
#include "tests/support/GuiTestEnvironment.h"

using frametest::Frame;
using frametest::RowNamed;
using frametest::Screenshot;
using frametest::SendWord;
using frametest::Tree;

namespace {


// The peers' certificates are trusted and the person at the service's page signs in and grants access.
struct PeerPerson {
    // Sign-in needs no real browser or user: the hook records the page's address, then fetches it,
    // and that request plays the person's consent. The settings are read first and written back
    // whole, so only the CA bundle changes. Messages are swallowed so that none waits for an
    // answer.
    PeerPerson()
    {
        NetworkSettings settings = GetNetworkSettings();
        settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
        SetNetworkSettings(settings);
        NodeInternet::SetLoginPageShower([this](NodeInternet*, const wxString& address) {
            pages.push_back(address.utf8_string());
            FetchUrl(address.utf8_string(), 1 << 20);
        });
        NodeInternet::SetMessageShower([](const wxString&, const wxString&) {});
    }
    // The login hook captures this object, so it must be cleared before pages goes away. Destroy
    // on a top-level window only queues the deletion, which keeps the list walkable during the
    // loop; the pumping afterwards lets the queued deletions run.
    ~PeerPerson()
    {
        NodeInternet::SetLoginPageShower(nullptr);
        NodeInternet::SetMessageShower(nullptr);
        for (wxWindow* window : wxTopLevelWindows)
            if (window != Frame())
                window->Destroy();
        frametest::Pump(10);
    }
    std::vector<std::string> pages;
};

// Browses the service's row; the shown photos have their thumbnails.
void BrowseRow(const wxString& label, size_t count, const char* shot)
{
    AppController* controller = AppController::Get();
    // The ASSERT macros return only from this helper, which is why it must return void.
    ASSERT_TRUE(PumpUntil([&] { return !controller->IsImportRunning(); }, "the first-run import to end"));
    Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
    controller->SetMode(1);
    VynTreeItem* row = RowNamed(label);
    ASSERT_NE(row, nullptr) << label;
    // Selecting the row is the only trigger given here: sign-in, the login hook and the listing
    // all follow from it while the wait pumps events.
    Tree()->SelectItem(row);
    ContentItemList* shown = frametest::WaitForShownList(count);
    ASSERT_NE(shown, nullptr) << label;
    EXPECT_TRUE(Tree()->GetItemNode(row)->IsLoggedIn());
    // A list can hold all its items before their pictures have arrived, so the thumbnails get a
    // wait of their own ahead of the screenshot.
    EXPECT_TRUE(PumpUntil([&] { return shown->CountThumbnails() == count; }, "the list's thumbnails"));
    Screenshot(shot);
}

// The upload window from the page's command, with a new album typed in, sent.
void UploadLibraryIntoNewAlbum(const wxString& word, const wxString& title, const wxString& album, const char* shot)
{
    AppController* controller = AppController::Get();
    // BrowseRow left the service's row selected, so the library's row has to be selected again for
    // its three photos to be the shown list.
    Tree()->SelectItem(controller->FindNodeItem(controller->GetDatabaseNode()));
    ContentItemList* shown = frametest::WaitForShownList(3);
    ASSERT_NE(shown, nullptr);
    // Nothing picked out: all three go.
    shown->SelectAll(false);
    SendWord(word);
    // Looked up with no pumping in between, so the command must have created the window by the
    // time SendWord returns.
    auto* wizard = dynamic_cast<DlgUploadMedia*>(wxWindow::FindWindowByName(wxT("Upload Media")));
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->GetTitle(), title);
    auto* newAlbum = dynamic_cast<wxRadioButton*>(wizard->FindWindow(DlgUploadMedia::kNewAlbumId));
    ASSERT_NE(newAlbum, nullptr);
    newAlbum->SetValue(true);
    // SetValue on a radio button changes its state without sending an event, so the event is built
    // and processed by hand to let the window react to the choice.
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, DlgUploadMedia::kNewAlbumId);
    chosen.SetEventObject(newAlbum);
    newAlbum->GetEventHandler()->ProcessEvent(chosen);
    wizard->GetNewAlbumField()->SetValue(album);
    Screenshot(shot);
    // The click only starts the sending; the caller waits until the peer has counted the uploads.
    ClickButton(wizard, DlgUploadMedia::kUploadId);
    frametest::Pump(10);
}

void ShowTransfers(const char* shot)
{
    wxWindow* transfers = wxWindow::FindWindowById(NodeTransferStatusDlg::kFrameId);
    ASSERT_NE(transfers, nullptr);
    EXPECT_TRUE(transfers->IsShown());
    transfers->Raise();
    Screenshot(shot);
}

}  // namespace

TEST(OAuthServicesWalkthrough, MySpaceSignInBrowseAndUploadThreePhotosIntoANewAlbum)
{
    wxConfigBase* config = wxConfigBase::Get();
    // The key and secret must equal the pair given to the peer below, since the test ends by
    // expecting no bad signatures.
    config->Write(wxT("/APIKeys/MySpaceConsumerKey"), wxT("walk-key"));
    config->Write(wxT("/APIKeys/MySpaceConsumerSecret"), wxT("walk-secret"));
    MySpacePeer peer("walk-key", "walk-secret");
    peer.SetPicture(MakeJpeg(320, 240));
    // Both photos belong to album 11, which gives the count of 2 that BrowseRow waits for.
    peer.AddAlbum({"11", "My Photos"});
    peer.AddPhoto({"p1", "11"});
    peer.AddPhoto({"p2", "11"});
    config->Write(wxT("/ServiceAddresses/MySpaceApi"), wxString::FromUTF8(peer.ApiBase()));
    config->Write(wxT("/ServiceAddresses/MySpaceOpenSocial"), wxString::FromUTF8(peer.OpenSocialBase()));
    // Declared after the peer and so destroyed before it: the hooks and windows are gone while the
    // peer still exists.
    PeerPerson person;
    frametest::ModalRecorder boxes;

    BrowseRow(wxT("MySpace"), 2, "myspace-1-browse");
    ASSERT_EQ(person.pages.size(), 1u);
    UploadLibraryIntoNewAlbum(wxT("ZKGO:WIZMYSPACE"), wxT("Upload to MySpace (3 photos)"), wxT("Summer 2026"),
        "myspace-2-upload-wizard");
    ASSERT_TRUE(PumpUntil([&] { return peer.Uploads().size() == 3; }, "three uploads"));
    ShowTransfers("myspace-3-sent");
    const auto albums = peer.Albums();
    // My Photos plus the new album makes two, with the new one at index 1; its id must be on every
    // upload.
    ASSERT_EQ(albums.size(), 2u);
    EXPECT_EQ(albums[1].title, "Summer 2026");
    for (const auto& upload : peer.Uploads())
        EXPECT_EQ(upload.album, albums[1].id);
    EXPECT_EQ(peer.BadSignatures(), 0);
}

TEST(OAuthServicesWalkthrough, PhotobucketSignInBrowseAndUploadThreePhotosAndAVideo)
{
    wxConfigBase* config = wxConfigBase::Get();
    config->Write(wxT("/APIKeys/PhotobucketConsumerKey"), wxT("149829931"));
    config->Write(wxT("/APIKeys/PhotobucketConsumerSecret"), wxT("0123456789abcdef0123456789abcdef"));
    PhotoBucketPeer peer("149829931", "0123456789abcdef0123456789abcdef");
    peer.SetPicture(MakeJpeg(320, 240));
    peer.AddAlbum("Trip A");
    peer.AddMedia({"", "image", peer.Base() + "/m/top.jpg", "Top", "", peer.Base() + "/m/th_top.jpg"});
    // This item lies inside Trip A, yet the browse below expects 2, so the row's list must take in
    // album contents too.
    peer.AddMedia({"Trip A", "image", peer.Base() + "/m/a1.jpg", "Beach", "", peer.Base() + "/m/th_a1.jpg"});
    config->Write(wxT("/ServiceAddresses/PhotobucketApi"), wxString::FromUTF8(peer.Base()));
    config->Write(wxT("/ServiceAddresses/PhotobucketWeb"), wxString::FromUTF8(peer.Base()));
    PeerPerson person;
    frametest::ModalRecorder boxes;

    BrowseRow(wxT("Photobucket"), 2, "photobucket-1-browse");
    UploadLibraryIntoNewAlbum(wxT("ZKGO:WIZPHOTOBUCKET"), wxT("Upload to Photobucket (3 photos)"),
        wxT("Summer 2026"), "photobucket-2-upload-wizard");
    ASSERT_TRUE(PumpUntil([&] { return peer.Uploads().size() == 3; }, "three uploads"));
    ShowTransfers("photobucket-3-sent");
    EXPECT_EQ(peer.Albums().back(), "Summer 2026");
    // The album's path u42/Summer 2026 travels as one URL segment: the slash becomes %2F and the
    // space %20.
    for (const auto& upload : peer.Uploads())
        EXPECT_EQ(upload.path, "/album/u42%2FSummer%202026/upload");

    // A video into the existing album.
    VynNode* photobucket = Tree()->GetItemNode(RowNamed(wxT("Photobucket")));
    // The list keeps company with this node's address, so the node is declared first and outlives
    // it.
    NodeDisk disk;
    ContentItemList videos(&disk);
    const wxString clip = GuiTestRoot() + wxT("/clip.avi");
    {
        // The inner block closes the file before the video item is made from its path.
        wxFile file(clip, wxFile::write);
        // The length is given because the header contains zero bytes: 4 for RIFF, 4 for the size,
        // 8 for the two tags, 16 in all.
        file.Write("RIFF\x10\0\0\0AVI LIST", 16);
    }
    videos.AddUnique(new CIVideo(clip), true);
    auto* wizard = new DlgUploadMedia(Frame(), &videos, photobucket, wxT("wiz_logo_photobucket.png"),
        wxT("Upload to Photobucket"), wxString(), wxString());
    ASSERT_TRUE(wizard->IsReady());
    wizard->Show();
    auto* existing = dynamic_cast<wxRadioButton*>(wizard->FindWindow(DlgUploadMedia::kExistingAlbumId));
    ASSERT_NE(existing, nullptr);
    existing->SetValue(true);
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, DlgUploadMedia::kExistingAlbumId);
    chosen.SetEventObject(existing);
    existing->GetEventHandler()->ProcessEvent(chosen);
    // SetStringSelection returns false for an absent string, so this also proves that the window
    // offers Trip A.
    ASSERT_TRUE(wizard->GetAlbumChoice()->SetStringSelection(wxT("Trip A")));
    Screenshot("photobucket-4-video-wizard");
    ClickButton(wizard, DlgUploadMedia::kUploadId);
    // The same peer already counted the three photos, so the video makes four and is the last
    // entry.
    ASSERT_TRUE(PumpUntil([&] { return peer.Uploads().size() == 4; }, "four uploads"));
    ShowTransfers("photobucket-5-video-sent");
    const PhotoBucketPeer::Upload video = peer.Uploads().back();
    EXPECT_EQ(video.path, "/album/u42%2FTrip%20A/upload");
    EXPECT_EQ(video.type, "video");
    // The upload's type is video while its content type stays image/jpg; the test pins both
    // values.
    EXPECT_EQ(video.contentType, "image/jpg");
    EXPECT_EQ(peer.BadSignatures(), 0);
    photobucket->StopTransfer();
}
