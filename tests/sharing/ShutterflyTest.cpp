// The Shutterfly source against the Shutterfly peer: the −07:00 timestamp and SHA-1 signatures checked
// against date and sha1sum, sign-in on the token page with the token read only from the callback page,
// albums and photos, uploads, and print orders up to the signed start page (the peer recomputes every
// signature).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <wx/config.h>
#include <wx/xml/xml.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "sharing/XmlReply.h"
#include "sharing/shutterfly/DlgOrderPrints.h"
#include "sharing/shutterfly/NodeShutterFly.h"
#include "tests/peers/ShutterflyPeer.h"
#include "tests/sharing/PageBrowser.h"
#include "tests/sharing/ServiceTestSupport.h"
#include "tests/sharing/SharingTestEnvironment.h"
#include "tests/support/CommandOutput.h"

namespace {

const char kAppId[] = "sfapp0042";
const char kSecret[] = "sfSecret-9f8e7d";
const time_t kFirstOfMarch = 1235871000;  // 2009-03-01 01:30:00 UTC

// Starts a peer with two albums and three photos and points the configuration at it. Members are
// destroyed in reverse order, so the photos in owned go first, then the disk they refer to, and
// the peer last.
struct ShutterflyFixture : ::testing::Test {
    ShutterflyPeer peer {kAppId, kSecret};
    NodeDisk disk;
    ShutterflyFixture()
    {
        // False means no configuration is created on demand; the one set by the test environment
        // is used. It is shared by all tests, so every value is written again for each fixture,
        // which also undoes a login address changed by an earlier test.
        wxConfigBase* config = wxConfigBase::Get(false);
        config->Write(wxT("/APIKeys/SFAppID"), kAppId);
        config->Write(wxT("/APIKeys/SFSecret"), kSecret);
        config->Write(wxT("/APIKeys/SFLoginURL"), wxString::FromUTF8(peer.Url("/oflyuser/createToken.sfly?")));
        // All four services share the peer's root. The value ends in a slash, which is why an
        // album path that begins with one is later requested as "//user/...".
        for (const wxChar* setting :
            {wxT("ShutterflyRest"), wxT("ShutterflyUpload"), wxT("ShutterflyCallback"), wxT("ShutterflyWeb")})
            config->Write(wxString(wxT("/ServiceAddresses/")) + setting, wxString::FromUTF8(peer.Url("/")));
        peer.SetCallbackPage(peer.Url("/callback/loginsuccessful.php"));
        peer.AddAlbum({"1", "Trip A", {{"p1", "Beach", "Sand & sea"}, {"p2", "Dune", ""}}, ""});
        peer.AddAlbum({"2", "Family", {{"p3", "Grandma", "<3"}}, ""});
    }
    // Pending events run here, while the peer, the disk and the photos still exist.
    ~ShutterflyFixture() override { DrainEvents(); }

    // Writes a 40 by 30 picture and returns a photo that belongs to the disk source and is bound
    // for the given album. The fixture keeps ownership, so the pointer is good until the test
    // ends. Calling it twice with one name gives two items over the same file.
    CIPhoto* LocalPhoto(const std::string& name, const wxString& album)
    {
        auto* photo = new CIPhoto(wxString::FromUTF8(WriteTestFile(name, MakeJpeg(40, 30))));
        photo->ownerNode = &disk;
        photo->targetAlbum = album;
        owned.emplace_back(photo);
        return photo;
    }
    std::vector<std::unique_ptr<ContentItem>> owned;
};

// Lets the sha1sum tool compute the hash, independently of the code under test. The text goes
// through a file, so the shell never interprets its "&" and "?" and no newline is added; cut keeps
// the hash before the first space and tr drops the line end.
std::string Sha1sum(const std::string& text)
{
    const std::string path = WriteTestFile("signed.txt", text);
    return CommandOutput("sha1sum '" + path + "' | cut -d' ' -f1 | tr -d '\\n'");
}

// Collects the href of each element below go2ue:resources in document order, so the tests can
// check which photos an order names and in what sequence. An entry that cannot be parsed gives an
// empty list, and an element without the attribute gives an empty string.
std::vector<std::string> Hrefs(const std::string& entry)
{
    wxXmlDocument document;
    std::vector<std::string> hrefs;
    if (!ParseXmlReply(entry, document))
        return hrefs;
    wxXmlNode* resources = ChildElementNamed(document.GetRoot(), wxT("go2ue:resources"));
    for (wxXmlNode* node = FirstElement(resources); node; node = NextElement(node))
        hrefs.push_back(node->GetAttribute(wxT("href"), wxString()).utf8_string());
    return hrefs;
}

}  // namespace

TEST(ShutterflyProtocol, TimestampsAreAtMinusSevenHoursWhateverTheLocalZone)
{
    const char* saved = getenv("TZ");
    // Copied at once, because the setenv calls below may invalidate the pointer getenv returned.
    const std::string restore = saved ? saved : "";
    for (const char* zone : {"UTC", "America/Los_Angeles", "Asia/Kolkata", "Pacific/Chatham", "Europe/Berlin"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        // The C library reads TZ again only when told to, so each change of the variable is
        // followed by tzset.
        tzset();
        // Besides two evenings at the end of February these are the epoch, the hour in which
        // Berlin switched to summer time in 2024 (01:00 UTC on 31 March) and the largest signed
        // 32-bit time.
        for (time_t moment : {kFirstOfMarch, static_cast<time_t>(1204335000), static_cast<time_t>(0),
                 static_cast<time_t>(1711846800), static_cast<time_t>(2147483647)}) {
            // The expected text is made by shifting the moment back seven hours, 25200 seconds,
            // and printing it as UTC with a fixed "-0700". For moment 0 that gives
            // 1969-12-31T17:00:00.000-0700.
            const std::string oracle = CommandOutput(std::string("TZ=") + zone + " date -u -d @"
                + std::to_string(moment - 7 * 3600) + " +%Y-%m-%dT%H:%M:%S.000-0700 | tr -d '\\n'");
            EXPECT_EQ(ShutterflyTimestampAt(moment), oracle) << moment;
        }
    }
    // 01:30 UTC on 1 March is 18:30 on the last day of February; in a leap year the 29th.
    EXPECT_EQ(ShutterflyTimestampAt(kFirstOfMarch), "2009-02-28T18:30:00.000-0700");
    EXPECT_EQ(ShutterflyTimestampAt(1204335000), "2008-02-29T18:30:00.000-0700");
    // An unset TZ is not the same as an empty one, which means UTC, so the variable is removed
    // again if it was not there before.
    if (saved)
        setenv("TZ", restore.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(ShutterflyProtocol, SignaturesAreSha1OfTheSecretAndTheSignedQuery)
{
    const std::string timestamp = ShutterflyTimestampAt(kFirstOfMarch);
    // The hashed text is the secret, the path and the query with the hash method ahead of the
    // timestamp. The page address further down lists its parameters in another order, so the two
    // texts cannot be exchanged.
    const std::string signature = ShutterflySignature(kSecret, "/oflyuser/createToken.sfly", kAppId, timestamp);
    EXPECT_EQ(signature,
        Sha1sum(std::string(kSecret) + "/oflyuser/createToken.sfly?oflyAppId=" + kAppId
            + "&oflyHashMeth=SHA1&oflyTimestamp=2009-02-28T18:30:00.000-0700"));
    // SHA-1 gives 160 bits, which are 40 hexadecimal digits.
    EXPECT_EQ(signature.size(), 40u);
    // One second more must change the signature, which shows that the timestamp is part of what is
    // hashed.
    EXPECT_NE(
        ShutterflySignature(kSecret, "/oflyuser/createToken.sfly", kAppId, ShutterflyTimestampAt(kFirstOfMarch + 1)),
        signature);
    // The page address carries the timestamp encoded, the signed text had it plain.
    EXPECT_EQ(ShutterflyTokenPageAddress("https://host/oflyuser/createToken.sfly?", kAppId, signature, timestamp),
        "https://host/oflyuser/createToken.sfly?oflyAppId=sfapp0042&oflyApiSig=" + signature
            + "&oflyTimestamp=2009-02-28T18%3A30%3A00.000-0700&oflyHashMeth=SHA1");
}

TEST(ShutterflyProtocol, TheTokenIsTakenOnlyFromTheCallbackPage)
{
    const std::string page = "https://www.example.com/callback/loginsuccessful.php";
    // Each case gives the visited address, whether it counts as the callback page, and the token
    // expected afterwards. Scheme and host match in any case, while the path must match exactly;
    // another port, a user part or a longer host name makes it a different page. The token is
    // percent-decoded, so "ab%2Bc%2F%3D%3D" becomes "ab+c/==", and text after "#" is not part of
    // the query.
    struct Case {
        std::string address;
        bool taken;
        std::string token;
    } cases[] = {
        {page + "?oflyUserAuthToken=ab%2Bc%2F%3D%3D&x=1", true, "ab+c/=="},
        {page + "?other=1&oflyUserAuthToken=t1", true, "t1"},
        {page + "?x=1", true, ""},
        {page, true, ""},
        {page + "?oflyUserAuthTokenX=zz", true, ""},
        {"HTTPS://WWW.EXAMPLE.COM/callback/loginsuccessful.php?oflyUserAuthToken=up", true, "up"},
        {page + "#oflyUserAuthToken=frag", true, ""},
        {"https://evil.example/?next=" + page + "?oflyUserAuthToken=stolen", false, "old"},
        {"https://evil.example/callback/loginsuccessful.php?oflyUserAuthToken=stolen", false, "old"},
        {"http://www.example.com/callback/loginsuccessful.php?oflyUserAuthToken=plain", false, "old"},
        {"https://www.example.com:444/callback/loginsuccessful.php?oflyUserAuthToken=port", false, "old"},
        {"https://me@www.example.com/callback/loginsuccessful.php?oflyUserAuthToken=user", false, "old"},
        {"https://www.example.com.evil/callback/loginsuccessful.php?oflyUserAuthToken=x", false, "old"},
        {page + ".evil?oflyUserAuthToken=x", false, "old"},
        {"https://www.example.com/callback/LoginSuccessful.php?oflyUserAuthToken=x", false, "old"},
        {"https://www.example.com/other?u=/callback/loginsuccessful.php&oflyUserAuthToken=x", false, "old"},
        {"not an address", false, "old"},
        {"", false, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Starting from "old" tells two outcomes apart: a callback page without a token clears the
        // variable, while any other address leaves it alone.
        std::string token = "old";
        EXPECT_EQ(ReadCallbackToken(c.address, page, token), c.taken);
        EXPECT_EQ(token, c.token);
    }
}

TEST(ShutterflyProtocol, AlbumPathsAreTheTailOfTheIdBelowTheBase)
{
    const wxString base = wxT("https://ws.example.com/");  // 23 characters
    struct Case {
        const wxChar* id;
        bool found;
        const wxChar* path;
    } cases[] = {
        {wxT("http://ws.example.com/user/u42/album/7"), true, wxT("/user/u42/album/7")},
        {wxT("https://ws.example.com/a"), true, wxT("m/a")},
        {wxT("https://ws.example.com/"), true, wxT("m/")},
        {wxT("short"), false, wxT("")},
        {wxT("https://ws.example.co"), false, wxT("")},
        {wxT(""), false, wxT("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString(c.id).utf8_string());
        wxString path;
        // Only the length of the base is passed, so the text of the id is not compared with it. In
        // the cases that find nothing, the path must stay empty.
        EXPECT_EQ(ShutterflyAlbumPath(c.id, base.length(), path), c.found);
        EXPECT_EQ(path, wxString(c.path));
    }
}

TEST(ShutterflyProtocol, PhotoFeedsSortImagesBySizeAndCarryFieldsOver)
{
    wxXmlDocument feed;
    // The first entry sits on the limit: 100 by "100px" counts as large, so the unit is ignored,
    // while a width of 99 makes an image small however high it is. The later entries try an empty
    // entry, one with a small image only, and an element that is not an entry.
    ASSERT_TRUE(ParseXmlReply("<feed xmlns:media=\"m\">"
                              "<entry><title>one</title><summary>first</summary><media:group>"
                              "<media:content url=\"L1\" width=\"100\" height=\"100px\" type=\"image/png\"/>"
                              "<media:content url=\"S1\" width=\"99\" height=\"400\"/></media:group></entry>"
                              "<entry><title>two</title><media:group>"
                              "<media:content url=\"L2\" width=\"640\" height=\"480\" type=\"image/jpeg\"/>"
                              "</media:group></entry>"
                              "<entry/>"
                              "<entry><title>no image</title><media:group>"
                              "<media:content url=\"S4\" width=\"40\" height=\"40\"/></media:group></entry>"
                              "<other><title>x</title></other></feed>",
        feed));
    std::vector<ShutterflyPhoto> photos;
    ASSERT_TRUE(ReadShutterflyPhotos(feed, photos));
    // Two photos come out of the whole feed. Neither the empty entry nor the one with just a 40 by
    // 40 image adds a photo.
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_EQ(photos[0].largeAddress, wxT("L1"));
    EXPECT_EQ(photos[0].smallAddress, wxT("S1"));
    // The type belongs to the large image; the small one, which has no type attribute, must not
    // clear it.
    EXPECT_EQ(photos[0].type, wxT("image/png"));
    EXPECT_EQ(photos[0].description, wxT("first"));
    // The second entry has no summary of its own: the first one's carries over; its group replaced
    // the addresses and type.
    EXPECT_EQ(photos[1].title, wxT("two"));
    EXPECT_EQ(photos[1].description, wxT("first"));
    EXPECT_EQ(photos[1].largeAddress, wxT("L2"));
    EXPECT_EQ(photos[1].smallAddress, wxT(""));
    EXPECT_EQ(photos[1].type, wxT("image/jpeg"));
}

TEST_F(ShutterflyFixture, SignsInOnTheTokenPageAndReadsTheUser)
{
    PageBrowser browser;
    NodeShutterFly shutterfly;
    // A fixed clock makes the timestamp, and with it the signature and the whole page address,
    // predictable.
    shutterfly.SetClock([] { return kFirstOfMarch; });
    ASSERT_TRUE(shutterfly.Login());
    EXPECT_TRUE(shutterfly.IsLoggedIn());
    EXPECT_EQ(shutterfly.GetUserToken(), ShutterflyPeer::UserToken());
    EXPECT_EQ(shutterfly.GetUserName(), wxT("u42"));
    ASSERT_EQ(browser.Shown().size(), 1u);
    // The expected signature comes from sha1sum over text written out here, so an error shared by
    // the program's own signing functions would still show.
    const std::string signature = Sha1sum(std::string(kSecret) + "/oflyuser/createToken.sfly?oflyAppId=" + kAppId
        + "&oflyHashMeth=SHA1&oflyTimestamp=2009-02-28T18:30:00.000-0700");
    EXPECT_EQ(browser.Shown()[0],
        peer.Url("/oflyuser/createToken.sfly?oflyAppId=sfapp0042&oflyApiSig=" + signature
            + "&oflyTimestamp=2009-02-28T18%3A30%3A00.000-0700&oflyHashMeth=SHA1"));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The last page visited must be the callback page with a token in its query.
    EXPECT_EQ(browser.Visited().back().rfind(peer.Url("/callback/loginsuccessful.php?oflyUserAuthToken="), 0), 0u);
    EXPECT_EQ(peer.BadSignatures(), 0);
    // After the token page a single request is made, the one that yields the user name.
    EXPECT_EQ(peer.RestPaths(), (std::vector<std::string> {"/user"}));
    // Signed in: no page, no request.
    EXPECT_TRUE(shutterfly.Login());
    EXPECT_EQ(browser.Shown().size(), 1u);
    EXPECT_EQ(peer.TokenPagesShown().size(), 1u);
}

TEST_F(ShutterflyFixture, SignInFailsWithoutAToken)
{
    {
        // The person closes the page without signing in. It was shown once, but no callback page
        // is reached, so there is no token and the login fails.
        PageBrowser closedAtOnce(false);
        NodeShutterFly shutterfly;
        EXPECT_FALSE(shutterfly.Login());
        EXPECT_FALSE(shutterfly.IsLoggedIn());
        EXPECT_EQ(closedAtOnce.Shown().size(), 1u);
    }
    // A token page on plain HTTP, where the password would travel in the clear, is never shown.
    wxConfigBase::Get(false)->Write(wxT("/APIKeys/SFLoginURL"), wxT("http://127.0.0.1:1/oflyuser/createToken.sfly?"));
    // The inner block has ended, so the first browser is gone before this one is made.
    PageBrowser browser;
    NodeShutterFly shutterfly;
    EXPECT_FALSE(shutterfly.Login());
    EXPECT_TRUE(browser.Shown().empty());
    // Covers both attempts: without a token not even the user is asked for.
    EXPECT_TRUE(peer.RestPaths().empty());
}

TEST_F(ShutterflyFixture, ListsAlbumsAndPhotos)
{
    PageBrowser browser;
    peer.SetPicture(MakeJpeg(64, 48));
    NodeShutterFly shutterfly;
    // Called without a login beforehand: the source signs in by itself, as "/user" at the head of
    // the request list below shows.
    ContentItemList* photos = shutterfly.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    // Loading can go on in a background thread. It is stopped before the items are read, so the
    // list does not change under the checks.
    photos->StopLoadThread();
    ASSERT_EQ(photos->GetCount(), 3u);
    ContentItem* beach = photos->GetItem(0);
    EXPECT_EQ(beach->path.utf8_string(), peer.Url("/img/p1.jpg"));
    // For a photo of this source the local copy path holds the address of the thumbnail, not a
    // file on disk.
    EXPECT_EQ(beach->localCopyPath.utf8_string(), peer.Url("/thumb/p1.jpg"));
    EXPECT_EQ(beach->GetTargetAlbum(), wxT("Trip A"));
    EXPECT_EQ(beach->GetTitle(), wxT("Beach"));
    EXPECT_EQ(beach->GetDescription(), wxT("Sand & sea"));
    EXPECT_EQ(beach->GetMimeType(), wxT("image/jpeg"));
    EXPECT_EQ(beach->ownerNode, &shutterfly);
    EXPECT_EQ(photos->GetItem(2)->GetDescription(), wxT("<3"));
    // The album address of the feed, below the REST base (runs of "/" read as one by the service).
    EXPECT_EQ(peer.RestPaths(),
        (std::vector<std::string> {"/user", "/user/u42/album", "//user/u42/album/1", "//user/u42/album/2"}));

    EXPECT_EQ(shutterfly.GetPhotoAlbumItems(wxT("Trip A"))->GetCount(), 2u);
    EXPECT_EQ(shutterfly.GetPhotoAlbumItems(wxT("Trip A"))->name, wxT("Trip A"));
    // An unknown album gives an empty list instead of null, so callers can count without a check.
    // Names are compared with their case, which makes "trip a" unknown too.
    ASSERT_NE(shutterfly.GetPhotoAlbumItems(wxT("Nowhere")), nullptr);
    EXPECT_EQ(shutterfly.GetPhotoAlbumItems(wxT("Nowhere"))->GetCount(), 0u);
    EXPECT_EQ(shutterfly.GetPhotoAlbumItems(wxT("trip a"))->GetCount(), 0u);

    // Each album is named once, however often the list is walked; nothing more is asked.
    const size_t requests = peer.RestPaths().size();
    // A walk ends when GetPhotoAlbumNames returns false, and LoadPhotoAlbums starts it over. The
    // second round must give the same two names, neither none nor four.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(shutterfly.LoadPhotoAlbums());
        std::vector<std::string> names;
        wxString name;
        while (shutterfly.GetPhotoAlbumNames(name))
            names.push_back(name.utf8_string());
        EXPECT_EQ(names, (std::vector<std::string> {"Trip A", "Family"}));
    }
    // The same list object comes back, so pointers taken from the first load stay good and no
    // request is made.
    EXPECT_EQ(shutterfly.LoadPhotos(nullptr), photos);
    EXPECT_EQ(peer.RestPaths().size(), requests);

    // Videos: an empty list, loaded once through the same walk (the photos are not listed twice).
    ContentItemList* videos = shutterfly.LoadVideos(nullptr);
    ASSERT_NE(videos, nullptr);
    EXPECT_EQ(videos->GetCount(), 0u);
    EXPECT_EQ(photos->GetCount(), 3u);
    EXPECT_EQ(shutterfly.LoadVideos(nullptr), videos);
    ASSERT_NE(shutterfly.GetVideoAlbumItems(wxT("Trip A")), nullptr);
    EXPECT_EQ(shutterfly.GetVideoAlbumItems(wxT("Trip A"))->GetCount(), 0u);
    // Loading the videos costs three requests, the size of one walk: the album list and the feeds
    // of two albums. The user is already known and not asked again, and the second LoadVideos adds
    // nothing.
    EXPECT_EQ(peer.RestPaths().size(), requests + 3);
    EXPECT_FALSE(shutterfly.AcceptsVideos());
    EXPECT_TRUE(shutterfly.CreatePhotoAlbum(wxT("New one")));
    EXPECT_FALSE(shutterfly.DeletePhotoAlbum(wxT("Trip A")));
}

TEST_F(ShutterflyFixture, OddFeedsEndTheWalkWithoutHarm)
{
    PageBrowser browser;
    NodeShutterFly shutterfly;
    ASSERT_TRUE(shutterfly.Login());
    // No entries: no albums, and the next listing asks again.
    peer.OverridePath("/user/u42/album", "<feed/>");
    ASSERT_TRUE(shutterfly.LoadPhotoAlbums());
    wxString name;
    EXPECT_FALSE(shutterfly.GetPhotoAlbumNames(name));
    ASSERT_TRUE(shutterfly.LoadPhotoAlbums());
    // One request for the user at login and one for each of the two listings. An empty result is
    // therefore not remembered as loaded.
    EXPECT_EQ(peer.RestPaths().size(), 3u);

    // An album whose feed is broken ends the walk; the photos read before it stay.
    peer.OverridePath("/user/u42/album", "");
    peer.OverridePath("/user/u42/album/2", "not xml");
    // A new source is needed for a fresh walk, since one that has loaded its photos returns the
    // list it has.
    NodeShutterFly broken;
    ContentItemList* photos = broken.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    photos->StopLoadThread();
    // The two photos of Trip A were read before the feed of album 2 failed; Grandma from that
    // album is missing.
    EXPECT_EQ(photos->GetCount(), 2u);

    // An id shorter than the base names no path: skipped without a request, the walk goes on.
    peer.OverridePath("/user/u42/album/2", "");
    // The trailing "x" makes the peer hand out the short id for this album. It stands between two
    // good ones, so the album after it shows whether the walk went on.
    peer.AddAlbum({"3", "Short", {{"p8", "x", ""}}, "x"});
    peer.AddAlbum({"4", "After", {{"p9", "Late", ""}}, ""});
    NodeShutterFly third;
    photos = third.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    photos->StopLoadThread();
    // Two photos from Trip A, one from Family, none from Short and one from After make four, so
    // the photo of After has index 3.
    EXPECT_EQ(photos->GetCount(), 4u);
    EXPECT_EQ(photos->GetItem(3)->GetTargetAlbum(), wxT("After"));
    // The peer has recorded the requests of all three sources, and none of them may have asked for
    // album 3.
    for (const std::string& path : peer.RestPaths())
        EXPECT_EQ(path.find("/album/3"), std::string::npos);
}

TEST_F(ShutterflyFixture, UploadsIntoAlbums)
{
    PageBrowser browser;
    NodeShutterFly shutterfly;
    ASSERT_TRUE(shutterfly.Login());
    CIPhoto* photo = LocalPhoto("IMG_0001.JPG", wxT("Trip A"));
    // The upload is done within the call, so the peer's record and the source's own list can be
    // checked right after it.
    ASSERT_TRUE(shutterfly.TransferItem(photo));
    ASSERT_EQ(peer.Uploads().size(), 1u);
    ShutterflyPeer::Upload sent = peer.Uploads()[0];
    EXPECT_EQ(sent.partNames, (std::vector<std::string> {"AuthenticationID", "Image.AlbumName", "Image.Data"}));
    EXPECT_EQ(sent.album, "Trip A");
    EXPECT_EQ(sent.fileName, "IMG_0001.JPG");
    EXPECT_EQ(sent.contentType, "image/jpeg");
    // Relies on MakeJpeg giving the same bytes for the same size, here and in LocalPhoto.
    EXPECT_EQ(sent.data, MakeJpeg(40, 30));
    // The body is spelled out up to the picture, with the parts in the order the peer saw them:
    // token, album name, image data.
    const std::string text = "--DATA--BOUNDARY\r\nContent-Disposition: form-data; name=\"AuthenticationID\"\r\n\r\n"
        + ShutterflyPeer::UserToken()
        + "\r\n--DATA--BOUNDARY\r\nContent-Disposition: form-data; "
          "name=\"Image.AlbumName\"\r\n\r\nTrip A\r\n--DATA--BOUNDARY\r\nContent-Disposition: form-data; "
          "name=\"Image.Data\"; filename=\"IMG_0001.JPG\"\r\nContent-Type: image/jpeg\r\n\r\n";
    // The whole length is the text above, the picture and the 20 bytes that follow the picture.
    // Any change to a header, a separator or a line end shows up here, even where the peer's
    // reading of the parts would still succeed.
    EXPECT_EQ(sent.bodyLength, text.size() + MakeJpeg(40, 30).size() + 20);
    EXPECT_EQ(peer.BadSignatures(), 0);
    ContentItemList* list = shutterfly.GetItemList(MEDIA_PHOTO);
    ASSERT_NE(list, nullptr);
    // Only the uploaded photo is in the list, though the peer's Trip A holds two more: this source
    // has not listed its albums. The new item carries the addresses from the peer's reply, not the
    // local path.
    ASSERT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(list->GetItem(0)->path.utf8_string(), peer.Url("/img/up1.jpg"));
    EXPECT_EQ(list->GetItem(0)->localCopyPath.utf8_string(), peer.Url("/thumb/up1.jpg"));
    EXPECT_EQ(list->GetItem(0)->GetMimeType(), wxT("image/jpeg"));
    EXPECT_EQ(shutterfly.GetPhotoAlbumItems(wxT("Trip A"))->GetCount(), 1u);

    // Names outside ASCII go in UTF-8 and count by their bytes; a quote cannot end the file name; no
    // MIME type and an unknown extension send an empty type.
    CIPhoto* odd = LocalPhoto("caf\xc3\xa9 \"x\".qqq", wxString::FromUTF8("F\xc3\xa9rien"));
    ASSERT_TRUE(shutterfly.TransferItem(odd));
    sent = peer.Uploads().back();
    EXPECT_EQ(sent.album, "F\xc3\xa9rien");
    EXPECT_EQ(sent.fileName, "caf\xc3\xa9 %22x%22.qqq");
    EXPECT_EQ(sent.contentType, "");
    const std::string oddText = "--DATA--BOUNDARY\r\nContent-Disposition: form-data; name=\"AuthenticationID\"\r\n\r\n"
        + ShutterflyPeer::UserToken()
        + "\r\n--DATA--BOUNDARY\r\nContent-Disposition: form-data; "
          "name=\"Image.AlbumName\"\r\n\r\nF\xc3\xa9rien\r\n--DATA--BOUNDARY\r\nContent-Disposition: form-data; "
          "name=\"Image.Data\"; filename=\"caf\xc3\xa9 %22x%22.qqq\"\r\nContent-Type: \r\n\r\n";
    EXPECT_EQ(sent.bodyLength, oddText.size() + MakeJpeg(40, 30).size() + 20);

    // A photo of a web source goes through a private "VQI" copy of its picture, removed afterwards.
    peer.SetPicture(MakeJpeg(20, 10));
    // The photo's owner must be a source other than the uploading one, because an item of the
    // uploading source itself is turned down. A second Shutterfly source will do.
    NodeShutterFly web;
    CIPhoto remote(wxString::FromUTF8(peer.Url("/img/p1.jpg")));
    remote.ownerNode = &web;
    remote.mimeType = wxT("image/jpeg");
    ASSERT_TRUE(shutterfly.TransferItem(&remote));
    // The 20 by 10 picture differs from the 40 by 30 one of the local photos, so equal bytes show
    // that the picture was fetched from the peer and sent on.
    EXPECT_EQ(peer.Uploads().back().data, MakeJpeg(20, 10));
    EXPECT_EQ(peer.Uploads().back().fileName, "p1.jpg");
}

TEST_F(ShutterflyFixture, RefusedUploadsSayWhyAndOthersAskNothing)
{
    PageBrowser browser;
    ShownMessages messages;
    NodeShutterFly shutterfly;
    ASSERT_TRUE(shutterfly.Login());
    CIPhoto* photo = LocalPhoto("IMG_0002.JPG", wxT("Trip A"));
    peer.RefuseUploads(1);
    EXPECT_FALSE(shutterfly.TransferItem(photo));
    EXPECT_EQ(messages.Shown(), (std::vector<std::string> {"Message: Error uploading photo. Please try again."}));
    // The list may not exist yet or may be empty; both mean that the refused photo was not added.
    EXPECT_EQ(shutterfly.GetItemList(MEDIA_PHOTO) ? shutterfly.GetItemList(MEDIA_PHOTO)->GetCount() : 0u, 0u);
    // Writing the file again gives back its path, with the same bytes. A failed upload must leave
    // the photo pointing at its local file.
    EXPECT_EQ(photo->path.utf8_string(), WriteTestFile("IMG_0002.JPG", MakeJpeg(40, 30)));

    // Signed out, a video, an item of this very source: no request.
    const size_t uploads = peer.Uploads().size();
    // Has never logged in, so it must turn the photo down by itself although the peer would now
    // accept it.
    NodeShutterFly signedOut;
    EXPECT_FALSE(signedOut.TransferItem(photo));
    CIVideo video(wxString::FromUTF8(WriteTestFile("clip.avi", "x")));
    video.ownerNode = &disk;
    EXPECT_FALSE(shutterfly.TransferItem(&video));
    // The refusal was for one upload only, so the same photo now goes through. It also gives the
    // source an item of its own, which the next line needs.
    ASSERT_TRUE(shutterfly.TransferItem(photo));
    EXPECT_FALSE(shutterfly.TransferItem(shutterfly.GetItemList(MEDIA_PHOTO)->GetItem(0)));
    // The count was taken after the refusal, so only the one successful upload may add to it; the
    // three rejected calls sent nothing.
    EXPECT_EQ(peer.Uploads().size(), uploads + 1);
}

TEST_F(ShutterflyFixture, AnArmedOrderCountsItsOwnUploadsAndOrdersThem)
{
    PageBrowser browser;
    ShownMessages messages;
    NodeShutterFly shutterfly;
    ASSERT_TRUE(shutterfly.Login());
    const wxString album = wxT("Print orders 2009-03-05");
    // Arms an order for three photos in this album. From here on, successful uploads into the
    // album are counted and their addresses kept for OrderPrints(true).
    shutterfly.BeginPrintOrder(3, album);
    ASSERT_TRUE(shutterfly.TransferItem(LocalPhoto("a.jpg", album)));
    peer.RefuseUploads(1);
    EXPECT_FALSE(shutterfly.TransferItem(LocalPhoto("b.jpg", album)));
    // The refused b.jpg does not count, so it can be sent again below without being ordered twice.
    EXPECT_EQ(shutterfly.GetUploadedOrderCount(), 1);
    // An upload into another album is no part of the order.
    ASSERT_TRUE(shutterfly.TransferItem(LocalPhoto("other.jpg", wxT("Trip A"))));
    EXPECT_EQ(shutterfly.GetUploadedOrderCount(), 1);
    ASSERT_TRUE(shutterfly.TransferItem(LocalPhoto("b.jpg", album)));
    // A library photo sent once before (the same row of the library) still makes part of the order.
    CIPhoto* sentBefore = LocalPhoto("c.jpg", wxT("Trip A"));
    // Both items carry the same row id, 17, but are separate objects over one file. The first goes
    // to Trip A and the second to the order's album, and only the second may count.
    sentBefore->databaseId = 17;
    ASSERT_TRUE(shutterfly.TransferItem(sentBefore));
    CIPhoto* again = LocalPhoto("c.jpg", album);
    again->databaseId = 17;
    ASSERT_TRUE(shutterfly.TransferItem(again));
    // The three are a.jpg, b.jpg at its second try and c.jpg at its second upload.
    EXPECT_EQ(shutterfly.GetUploadedOrderCount(), 3);

    // True orders the uploads counted since BeginPrintOrder, whereas false orders the selected
    // photos.
    ASSERT_TRUE(shutterfly.OrderPrints(true));
    ASSERT_EQ(peer.Orders().size(), 1u);
    const ShutterflyPeer::Order order = peer.Orders()[0];
    EXPECT_TRUE(PythonParsesXml(order.entry));
    // The peer numbers accepted uploads: a.jpg is 1, other.jpg 2, b.jpg 3, and c.jpg 4 for Trip A
    // and 5 for the order. The order must therefore name 1, 3 and 5, in the sequence of upload.
    EXPECT_EQ(Hrefs(order.entry),
        (std::vector<std::string> {peer.Url("/img/up1.jpg"), peer.Url("/img/up3.jpg"), peer.Url("/img/up5.jpg")}));
    EXPECT_EQ(order.contentType, "text/xml");
    EXPECT_EQ(order.entry.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<entry ", 0), 0u);
    EXPECT_NE(order.entry.find("<go2ue:target>OP</go2ue:target>\r\n"), std::string::npos);
    // Twelve characters are the closing tag, eight long, and two line ends of two characters each.
    EXPECT_EQ(order.entry.substr(order.entry.size() - 12), "</entry>\r\n\r\n");
    // Other headers of the request are left out, and the rest are compared in the order they were
    // sent, not as a set.
    std::vector<std::string> signedHeaders;
    for (const std::string& header : order.headerOrder)
        if (header.rfind("ofly", 0) == 0 || header.rfind("X-OPENFLY", 0) == 0 || header == "Content-Type")
            signedHeaders.push_back(header);
    EXPECT_EQ(signedHeaders,
        (std::vector<std::string> {
            "Content-Type", "oflyApiSig", "oflyTimestamp", "oflyHashMeth", "X-OPENFLY-Authorization"}));
    // The start page opened once, signed; the token "+" and "/" encoded in it.
    ASSERT_EQ(peer.StartPages().size(), 1u);
    EXPECT_TRUE(peer.StartPages()[0].signatureOk);
    EXPECT_EQ(peer.StartPages()[0].token, ShutterflyPeer::UserToken());
    // The last page shown is the start page; the first was the token page. Decoded, its
    // authorization reads "SFLY user-auth=tok+en/42==", with the space sent as "+". The signature
    // itself is left out of the comparison and checked by the peer.
    const std::string shown = browser.Shown().back();
    EXPECT_EQ(shown.rfind(peer.Url("/go2ue/start.sfly?X-OPENFLY-Authorization=SFLY+user-auth%3Dtok%2Ben%2F42%3D%3D"
                                   "&orderRef=ORD1&src=vq&oflyAppId=sfapp0042&oflyApiSig="),
                  0),
        0u);
    EXPECT_EQ(peer.BadSignatures(), 0);

    // A new order forgets the old one.
    shutterfly.BeginPrintOrder(1, album);
    // The album is the same as before, so the count must be reset by the new order and not merely
    // by a change of name.
    EXPECT_EQ(shutterfly.GetUploadedOrderCount(), 0);
    EXPECT_TRUE(shutterfly.OrderedAddresses(true).empty());
}

TEST(ShutterflyProtocol, OrderAlbumsAreNamedByTheDayInEveryLanguage)
{
    // Month and day are padded to two digits, so the names sort by date. The second case, one
    // minute before midnight, must keep its own day.
    EXPECT_EQ(DlgOrderPrints::MakeOrderAlbumName(wxDateTime(5, wxDateTime::Mar, 2009)), wxT("Print orders 2009-03-05"));
    EXPECT_EQ(DlgOrderPrints::MakeOrderAlbumName(wxDateTime(31, wxDateTime::Dec, 1999, 23, 59)),
        wxT("Print orders 1999-12-31"));
}

TEST_F(ShutterflyFixture, DirectOrdersTakeTheSelectedPhotos)
{
    PageBrowser browser;
    ShownMessages messages;
    NodeShutterFly shutterfly;
    ContentItemList* photos = shutterfly.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    photos->StopLoadThread();
    // Neither way has anything to order: no photo is selected, and no print order was begun. Each
    // attempt shows one message and sends nothing to the peer.
    EXPECT_FALSE(shutterfly.OrderPrints(false));
    EXPECT_FALSE(shutterfly.OrderPrints(true));
    EXPECT_EQ(messages.Shown().size(), 2u);
    EXPECT_EQ(messages.Shown()[0],
        "Message: To order prints you have to select at least one photo. Please select "
        "photos you want to order.");
    EXPECT_TRUE(peer.Orders().empty());

    // The first and third photos are chosen with a gap between them, so the order must follow the
    // selection and not just the start of the list: p1 and p3.
    photos->GetItem(0)->selected = true;
    photos->GetItem(2)->selected = true;
    EXPECT_EQ(shutterfly.CountSelectedPhotos(), 2);
    ASSERT_TRUE(shutterfly.OrderPrints(false));
    ASSERT_EQ(peer.Orders().size(), 1u);
    EXPECT_EQ(
        Hrefs(peer.Orders()[0].entry), (std::vector<std::string> {peer.Url("/img/p1.jpg"), peer.Url("/img/p3.jpg")}));
    // With at() a missing start page raises an exception and fails the test, where an index would
    // read past the end.
    EXPECT_TRUE(peer.StartPages().at(0).signatureOk);
}

TEST_F(ShutterflyFixture, OrderRepliesWithoutAServicePageOpenNothing)
{
    PageBrowser browser;
    NodeShutterFly shutterfly;
    ContentItemList* photos = shutterfly.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    photos->StopLoadThread();
    // One photo stays selected through all cases, so a refusal below comes from the reply and not
    // from an empty selection.
    photos->GetItem(1)->selected = true;
    const std::string self = "<entry><link rel=\"self\" href=\"" + peer.Url("/go2ue/start.sfly?a=1") + "\"/></entry>";
    // The first three cases replace the whole reply: a self link only, a feed instead of an entry,
    // and text that is not XML. The others keep the peer's usual reply and change the page it
    // names: another host, plain HTTP, a host name that merely begins like the peer's, and an
    // address that is no web page.
    struct Case {
        std::string reply;
        std::string startPage;
    } cases[] = {
        {self, ""},
        {"<feed><link rel=\"alternate\" href=\"" + peer.Url("/go2ue/start.sfly") + "\"/></feed>", ""},
        {"not xml", ""},
        {"", "https://evil.example/go2ue/start.sfly?a=1"},
        {"", "http://127.0.0.1:" + std::to_string(peer.Server().Port()) + "/go2ue/start.sfly?a=1"},
        {"", "https://127.0.0.1.evil:" + std::to_string(peer.Server().Port()) + "/go2ue/start.sfly"},
        {"", "javascript:alert(1)"},
    };
    // Signing in has already shown the token page, so the number of pages is compared with this
    // count and not with zero.
    const size_t shown = browser.Shown().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply + c.startPage);
        peer.SetOrderReply(c.reply);
        // An empty field means "leave as it is". The page set by the last case stays in force
        // until it is set again after the loop.
        if (!c.startPage.empty())
            peer.SetStartPage(c.startPage);
        EXPECT_FALSE(shutterfly.OrderPrints(false));
    }
    EXPECT_EQ(browser.Shown().size(), shown);
    // The browser showed nothing new and the peer saw no visit either, so the page was not fetched
    // in some other way.
    EXPECT_TRUE(peer.StartPages().empty());

    // A self link before the alternate one: the alternate opens. A start page without a query signs
    // and sends "&" right before "&oflyAppId=".
    peer.SetOrderReply("<entry><link rel=\"self\" href=\"" + peer.Url("/self") + "\"/><link href=\""
        + peer.Url("/go2ue/start.sfly") + "\" rel=\"alternate\"/></entry>");
    peer.SetStartPage(peer.Url("/go2ue/start.sfly"));
    ASSERT_TRUE(shutterfly.OrderPrints(false));
    EXPECT_NE(browser.Shown().back().find("%3D%3D&&oflyAppId=sfapp0042&oflyApiSig="), std::string::npos);
    ASSERT_EQ(peer.StartPages().size(), 1u);
    // The peer computes the signature from the query it received, so the doubled "&" must have
    // been part of the signed text as well.
    EXPECT_TRUE(peer.StartPages()[0].signatureOk);
}
