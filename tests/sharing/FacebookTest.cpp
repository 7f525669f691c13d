// The Facebook source against the Facebook peer: sign-in through the login and authorization pages,
// signed calls (the peer recomputes every sig and checks that call ids count from 0), albums, photos,
// new albums and uploads, and replies that are error documents.
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/xml/xml.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "sharing/WebSession.h"
#include "sharing/facebook/NodeFacebook.h"
#include "tests/peers/FacebookPeer.h"
#include "tests/sharing/ServiceTestSupport.h"
#include "tests/sharing/SharingTestEnvironment.h"

namespace {

const char kKey[] = "fbkey0123456789";
const char kSecret[] = "fbsecretfbsecret";

struct FacebookFixture : ::testing::Test {
    FacebookPeer peer{kKey, kSecret};
    NodeDisk disk;
    FacebookFixture()
    {
        wxConfigBase* config = wxConfigBase::Get(false);
        config->Write(wxT("/APIKeys/FBApiKey"), kKey);
        config->Write(wxT("/APIKeys/FBSecret"), kSecret);
        config->Write(wxT("/ServiceAddresses/FacebookRest"), wxString::FromUTF8(peer.Base()));
        config->Write(wxT("/ServiceAddresses/FacebookLogin"), wxString::FromUTF8(peer.Base()));
        peer.AddAlbum({"a1", "Holiday"});
        peer.AddAlbum({"a2", "Family & friends"});
        peer.AddPhoto({"p1", "a1", "Beach", 0});
        peer.AddPhoto({"p2", "a1", "Dune", 1300000000});
        peer.AddPhoto({"p3", "a2", "Grandma", 1});
    }
    ~FacebookFixture() override { DrainEvents(); }
};

std::vector<std::string> Methods(const std::vector<FacebookPeer::Call>& calls)
{
    std::vector<std::string> methods;
    for (const auto& call : calls)
        methods.push_back(call.method);
    return methods;
}

}  // namespace

TEST_F(FacebookFixture, SignInThroughTheLoginAndAuthorizationPages)
{
    ServicePages pages(true);
    NodeFacebook facebook;
    ASSERT_TRUE(facebook.Login());
    EXPECT_EQ(facebook.GetSessionKey(), FacebookPeer::SessionKey());
    EXPECT_EQ(facebook.GetUserId(), FacebookPeer::UserId());
    ASSERT_EQ(pages.shown.size(), 2u);
    EXPECT_EQ(pages.shown[0], peer.Server().Url("/login.php?api_key=fbkey0123456789&auth_token=tok1&v=1.0"));
    EXPECT_EQ(pages.shown[1], peer.Server().Url("/authorize.php?api_key=fbkey0123456789&v=1.0&ext_perm=photo_upload"));
    auto calls = peer.Calls();
    EXPECT_EQ(Methods(calls), (std::vector<std::string>{"facebook.auth.createToken", "facebook.auth.getSession",
                                  "facebook.users.hasapppermission"}));
    // Before the session: neither token nor key; after it, both, signed with the session's secret.
    EXPECT_EQ(calls[0].values.count("auth_token") + calls[0].values.count("session_key"), 0u);
    EXPECT_EQ(calls[2].values["auth_token"], "tok1");
    EXPECT_EQ(calls[2].values["session_key"], FacebookPeer::SessionKey());
    EXPECT_EQ(calls[0].values["call_id"], "0");
    EXPECT_EQ(peer.BadSignatures(), 0);
    EXPECT_EQ(peer.BadCallIds(), 0);
    // Signed in: no page, no call.
    EXPECT_TRUE(facebook.Login());
    EXPECT_EQ(peer.Calls().size(), 3u);

    // Permission already granted: no authorization page.
    ServicePages again(true);
    NodeFacebook other;
    ASSERT_TRUE(other.Login());
    EXPECT_EQ(again.shown.size(), 1u);
}

TEST_F(FacebookFixture, ClosedLoginPageMeansSignedOut)
{
    ServicePages pages(false);
    NodeFacebook facebook;
    EXPECT_FALSE(facebook.Login());
    EXPECT_FALSE(facebook.IsLoggedIn());
    // The permission check still runs (and fails without a session); the next sign-in asks a new token.
    EXPECT_EQ(Methods(peer.Calls()).back(), "facebook.users.hasapppermission");
    EXPECT_FALSE(facebook.Login());
    EXPECT_EQ(facebook.GetAuthToken(), "tok2");
    EXPECT_EQ(peer.BadCallIds(), 0);
    EXPECT_EQ(facebook.GetCallCount(), 6);
}

TEST_F(FacebookFixture, ValuesAreEncodedAndSignedRaw)
{
    ServicePages pages(true);
    peer.GrantUploadPermission();
    NodeFacebook facebook;
    ASSERT_TRUE(facebook.Login());
    ASSERT_TRUE(facebook.CreatePhotoAlbum(wxString::FromUTF8("Tom & Jerry=1 +%20 \xc3\xa9")));
    const FacebookPeer::Call call = peer.Calls().back();
    EXPECT_EQ(call.values.at("name"), "Tom & Jerry=1 +%20 \xc3\xa9");
    EXPECT_EQ(call.values.count("Jerry"), 0u);
    // The body's fields in the byte order of the whole texts, sig in its place.
    EXPECT_EQ(call.order, (std::vector<std::string>{"api_key", "auth_token", "call_id", "method", "name", "session_key",
                              "sig", "v"}));
    EXPECT_EQ(peer.BadSignatures(), 0);
    EXPECT_EQ(peer.Albums().back().name, "Tom & Jerry=1 +%20 \xc3\xa9");
}

// A photo the service gives no creation time for is dated today, as any photo of unknown date.
TEST_F(FacebookFixture, AListedPhotoWithoutCreationTimeIsDatedToday)
{
    peer.AddPhoto({"p4", "a2", "Undated", -1});
    ServicePages pages(true);
    peer.GrantUploadPermission();
    NodeFacebook facebook;
    ContentItemList* photos = facebook.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    photos->StopLoadThread();
    ASSERT_EQ(photos->GetCount(), 4u);
    EXPECT_EQ(static_cast<CIPhoto*>(photos->GetItem(3))->DateTaken(), wxDateTime::Today());
    EXPECT_EQ(static_cast<CIPhoto*>(photos->GetItem(2))->DateTaken().GetValue(), wxLongLong(1000));
}

TEST_F(FacebookFixture, AlbumsPhotosAndAlbumViews)
{
    ServicePages pages(true);
    peer.GrantUploadPermission();
    NodeFacebook facebook;
    ContentItemList* photos = facebook.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    photos->StopLoadThread();
    ASSERT_EQ(photos->GetCount(), 3u);
    ContentItem* beach = photos->GetItem(0);
    EXPECT_EQ(beach->path.utf8_string(), peer.Server().Url("/n/p1.jpg"));
    EXPECT_EQ(beach->localCopyPath.utf8_string(), peer.Server().Url("/s/p1.jpg"));
    EXPECT_EQ(beach->GetTitle(), wxT("Beach"));
    EXPECT_EQ(beach->GetTargetAlbum(), wxT("a1"));
    EXPECT_EQ(static_cast<CIPhoto*>(beach)->DateTaken().GetValue(), wxLongLong(0));
    EXPECT_EQ(static_cast<CIPhoto*>(photos->GetItem(1))->DateTaken().GetValue(), wxLongLong(1300000000LL * 1000));

    ContentItemList* holiday = facebook.GetPhotoAlbumItems(wxT("Holiday"));
    ASSERT_NE(holiday, nullptr);
    EXPECT_EQ(holiday->GetCount(), 2u);
    EXPECT_EQ(holiday->name, wxT("Holiday"));
    EXPECT_EQ(facebook.GetPhotoAlbumItems(wxT("Family & friends"))->GetCount(), 1u);
    EXPECT_EQ(facebook.GetPhotoAlbumItems(wxT("Nothing")), nullptr);

    // A second album listing makes no call and hands out the same names again.
    const size_t calls = peer.Calls().size();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(facebook.LoadPhotoAlbums());
        std::vector<std::string> names;
        wxString name;
        while (facebook.GetPhotoAlbumNames(name))
            names.push_back(name.utf8_string());
        EXPECT_EQ(names, (std::vector<std::string>{"Holiday", "Family & friends"}));
    }
    EXPECT_EQ(facebook.LoadPhotos(nullptr), photos);
    EXPECT_EQ(peer.Calls().size(), calls);
    EXPECT_EQ(peer.BadSignatures(), 0);
    EXPECT_EQ(peer.BadCallIds(), 0);
}

TEST_F(FacebookFixture, ErrorDocumentsAndMissingFields)
{
    ServicePages pages(true);
    peer.GrantUploadPermission();
    NodeFacebook facebook;
    ASSERT_TRUE(facebook.Login());
    struct Case {
        const char* method;
        const char* body;
    } cases[] = {
        {"facebook.photos.getalbums", "<error_response><error_code>1</error_code></error_response>"},
        {"facebook.photos.getalbums", "not xml"},
        {"facebook.photos.getalbums", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        peer.OverrideMethod(c.method, c.body);
        facebook.ClearAlbums();
        EXPECT_FALSE(facebook.LoadPhotoAlbums());
    }
    // Albums without an aid or a name are skipped; the root's letter case does not matter.
    peer.OverrideMethod("facebook.photos.getalbums",
        "<PHOTOS_GETALBUMS_RESPONSE><album><aid>1</aid></album><album><name>x</name></album>"
        "<album><aid>2</aid><name>ok</name></album><other/></PHOTOS_GETALBUMS_RESPONSE>");
    facebook.ClearAlbums();
    ASSERT_TRUE(facebook.LoadPhotoAlbums());
    wxString name;
    ASSERT_TRUE(facebook.GetPhotoAlbumNames(name));
    EXPECT_EQ(name, wxT("ok"));
    EXPECT_FALSE(facebook.GetPhotoAlbumNames(name));

    // A new album the service answers without an id was not made.
    peer.OverrideMethod("facebook.photos.createalbum", "<photos_createAlbum_response><name>x</name></photos_createAlbum_response>");
    EXPECT_FALSE(facebook.CreatePhotoAlbum(wxT("x")));
    peer.OverrideMethod("facebook.photos.createalbum", "<error_response/>");
    EXPECT_FALSE(facebook.CreatePhotoAlbum(wxT("x")));
    EXPECT_EQ(peer.BadCallIds(), 0);
}

TEST_F(FacebookFixture, UploadsIntoAlbums)
{
    ServicePages pages(true);
    peer.GrantUploadPermission();
    NodeFacebook facebook;
    ASSERT_TRUE(facebook.LoadPhotoAlbums());
    CIPhoto photo(wxString::FromUTF8(WriteTestFile("IMG_0001.JPG", MakeJpeg(40, 30))));
    photo.ownerNode = &disk;
    photo.targetAlbum = wxT("Holiday");
    ASSERT_TRUE(facebook.TransferItem(&photo));
    FacebookPeer::Call call = peer.Calls().back();
    EXPECT_EQ(call.order, (std::vector<std::string>{"method", "api_key", "call_id", "session_key", "v", "aid", "sig",
                              "filename"}));
    EXPECT_EQ(call.values["aid"], "a1");
    ASSERT_EQ(peer.Uploaded().size(), 1u);
    EXPECT_EQ(peer.Uploaded()[0].caption, "IMG_0001.JPG");
    ContentItemList* list = facebook.GetItemList(MEDIA_PHOTO);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItem(0)->GetTargetAlbum(), wxT("a1"));
    EXPECT_EQ(facebook.GetPhotoAlbumItems(wxT("Holiday"))->GetCount(), 1u);

    // An album the table does not know: no aid part and no aid signed.
    CIPhoto loose(wxString::FromUTF8(WriteTestFile("IMG_0002.JPG", MakeJpeg(40, 30))));
    loose.ownerNode = &disk;
    loose.targetAlbum = wxT("Unknown");
    ASSERT_TRUE(facebook.TransferItem(&loose));
    EXPECT_EQ(peer.Calls().back().values.count("aid"), 0u);

    // An item of a web source goes through a private copy of its picture.
    peer.SetPicture(MakeJpeg(20, 10));
    NodeFacebook web;
    CIPhoto remote(wxString::FromUTF8(peer.Server().Url("/n/p1.jpg")));
    remote.ownerNode = &web;
    ASSERT_TRUE(facebook.TransferItem(&remote));
    EXPECT_EQ(peer.Uploaded().size(), 3u);
    EXPECT_EQ(peer.Uploaded().back().caption.rfind("VQI", 0), 0u);

    // Refused uploads stay failed: an error document, a wrong-case root, no src_big.
    const char* replies[] = {"<error_response><error_code>200</error_code></error_response>",
        "<PHOTOS_UPLOAD_RESPONSE><src_big>x</src_big></PHOTOS_UPLOAD_RESPONSE>",
        "<photos_upload_response><pid>1</pid></photos_upload_response>"};
    for (const char* body : replies) {
        SCOPED_TRACE(body);
        peer.OverrideMethod("facebook.photos.upload", body);
        EXPECT_FALSE(facebook.TransferItem(&photo));
    }
    // Videos, items of this source, a signed-out source: no request.
    const size_t calls = peer.Calls().size();
    CIVideo video(wxString::FromUTF8(WriteTestFile("clip.avi", "x")));
    video.ownerNode = &disk;
    EXPECT_FALSE(facebook.TransferItem(&video));
    EXPECT_FALSE(facebook.TransferItem(list->GetItem(0)));
    NodeFacebook signedOut;
    EXPECT_FALSE(signedOut.TransferItem(&photo));
    EXPECT_EQ(peer.Calls().size(), calls);
    EXPECT_EQ(peer.BadSignatures(), 0);
    EXPECT_EQ(peer.BadCallIds(), 0);
}
