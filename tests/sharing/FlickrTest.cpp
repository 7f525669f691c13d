// The Flickr source against the Flickr peer: sign-in with frob and token, signed calls (the peer
// recomputes every api_sig), albums and listings, uploads into a set, and replies and peers that fail.
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/xml/xml.h>

#include <fstream>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "app/common/MarkedJpegImage.h"
#include "library/NodeDisk.h"
#include "sharing/WebSession.h"
#include "sharing/flickr/NodeFlickr.h"
#include "tests/peers/FlickrPeer.h"
#include "tests/sharing/SharingTestEnvironment.h"

namespace {

const char kKey[] = "0123456789abcdef0123456789abcdef";
const char kSecret[] = "fedcba9876543210";

// The person at the authorization page grants write permission (or closes the page at once).
struct LoginPage {
    explicit LoginPage(bool grant)
    {
        // The hook belongs to the class, not to one source, and the lambda holds this. The page
        // must therefore outlive the sign-ins it serves, and its destructor takes the hook away
        // again.
        NodeInternet::SetLoginPageShower([grant, this](NodeInternet*, const wxString& address) {
            shown.push_back(address.utf8_string());
            if (grant)
                FetchUrl(address.utf8_string(), 1 << 20);
        });
    }
    ~LoginPage() { NodeInternet::SetLoginPageShower(nullptr); }
    std::vector<std::string> shown;
};

// Collects the messages a source shows, as "title: text". The shower appends under the lock and
// Shown returns a copy taken under it, so a test can compare the list while another message
// arrives.
struct Messages {
    Messages()
    {
        NodeInternet::SetMessageShower([this](const wxString& title, const wxString& text) {
            std::lock_guard<std::mutex> guard(lock);
            shown.push_back(title.utf8_string() + ": " + text.utf8_string());
        });
    }
    ~Messages() { NodeInternet::SetMessageShower(nullptr); }
    std::vector<std::string> Shown()
    {
        std::lock_guard<std::mutex> guard(lock);
        return shown;
    }
    std::mutex lock;
    std::vector<std::string> shown;
};

struct FlickrFixture : ::testing::Test {
    // A member, so it is already running when the constructor body asks it for its addresses. It
    // gets the same key and secret as the settings, which lets it recompute the signatures.
    FlickrPeer peer{kKey, kSecret};
    FlickrFixture()
    {
        ConfigureFlickr(peer, kKey, kSecret);
        peer.SetImage(MakeJpeg(240, 180));
        // Photo 101 is in both sets, 102 has no farm of its own, and 103 and 104 are in no set;
        // 104 is the video. The listing test depends on each of these differences.
        peer.AddPhoto({"101", "aa", "7", "3", "Beach", false});
        peer.AddPhoto({"102", "bb", "7", "", "Dune", false});
        peer.AddPhoto({"103", "cc", "8", "3", "Loose", false});
        peer.AddPhoto({"104", "dd", "8", "3", "Clip", true});
        peer.AddSet({"900", "Holiday", "3", {"101", "102"}});
        peer.AddSet({"901", "Best of", "4", {"101"}});
    }
    // Runs before the members are destroyed, so events still waiting are handled while the peer
    // exists.
    ~FlickrFixture() override { DrainEvents(); }
};

std::string WriteFile(const std::string& name, const std::string& bytes)
{
    std::string path = TestFolder() + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // its path is returned. A file of the same name is overwritten.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace

// Login asks for a frob, shows the permission page with that frob in its address, and then trades
// the frob for a token. The peer records the two method calls, and the page must have been shown
// exactly once.
TEST_F(FlickrFixture, SignInTradesTheFrobForAToken)
{
    LoginPage page(true);
    NodeFlickr flickr;
    ASSERT_TRUE(flickr.Login());
    EXPECT_TRUE(flickr.IsLoggedIn());
    EXPECT_EQ(flickr.GetAuthToken(), peer.Token());
    EXPECT_EQ(flickr.GetUserId(), peer.UserId());
    EXPECT_EQ(peer.BadSignatures(), 0);
    ASSERT_EQ(page.shown.size(), 1u);
    // api_key, api_sig, frob, perms, in this order.
    const std::string& address = page.shown[0];
    const size_t key = address.find("?api_key="), sig = address.find("&api_sig="), frob = address.find("&frob="),
                 perms = address.find("&perms=write");
    EXPECT_TRUE(key != std::string::npos && key < sig && sig < frob && frob < perms) << address;
    EXPECT_EQ(peer.Methods(), (std::vector<std::string>{"flickr.auth.getFrob", "flickr.auth.getToken"}));

    // Signed in: no request, no window.
    EXPECT_TRUE(flickr.Login());
    EXPECT_EQ(page.shown.size(), 1u);
    EXPECT_EQ(peer.Methods().size(), 2u);
}

TEST_F(FlickrFixture, NoTokenMeansSignedOut)
{
    {
        // The inner block ends this page before the next one is made. Its destructor clears the
        // shared hook, which would otherwise take the second page's hook away.
        LoginPage page(false);
        NodeFlickr flickr;
        EXPECT_FALSE(flickr.Login());
        EXPECT_FALSE(flickr.IsLoggedIn());
    }
    // An auth element without a token no longer counts as signed in.
    peer.OverrideMethod("flickr.auth.getToken", "<rsp stat=\"ok\"><auth><perms>write</perms></auth></rsp>");
    // This page grants permission, so the failure below can only come from the token reply.
    LoginPage page(true);
    NodeFlickr flickr;
    EXPECT_FALSE(flickr.Login());
    EXPECT_TRUE(flickr.GetAuthToken().empty());
}

TEST_F(FlickrFixture, ValuesAreEncodedAndSignedRaw)
{
    LoginPage page(true);
    NodeFlickr flickr;
    ASSERT_TRUE(flickr.Login());
    wxXmlDocument reply;
    // A value that would split into fields if sent as it stands.
    ASSERT_TRUE(flickr.CallMethod("flickr.test.echo", {"photo_id=1&user_id=evil", "note=a=b c+d%20"}, reply));
    // Each argument is split at its first "=", so the name is photo_id and the rest,
    // "1&user_id=evil", is one value. Sent unencoded, its "&" would start a second field, and the
    // peer would count a user_id.
    auto call = peer.LastCall("flickr.test.echo");
    EXPECT_EQ(call["photo_id"], "1&user_id=evil");
    EXPECT_EQ(call["note"], "a=b c+d%20");
    // The "=" inside a value is in the body but not in the signed text.
    std::map<std::string, std::string> withoutEquals = call;
    withoutEquals["note"] = "ab c+d%20";
    EXPECT_EQ(call["api_sig"], FlickrPeer::Signature(kSecret, withoutEquals));
    EXPECT_EQ(call.count("user_id"), 0u);
    EXPECT_EQ(peer.BadSignatures(), 0);
}

TEST_F(FlickrFixture, AlbumsAndListings)
{
    LoginPage page(true);
    NodeFlickr flickr;
    // There is no call to Login before this: loading the albums signs in by itself through the
    // page above.
    ASSERT_TRUE(flickr.LoadPhotoAlbums());
    std::vector<std::string> names;
    wxString name;
    // Gives one name a call and returns false after the last.
    while (flickr.GetPhotoAlbumNames(name))
        names.push_back(name.utf8_string());
    EXPECT_EQ(names, (std::vector<std::string>{"Holiday", "Best of"}));

    ContentItemList* photos = flickr.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    // The load thread is stopped first so that the count and the paths below are not read while it
    // is still filling the list.
    photos->StopLoadThread();
    // 101 is in two sets and listed once, under the first; the not-in-set call names no media, so the
    // loose video comes as a photo too.
    ASSERT_EQ(photos->GetCount(), 4u);
    ContentItem* beach = photos->FindByPath(wxT("101"));
    ASSERT_NE(beach, nullptr);
    EXPECT_EQ(beach->GetTargetAlbum(), wxT("900"));
    EXPECT_EQ(beach->localCopyPath.utf8_string(), peer.Server().Url("/farm3/7/101_aa_m.jpg"));
    // An empty farm takes the set's.
    EXPECT_EQ(photos->FindByPath(wxT("102"))->localCopyPath.utf8_string(), peer.Server().Url("/farm3/7/102_bb_m.jpg"));
    // A photo that is in no set carries its own id as its target album.
    EXPECT_EQ(photos->FindByPath(wxT("103"))->GetTargetAlbum(), wxT("103"));

    ContentItemList* holiday = flickr.GetPhotoAlbumItems(wxT("Holiday"));
    ASSERT_NE(holiday, nullptr);
    EXPECT_EQ(holiday->GetCount(), 2u);
    // The album is known, so there is a list, but it is empty because its only photo was filed
    // under Holiday. An unknown name gives a null pointer instead.
    EXPECT_EQ(flickr.GetPhotoAlbumItems(wxT("Best of"))->GetCount(), 0u);
    EXPECT_EQ(flickr.GetPhotoAlbumItems(wxT("Nothing")), nullptr);

    // Opening a photo fetches its original through its full-size secret.
    MarkedJpegImage holder;
    EXPECT_TRUE(flickr.LoadImage(holder, wxT("101"), wxT("image/jpeg")));
    EXPECT_FALSE(flickr.LoadImage(holder, wxT("999"), wxT("image/jpeg")));
    EXPECT_EQ(peer.BadSignatures(), 0);

    ContentItemList* videos = flickr.LoadVideos(nullptr);
    ASSERT_NE(videos, nullptr);
    videos->StopLoadThread();
    // Only 104 is marked as a video on the peer.
    EXPECT_EQ(videos->GetCount(), 1u);
}

TEST_F(FlickrFixture, AddressesFromRepliesStayOnTheImageHost)
{
    NodeFlickr flickr;
    // The fields are id, secret, server and farm, as the plain photo below shows. Each holds
    // characters that would change the path, the query or the host if they were copied into the
    // address unchanged.
    FlickrPhotoRef hostile{wxT("1/../../x"), wxT("s?q=1"), wxT("@evil.example"), wxT("1.evil.example/")};
    const std::string address = flickr.BuildPhotoUrl(hostile, FLICKR_SMALL).utf8_string();
    // rfind from position 0 tests for a prefix. The expected folder is a bare "/farm/", so nothing
    // of the odd farm value is left in it.
    EXPECT_EQ(address.rfind(peer.Server().Url("/farm/"), 0), 0u) << address;
    EXPECT_EQ(address.find('?'), std::string::npos);
    EXPECT_EQ(address.find('@'), std::string::npos);
    EXPECT_EQ(address.find("/../"), std::string::npos);
    // Farm 12, server 9, id 5 and secret ab give "/farm12/9/5_ab.jpg". The thumbnail adds "_t"
    // before the extension, and a size the source does not know gives an empty address.
    FlickrPhotoRef plain{wxT("5"), wxT("ab"), wxT("9"), wxT("12")};
    EXPECT_EQ(flickr.BuildPhotoUrl(plain, FLICKR_MEDIUM).utf8_string(), peer.Server().Url("/farm12/9/5_ab.jpg"));
    EXPECT_EQ(flickr.BuildPhotoUrl(plain, FLICKR_THUMBNAIL).utf8_string(), peer.Server().Url("/farm12/9/5_ab_t.jpg"));
    EXPECT_TRUE(flickr.BuildPhotoUrl(plain, 7).empty());
}

TEST_F(FlickrFixture, UploadIntoASet)
{
    LoginPage page(true);
    Messages messages;
    NodeDisk disk;
    NodeFlickr flickr;
    // The sets must be loaded before the transfer, because the photo names its album "Holiday"
    // while the peer files it under set 900.
    ASSERT_TRUE(flickr.LoadPhotoAlbums());
    CIPhoto photo(wxString::FromUTF8(WriteFile("IMG_0001.JPG", MakeJpeg(64, 48))));
    photo.ownerNode = &disk;
    photo.targetAlbum = wxT("Holiday");
    ASSERT_TRUE(flickr.TransferItem(&photo));
    auto uploads = peer.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].title, "IMG_0001.JPG");
    // The set already held 101 and 102, so the new photo is the last one.
    EXPECT_EQ(peer.SetPhotos("900").back(), uploads[0].id);
    // The copy in the source points at the original and shows in its album.
    ContentItemList* list = flickr.GetItemList(MEDIA_PHOTO);
    ASSERT_NE(list, nullptr);
    // The photos of the source were never loaded here, so the uploaded copy is the first item.
    ContentItem* copy = list->GetItem(0);
    EXPECT_NE(copy->path.utf8_string().find("_o.jpg"), std::string::npos);
    EXPECT_EQ(copy->GetTargetAlbum(), wxT("900"));
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ(peer.BadSignatures(), 0);

    // Without an album: no addPhoto call.
    CIPhoto loose(wxString::FromUTF8(WriteFile("IMG_0002.JPG", MakeJpeg(64, 48))));
    loose.ownerNode = &disk;
    ASSERT_TRUE(flickr.TransferItem(&loose));
    auto methods = peer.Methods();
    // The count covers both uploads: the one call belongs to the first photo.
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "flickr.photosets.addPhoto"), 1);
}

TEST_F(FlickrFixture, FailedUploadsAreReported)
{
    LoginPage page(true);
    Messages messages;
    NodeDisk disk;
    NodeFlickr flickr;
    ASSERT_TRUE(flickr.Login());
    peer.FailUpload(1);
    CIPhoto photo(wxString::FromUTF8(WriteFile("IMG_0003.JPG", MakeJpeg(32, 32))));
    photo.ownerNode = &disk;
    EXPECT_FALSE(flickr.TransferItem(&photo));
    EXPECT_EQ(messages.Shown(), (std::vector<std::string>{"Message: Error uploading photo(s) to Flickr."}));
    ContentItemList* list = flickr.GetItemList(MEDIA_PHOTO);
    // No list at all and an empty list both mean that no copy was added for the refused upload.
    EXPECT_TRUE(!list || list->GetCount() == 0);

    CIPhoto missing(wxString::FromUTF8(TestFolder() + "/missing.jpg"));
    missing.ownerNode = &disk;
    EXPECT_FALSE(flickr.TransferItem(&missing));
    CIVideo video(wxString::FromUTF8(TestFolder() + "/missing.avi"));
    video.ownerNode = &disk;
    EXPECT_FALSE(flickr.TransferItem(&video));
    // One message for the refused photo, one for the missing photo and one for the missing video.
    EXPECT_EQ(messages.Shown().size(), 3u);
    EXPECT_EQ(messages.Shown().back(), "Message: Error uploading video(s) to Flickr.");
    EXPECT_EQ(peer.Uploads().size(), 0u);
}

// No login page is set up and Login is not called. The transfer must return false before it sends
// anything, which the peer's request count of zero shows.
TEST_F(FlickrFixture, SignedOutSourceNeverUploadsFromTheWorker)
{
    NodeDisk disk;
    NodeFlickr flickr;
    CIPhoto photo(wxString::FromUTF8(WriteFile("IMG_0004.JPG", MakeJpeg(32, 32))));
    photo.ownerNode = &disk;
    EXPECT_FALSE(flickr.TransferItem(&photo));
    EXPECT_EQ(peer.Server().RequestCount(), 0u);
}

TEST_F(FlickrFixture, BadRepliesFailQuietly)
{
    LoginPage page(true);
    NodeFlickr flickr;
    ASSERT_TRUE(flickr.Login());
    // In turn: nothing, text that is not XML, a reply cut off in the middle, another root element,
    // and a good reply that holds no sets.
    const char* replies[] = {"", "not xml at all", "<rsp stat=\"ok\"><photosets><photoset id=\"1\">", "<html></html>",
                             "<rsp stat=\"ok\"><frob>x</frob></rsp>"};
    for (const char* body : replies) {
        peer.OverrideMethod("flickr.photosets.getlist", body);
        // Forgets the sets of the round before, so that the next load has to ask the peer again.
        flickr.ClearPhotoSets();
        EXPECT_FALSE(flickr.LoadPhotoAlbums()) << body;
    }
    peer.OverrideMethod("flickr.photos.getSizes", "<rsp stat=\"fail\"><err code=\"1\" msg=\"x\"/></rsp>");
    EXPECT_TRUE(flickr.GetSizeUrl(wxT("101"), FLICKR_VIDEO_PLAYER).empty());
}

TEST(FlickrPeers, WrongPeersGetNothing)
{
    for (auto certificate : {LoopbackHttpsServer::Certificate::WrongHost, LoopbackHttpsServer::Certificate::Foreign}) {
        FlickrPeer peer(kKey, kSecret, certificate);
        ConfigureFlickr(peer, kKey, kSecret);
        LoginPage page(true);
        NodeFlickr flickr;
        EXPECT_FALSE(flickr.Login());
        // The connection ends at the certificate check, so no request reaches the peer and there
        // is no frob to show a page for.
        EXPECT_EQ(peer.Server().RequestCount(), 0u);
        EXPECT_TRUE(page.shown.empty());
    }
    // A peer that accepts the connection and never answers: the stall time-out ends the call.
    LoopbackHttpsServer silent([](const PeerRequest&) {
        PeerReply reply;
        reply.silent = true;
        return reply;
    });
    FlickrPeer unused(kKey, kSecret);
    ConfigureFlickr(unused, kKey, kSecret);
    // Must come after ConfigureFlickr, which writes this setting too and would put the other
    // peer's address back. Only the API calls go to the silent server.
    wxConfigBase::Get()->Write(wxT("/ServiceAddresses/FlickrApi"), wxString::FromUTF8(silent.Url("")));
    NodeFlickr flickr;
    EXPECT_FALSE(flickr.Login());
    // Called by hand because this test has no fixture whose destructor would do it.
    DrainEvents();
}
