// The MySpace source against the MySpace peer: the OAuth sign-in (the peer recomputes every signature,
// and Python's hmac checks the peer), albums and photos page by page, next links that leave the API
// or come back, "My Photos" made when missing, new and deleted albums, and photo uploads.
#include <gtest/gtest.h>
#include <wx/config.h>

#include <algorithm>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "sharing/myspace/NodeMySpace.h"
#include "tests/peers/MySpacePeer.h"
#include "tests/peers/OAuthPeerCheck.h"
#include "tests/sharing/FlickrSettings.h"
#include "tests/sharing/ServiceTestSupport.h"
#include "tests/sharing/SharingTestEnvironment.h"
#include "tests/support/CommandOutput.h"

namespace {

const char kKey[] = "ms-consumer-key";
const char kSecret[] = "ms~secret&key";
const char kCallback[] = "https://vyn.example/done?from=myspace&x=1";

struct MySpaceFixture : ::testing::Test {
    MySpacePeer peer{kKey, kSecret};
    NodeDisk disk;
    MySpaceFixture()
    {
        wxConfigBase* config = wxConfigBase::Get(false);
        config->Write(wxT("/APIKeys/MySpaceConsumerKey"), kKey);
        config->Write(wxT("/APIKeys/MySpaceConsumerSecret"), kSecret);
        config->Write(wxT("/APIKeys/MySpaceRefreshURL"), kCallback);
        config->Write(wxT("/ServiceAddresses/MySpaceApi"), wxString::FromUTF8(peer.ApiBase()));
        config->Write(wxT("/ServiceAddresses/MySpaceOpenSocial"), wxString::FromUTF8(peer.OpenSocialBase()));
    }
    ~MySpaceFixture() override { DrainEvents(); }

    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (const auto& call : peer.Calls())
            paths.push_back(call.method + " " + call.path);
        return paths;
    }
    CIPhoto* DiskPhoto(const std::string& name)
    {
        CIPhoto* photo = new CIPhoto(wxString::FromUTF8(WriteTestFile(name, MakeJpeg(24, 16))));
        photo->ownerNode = &disk;
        return photo;
    }
};

std::string Python(const std::string& program, const std::string& input)
{
    const std::string path = WriteTestFile("python-input", input);
    return CommandOutput("python3 -c '" + program + "' '" + path + "'");
}

}  // namespace

TEST_F(MySpaceFixture, SignInTradesTokensAndFindsTheUser)
{
    ServicePages pages(true);
    NodeMySpace myspace;
    ASSERT_TRUE(myspace.Login());
    EXPECT_TRUE(myspace.IsLoggedIn());
    EXPECT_EQ(myspace.Token(), MySpacePeer::AccessToken());
    EXPECT_EQ(myspace.UserId(), MySpacePeer::UserId());
    EXPECT_EQ(myspace.Subdomain(), peer.HostAndPort());
    EXPECT_EQ(Paths(), (std::vector<std::string>{"POST /request_token", "POST /access_token", "POST /v1/user"}));
    EXPECT_EQ(peer.BadSignatures(), 0);
    // The request token was signed without a token; the others with theirs.
    const auto calls = peer.Calls();
    EXPECT_EQ(calls[0].values.count("oauth_token"), 0u);
    EXPECT_EQ(calls[1].values.at("oauth_token"), "req1");
    // The authorization page names the token and the callback, each encoded.
    ASSERT_EQ(pages.Shown().size(), 1u);
    EXPECT_EQ(pages.Shown()[0], peer.ApiBase() + "/authorize?oauth_token=req1&oauth_callback="
            + PeerOAuthEncode(kCallback));
    // Python's hmac agrees with the peer about the last request.
    EXPECT_TRUE(PythonAgreesWithSignature("POST", peer.LastBaseUrl(), peer.LastPieces(), peer.LastKey()));

    // Signed in: no request, no page.
    EXPECT_TRUE(myspace.Login());
    EXPECT_EQ(peer.Calls().size(), 3u);
    EXPECT_EQ(pages.Shown().size(), 1u);
}

TEST_F(MySpaceFixture, RefusedOrOddSignInsLeaveTheSourceSignedOut)
{
    {
        // The page closed without granting access: the access token is refused.
        ServicePages closed(false);
        NodeMySpace myspace;
        EXPECT_FALSE(myspace.Login());
        EXPECT_FALSE(myspace.IsLoggedIn());
        ServicePages open(true);
        ASSERT_TRUE(myspace.Login());
        // The second sign-in began again without a token.
        const auto calls = peer.Calls();
        const auto second = std::find_if(calls.begin() + 1, calls.end(),
            [](const MySpacePeer::Call& c) { return c.path == "/request_token"; });
        ASSERT_NE(second, calls.end());
        EXPECT_EQ(second->values.count("oauth_token"), 0u);
        EXPECT_EQ(open.Shown()[0].find("oauth_token=req2&"), peer.ApiBase().size() + 11);
    }
    struct Case {
        const char* what;
        const char* userReply;
    } cases[] = {
        {"wrong root", "<person><userid>1</userid></person>"},
        {"userid not first", "<user><name>x</name><userid>1</userid></user>"},
        {"not XML", "userid=1"},
        {"an Exception text", "<user><userid>1</userid><e>SomeException</e></user>"},
    };
    for (const auto& c : cases) {
        peer.OverridePath("/v1/user", PeerReply::Text(c.userReply));
        ServicePages pages(true);
        NodeMySpace myspace;
        EXPECT_FALSE(myspace.Login()) << c.what;
        EXPECT_FALSE(myspace.IsLoggedIn()) << c.what;
    }
    EXPECT_EQ(peer.BadSignatures(), 1);  // the refused access token only
}

TEST_F(MySpaceFixture, AlbumsAndPhotosPageByPage)
{
    peer.AddAlbum({"11", "Trip A"});
    peer.AddAlbum({"12", "My Photos"});
    peer.AddAlbum({"13", "Family & friends"});
    for (const char* id : {"p1", "p2", "p3"})
        peer.AddPhoto({id, "11"});
    peer.AddPhoto({"p1", "13"});  // the same photo in another album
    peer.AddPhoto({"p4", "13"});
    ServicePages pages(true);
    NodeMySpace myspace;
    ContentItemList* photos = myspace.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    photos->StopLoadThread();
    EXPECT_EQ(peer.BadSignatures(), 0);
    EXPECT_EQ(AlbumNames(myspace), (std::vector<std::string>{"Trip A", "My Photos", "Family & friends"}));
    // Two album pages, two pages of Trip A's photos: the next links' own parameters were signed.
    const auto paths = Paths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "GET /v1/users/4242/albums"), 2);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "GET /v1/users/4242/albums/11/photos"), 2);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "POST /os/roa/09/albums/4242/@self"), 0);
    ASSERT_EQ(photos->GetCount(), 4u);
    const ContentItem* first = photos->GetItem(0);
    EXPECT_EQ(first->path.utf8_string(), peer.ApiBase() + "/img/p1.jpg");
    EXPECT_EQ(first->localCopyPath.utf8_string(), peer.ApiBase() + "/img/p1_s.jpg");
    EXPECT_EQ(first->GetTargetAlbum(), wxT("Trip A"));  // the first album keeps the shared photo
    EXPECT_EQ(first->ownerNode, &myspace);
    EXPECT_EQ(myspace.GetPhotoAlbumItems(wxT("Family & friends"))->GetCount(), 1u);
    EXPECT_EQ(myspace.GetPhotoAlbumItems(wxT("Trip A"))->GetCount(), 3u);

    // Loaded once: no request the second time.
    const size_t requests = peer.Calls().size();
    EXPECT_EQ(myspace.LoadPhotos(nullptr), photos);
    // Videos are never listed by the service: one listing, then nothing.
    ContentItemList* videos = myspace.LoadVideos(nullptr);
    ASSERT_NE(videos, nullptr);
    videos->StopLoadThread();
    EXPECT_EQ(videos->GetCount(), 0u);
    const size_t afterVideos = peer.Calls().size();
    EXPECT_GT(afterVideos, requests);
    myspace.LoadVideos(nullptr);
    EXPECT_EQ(peer.Calls().size(), afterVideos);
    EXPECT_EQ(myspace.GetVideoAlbumItems(wxT("Trip A"))->GetCount(), 0u);
}

TEST_F(MySpaceFixture, OddListingsEndWithoutLoopsOrStrayRequests)
{
    LoopbackHttpsServer elsewhere([](const PeerRequest&) { return PeerReply::Text("<response/>"); });
    peer.AddAlbum({"11", "Trip A"});
    peer.AddPhoto({"p1", "11"});
    const std::string albums = "/v1/users/4242/albums";
    auto page = [&](const std::string& next, const std::string& extra = std::string()) {
        return PeerReply::Text("<response><user>4242</user><albums count=\"1\">"
                               "<album><albumid>11</albumid><title>Trip A</title><photos count=\"1\"><photosuri>"
            + peer.ApiBase() + albums + "/11/photos</photosuri></photos></album>" + extra + "</albums><next>" + next
            + "</next></response>");
    };
    struct Case {
        const char* what;
        PeerReply reply;
        bool listed;
    } cases[] = {
        {"a link to itself", page(peer.ApiBase() + albums), true},
        {"a link to itself with a query", page(peer.ApiBase() + albums + "?start=0"), true},
        {"another host", page(elsewhere.Url(albums + "?start=1")), true},
        {"plain http to the API host", page("http" + peer.ApiBase().substr(5) + albums + "?start=1"), true},
        {"the API base as a prefix of another host", page(peer.ApiBase() + "0" + albums), true},
        {"a child with another name", page("", "<other><title>x</title></other>"), true},
        {"no count first", PeerReply::Text("<r><u/><albums size=\"1\"><album><title>x</title></album></albums></r>"),
            false},
        {"a single child", PeerReply::Text("<r><albums count=\"1\"><album><title>x</title></album></albums></r>"),
            false},
        {"an album without children", PeerReply::Text("<r><u/><albums count=\"2\"><album/></albums></r>"), false},
        {"not XML", PeerReply::Text("<r><u/>"), false},
    };
    for (const auto& c : cases) {
        peer.OverridePath(albums, c.reply);
        ServicePages pages(true);
        NodeMySpace myspace;
        ASSERT_TRUE(myspace.Login()) << c.what;
        const size_t before = peer.Calls().size();
        EXPECT_EQ(myspace.RefreshAlbums(nullptr, nullptr), c.listed) << c.what;
        const auto calls = peer.Calls();
        // At most two album pages, "My Photos" made, and the photos of each album listed.
        EXPECT_LE(calls.size() - before, 6u) << c.what;
        if (c.listed) {
            EXPECT_EQ(myspace.GetItemList(MEDIA_PHOTO)->GetCount(), 1u) << c.what;
        }
    }
    EXPECT_EQ(elsewhere.RequestCount(), 0u);

    // A photo page whose next link points back to itself ends too.
    peer.OverridePath(albums, page(""));
    peer.OverridePath(albums + "/11/photos",
        PeerReply::Text("<response><album><title>Trip A</title><photos count=\"3\"><photo><photoid>1</photoid>"
                        "<imageuri>https://i/1.jpg</imageuri></photo><photo><title>no id first</title></photo>"
                        "<photo><photoid>3</photoid><imageuri>https://i/3.jpg</imageuri></photo><photo><photoid>4"
                        "</photoid><imageuri>https://i/4.jpg</imageuri></photo></photos><next>"
            + peer.ApiBase() + albums + "/11/photos</next></album></response>"));
    ServicePages pages(true);
    NodeMySpace myspace;
    ASSERT_TRUE(myspace.Login());
    EXPECT_TRUE(myspace.RefreshAlbums(nullptr, nullptr));
    // count 3: the third child is the last read; the one without a photo id is skipped.
    ContentItemList* photos = myspace.GetItemList(MEDIA_PHOTO);
    ASSERT_EQ(photos->GetCount(), 2u);
    EXPECT_EQ(photos->GetItem(1)->path, wxT("https://i/3.jpg"));
}

TEST_F(MySpaceFixture, MyPhotosIsMadeWhenMissingAndTitlesAreEscaped)
{
    ServicePages pages(true);
    NodeMySpace myspace;
    ASSERT_TRUE(myspace.Login());
    // No album: "My Photos" is made, the listing itself reports failure.
    EXPECT_FALSE(myspace.RefreshAlbums(nullptr, nullptr));
    ASSERT_EQ(peer.Albums().size(), 1u);
    EXPECT_EQ(peer.Albums()[0].title, "My Photos");
    EXPECT_EQ(peer.CreateBodies()[0], "{ \"caption\":\"My Photos\",\"mediaItemCount\":0}");
    EXPECT_EQ(AlbumNames(myspace), std::vector<std::string>{"My Photos"});
    EXPECT_EQ(myspace.Albums()[0].id, wxString::FromUTF8(peer.Albums()[0].id));
    EXPECT_EQ(myspace.Albums()[0].photosUri.utf8_string(),
        peer.ApiBase() + "/v1/users/4242/albums/" + peer.Albums()[0].id + "/photos");

    const std::string title = "Say \"cheese\" \\ \xc3\xa9t\xc3\xa9\n";
    ASSERT_TRUE(myspace.CreatePhotoAlbum(wxString::FromUTF8(title)));
    // Python reads the body as JSON and finds the title as it was.
    EXPECT_EQ(Python("import json,sys; d=json.load(open(sys.argv[1],encoding=\"utf-8\")); "
                     "print(d[\"caption\"].encode().hex(), d[\"mediaItemCount\"])",
                  peer.CreateBodies().back()),
        std::string([&] {
            std::string hex;
            for (unsigned char c : title)
                hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
            return hex;
        }()) + " 0\n");
    EXPECT_EQ(peer.Albums().back().title, title);
    EXPECT_EQ(peer.BadSignatures(), 0);

    // A reply naming an Exception is a failure.
    peer.OverridePath("/os/roa/09/albums/4242/@self", PeerReply::Text("{\"error\":\"QuotaException\"}"));
    EXPECT_FALSE(myspace.CreatePhotoAlbum(wxT("More")));
    EXPECT_EQ(myspace.Albums().size(), 2u);
}

TEST_F(MySpaceFixture, AlbumsAreDeletedOnTheNamedHostOnly)
{
    {
        ServicePages pages(true);
        NodeMySpace myspace;
        ASSERT_TRUE(myspace.Login());
        peer.FailDeletes(4);
        EXPECT_TRUE(myspace.DeletePhotoAlbum(wxT("Trip A")));
        EXPECT_EQ(peer.Deleted(), std::vector<std::string>{"/album/4242%2FTrip%20A"});
        // The parameters travel in the query of a DELETE.
        EXPECT_EQ(peer.Calls().back().values.at("oauth_token"), MySpacePeer::AccessToken());
        peer.FailDeletes(5);
        EXPECT_FALSE(myspace.DeletePhotoAlbum(wxT("Trip A")));
        EXPECT_EQ(peer.BadSignatures(), 0);
    }
    for (const char* odd : {"evil.example/path", "user@127.0.0.1", "https://127.0.0.1", "127.0.0.1:80x", ".x", "a b",
             "127.0.0.1:99999", "127.0.0.1:443/x"}) {
        peer.SetSubdomain(odd);
        ServicePages pages(true);
        NodeMySpace myspace;
        ASSERT_TRUE(myspace.Login()) << odd;
        EXPECT_EQ(myspace.Subdomain(), "") << odd;
        const size_t before = peer.Server().RequestCount();
        EXPECT_FALSE(myspace.DeletePhotoAlbum(wxT("Trip A"))) << odd;
        EXPECT_EQ(peer.Server().RequestCount(), before) << odd;
    }
}

TEST_F(MySpaceFixture, UploadsSendTheFileAndFindItsAddresses)
{
    peer.AddAlbum({"11", "Trip A"});
    peer.AddAlbum({"12", "My Photos"});
    ServicePages pages(true);
    NodeMySpace myspace;
    ASSERT_TRUE(myspace.Login());
    ASSERT_TRUE(myspace.LoadPhotoAlbums());

    struct Case {
        const char* description;
        const char* title;
        const char* album;
        const char* caption;  // as the service reads it
        const char* albumId;
    } cases[] = {
        {"Sunset & sea=blue", "t", "Trip A", "Sunset & sea=blue", "11"},
        {"", "Caf\xc3\xa9 \xe2\x82\xac 100%+", "", "Caf\xc3\xa9 \xe2\x82\xac 100%+", "12"},
        {"", "", "Trip A", "Uploaded photo", "11"},
    };
    std::vector<std::unique_ptr<CIPhoto>> items;
    for (const auto& c : cases) {
        items.emplace_back(DiskPhoto("IMG_" + std::to_string(items.size()) + ".JPG"));
        CIPhoto* photo = items.back().get();
        photo->description = wxString::FromUTF8(c.description);
        photo->title = wxString::FromUTF8(c.title);
        photo->targetAlbum = wxString::FromUTF8(c.album);
        ASSERT_TRUE(myspace.TransferItem(photo)) << c.caption;
        const MySpacePeer::Upload upload = peer.Uploads().back();
        EXPECT_EQ(upload.caption, c.caption);
        EXPECT_EQ(upload.type, "image");
        EXPECT_EQ(upload.album, c.albumId);
        EXPECT_EQ(upload.contentType, "image/jpeg");
        EXPECT_EQ(upload.bytes, MakeJpeg(24, 16));
        // Caption and type beside the seven protocol parameters: nothing in a caption adds one.
        const auto calls = peer.Calls();
        const auto sent = std::find_if(calls.rbegin(), calls.rend(),
            [](const MySpacePeer::Call& call) { return call.path.rfind("/os/roa/09/mediaitems/", 0) == 0; });
        ASSERT_NE(sent, calls.rend());
        EXPECT_EQ(sent->values.size(), 9u) << c.caption;
    }
    EXPECT_EQ(peer.BadSignatures(), 0);
    ContentItemList* list = myspace.GetItemList(MEDIA_PHOTO);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 3u);
    EXPECT_EQ(list->GetItem(0)->path.utf8_string(), peer.ApiBase() + "/img/901.jpg?size=full&v=1");
    EXPECT_EQ(list->GetItem(0)->localCopyPath.utf8_string(), peer.ApiBase() + "/img/901_t.jpg");
    EXPECT_EQ(items[1]->GetTargetAlbum(), wxT("My Photos"));
    EXPECT_EQ(myspace.GetPhotoAlbumItems(wxT("Trip A"))->GetCount(), 2u);

    // A PNG goes as image/jpeg too; four refusals, then the fifth try works; five refusals end the item.
    CIPhoto png(wxString::FromUTF8(WriteTestFile("shot.png", "\x89PNG\r\n\x1a\n-not-really")));
    png.ownerNode = &disk;
    png.targetAlbum = wxT("Trip A");
    peer.FailUploads(4);
    ASSERT_TRUE(myspace.TransferItem(&png));
    EXPECT_EQ(peer.Uploads().back().contentType, "image/jpeg");
    peer.FailUploads(5);
    const size_t uploads = peer.Uploads().size();
    EXPECT_FALSE(myspace.TransferItem(&png));
    EXPECT_EQ(peer.Uploads().size(), uploads);

    // Nothing is sent for an unknown album, an item of this source, or a source signed out.
    const size_t requests = peer.Server().RequestCount();
    png.targetAlbum = wxT("Nowhere");
    EXPECT_FALSE(myspace.TransferItem(&png));
    EXPECT_FALSE(myspace.TransferItem(list->GetItem(0)));
    NodeMySpace signedOut;
    png.targetAlbum = wxT("Trip A");
    EXPECT_FALSE(signedOut.TransferItem(&png));
    EXPECT_EQ(peer.Server().RequestCount(), requests);
}

TEST(MySpaceReplies, NextLinksAndIds)
{
    const std::string api = "https://api.example:8443";
    struct Link {
        const char* link;
        bool taken;
        const char* url;
        std::vector<std::string> parameters;
    } links[] = {
        {"https://api.example:8443/v1/users/1/albums?page=2&page_size=20", true, "https://api.example:8443/v1/users/1/albums",
            {"page=2", "page_size=20"}},
        {"https://api.example:8443/v1/a?x=%20y&&z=", true, "https://api.example:8443/v1/a", {"x=%20y", "z="}},
        {"https://api.example:8443/v1/a", true, "https://api.example:8443/v1/a", {}},
        {"https://api.example:8443", true, "https://api.example:8443", {}},
        {"https://api.example:8443?a=1?b=2", true, "https://api.example:8443?a=1", {"b=2"}},
        {"https://api.example:84430/v1", false, "", {}},
        {"https://api.example:8443.evil/v1", false, "", {}},
        {"https://api.example:8443@evil/v1", false, "", {}},
        {"http://api.example:8443/v1", false, "", {}},
        {"https://api.example", false, "", {}},
        {"", false, "", {}},
    };
    for (const auto& c : links) {
        MySpaceLink request;
        EXPECT_EQ(SplitNextLink(c.link, api, request), c.taken) << c.link;
        EXPECT_EQ(request.url, c.url) << c.link;
        EXPECT_EQ(request.parameters, c.parameters) << c.link;
    }
    struct Id {
        const char* reply;
        const char* id;
    } ids[] = {
        {"{\"id\":\"myspace.com.album.123\"}", "123"},
        {"{\"id\":\"myspace.com.mediaItem.image.77\",\"x\":\"y\"}", "77"},
        {"no dot here", ""},
        {"ends with a dot.", ""},
        {"a.b", "b"},
        {"", ""},
    };
    for (const auto& c : ids)
        EXPECT_EQ(IdAfterLastDot(c.reply), c.id) << c.reply;
}
