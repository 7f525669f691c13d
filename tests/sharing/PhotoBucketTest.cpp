// The Photobucket source against the Photobucket peer: the OAuth sign-in with the service's clock (the
// peer recomputes every signature, Python's hmac checks the peer), the flat listing of photos, videos
// and album names, new and deleted albums, and multipart uploads of photos and videos.
#include <gtest/gtest.h>
#include <wx/config.h>

#include <algorithm>
#include <memory>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "sharing/photobucket/NodePhotoBucket.h"
#include "tests/peers/PhotoBucketPeer.h"
#include "tests/sharing/FlickrSettings.h"
#include "tests/sharing/ServiceTestSupport.h"
#include "tests/sharing/SharingTestEnvironment.h"
#include "tests/support/ToolkitAssertionsFail.h"

namespace {

// Key and secret go both to the peer and into the config, because the peer can only recompute a
// signature when both sides hold the same pair.
const char kKey[] = "149829931";
const char kSecret[] = "b4ef4f880dbf4a7396e45d1fa69b68d6";

// A test gets a fresh peer, and the config already points at it when the test body builds its
// NodePhotoBucket. The node is left out of the fixture because some tests need several nodes, or
// must prepare a failing peer first.
struct PhotoBucketFixture : ::testing::Test {
    PhotoBucketPeer peer{kKey, kSecret};
    NodeDisk disk;
    PhotoBucketFixture()
    {
        // Get(false) returns the current config and creates none, so a global config object has to
        // be installed before the fixture is built.
        wxConfigBase* config = wxConfigBase::Get(false);
        config->Write(wxT("/APIKeys/PhotobucketConsumerKey"), kKey);
        config->Write(wxT("/APIKeys/PhotobucketConsumerSecret"), kSecret);
        // Service calls and the sign-in page share one address, so a single peer sees both and can
        // tie the page visit to the request token.
        config->Write(wxT("/ServiceAddresses/PhotobucketApi"), wxString::FromUTF8(peer.Base()));
        config->Write(wxT("/ServiceAddresses/PhotobucketWeb"), wxString::FromUTF8(peer.Base()));
    }
    // A destructor body runs before the members are destroyed, so peer and disk still exist while
    // DrainEvents() runs.
    ~PhotoBucketFixture() override { DrainEvents(); }

    // Gives the calls as "METHOD path" in the order the peer recorded them. Clock requests are not
    // among them; the peer counts those apart in TimeRequests().
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (const auto& call : peer.Calls())
            paths.push_back(call.method + " " + call.path);
        return paths;
    }
    // Sets up two albums and four media: one photo outside the albums, a photo and a video
    // together in "Trip A", and a video with neither title, description nor thumbnail. The fields
    // are album, type, address, title, description and thumbnail, so an empty first field means
    // the top level.
    void AddListing()
    {
        peer.AddAlbum("Trip A");
        peer.AddAlbum("Family & friends");
        peer.AddMedia({"", "image", "https://m/top.jpg", "Top", "", "https://m/th_top.jpg"});
        peer.AddMedia({"Trip A", "image", "https://m/a1.jpg", "Beach", "Sand & sun", "https://m/th_a1.jpg"});
        peer.AddMedia({"Trip A", "video", "https://m/a2.mp4", "Waves", "", "https://m/th_a2.jpg"});
        peer.AddMedia({"Family & friends", "video", "https://m/f1.mp4", "", "", ""});
    }
};

std::vector<std::string> Items(ContentItemList* list)
{
    std::vector<std::string> items;
    // The test of list inside the condition makes a null list give an empty result instead of a
    // crash.
    for (size_t i = 0; list && i < list->GetCount(); ++i) {
        const ContentItem* item = list->GetItem(static_cast<long>(i));
        items.push_back(item->path.utf8_string() + "|" + item->GetTargetAlbum().utf8_string() + "|"
            + item->GetTitle().utf8_string() + "|" + item->GetDescription().utf8_string() + "|"
            + item->localCopyPath.utf8_string());
    }
    return items;
}

}  // namespace

TEST_F(PhotoBucketFixture, SignInWithTheServicesClock)
{
    // With true, the helper fetches the sign-in page as a user who agrees would. It has to outlive
    // the Login() call, since its destructor takes the callback out again.
    ServicePages pages(true);
    NodePhotoBucket photobucket;
    ASSERT_TRUE(photobucket.Login());
    EXPECT_EQ(photobucket.Token(), PhotoBucketPeer::AccessToken());
    EXPECT_EQ(photobucket.UserName(), "u42");
    // The peer names its own host and port as the subdomain, which keeps the requests after the
    // sign-in on the peer.
    EXPECT_EQ(photobucket.Subdomain(), peer.HostAndPort());
    EXPECT_EQ(Paths(), (std::vector<std::string>{"POST /login/request", "POST /login/access"}));
    EXPECT_EQ(peer.BadSignatures(), 0);
    // Two signed calls and two clock requests: the time is asked anew for a signature and not kept
    // from the first call.
    EXPECT_EQ(peer.TimeRequests(), 2);
    // The first call asks for a request token, so there is no token yet that it could carry.
    EXPECT_EQ(peer.Calls()[0].values.count("oauth_token"), 0u);
    EXPECT_EQ(pages.Shown(), std::vector<std::string>{peer.Base() + "/apilogin/login?oauth_token=pbreq1"});
    // Python's hmac agrees with the peer.
    EXPECT_TRUE(PythonAgreesWithSignature("POST", peer.LastBaseUrl(), peer.LastPieces(), peer.LastKey()));
    // Signed in: nothing is sent.
    EXPECT_TRUE(photobucket.Login());
    EXPECT_EQ(peer.Calls().size(), 2u);
    EXPECT_EQ(peer.TimeRequests(), 2);
}

TEST_F(PhotoBucketFixture, SignInFailsWithoutAnAccessTokenAndAUsableHost)
{
    {
        // Three refusals of the request token end it before any page.
        peer.FailPath("/login/request", 3);
        ServicePages pages(true);
        NodePhotoBucket photobucket;
        // Login() gives up after three refused request tokens. The page needs a token in its
        // address, so none is shown.
        EXPECT_FALSE(photobucket.Login());
        EXPECT_TRUE(pages.Shown().empty());
        EXPECT_EQ(peer.Calls().size(), 3u);
        // Two refusals: the third try works.
        peer.FailPath("/login/request", 2);
        // The same object signs in after its failed attempt, so a failure leaves nothing behind
        // that blocks the next try.
        EXPECT_TRUE(photobucket.Login());
    }
    {
        // The page closed: three refused access tokens; the next sign-in starts without a token.
        ServicePages closed(false);
        NodePhotoBucket photobucket;
        const size_t before = peer.Calls().size();
        EXPECT_FALSE(photobucket.Login());
        EXPECT_FALSE(photobucket.IsLoggedIn());
        // One call for the request token and three refused calls for the access token make four.
        EXPECT_EQ(peer.Calls().size() - before, 4u);
        // This installs its own callback in place of the one from closed, so the next Login() on
        // the same node finds a user who signs in.
        ServicePages open(true);
        ASSERT_TRUE(photobucket.Login());
        // The failed attempt took the calls before to before + 3, so before + 4 is the first call
        // of the new sign-in. A request token left over from the failed attempt would show up here
        // as oauth_token.
        EXPECT_EQ(peer.Calls()[before + 4].values.count("oauth_token"), 0u);
    }
    // A usable host, added to the first four cases so that they can fail only for the reason they
    // name. The last four cases have a bad or absent host instead.
    const std::string host = "&subdomain=" + peer.HostAndPort();
    struct Case {
        const char* what;
        PeerReply reply;
    } cases[] = {
        {"no token", PeerReply::Text("oauth_token_secret=s&username=u42" + host)},
        {"an empty token", PeerReply::Text("oauth_token=&oauth_token_secret=s&username=u42" + host)},
        {"no user", PeerReply::Text("oauth_token=t&oauth_token_secret=s" + host)},
        {"an error status", PeerReply::Status(500, "oauth_token=t&oauth_token_secret=s&username=u42" + host)},
        {"a host with a path", PeerReply::Text("oauth_token=t&oauth_token_secret=s&username=u42&subdomain=evil/x")},
        {"a host with a user", PeerReply::Text("oauth_token=t&oauth_token_secret=s&username=u42&subdomain=a@b")},
        {"a scheme", PeerReply::Text("oauth_token=t&oauth_token_secret=s&username=u42&subdomain=http://b")},
        {"no host", PeerReply::Text("oauth_token=t&oauth_token_secret=s&username=u42")},
    };
    // c has to be a reference: the index is computed below as &c - cases, which is valid only for
    // an element of the array itself.
    for (const auto& c : cases) {
        peer.OverridePath("/login/access", c.reply);
        ServicePages pages(true);
        NodePhotoBucket photobucket;
        EXPECT_FALSE(photobucket.Login()) << c.what;
        EXPECT_FALSE(photobucket.IsLoggedIn()) << c.what;
        // After the failure the node still holds the request token, not the token from the bad
        // reply. The blocks above used up pbreq1 to pbreq3, one per sign-in that got past the
        // first step, since refused requests take no number. So case 0 expects pbreq4 and case 7
        // expects pbreq11.
        EXPECT_EQ(photobucket.Token(), "pbreq" + std::to_string(&c - cases + 4)) << c.what;
    }
}

// A user name in bytes that are no UTF-8 is kept, each ill-formed sequence as U+FFFD (EF BF BD, one per
// maximal subpart), and the requests made with it carry it so; no toolkit assertion fires on the way.
TEST_F(PhotoBucketFixture, AUserNameThatIsNoUtf8IsKeptWithReplacementCharacters)
{
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string sentFffd = "%EF%BF%BD";
    // The counts follow from where a sequence stops being possible. F4 allows only 80 to 8F as its
    // second byte, so in F4 9D 9D 9D the bytes stand alone and give four characters. In the same
    // way ED A0 80 and E0 80 AF give three. E2 82 is a correct start that merely ends too early,
    // so it counts as one.
    const struct {
        const char* what;
        std::string sent, kept, inPath;
    } cases[] = {
        {"past U+10FFFF", "J\xF4\x9D\x9D\x9D", "J" + fffd + fffd + fffd + fffd, "J" + sentFffd + sentFffd + sentFffd + sentFffd},
        {"a surrogate", "J\xED\xA0\x80", "J" + fffd + fffd + fffd, "J" + sentFffd + sentFffd + sentFffd},
        {"an overlong slash", "J\xE0\x80\xAFx", "J" + fffd + fffd + fffd + "x", "J" + sentFffd + sentFffd + sentFffd + "x"},
        {"a stray continuation byte", "J\x80", "J" + fffd, "J" + sentFffd},
        {"a cut sequence", "J\xE2\x82", "J" + fffd, "J" + sentFffd},
    };
    ToolkitAssertionsFail assertionsFail;
    for (const auto& c : cases) {
        // Only the user name is odd. Token and secret have to be the pair the peer expects,
        // because the album request below is signed with them and the test ends by expecting no
        // bad signature.
        peer.OverridePath("/login/access", PeerReply::Text("oauth_token=" + PhotoBucketPeer::AccessToken()
            + "&oauth_token_secret=pb-access-secret&username=" + c.sent + "&subdomain=" + peer.HostAndPort()));
        ServicePages pages(true);
        NodePhotoBucket photobucket;
        ASSERT_TRUE(photobucket.Login()) << c.what;
        EXPECT_EQ(photobucket.UserName(), c.kept) << c.what;
        EXPECT_EQ(photobucket.Subdomain(), peer.HostAndPort()) << c.what;
        // The result is not looked at: the call is there to send a request whose path contains the
        // user name.
        photobucket.CreatePhotoAlbum(wxT("New"));
        EXPECT_EQ(Paths().back(), "POST /album/" + c.inPath) << c.what;
    }
    EXPECT_EQ(peer.BadSignatures(), 0);
}

TEST_F(PhotoBucketFixture, ABrokenClockGivesAnEmptyTimestamp)
{
    // Two of the texts contain usable digits, yet the whole text is refused instead of its digits
    // being picked out. Passed on as it is, "1700000000&format=json" would carry a parameter of
    // its own into the request.
    for (const char* text : {"", "1700000000&format=json", "soon", " 12 34 "}) {
        peer.BreakClock(true, text);
        ServicePages pages(true);
        NodePhotoBucket photobucket;
        EXPECT_EQ(photobucket.GetServerTime(), "") << text;
        // A missing time does not stop the sign-in: the timestamp is sent empty, and is signed as
        // empty too, which the check for bad signatures after the loop confirms.
        ASSERT_TRUE(photobucket.Login()) << text;
        EXPECT_EQ(peer.Calls().back().values.at("oauth_timestamp"), "") << text;
        EXPECT_EQ(peer.Calls().back().values.count("format"), 1u) << text;
    }
    EXPECT_EQ(peer.BadSignatures(), 0);
    peer.BreakClock(false);
    NodePhotoBucket photobucket;
    const std::string now = photobucket.GetServerTime();
    // Seconds since 1970 have ten digits, so the length shows that a plain number came through.
    EXPECT_EQ(now.size(), 10u);
}

TEST_F(PhotoBucketFixture, OneFlatListingGivesPhotosVideosAndAlbumNames)
{
    AddListing();
    ServicePages pages(true);
    NodePhotoBucket photobucket;
    // No Login() comes first, so the load has to sign in by itself; that is what pages is needed
    // for.
    ContentItemList* photos = photobucket.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    // The load thread is stopped before the items are read, so the comparison works on a list that
    // no longer changes.
    photos->StopLoadThread();
    EXPECT_EQ(Items(photos), (std::vector<std::string>{"https://m/top.jpg||Top||https://m/th_top.jpg",
                                 "https://m/a1.jpg|Trip A|Beach|Sand & sun|https://m/th_a1.jpg"}));
    EXPECT_EQ(photos->GetItem(0)->ownerNode, &photobucket);
    EXPECT_EQ(AlbumNames(photobucket), (std::vector<std::string>{"Trip A", "Family & friends"}));
    // "Trip A" holds a photo and a video in the listing, so a count of one shows that album items
    // are separated by media type.
    EXPECT_EQ(photobucket.GetPhotoAlbumItems(wxT("Trip A"))->GetCount(), 1u);
    ContentItemList* videos = photobucket.LoadVideos(nullptr);
    ASSERT_NE(videos, nullptr);
    videos->StopLoadThread();
    EXPECT_EQ(Items(videos), (std::vector<std::string>{"https://m/a2.mp4|Trip A|Waves||https://m/th_a2.jpg",
                                 "https://m/f1.mp4|Family & friends|||"}));
    EXPECT_EQ(videos->GetItem(0)->MediaType(), static_cast<uint32_t>(MEDIA_VIDEO));
    EXPECT_EQ(photobucket.GetVideoAlbumItems(wxT("Family & friends"))->GetCount(), 1u);
    EXPECT_EQ(peer.BadSignatures(), 0);
    // Each list is read once.
    const size_t requests = peer.Calls().size();
    // The same pointer comes back, so callers share one list and an item pointer taken earlier
    // stays meaningful.
    EXPECT_EQ(photobucket.LoadPhotos(nullptr), photos);
    EXPECT_EQ(photobucket.LoadVideos(nullptr), videos);
    EXPECT_EQ(peer.Calls().size(), requests);
}

TEST_F(PhotoBucketFixture, ListingsRetryExceptionsButNotBadDocuments)
{
    AddListing();
    ServicePages pages(true);
    NodePhotoBucket photobucket;
    ASSERT_TRUE(photobucket.Login());
    const std::string listing = "/album/u42";
    // A listing gets five tries: four refusals leave the fifth to succeed, and five refusals below
    // use them up. The sign-in stops after three.
    peer.FailPath(listing, 4);
    EXPECT_TRUE(photobucket.Refresh(nullptr, nullptr));
    const auto paths = Paths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "GET " + listing), 5);
    peer.FailPath(listing, 5);
    EXPECT_FALSE(photobucket.Refresh(nullptr, nullptr));

    struct Case {
        const char* what;
        const char* reply;
    } cases[] = {
        {"no content", "<response><album name=\"u42\"/></response>"},
        {"no top album", "<response><content><media type=\"image\"><url>x</url></media></content></response>"},
        {"not XML", "<response><content>"},
    };
    for (const auto& c : cases) {
        peer.OverridePath(listing, PeerReply::Text(c.reply));
        const size_t before = peer.Calls().size();
        EXPECT_FALSE(photobucket.Refresh(nullptr, nullptr)) << c.what;
        // A reply that arrives but cannot be used is final: one request is sent, not five.
        EXPECT_EQ(peer.Calls().size() - before, 1u) << c.what;
    }
    // Odd albums: a name elsewhere in the path, no name, no user; media without an address.
    peer.OverridePath(listing,
        PeerReply::Text("<response><content><album name=\"u42\"><media type=\"image\"><title>no url</title></media>"
                        "<album name=\"x/u42/Deep\"><media type=\"image\"><url>https://m/d.jpg</url></media></album>"
                        "<album><media type=\"image\"><url>https://m/n.jpg</url></media></album>"
                        "<album name=\"someone/else\"/><album name=\"u42/\"/></album></content></response>"));
    EXPECT_TRUE(photobucket.Refresh(nullptr, nullptr));
    // The name is what follows "u42/", wherever that stands, so "x/u42/Deep" gives "Deep". The
    // other three odd albums add no more than one empty name between them, and the photo without
    // an address does not make the listing fail.
    EXPECT_EQ(AlbumNames(photobucket), (std::vector<std::string>{"Deep", ""}));
}

TEST_F(PhotoBucketFixture, AlbumsAreMadeAndDeletedByName)
{
    AddListing();
    ServicePages pages(true);
    NodePhotoBucket photobucket;
    ASSERT_TRUE(photobucket.Login());
    EXPECT_EQ(AlbumNames(photobucket).size(), 2u);
    // The name is full of characters with a meaning in form data. The literal "%20" has to arrive
    // as these three characters and not as a space, and the plus sign must stay a plus sign.
    ASSERT_TRUE(photobucket.CreatePhotoAlbum(wxString::FromUTF8("Trip B & co=1 +%20 \xc3\xa9")));
    EXPECT_EQ(peer.Albums().back(), "Trip B & co=1 +%20 \xc3\xa9");
    // An ampersand sent unescaped would end the name early and turn the rest into a separate
    // parameter.
    EXPECT_EQ(peer.Calls().back().values.count("co"), 0u);
    ASSERT_TRUE(photobucket.CreateVideoAlbum(wxT("Clips")));
    // Photo and video albums share one list of names: "Clips" was made as a video album and still
    // appears here, after the older names.
    EXPECT_EQ(AlbumNames(photobucket), (std::vector<std::string>{"Trip A", "Family & friends",
                                      "Trip B & co=1 +%20 \xc3\xa9", "Clips"}));

    ASSERT_TRUE(photobucket.DeletePhotoAlbum(wxT("Trip A")));
    // The slash between user and album is escaped as %2F, so both together form a single segment
    // of the path.
    EXPECT_EQ(peer.Deleted(), std::vector<std::string>{"/album/u42%2FTrip%20A"});
    // Still named until the next listing.
    EXPECT_EQ(AlbumNames(photobucket).front(), "Trip A");
    // Deleting has the same five tries as a listing. The five refusals set next are used up by one
    // failed call, so none is left to disturb a later request.
    peer.FailPath("/album/u42%2FTrip%20A", 4);
    EXPECT_TRUE(photobucket.DeletePhotoAlbum(wxT("Trip A")));
    peer.FailPath("/album/u42%2FTrip%20A", 5);
    EXPECT_FALSE(photobucket.DeletePhotoAlbum(wxT("Trip A")));
    peer.FailPath("/album/u42", 5);
    EXPECT_FALSE(photobucket.CreatePhotoAlbum(wxT("Never")));
    // The failed album adds no name, and the deleted "Trip A" is still counted: two from the
    // listing and two made here.
    EXPECT_EQ(AlbumNames(photobucket).size(), 4u);
    EXPECT_EQ(peer.BadSignatures(), 0);
}

TEST_F(PhotoBucketFixture, UploadsPhotosAndVideosIntoTheirAlbums)
{
    ServicePages pages(true);
    NodePhotoBucket photobucket;
    ASSERT_TRUE(photobucket.Login());
    // The cases cover an album, the top level, names that need escaping, and a video. An empty
    // album leaves the user alone in the path, "/album/u42/upload". The third file name has quotes
    // and a line break that would otherwise start a header line of its own.
    struct Case {
        const char* file;
        bool video;
        const char* album;
        const char* path;
        const char* type;
    } cases[] = {
        {"IMG_1.JPG", false, "Trip A", "/album/u42%2FTrip%20A/upload", "image"},
        {"IMG_2.JPG", false, "", "/album/u42/upload", "image"},
        {"Say \"cheese\"\r\nX-Evil: 1.jpg", false, "Caf\xc3\xa9 & more", "/album/u42%2FCaf%C3%A9%20%26%20more/upload",
            "image"},
        {"CLIP_1.MP4", true, "Trip A", "/album/u42%2FTrip%20A/upload", "video"},
    };
    // The items stay alive after the loop, because the failure checks at the end transfer items[0]
    // and items[1] again.
    std::vector<std::unique_ptr<ContentItem>> items;
    for (const auto& c : cases) {
        // The length 18 is given because the bytes start with zeros, at which a plain C string
        // would end: 4 bytes and the 14 of "ftypmp42-video". The literal is split after \x18 since
        // the f that follows would be read as another hex digit.
        const std::string bytes = c.video ? std::string("\0\0\0\x18" "ftypmp42-video", 18) : MakeJpeg(20, 10);
        const wxString path = wxString::FromUTF8(WriteTestFile(c.file, bytes));
        // The cast gives both branches a common type; pointers to two sibling classes have none
        // that the conditional operator could find.
        items.emplace_back(c.video ? static_cast<ContentItem*>(new CIVideo(path)) : new CIPhoto(path));
        ContentItem* item = items.back().get();
        // The item must belong to another source, as a source refuses to take its own items; the
        // last check of the test relies on that.
        item->ownerNode = &disk;
        item->targetAlbum = wxString::FromUTF8(c.album);
        ASSERT_TRUE(photobucket.TransferItem(item)) << c.file;
        const PhotoBucketPeer::Upload upload = peer.Uploads().back();
        EXPECT_EQ(upload.path, c.path);
        EXPECT_EQ(upload.type, c.type);
        // The part has this content type for the video as well, so the type field is what tells
        // the two kinds apart.
        EXPECT_EQ(upload.contentType, "image/jpg");
        EXPECT_EQ(upload.bytes, bytes);
        // The signed parameters as fields in their order, then the file.
        EXPECT_EQ(upload.fieldNames, (std::vector<std::string>{"format", "oauth_consumer_key", "oauth_nonce",
                                         "oauth_signature", "oauth_signature_method", "oauth_timestamp",
                                         "oauth_token", "oauth_version", "type", "uploadfile"}));
        // A file name never breaks the part's header lines.
        EXPECT_EQ(upload.fileName.find_first_of("\r\n"), std::string::npos) << upload.fileName;
    }
    EXPECT_EQ(peer.BadSignatures(), 0);
    ContentItemList* photos = photobucket.GetItemList(MEDIA_PHOTO);
    ContentItemList* videos = photobucket.GetItemList(MEDIA_VIDEO);
    ASSERT_NE(photos, nullptr);
    ASSERT_NE(videos, nullptr);
    EXPECT_EQ(photos->GetCount(), 3u);
    ASSERT_EQ(videos->GetCount(), 1u);
    // The source's own item points at the address the peer gave the upload, not at the file on
    // disk, and keeps the thumbnail's address in localCopyPath.
    EXPECT_EQ(videos->GetItem(0)->path.utf8_string(), peer.Base() + "/m/504.mp4");
    EXPECT_EQ(videos->GetItem(0)->localCopyPath.utf8_string(), peer.Base() + "/m/th_504.jpg");
    EXPECT_EQ(photobucket.GetVideoAlbumItems(wxT("Trip A"))->GetCount(), 1u);

    // A reply without the new address fails; signed out or an item of this source: nothing is sent.
    peer.OverridePath("/album/u42/upload", PeerReply::Text("<response><content><thumb>t</thumb></content></response>"));
    // Without an album the upload goes to "/album/u42/upload", the path whose reply was just
    // replaced.
    items[1]->targetAlbum.clear();
    EXPECT_FALSE(photobucket.TransferItem(items[1].get()));
    // Calls() leaves out clock requests, so the count is taken from the server itself.
    const size_t requests = peer.Server().RequestCount();
    NodePhotoBucket signedOut;
    // pages would still complete a sign-in, so the unchanged request count shows that
    // TransferItem() does not start one.
    EXPECT_FALSE(signedOut.TransferItem(items[0].get()));
    EXPECT_FALSE(photobucket.TransferItem(photos->GetItem(0)));
    EXPECT_EQ(peer.Server().RequestCount(), requests);
}
