// Each service tried as a user would: the upload window opens and signs in, lists the account's
// albums, makes a new album and sends three photos (YouTube: videos) into it through the transfer
// window, against the loopback peers; TinyPic takes photos dropped on its transfer window.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/textctrl.h>

#include <fstream>
#include <memory>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "sharing/DlgUploadMedia.h"
#include "sharing/TransferDlgDropTarget.h"
#include "sharing/WebSession.h"
#include "sharing/facebook/NodeFacebook.h"
#include "sharing/google/NodePicasa.h"
#include "sharing/google/NodeYouTube.h"
#include "sharing/kodak/NodeKodakGallery.h"
#include "sharing/tinypic/NodeTinyPic.h"
#include "tests/peers/FacebookPeer.h"
#include "tests/peers/GooglePeer.h"
#include "tests/peers/PartnerPeer.h"
#include "tests/sharing/FlickrSettings.h"
#include "tests/sharing/TinyPicSettings.h"
#include "tests/sharing/WizardDriving.h"
#include "tests/support/ButtonClick.h"

namespace {

// The ampersand in the password makes the sign-in depend on proper encoding: sent raw in a form
// body, it would end the value after "walk".
const char kUser[] = "ann@example.com";
const char kPassword[] = "walk&through";

// Takes over three static hooks of NodeInternet for as long as it lives, so that a dialog, a login
// page or a message box is answered in code and the test never waits for a person. The destructor
// clears all three, so two of these alive at once would clear each other's hooks.
struct SignedInPerson {
    SignedInPerson()
    {
        // The prompt is ignored and the same confirmed answer is given each time, so a peer that
        // checks accounts must be told kUser and kPassword before the source signs in.
        NodeInternet::SetLoginAsker([](NodeInternet*, const LoginPrompt&) {
            LoginAnswer answer;
            answer.confirmed = true;
            answer.login = wxString::FromUTF8(kUser);
            answer.password = wxString::FromUTF8(kPassword);
            return answer;
        });
        // The visit itself is the point: the request reaches the peer, and the page that comes
        // back is dropped.
        NodeInternet::SetLoginPageShower(
            [](NodeInternet*, const wxString& address) { FetchUrl(address.utf8_string(), 1 << 20); });
        NodeInternet::SetMessageShower([](const wxString&, const wxString&) {});
    }
    ~SignedInPerson()
    {
        NodeInternet::SetLoginAsker(nullptr);
        NodeInternet::SetLoginPageShower(nullptr);
        NodeInternet::SetMessageShower(nullptr);
    }
};

class ServiceWalkthrough : public ::testing::Test {
protected:
    // The TinyPic test opens no wizard, so parent can still be null here. Destroying a wx frame
    // only schedules its deletion, and pumping afterwards lets pending work run while the
    // fixture's members still exist.
    void TearDown() override
    {
        if (parent)
            parent->Destroy();
        Pump();
    }

    // Writes three files named by the stem, such as fb1.jpg to fb3.jpg, and returns a list of new
    // items for them. The "videos" are JPEG bytes under an .mp4 name, which is enough here because
    // the peers only have to receive them.
    std::unique_ptr<ContentItemList> Media(const char* stem, bool videos)
    {
        auto items = std::make_unique<ContentItemList>(&disk);
        for (int i = 1; i <= 3; ++i) {
            const std::string path = std::string(GuiTestRoot().utf8_str()) + "/" + stem + std::to_string(i)
                + (videos ? ".mp4" : ".jpg");
            // The width argument runs through 61, 62 and 63, so the files differ. The temporary
            // stream closes at the end of the statement, which puts the bytes on disk before an
            // item refers to the path.
            std::ofstream(path, std::ios::binary) << MakeJpeg(60 + i, 40);
            // Both branches are cast to the base pointer because a conditional expression needs
            // one common type.
            ContentItem* item = videos ? static_cast<ContentItem*>(new CIVideo(wxString::FromUTF8(path)))
                                       : static_cast<ContentItem*>(new CIPhoto(wxString::FromUTF8(path)));
            items->AddUnique(item, true);
        }
        return items;
    }

    // Opens the upload window (signing in), checks the albums it offers, sends the media into a new
    // album (or with none) and waits until the transfer has run.
    void Walk(VynNode& source, ContentItemList* items, const std::vector<wxString>& offered, const wxString& newAlbum,
        const std::string& shot)
    {
        // The frame is kept in the fixture so that TearDown destroys it even when an assertion
        // leaves this method early. Such an assertion ends only Walk: the calling test goes on to
        // its own checks, which then fail as well.
        parent = new NoticeFrame();
        auto* wizard = new DlgUploadMedia(parent, items, &source, wxT("wiz_logo_") + wxString::FromUTF8(shot) + wxT(".png"),
            wxT("Upload to ") + source.GetName(), wxString(), wxT("Terms of the service."));
        // The source must be signed in before the window is even shown, since the album choice
        // checked below is filled from the account.
        ASSERT_TRUE(wizard->IsReady());
        ASSERT_TRUE(source.IsLoggedIn());
        wizard->Show();
        wxChoice* albums = wizard->GetAlbumChoice();
        // With no names expected the choice may be null, as in the YouTube walk. Otherwise each
        // name must be found with its exact case; further entries are allowed.
        if (!offered.empty()) {
            ASSERT_NE(albums, nullptr);
            for (const wxString& name : offered)
                EXPECT_NE(albums->FindString(name, true), wxNOT_FOUND) << name;
        }
        if (!newAlbum.empty()) {
            // Choosing the "new album" entry is what must enable the name field, so that is
            // asserted before the name is filled in.
            ASSERT_TRUE(Choose(wizard, DlgUploadMedia::kNewAlbumId));
            ASSERT_TRUE(wizard->GetNewAlbumField()->IsEnabled());
            wizard->GetNewAlbumField()->SetValue(newAlbum);
        }
        ScreenShot(wizard, shot + "-wizard");
        ClickButton(wizard, DlgUploadMedia::kUploadId);
        ASSERT_TRUE(PumpUntil([&] { return parent->notices.size() == 2; }, "both of the wizard's closing notices"));
        // Both conditions are needed: a thread that is not running may not have started yet, and
        // an empty queue may still leave the last file on its way.
        ASSERT_TRUE(PumpUntil([&] { return !source.IsTransferThreadRunning() && !source.HasPendingTransfers(); },
            "the uploads to be sent"));
        ScreenShot(nullptr, shot + "-transfer");
    }

    NodeDisk disk;
    // As a member it has its hooks in place before the test body runs and keeps them until after
    // TearDown.
    SignedInPerson person;
    NoticeFrame* parent = nullptr;
};

}  // namespace

TEST_F(ServiceWalkthrough, FacebookSignsInMakesAnAlbumAndTakesThreePhotos)
{
    const char key[] = "fbkey0123456789", secret[] = "fbsecretfbsecret";
    // The peer gets the same key and secret as the configuration below, which lets it check the
    // signatures counted at the end.
    FacebookPeer peer{key, secret};
    peer.AddAlbum({"a1", "Holiday"});
    peer.AddAlbum({"a2", "Family & friends"});
    wxConfigBase* config = wxConfigBase::Get();
    config->Write(wxT("/APIKeys/FBApiKey"), key);
    config->Write(wxT("/APIKeys/FBSecret"), secret);
    config->Write(wxT("/ServiceAddresses/FacebookRest"), wxString::FromUTF8(peer.Base()));
    config->Write(wxT("/ServiceAddresses/FacebookLogin"), wxString::FromUTF8(peer.Base()));
    NodeFacebook facebook;
    facebook.SetName(wxT("Facebook"));
    auto photos = Media("fb", false);
    Walk(facebook, photos.get(), {wxT("Holiday"), wxT("Family & friends")}, wxT("Walk"), "facebook");
    const auto albums = peer.Albums();
    // Two albums were there before and the wizard adds one, which makes three with the new one
    // last. Each photo must carry that album's id, not the id of Holiday or Family & friends.
    ASSERT_EQ(albums.size(), 3u);
    EXPECT_EQ(albums.back().name, "Walk");
    const auto uploaded = peer.Uploaded();
    ASSERT_EQ(uploaded.size(), 3u);
    for (const auto& photo : uploaded)
        EXPECT_EQ(photo.aid, albums.back().aid);
    EXPECT_EQ(peer.BadSignatures(), 0);
    EXPECT_EQ(peer.BadCallIds(), 0);
}

TEST_F(ServiceWalkthrough, PicasaSignsInMakesAnAlbumAndTakesThreePhotos)
{
    GooglePeer peer;
    peer.AddAccount(kUser, kPassword);
    peer.AddAlbum({"501", "Trip", {}});
    wxConfigBase* config = wxConfigBase::Get();
    for (const wxChar* name : {wxT("GoogleAccounts"), wxT("PicasaData")})
        config->Write(wxString(wxT("/ServiceAddresses/")) + name, wxString::FromUTF8(peer.Base()));
    NodePicasa picasa;
    picasa.SetName(wxT("Picasa"));
    auto photos = Media("pi", false);
    Walk(picasa, photos.get(), {wxT("Trip")}, wxT("Walk"), "picasa");
    const auto albums = peer.Albums();
    // One album before, Trip, and one made by the wizard. The three photos must be in the new one.
    ASSERT_EQ(albums.size(), 2u);
    EXPECT_EQ(albums.back().title, "Walk");
    EXPECT_EQ(albums.back().photos.size(), 3u);
    EXPECT_EQ(peer.Unauthorized(), 0);
}

TEST_F(ServiceWalkthrough, YouTubeSignsInAndTakesThreeVideos)
{
    GooglePeer peer;
    peer.AddAccount(kUser, kPassword);
    peer.SetVideos({{"old1", "Old"}}, 25);
    peer.SetPicture(MakeJpeg(32, 24));
    wxConfigBase* config = wxConfigBase::Get();
    for (const wxChar* name : {wxT("GoogleAccounts"), wxT("YouTubeData"), wxT("YouTubeUpload")})
        config->Write(wxString(wxT("/ServiceAddresses/")) + name, wxString::FromUTF8(peer.Base()));
    config->Write(wxT("/APIKeys/YouTubeDeveloperKey"), wxT("AI39si-devkey"));
    config->Write(wxT("/APIKeys/YouTubeClientID"), wxT("ytapi-client"));
    NodeYouTube youtube;
    youtube.SetName(wxT("YouTube"));
    auto videos = Media("yt", true);
    // No expected names and no new album: Walk skips both album steps and goes straight to the
    // upload.
    Walk(youtube, videos.get(), {}, wxString(), "youtube");
    EXPECT_EQ(peer.Uploads().size(), 3u);
    EXPECT_EQ(peer.Unauthorized(), 0);
}

TEST_F(ServiceWalkthrough, KodakSignsInMakesAnAlbumAndTakesThreePhotos)
{
    PartnerPeer peer{"id", "secret"};
    peer.AddAccount(kUser, kPassword);
    peer.AddKodakAlbum({"11", "Summer & Sea", {{"1", "Beach", "https://t/1.jpg", 640, 480}}, false, -1});
    wxConfigBase* config = wxConfigBase::Get();
    config->Write(wxT("/APIKeys/KGSecureServer"), wxString::FromUTF8(peer.PartnerAddress()));
    config->Write(wxT("/APIKeys/KGUploadServer"), wxString::FromUTF8(peer.UploadAddress()));
    config->Write(wxT("/APIKeys/KGSourceID"), wxT("vyn-partner"));
    config->Write(wxT("/APIKeys/KGUploadSource"), wxT("VynManager"));
    NodeKodakGallery kodak;
    kodak.SetName(wxT("Kodak Gallery"));
    auto photos = Media("kg", false);
    Walk(kodak, photos.get(), {wxT("Summer & Sea")}, wxT("Walk"), "kodakgallery");
    // Walk waits for the transfers only. A listing may still be talking to the peer, so it has to
    // end before the results are read and the peer goes away.
    ASSERT_TRUE(PumpUntil([&] { return !kodak.IsScanning(); }, "the Kodak listing to end"));
    const auto uploads = peer.Uploads();
    ASSERT_EQ(uploads.size(), 3u);
    for (const auto& upload : uploads)
        EXPECT_EQ(PeerElementText(upload.message, "collection_name"), "Walk");
    EXPECT_EQ(peer.KodakAlbums().back().title, "Walk");
}

TEST_F(ServiceWalkthrough, TinyPicTakesThreePhotosDroppedOnItsTransferWindow)
{
    const char id[] = "tp-id", secret[] = "tp-secret";
    PartnerPeer peer{id, secret};
    peer.AddAccount(kUser, kPassword);
    ConfigureTinyPic(peer, id, secret);
    NodeTinyPic tinypic;
    tinypic.SetName(wxT("TinyPic"));
    ASSERT_TRUE(tinypic.SignInForTransfer());
    tinypic.ShowTransferStatus();
    auto photos = Media("tp", false);
    ASSERT_TRUE(TransferDlgDropTarget::CanTransfer(photos.get(), &tinypic));
    // Calls the drop target's own check and handler directly, in the order of a real drop, without
    // simulating the mouse.
    ASSERT_TRUE(TransferDlgDropTarget::TakeItems(photos.get(), &tinypic));
    Pump();
    ScreenShot(nullptr, "tinypic-dropped");
    // The drop may or may not have started the thread already; starting it only when idle works
    // for both.
    if (!tinypic.IsTransferThreadRunning())
        tinypic.StartTransferThread();
    // Three recorded uploads are not enough: the thread must also have ended before the source's
    // item list is read below.
    ASSERT_TRUE(PumpUntil(
        [&] { return peer.Uploads().size() == 3 && !tinypic.IsTransferThreadRunning(); }, "three uploads to TinyPic"));
    ScreenShot(nullptr, "tinypic-transfer");
    // The photos of this run are the source's own now.
    ContentItemList* own = tinypic.GetItemList(MEDIA_PHOTO);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetCount(), 3u);
}
