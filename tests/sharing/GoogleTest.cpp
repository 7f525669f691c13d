// The Google sources against the Google peer: ClientLogin with its refusals and CAPTCHA step, the
// Picasa albums, photos, new albums and uploads, the YouTube upload list in pages and video uploads,
// and replies that are broken or hostile.
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/xml/xml.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "sharing/google/NodePicasa.h"
#include "sharing/google/NodeYouTube.h"
#include "tests/peers/GooglePeer.h"
#include "tests/sharing/ServiceTestSupport.h"
#include "tests/sharing/SharingTestEnvironment.h"

namespace {

const char kUser[] = "ann@example.com";
// The "&" and the "=" would break up the login form if they were sent unencoded; the sign-in test
// compares the field the peer received with this text.
const char kPassword[] = "s3cret&pass=1";

// Sets up one peer for both Google sources, with a queue of login answers and a record of the
// messages shown. A test queues an answer before the step that signs in.
struct GoogleFixture : ::testing::Test {
    GooglePeer peer;
    ScriptedLogin login;
    ShownMessages messages;
    GoogleFixture()
    {
        peer.AddAccount(kUser, kPassword);
        wxConfigBase* config = wxConfigBase::Get(false);
        // All four services share the one peer, which tells them apart by the path of the request.
        for (const wxChar* name : {wxT("GoogleAccounts"), wxT("PicasaData"), wxT("YouTubeData"), wxT("YouTubeUpload")})
            config->Write(wxString(wxT("/ServiceAddresses/")) + name, wxString::FromUTF8(peer.Base()));
        config->Write(wxT("/APIKeys/YouTubeDeveloperKey"), wxT("AI39si-devkey"));
        config->Write(wxT("/APIKeys/YouTubeClientID"), wxT("ytapi-client"));
    }
    // Waiting events are handled here, before the members they may refer to are destroyed.
    ~GoogleFixture() override { DrainEvents(); }

    // Loads the albums, then takes the names one at a time until the source says there are no
    // more. The result of the load is not looked at, so a failed load shows up as missing names.
    std::vector<std::string> AlbumNames(NodePicasa& picasa)
    {
        std::vector<std::string> names;
        picasa.LoadPhotoAlbums();
        wxString name;
        while (picasa.GetPhotoAlbumNames(name))
            names.push_back(name.utf8_string());
        return names;
    }
};

// A null list gives an empty result, so a comparison fails with a readable difference instead of a
// crash.
std::vector<std::string> Paths(ContentItemList* list)
{
    std::vector<std::string> paths;
    for (size_t i = 0; list && i < list->GetCount(); ++i)
        paths.push_back(list->GetItem(static_cast<long>(i))->path.utf8_string());
    return paths;
}

}  // namespace

TEST_F(GoogleFixture, ClientLoginSignsInWithTheWholeToken)
{
    login.Answer(kUser, kPassword);
    NodePicasa picasa;
    ASSERT_TRUE(picasa.Login());
    // CR LF lines: the token keeps its "==" and loses the CR.
    EXPECT_EQ(picasa.GetAuthToken(), GooglePeer::Token());
    EXPECT_TRUE(picasa.IsLoggedIn());
    auto attempts = peer.LoginAttempts();
    ASSERT_EQ(attempts.size(), 1u);
    // The order of the fields is part of what is checked, not just their values.
    EXPECT_EQ(attempts[0].order, (std::vector<std::string>{"accountType", "Email", "Passwd", "service", "source"}));
    EXPECT_EQ(attempts[0].fields["Passwd"], kPassword);
    EXPECT_EQ(attempts[0].fields["service"], "lh2");
    auto prompts = login.Prompts();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].firstGroup, wxT("Google"));
    EXPECT_EQ(prompts[0].secondGroup, wxT("Picasa"));
    EXPECT_TRUE(prompts[0].hint.empty());
    EXPECT_FALSE(prompts[0].showCaptcha);

    // Signed in: no dialog, no request.
    EXPECT_TRUE(picasa.Login());
    EXPECT_EQ(peer.LoginAttempts().size(), 1u);
    EXPECT_TRUE(messages.Shown().empty());

    // The first answer is used up, and a second source signs in by itself, so it needs an answer
    // of its own.
    login.Answer(kUser, kPassword);
    NodeYouTube youtube;
    ASSERT_TRUE(youtube.Login());
    EXPECT_EQ(peer.LoginAttempts().back().fields["service"], "youtube");
    EXPECT_TRUE(login.Prompts().back().hint.StartsWith(wxT("If you used your Gmail account")));
}

// Each refusal code must lead to its own message. A code the source does not know still fails the
// login, but shows nothing and leaves the last error at GOOGLE_NO_ERROR.
TEST_F(GoogleFixture, RefusalsShowTheirMessage)
{
    struct Case {
        const char* error;
        const char* message;  // nullptr: nothing shown
    } cases[] = {
        {"NotVerified", "The account email address has not been verified."},
        {"TermsNotAgreed", "The user has not agreed to terms."},
        {"AccountDeleted", "The user account has been deleted."},
        {"AccountDisabled", "The user account has been disabled."},
        {"ServiceDisabled", "The user's access to the specified service has been disabled."},
        {"ServiceUnavailable", "The service is not available; try again later."},
        {"Unknown", "The error is unknown or unspecified;"},
        {"SomethingNew", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // A fresh record for each round, so that exactly one message is expected every time.
        ShownMessages shown;
        peer.RefuseNextLogins({c.error});
        login.Answer(kUser, kPassword);
        NodePicasa picasa;
        EXPECT_FALSE(picasa.Login());
        EXPECT_FALSE(picasa.IsLoggedIn());
        if (!c.message) {
            EXPECT_TRUE(shown.Shown().empty());
            EXPECT_EQ(picasa.GetLastLoginError(), GOOGLE_NO_ERROR);
            continue;
        }
        ASSERT_EQ(shown.Shown().size(), 1u);
        // Only the beginning is compared, so the source may add more text after the message.
        EXPECT_EQ(shown.Shown()[0].rfind(std::string("Google Login Error!: ") + c.message, 0), 0u) << shown.Shown()[0];
    }
}

TEST_F(GoogleFixture, BadPasswordAsksAgain)
{
    // Wrong, then right: one message, two prompts, signed in.
    login.Answer(kUser, "wrong");
    login.Answer(kUser, kPassword);
    NodePicasa picasa;
    EXPECT_TRUE(picasa.Login());
    EXPECT_EQ(messages.Shown(), (std::vector<std::string>{
                                    "Google Login Error!: The login request used a username or password that is not "
                                    "recognized."}));
    // Both prompts belong to the one Login call, which asks again by itself after a wrong
    // password.
    EXPECT_EQ(login.Prompts().size(), 2u);

    // Wrong, then cancelled: false.
    login.Answer(kUser, "wrong");
    login.Cancel();
    NodePicasa other;
    EXPECT_FALSE(other.Login());
    EXPECT_EQ(login.Prompts().size(), 4u);
    // Four prompts but three attempts: two from the first source and one from the second, since
    // the cancelled prompt sends nothing.
    EXPECT_EQ(peer.LoginAttempts().size(), 3u);
}

TEST_F(GoogleFixture, CaptchaStepSendsTokenAndAnswer)
{
    peer.SetPicture(MakeJpeg(60, 20));
    // The address is relative; the fetch recorded below shows that it is resolved under
    // "/accounts/", with its query kept.
    peer.RequireCaptcha("Captcha?ctoken=Hi5&x=1");
    login.Answer(kUser, kPassword);
    // The first answer leads to the CAPTCHA demand, and this one answers the prompt that shows the
    // picture.
    login.Answer(kUser, kPassword, "tulip");
    NodePicasa picasa;
    ASSERT_TRUE(picasa.Login());
    auto prompts = login.Prompts();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_TRUE(prompts[1].showCaptcha);
    // The width of the picture set above, which shows that the fetched image was decoded and
    // handed to the dialog.
    EXPECT_EQ(prompts[1].captcha.GetWidth(), 60);
    EXPECT_EQ(peer.CaptchaFetches(), (std::vector<std::string>{"/accounts/Captcha?ctoken=Hi5&x=1"}));
    auto attempts = peer.LoginAttempts();
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[1].fields["logintoken"], "CaptchaTok3n");
    EXPECT_EQ(attempts[1].fields["logincaptcha"], "tulip");
    EXPECT_EQ(attempts[1].order.back(), "logincaptcha");
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(GoogleFixture, CaptchaAddressesElsewhereAreRefused)
{
    peer.SetPicture(MakeJpeg(60, 20));
    // A second server that would answer the request; its count shows whether a login ever left the
    // accounts host.
    LoopbackHttpsServer elsewhere([](const PeerRequest&) { return PeerReply::Text("x", "image/jpeg"); });
    // Paths that climb out of the folder, plain, percent-encoded or with backslashes, an absolute
    // path, two addresses on another server, and an empty one. None of them may lead to a fetch.
    const std::string addresses[] = {"../x", "a/../../x", "/accounts/x", "https://127.0.0.1:" + std::to_string(elsewhere.Port()) + "/x",
        "//127.0.0.1:" + std::to_string(elsewhere.Port()) + "/x", "%2e%2e/x", "x\\..\\y", ""};
    for (const auto& address : addresses) {
        SCOPED_TRACE(address);
        peer.RequireCaptcha(address);
        login.Answer(kUser, kPassword);
        login.Answer(kUser, kPassword, "tulip");
        NodePicasa picasa;
        EXPECT_FALSE(picasa.Login());
        // The second answer may not have been used. Left in the queue, it would be given to the
        // first prompt of the next round.
        login.answers.clear();
    }
    EXPECT_TRUE(peer.CaptchaFetches().empty());
    EXPECT_EQ(elsewhere.RequestCount(), 0u);
}

// A login counts only with status 200 and a non-empty Auth line. The 500 and 302 replies carry a
// token that must be ignored, and none of these replies shows a message.
TEST_F(GoogleFixture, OddLoginRepliesSignNothingIn)
{
    struct Case {
        int status;
        const char* body;
    } cases[] = {
        {200, "SID=abc\nLSID=def\n"},  // no Auth line
        {200, "Auth=\n"},
        {500, "Auth=zzz\n"},
        {302, "Auth=zzz\n"},
        {403, ""},
        {200, "garbage without equals"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        peer.SetLoginReply(c.status, c.body);
        login.Answer(kUser, kPassword);
        NodePicasa picasa;
        EXPECT_FALSE(picasa.Login());
        EXPECT_TRUE(picasa.GetAuthToken().empty());
    }
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(GoogleFixture, PicasaAlbumsPhotosAndAlbumViews)
{
    peer.AddAlbum({"11", "Summer", {{"101", "Beach", "Sand & sea"}, {"102", "Dune", ""}}});
    peer.AddAlbum({"12", "Winter", {{"201", "Snow", ""}}});
    peer.AddAlbum({"13", "Summer", {{"301", "Other summer", ""}}});
    login.Answer(kUser, kPassword);
    NodePicasa picasa;
    // Signs in by itself with the queued answer, then loads the albums and their photos.
    ContentItemList* photos = picasa.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    photos->StopLoadThread();
    // Two photos from album 11 and one each from 12 and 13.
    EXPECT_EQ(photos->GetCount(), 4u);
    // A photo's path is the address of its full image, so that is the key to find it by.
    ContentItem* beach = photos->FindByPath(wxString::FromUTF8(peer.Server().Url("/images/11/101.jpg")));
    ASSERT_NE(beach, nullptr);
    EXPECT_EQ(beach->GetTargetAlbum(), wxT("11"));
    EXPECT_EQ(beach->GetTitle(), wxT("Beach"));
    EXPECT_EQ(beach->GetDescription(), wxT("Sand & sea"));
    EXPECT_EQ(beach->localCopyPath.utf8_string(), peer.Server().Url("/thumbs/s144/101.jpg"));  // the last thumbnail
    EXPECT_EQ(beach->ownerNode, &picasa);

    // Same-named albums: the view is the first one's.
    ContentItemList* summer = picasa.GetPhotoAlbumItems(wxT("Summer"));
    ASSERT_NE(summer, nullptr);
    EXPECT_EQ(summer->name, wxT("Summer"));
    EXPECT_EQ(Paths(summer), (std::vector<std::string>{peer.Server().Url("/images/11/101.jpg"),
                                 peer.Server().Url("/images/11/102.jpg")}));
    // The view only refers to items that belong to the full photo list, so deleting the view must
    // not delete them.
    EXPECT_FALSE(summer->OwnsItems());
    EXPECT_EQ(picasa.GetPhotoAlbumItems(wxT("Winter"))->GetCount(), 1u);
    // Album names are matched with their letter case.
    EXPECT_EQ(picasa.GetPhotoAlbumItems(wxT("summer")), nullptr);
    // The names keep the order of the feed and are not merged, so "Summer" comes twice.
    EXPECT_EQ(AlbumNames(picasa), (std::vector<std::string>{"Summer", "Winter", "Summer"}));

    // Loaded once.
    const size_t feeds = peer.FeedTargets().size();
    // The same list comes back and the number of feed requests stays as it was.
    EXPECT_EQ(picasa.LoadPhotos(nullptr), photos);
    EXPECT_EQ(peer.FeedTargets().size(), feeds);
    EXPECT_EQ(peer.Unauthorized(), 0);
}

TEST_F(GoogleFixture, PicasaCreatesAlbumsWithEscapedNames)
{
    peer.AddAlbum({"11", "Summer", {}});
    login.Answer(kUser, kPassword);
    NodePicasa picasa;
    ASSERT_TRUE(picasa.Login());
    EXPECT_EQ(AlbumNames(picasa), (std::vector<std::string>{"Summer"}));
    // The markup characters must be escaped in the entry, and the last word is two-byte UTF-8
    // letters around a "t". The peer has to read back exactly this name.
    const wxString name = wxString::FromUTF8("Tom & Jerry's <best> \xc3\xa9t\xc3\xa9");
    ASSERT_TRUE(picasa.CreatePhotoAlbum(name));
    auto entries = peer.CreatedAlbumEntries();
    ASSERT_EQ(entries.size(), 1u);
    // Parsed by a separate XML reader, so the escaping is not judged by the code that wrote it.
    EXPECT_TRUE(PythonParsesXml(entries[0])) << entries[0];
    EXPECT_EQ(peer.Albums().back().title, name.utf8_string());
    EXPECT_NE(entries[0].find("<gphoto:access>public</gphoto:access>"), std::string::npos);
    // The closing tag is 8 characters and the line end 2, which makes the 10 compared here.
    EXPECT_EQ(entries[0].substr(entries[0].size() - 10), "</entry>\r\n");
    EXPECT_FALSE(picasa.FindAlbumId(name).empty());
    // A name already listed: no request.
    EXPECT_FALSE(picasa.CreatePhotoAlbum(wxT("Summer")));
    // Still one entry: the name was refused from the list the source holds, before anything was
    // sent.
    EXPECT_EQ(peer.CreatedAlbumEntries().size(), 1u);
    EXPECT_EQ(AlbumNames(picasa).size(), 2u);
}

TEST_F(GoogleFixture, PicasaUploadsIntoTheAlbum)
{
    peer.AddAlbum({"11", "Summer", {}});
    login.Answer(kUser, kPassword);
    NodeDisk disk;
    NodePicasa picasa;
    ASSERT_TRUE(picasa.Login());
    // Needed before the transfer, which looks up the id of "Summer" in the loaded albums to build
    // the upload path.
    picasa.LoadPhotoAlbums();
    const std::string bytes = MakeJpeg(64, 48);
    CIPhoto photo(wxString::FromUTF8(WriteTestFile("IMG_0001.JPG", bytes)));
    photo.ownerNode = &disk;
    photo.targetAlbum = wxT("Summer");
    ASSERT_TRUE(picasa.TransferItem(&photo));
    auto uploads = peer.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].path, "/data/feed/api/user/default/albumid/11");
    // The body is the bare file, with no multipart frame around it; its name travels in the Slug
    // header.
    EXPECT_EQ(uploads[0].body, bytes);
    // Used only for its Header lookup on the headers the peer recorded.
    PeerRequest headers;
    headers.headers = uploads[0].headers;
    EXPECT_EQ(headers.Header("Content-Type"), "image/jpeg");
    EXPECT_EQ(headers.Header("Slug"), "IMG_0001.JPG");
    EXPECT_EQ(headers.Header("Content-Length"), std::to_string(bytes.size()));
    ContentItemList* list = picasa.GetItemList(MEDIA_PHOTO);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(list->GetItem(0)->GetTargetAlbum(), wxT("11"));
    EXPECT_EQ(picasa.GetPhotoAlbumItems(wxT("Summer"))->GetCount(), 1u);

    // No album, or one the list does not know: "default", and the copy has no album.
    CIPhoto loose(wxString::FromUTF8(WriteTestFile("loose.png", MakeJpeg(8, 8))));
    loose.ownerNode = &disk;
    loose.targetAlbum = wxT("Nowhere");
    ASSERT_TRUE(picasa.TransferItem(&loose));
    EXPECT_EQ(peer.Uploads().back().path, "/data/feed/api/user/default/albumid/default");
    EXPECT_TRUE(list->GetItem(1)->GetTargetAlbum().empty());

    // Videos, items of this source, and a signed-out source: no request.
    CIVideo video(wxString::FromUTF8(WriteTestFile("clip.mp4", "not really")));
    video.ownerNode = &disk;
    EXPECT_FALSE(picasa.TransferItem(&video));
    // This item is the copy the source listed after the first upload, so it already belongs to it.
    EXPECT_FALSE(picasa.TransferItem(list->GetItem(0)));
    NodePicasa signedOut;
    EXPECT_FALSE(signedOut.TransferItem(&photo));
    // The count covers the two photos that went through; the three refused transfers added none.
    EXPECT_EQ(peer.Uploads().size(), 2u);
}

TEST_F(GoogleFixture, PicasaSurvivesBadFeeds)
{
    const std::string root = "/data/feed/api/user/default";
    std::string many = "<feed><openSearch:totalResults>100000</openSearch:totalResults>";
    for (int i = 0; i < 100000; ++i)
        many += "<entry><title>a" + std::to_string(i) + "</title><gphoto:id>" + std::to_string(i) + "</gphoto:id></entry>";
    many += "</feed>";
    // loads is what LoadPhotoAlbums returns, albums how many it lists. In these cases a feed with
    // a total loads even when the number is wrong, and the total limits the entries read: with -3
    // the entry is not taken, and with 1 only the first is, which is empty here, so "b" is never
    // listed.
    struct Case {
        std::string body;
        bool loads;
        size_t albums;
    } cases[] = {
        {"not xml", false, 0},
        {"<html><body>502</body></html>", false, 0},
        {"<feed/>", false, 0},
        {"<feed><openSearch:totalResults>5000</openSearch:totalResults></feed>", true, 0},
        {"<feed><openSearch:totalResults>-3</openSearch:totalResults><entry><title>x</title></entry></feed>", true, 0},
        {"<feed><title>x</title></feed>", false, 0},
        {"<feed><openSearch:totalResults>1</openSearch:totalResults><entry/><entry><title>b</title></entry></feed>", true, 0},
        {"<!DOCTYPE f [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
         "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e "
         "\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g "
         "\"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
         "<feed><openSearch:totalResults>1</openSearch:totalResults><entry><title>&h;</title></entry></feed>",
            true, 1},
        {many, true, 100000},
    };
    login.Answer(kUser, kPassword);
    NodePicasa picasa;
    ASSERT_TRUE(picasa.Login());
    for (const auto& c : cases) {
        // Cut to 60 characters because the largest feed has 100000 entries.
        SCOPED_TRACE(c.body.substr(0, 60));
        peer.OverrideFeed(root, c.body);
        // Drops the albums of the round before, so the count comes from this feed alone.
        picasa.ClearAlbums();
        EXPECT_EQ(picasa.LoadPhotoAlbums(), c.loads);
        // In the entity case the title would grow to 100,000,000 characters: a has 10, and each
        // entity from b to h repeats the one before it ten times. The album is still listed, with
        // its name under 1000 characters.
        EXPECT_EQ(picasa.Albums().size(), c.albums);
        // Entities are not expanded into a huge name.
        for (const auto& album : picasa.Albums())
            EXPECT_LT(album.name.length(), 1000u);
    }
}

TEST_F(GoogleFixture, YouTubeReadsTheUploadListPageByPage)
{
    std::vector<GooglePeer::Video> sixty;
    for (int i = 0; i < 60; ++i)
        sixty.push_back({"v" + std::to_string(i), "Clip " + std::to_string(i)});
    sixty[7].type = "video/3gpp";  // the chosen content is not a player: no item
    sixty[8].id = "v9";             // the same video twice: listed once
    // 60 videos less the 3gpp one and the repeated one leave 58; the first page of 25 holds both,
    // which leaves 23. Starts rise by the page size: 1, 26, 51. A page size of 0 or -5 must end
    // the loop after one request, and with a total of 1000000 it ends at the page from 76, which
    // is past the last video.
    struct Case {
        int perPage, total;
        std::vector<std::string> targets;
        size_t items;
    } cases[] = {
        {25, -1, {"", "?start-index=26", "?start-index=51"}, 58},
        {25, 25, {""}, 23},
        {0, 60, {""}, 0},
        {-5, 60, {""}, 0},
        {25, 1000000, {"", "?start-index=26", "?start-index=51", "?start-index=76"}, 58},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.perPage);
        // A new peer for each round, so its record of requested pages starts empty. The two
        // settings that YouTube loading uses are pointed at it.
        GooglePeer pages;
        pages.AddAccount(kUser, kPassword);
        wxConfigBase::Get()->Write(wxT("/ServiceAddresses/GoogleAccounts"), wxString::FromUTF8(pages.Base()));
        wxConfigBase::Get()->Write(wxT("/ServiceAddresses/YouTubeData"), wxString::FromUTF8(pages.Base()));
        pages.SetVideos(sixty, c.perPage, c.total);
        login.Answer(kUser, kPassword);
        NodeYouTube youtube;
        ContentItemList* videos = youtube.LoadVideos(nullptr);
        ASSERT_NE(videos, nullptr);
        videos->StopLoadThread();
        std::vector<std::string> expected;
        for (const auto& query : c.targets)
            expected.push_back("/feeds/api/users/default/uploads" + query);
        // Compares the whole sequence, so a repeated, skipped or extra page fails as well as a
        // wrong start.
        EXPECT_EQ(pages.FeedTargets(), expected);
        EXPECT_EQ(videos->GetCount(), c.items);
        if (c.items) {
            ContentItem* first = videos->GetItem(0);
            EXPECT_EQ(first->MediaType(), static_cast<uint32_t>(MEDIA_VIDEO));
            EXPECT_EQ(first->path, wxT("https://www.youtube.com/v/v0?f=user_uploads&app=youtube_gdata"));
            EXPECT_EQ(first->localCopyPath.utf8_string(), pages.Server().Url("/vi/v0/0.jpg"));
        }
        // A second load returns the same list without asking for a page again.
        EXPECT_EQ(youtube.LoadVideos(nullptr), videos);
        EXPECT_EQ(pages.FeedTargets().size(), expected.size());
    }
}

TEST_F(GoogleFixture, YouTubeUploadSendsEntryAndFile)
{
    peer.SetVideos({{"old1", "Old"}}, 25);
    peer.SetPicture(MakeJpeg(32, 24));
    login.Answer(kUser, kPassword);
    NodeDisk disk;
    NodeYouTube youtube;
    ASSERT_TRUE(youtube.Login());
    struct Case {
        // The first name is split after its second byte because a hex escape takes every hex digit
        // that follows, and "b" is one.
        const char* name;
        // The type follows the extension whatever its letter case, so "clip.MP4" is video/mp4; wmv
        // and avi files go out as application/octet-stream.
        const char* type;
    } cases[] = {
        {"\xc3\x9c" "bung & <Probe>.wmv", "application/octet-stream"},
        {"clip.MP4", "video/mp4"},
        {"clip.mpg", "video/mpeg"},
        {"clip.avi", "application/octet-stream"},
    };
    // The pattern runs through all 256 byte values, since 31 is odd, so the file contains zeros
    // and line ends. A body handled as text would be cut short or altered.
    std::string bytes(300000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31 + 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CIVideo video(wxString::FromUTF8(WriteTestFile(c.name, bytes)));
        video.ownerNode = &disk;
        ASSERT_TRUE(youtube.TransferItem(&video));
        GooglePeer::Upload upload = peer.Uploads().back();
        PeerRequest request;
        request.headers = upload.headers;
        EXPECT_EQ(request.Header("X-GData-Key"), "key=AI39si-devkey");
        EXPECT_EQ(request.Header("X-GData-Client"), "ytapi-client");
        EXPECT_EQ(request.Header("Slug"), c.name);
        // Built again with the same arguments as the upload is expected to use, so the comparison
        // below covers the frame, the entry and the file together.
        const std::string entry
            = youtube.BuildUploadEntry(wxString::FromUTF8(c.name), wxString::FromUTF8(c.name), wxT("video, uploaded"))
                  .utf8_string();
        EXPECT_TRUE(PythonParsesXml(entry)) << entry;
        const std::string text = "\r\n--DATA--BOUNDARY\r\nContent-Type: application/atom+xml; charset=UTF-8\r\n\r\n"
            + entry + "\r\n--DATA--BOUNDARY\r\nContent-Type: " + c.type + "\r\nContent-Transfer-Encoding: binary\r\n\r\n";
        // 24 is the length of the closing boundary line: 18 characters of boundary with its
        // dashes, and three line ends of 2.
        EXPECT_EQ(upload.bodyLength, text.size() + bytes.size() + 24);
        // Compared as a bool, so a difference does not print two bodies of over 300000 bytes.
        EXPECT_TRUE(upload.body == text + bytes + "\r\n--DATA--BOUNDARY--\r\n\r\n");
        EXPECT_EQ(request.Header("Content-Length"), std::to_string(upload.bodyLength));
    }
    // The copies point at the new players and carry their thumbnails from the upload list.
    ContentItemList* list = youtube.GetItemList(MEDIA_VIDEO);
    ASSERT_NE(list, nullptr);
    // Only the four sent copies: the source's own videos were not loaded, so "old1" is not among
    // them.
    ASSERT_EQ(list->GetCount(), 4u);
    EXPECT_TRUE(list->GetItem(0)->path.StartsWith(wxT("https://www.youtube.com/v/up")));
    EXPECT_TRUE(list->GetItem(0)->localCopyPath.EndsWith(wxT("/0.jpg")));

    // Photos and items of this source are not sent.
    CIPhoto photo(wxString::FromUTF8(WriteTestFile("p.jpg", MakeJpeg(8, 8))));
    photo.ownerNode = &disk;
    EXPECT_FALSE(youtube.TransferItem(&photo));
    EXPECT_FALSE(youtube.TransferItem(list->GetItem(0)));
    // Still the four from the loop, so neither refused transfer sent anything.
    EXPECT_EQ(peer.Uploads().size(), 4u);
    EXPECT_EQ(peer.Unauthorized(), 0);
}

TEST_F(GoogleFixture, YouTubeThumbnailSearchSkipsEntriesWithoutAddress)
{
    // The first entry has a thumbnail but no player address and must not be chosen. The second is
    // the match, although the address searched for ends in "?f=x" and the one in the feed does
    // not.
    peer.OverrideFeed("/feeds/api/users/default/uploads",
        "<feed><openSearch:totalResults>2</openSearch:totalResults>"
        "<entry><title>none</title><media:group><media:thumbnail url='https://x/wrong.jpg'/></media:group></entry>"
        "<entry><title>v</title><media:group><media:content url='https://www.youtube.com/v/abcdefghijklmnopqrstu' "
        "type='application/x-shockwave-flash' yt:format='5'/><media:thumbnail url='https://x/right.jpg'/></media:group>"
        "</entry></feed>");
    login.Answer(kUser, kPassword);
    NodeYouTube youtube;
    ASSERT_TRUE(youtube.Login());
    EXPECT_EQ(youtube.FindUploadedThumbnail(wxT("https://www.youtube.com/v/abcdefghijklmnopqrstu?f=x")),
        wxT("https://x/right.jpg"));
    // An address that no entry carries gives an empty result, not the first thumbnail.
    EXPECT_TRUE(youtube.FindUploadedThumbnail(wxT("https://elsewhere/")).empty());
}

// The transfer thread's copy of a sent photo is listed once it is complete: whatever reads the lists
// from then on (the album views, the grid on the GUI thread) finds its album already set.
TEST_F(GoogleFixture, PicasaListsTheSentPhotosCopyComplete)
{
    // Overrides AddItem to note the item's album at the moment it is listed. Looking at the list
    // after the transfer could not tell whether the album was set before or after.
    class WatchedPicasa : public NodePicasa {
    public:
        bool AddItem(ContentItem* item) override
        {
            // Noted before the base class gets the item, since from that call on others can see
            // it.
            albumWhenListed.push_back(item->GetTargetAlbum());
            return NodePicasa::AddItem(item);
        }
        std::vector<wxString> albumWhenListed;
    };
    peer.AddAlbum({"11", "Summer", {}});
    login.Answer(kUser, kPassword);
    NodeDisk disk;
    WatchedPicasa picasa;
    ASSERT_TRUE(picasa.Login());
    picasa.LoadPhotoAlbums();
    CIPhoto photo(wxString::FromUTF8(WriteTestFile("IMG_0002.JPG", MakeJpeg(32, 24))));
    photo.ownerNode = &disk;
    photo.targetAlbum = wxT("Summer");
    ASSERT_TRUE(picasa.TransferItem(&photo));
    // Also guards the index below, and shows that the copy is listed just once.
    ASSERT_EQ(1u, picasa.albumWhenListed.size());
    EXPECT_EQ(wxT("11"), picasa.albumWhenListed[0]) << "the album's id, not its name nor nothing";
    EXPECT_EQ(1u, picasa.GetPhotoAlbumItems(wxT("Summer"))->GetCount());
}
