// The Kodak Gallery source against the partner peer: sign-in, albums (samples skipped, "My Photos"
// made when missing), the background listing album by album, photo addresses by id, uploads, and
// replies that refuse or lack parts. Every partner document sent is read by Python's XML reader.
#include <gtest/gtest.h>
#include <wx/config.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "sharing/kodak/NodeKodakGallery.h"
#include "sharing/kodak/ScanKodakThread.h"
#include "tests/peers/PartnerPeer.h"
#include "tests/sharing/ServiceTestSupport.h"
#include "tests/sharing/SharingTestEnvironment.h"
#include "tests/support/WaitUntil.h"

namespace {

const char kUser[] = "ann";
const char kPassword[] = "<p&ss>\"word'";

struct KodakFixture : ::testing::Test {
    PartnerPeer peer{"id", "secret"};
    ScriptedLogin login;
    ShownMessages messages;
    NodeDisk disk;
    KodakFixture()
    {
        peer.AddAccount(kUser, kPassword);
        wxConfigBase* config = wxConfigBase::Get(false);
        config->Write(wxT("/APIKeys/KGSecureServer"), wxString::FromUTF8(peer.PartnerAddress()));
        config->Write(wxT("/APIKeys/KGUploadServer"), wxString::FromUTF8(peer.UploadAddress()));
        config->Write(wxT("/APIKeys/KGSourceID"), wxT("vyn-partner"));
        config->Write(wxT("/APIKeys/KGUploadSource"), wxT("VynManager"));
        peer.AddKodakAlbum({"11", "Summer & Sea", {{"1", "Beach", "https://t/1.jpg", 640, 480},
                                                      {"2", "Dune", "https://t/2.jpeg", 10, 20},
                                                      {"3", "Extra", "https://t/3.png", 1, 1}}, false, 2});
        peer.AddKodakAlbum({"12", "Sample album", {{"9", "x", "https://t/9.jpg"}}, true, -1});
        peer.AddKodakAlbum({"13", "Empty", {}, false, -1});
        peer.AddKodakAlbum({"14", "Again", {{"1", "Beach again", "https://t/1.jpg"}, {"4", "Hill", "https://t/4.gif"}},
            false, -1});
    }
    ~KodakFixture() override { DrainEvents(); }

    static void WaitForListing(NodeKodakGallery& kodak)
    {
        WaitUntil([&] { return !kodak.IsScanning(); }, "the Kodak listing to end");
    }

    std::vector<std::string> Names(NodeKodakGallery& kodak)
    {
        std::vector<std::string> names;
        kodak.LoadPhotoAlbums();
        wxString name;
        while (kodak.GetPhotoAlbumNames(name))
            names.push_back(name.utf8_string());
        return names;
    }
};

}  // namespace

TEST_F(KodakFixture, SignInSendsAnEscapedDocument)
{
    login.Answer(kUser, kPassword);
    NodeKodakGallery kodak;
    ASSERT_TRUE(kodak.Login());
    EXPECT_EQ(kodak.GetSessionId(), PartnerPeer::SessionId());
    const std::string document = peer.PartnerDocuments().at(0);
    EXPECT_TRUE(PythonParsesXml(document)) << document;
    EXPECT_EQ(PeerElementText(document, "password"), kPassword);
    EXPECT_EQ(PeerElementText(document, "sourceid"), "vyn-partner");
    EXPECT_EQ(document.rfind("<?xml version=\"1.0\" ?><partner_login action=\"ofoto_login\" version=\"3.0\"><sourceid>", 0), 0u);
    EXPECT_EQ(login.Prompts()[0].firstGroup, wxT("Kodak Gallery"));
    EXPECT_TRUE(kodak.Login());
    EXPECT_EQ(peer.Actions().size(), 1u);

    login.Answer(kUser, "wrong");
    NodeKodakGallery refused;
    EXPECT_FALSE(refused.Login());
    login.Cancel();
    EXPECT_FALSE(refused.Login());
    EXPECT_EQ(peer.Actions().size(), 2u);
}

TEST_F(KodakFixture, AlbumsAndTheBackgroundListing)
{
    login.Answer(kUser, kPassword);
    NodeKodakGallery kodak;
    ContentItemList* photos = kodak.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    WaitForListing(kodak);
    photos->StopLoadThread();
    // The sample album is left out; "My Photos" was missing and comes last.
    EXPECT_EQ(Names(kodak), (std::vector<std::string>{"Summer & Sea", "Empty", "Again", "My Photos"}));
    // Two of three photos of the first album (its announced size); photo 1 once, under its first album.
    ASSERT_EQ(photos->GetCount(), 3u);
    ContentItem* beach = photos->FindByPath(wxT("1"));
    ASSERT_NE(beach, nullptr);
    EXPECT_EQ(beach->GetTargetAlbum(), wxT("Summer & Sea"));
    EXPECT_EQ(beach->localCopyPath, wxT("https://t/1.jpg"));
    EXPECT_EQ(static_cast<CIPhoto*>(beach)->width, 640);
    EXPECT_EQ(photos->FindByPath(wxT("2"))->GetMimeType(), wxT("image/jpeg"));
    EXPECT_EQ(photos->FindByPath(wxT("4"))->GetMimeType(), wxT("image/gif"));
    EXPECT_EQ(photos->FindByPath(wxT("3")), nullptr);
    EXPECT_EQ(kodak.GetPhotoAlbumItems(wxT("Again"))->GetCount(), 1u);
    for (const auto& document : peer.PartnerDocuments())
        EXPECT_TRUE(PythonParsesXml(document)) << document;

    // Loaded once: no new listing.
    const size_t actions = peer.Actions().size();
    EXPECT_EQ(kodak.LoadPhotos(nullptr), photos);
    EXPECT_EQ(peer.Actions().size(), actions);

    // Deleting: a known album goes; an unknown name still asks, with an empty collection id.
    EXPECT_TRUE(kodak.DeletePhotoAlbum(wxT("Empty")));
    EXPECT_EQ(PeerElementText(peer.PartnerDocuments().back(), "collectionid"), "13");
    EXPECT_FALSE(kodak.DeletePhotoAlbum(wxT("Nowhere")));
    EXPECT_NE(peer.PartnerDocuments().back().find("<collectionid></collectionid>"), std::string::npos);
    EXPECT_EQ(Names(kodak), (std::vector<std::string>{"Summer & Sea", "Again", "My Photos"}));
    // A photo id opens through its looked-up address.
    EXPECT_EQ(kodak.GetPhotoUrl(wxT("2")).utf8_string(), peer.Server().Url("/full/2.jpg"));
}

TEST_F(KodakFixture, BrokenListingsEndQuietly)
{
    struct Case {
        const char* action;
        const char* body;
    } cases[] = {
        {"get_num_albums", "<response><status>success</status><num_albums>0</num_albums></response>"},
        {"get_num_albums", "not xml"},
        {"get_albums", "<response><status>success</status><msg/></response>"},
        {"get_albums", "<response><status>success</status><msg/><albums/></response>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        PartnerPeer broken("id", "secret");
        broken.AddAccount(kUser, kPassword);
        broken.OverrideAction(c.action, c.body);
        wxConfigBase::Get()->Write(wxT("/APIKeys/KGSecureServer"), wxString::FromUTF8(broken.PartnerAddress()));
        login.Answer(kUser, kPassword);
        NodeKodakGallery kodak;
        ASSERT_TRUE(kodak.Login());
        EXPECT_FALSE(kodak.LoadAlbumList());
        EXPECT_FALSE(kodak.IsScanning());
    }
    // A listing reply without its third element ends the listing at that album.
    wxConfigBase::Get()->Write(wxT("/APIKeys/KGSecureServer"), wxString::FromUTF8(peer.PartnerAddress()));
    peer.OverrideAction("get_photos", "<response><status>success</status><msg/></response>");
    login.Answer(kUser, kPassword);
    NodeKodakGallery kodak;
    ContentItemList* photos = kodak.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    WaitForListing(kodak);
    photos->StopLoadThread();
    EXPECT_EQ(photos->GetCount(), 0u);
    auto actions = peer.Actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "get_photos"), 1);
}

TEST_F(KodakFixture, UploadsIntoAlbums)
{
    login.Answer(kUser, kPassword);
    NodeKodakGallery kodak;
    ASSERT_TRUE(kodak.Login());
    ASSERT_TRUE(kodak.LoadAlbumList());
    CIPhoto photo(wxString::FromUTF8(WriteTestFile("IMG_7.JPG", MakeJpeg(30, 20))));
    photo.ownerNode = &disk;
    photo.title = wxT("A <b> & c");
    ASSERT_TRUE(kodak.TransferItem(&photo));
    PartnerPeer::Upload upload = peer.Uploads().back();
    EXPECT_TRUE(PythonParsesXml(upload.message)) << upload.message;
    EXPECT_EQ(PeerElementText(upload.message, "caption"), "A <b> & c");
    // No album: "My Photos", with the collection id the service gave it.
    EXPECT_EQ(PeerElementText(upload.message, "collection_name"), "My Photos");
    EXPECT_EQ(PeerElementText(upload.message, "collectionid"), peer.KodakAlbums().back().collectionId);
    EXPECT_EQ(upload.contentType, "image/jpeg");
    EXPECT_EQ(photo.GetTargetAlbum(), wxT("My Photos"));
    // One copy per upload, at the photo's address.
    ContentItemList* list = kodak.GetItemList(MEDIA_PHOTO);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(list->GetItem(0)->path.utf8_string(), peer.Server().Url("/i/1.jpg"));
    EXPECT_EQ(kodak.GetPhotoAlbumItems(wxT("My Photos"))->GetCount(), 1u);

    // An album the list does not know: its name, no collection id.
    CIPhoto other(wxString::FromUTF8(WriteTestFile("IMG_8.JPG", MakeJpeg(30, 20))));
    other.ownerNode = &disk;
    other.targetAlbum = wxT("New one");
    ASSERT_TRUE(kodak.TransferItem(&other));
    EXPECT_EQ(peer.Uploads().back().message.find("<collectionid></collectionid><collection_name>New one<"),
        peer.Uploads().back().message.find("<collectionid>"));

    // The service's own refusal text is shown; a reply without the photo fails quietly.
    peer.FailNextUpload("Quota exceeded");
    EXPECT_FALSE(kodak.TransferItem(&other));
    EXPECT_EQ(messages.Shown(), (std::vector<std::string>{"Message: Quota exceeded"}));
    peer.ReplyNextUpload("<response><status>success</status><msg/></response>");
    EXPECT_FALSE(kodak.TransferItem(&other));
    EXPECT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(list->GetCount(), 2u);

    // Signed out, or an item of this source: nothing is sent.
    const size_t sent = peer.Uploads().size();
    NodeKodakGallery signedOut;
    EXPECT_FALSE(signedOut.TransferItem(&photo));
    EXPECT_FALSE(kodak.TransferItem(list->GetItem(0)));
    EXPECT_EQ(peer.Uploads().size(), sent);
}

TEST_F(KodakFixture, DestroyingTheSourceStopsItsListing)
{
    for (int i = 0; i < 40; ++i) {
        std::vector<PartnerPeer::KodakPhoto> many;
        for (int j = 0; j < 50; ++j)
            many.push_back({std::to_string(i * 100 + j), "p", "https://t/x.jpg"});
        peer.AddKodakAlbum({std::to_string(200 + i), "Album " + std::to_string(i), many, false, -1});
    }
    login.Answer(kUser, kPassword);
    const size_t workers = ThreadRegistry::Current()->Count();
    {
        NodeKodakGallery kodak;
        ContentItemList* photos = kodak.LoadPhotos(nullptr);
        ASSERT_NE(photos, nullptr);
        photos->StopLoadThread();
        EXPECT_TRUE(kodak.IsScanning());
    }
    // The listing ended with its source: its worker has left, and no request comes later.
    const size_t requests = peer.Server().RequestCount();
    EXPECT_EQ(ThreadRegistry::Current()->Count(), workers);
    // A listing still going asks for the next of its 40 albums within a loopback round trip; this is
    // many of them. Ended early by a request.
    constexpr std::chrono::milliseconds kLateRequestWindow {500};
    testwait::PollUntil([&] { return peer.Server().RequestCount() != requests; }, testwait::Rest, kLateRequestWindow);
    EXPECT_EQ(peer.Server().RequestCount(), requests);
}

TEST(KodakMimeTypes, FromTheThumbnailAddress)
{
    struct Case {
        const char* address;
        const char* type;
    } cases[] = {
        {"https://t/a.jpeg", "image/jpeg"}, {"https://t/a.png", "image/png"}, {"https://t/a", "image/jpeg"},
        {"https://t/a.gif?x=1.tiff", "image/gif"}, {"https://t/a.zzz", "image/jpeg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KodakPhotoMimeType(wxString::FromUTF8(c.address)), wxString::FromUTF8(c.type)) << c.address;
}

// Counts and sizes past what an int holds are held at its ends: they neither wrap round into small
// numbers nor overflow when an upload counts one photo more.
TEST_F(KodakFixture, HugeAnnouncedNumbersAreHeldAtTheEnds)
{
    peer.OverrideAction("get_albums",
        "<response><status>success</status><msg/><albums>"
        "<album><collectionid>11</collectionid><title>Huge</title><size>4294967298</size></album>"
        "<album><collectionid>12</collectionid><title>Below</title><size>-4294967298</size></album></albums></response>");
    peer.OverrideAction("get_photos",
        "<response><status>success</status><msg/><photos><photo><photoid>5</photoid><thumb_url>https://t/5.jpg"
        "</thumb_url><photo_width>4294967936</photo_width><photo_height>480</photo_height></photo></photos></response>");
    login.Answer(kUser, kPassword);
    NodeKodakGallery kodak;
    ContentItemList* photos = kodak.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    WaitForListing(kodak);
    photos->StopLoadThread();
    auto count = [&kodak](const wxString& title) {
        for (const KodakAlbum& album : kodak.Albums())
            if (album.title == title)
                return album.photoCount;
        return 0;
    };
    EXPECT_EQ(count(wxT("Huge")), INT_MAX);
    EXPECT_EQ(count(wxT("Below")), INT_MIN);
    ASSERT_EQ(photos->GetCount(), 1u);
    EXPECT_EQ(static_cast<CIPhoto*>(photos->GetItem(0))->width, INT_MAX);
    EXPECT_EQ(static_cast<CIPhoto*>(photos->GetItem(0))->height, 480);

    CIPhoto photo(wxString::FromUTF8(WriteTestFile("IMG_9.JPG", MakeJpeg(30, 20))));
    photo.ownerNode = &disk;
    photo.targetAlbum = wxT("Huge");
    ASSERT_TRUE(kodak.TransferItem(&photo));
    EXPECT_EQ(count(wxT("Huge")), INT_MAX);
}

// The listing adds each album's photos on its worker while the GUI thread shows an album again and
// again (the album view is cleared and filled each time) and a view reads it from a third thread: the
// reader sees the album whole each time, never fewer photos than it saw before, and only its photos.
TEST_F(KodakFixture, AnAlbumShownWhileTheListingAddsIsNeverHalfFilled)
{
    constexpr int kAlbums = 30;
    constexpr int kPerAlbum = 40;
    for (int album = 0; album < kAlbums; ++album) {
        PartnerPeer::KodakAlbum added{std::to_string(100 + album), "Roll " + std::to_string(album), {}, false, -1};
        for (int photo = 0; photo < kPerAlbum; ++photo) {
            const std::string id = std::to_string(1000 + album * kPerAlbum + photo);
            added.photos.push_back({id, "p" + id, "https://t/" + id + ".jpg", 4, 3});
        }
        peer.AddKodakAlbum(added);
    }
    login.Answer(kUser, kPassword);
    NodeKodakGallery kodak;
    ContentItemList* photos = kodak.LoadPhotos(nullptr);
    ASSERT_NE(photos, nullptr);
    const wxString shownAlbum = wxT("Roll 20");
    ContentItemList* view = kodak.GetPhotoAlbumItems(shownAlbum);
    ASSERT_NE(view, nullptr);

    std::atomic<bool> done{false};
    std::atomic<long> shrank{0};
    std::atomic<long> strangers{0};
    std::atomic<long> samples{0};
    std::thread reader([&] {
        size_t last = 0;
        while (!done) {
            view->VisitItems([&](ContentItem* const* items, size_t count) {
                if (count < last)
                    ++shrank;
                last = count;
                for (size_t i = 0; i < count; ++i)
                    if (items[i]->GetTargetAlbum() != shownAlbum)
                        ++strangers;
            });
            ++samples;
        }
    });
    // The GUI thread shows the album until the listing has ended and the album is complete.
    const bool listed = WaitUntil(
        [&] {
            kodak.GetPhotoAlbumItems(shownAlbum);
            return !kodak.IsScanning() && view->GetCount() == static_cast<size_t>(kPerAlbum);
        },
        "the listing to end with the shown album complete");
    for (int again = 0; again < 3000; ++again)
        kodak.GetPhotoAlbumItems(shownAlbum);
    done = true;
    reader.join();
    photos->StopLoadThread();
    EXPECT_TRUE(listed);
    EXPECT_GT(samples.load(), 0);
    EXPECT_EQ(0, shrank.load()) << "of " << samples.load() << " looks at the album";
    EXPECT_EQ(0, strangers.load());
    EXPECT_EQ(static_cast<size_t>(kPerAlbum), view->GetCount());
}
