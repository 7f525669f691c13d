// What every web source shares: parameter joining, remote files and pictures fetched by address with
// the safety rules (HTTPS checked, HTTP and HTTPS only), and the reply collectors.
#include <gtest/gtest.h>
#include <malloc.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "sharing/NodeInternet.h"
#include "app/common/NetworkUtils.h"
#include "tests/peers/LoopbackHttpsServer.h"
#include "tests/support/PictureBombs.h"
#include "tests/support/ProcessMemory.h"
#include "tests/sharing/SharingTestEnvironment.h"

namespace {

// Adds nothing to NodeInternet, so the tests that use it exercise the base class's own code with
// no service's overrides in the way.
class PlainSource : public NodeInternet {};

// Encodes an image of the given size in memory. The pixels do not matter to the tests, only that
// the bytes are a valid PNG whose width can be checked after decoding. The PNG handler has to be
// registered with wxImage beforehand, because SaveFile finds the encoder by the type.
std::string PngBytes(int width, int height)
{
    wxImage image(width, height);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    // The string gets its full size first, because CopyTo fills existing storage and does not grow
    // it.
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

}  // namespace

TEST(WebSourceBaseTest, JoinRequestParameters)
{
    // Sorting compares whole "name=value" strings, so equal names are ordered by value: "a=0"
    // comes before "a=1". "photo_id=2" precedes "photoset_id=1" because they first differ at the
    // sixth character, where '_' (0x5F) is less than 's' (0x73). Without sorting the caller's
    // order stays, and no parameters give an empty string.
    struct Case {
        std::vector<std::string> parameters;
        bool separate, sort;
        std::string joined;
    } cases[] = {
        {{"b=2", "a=1", "a=0"}, true, true, "a=0&a=1&b=2"},
        {{"b=2", "a=1", "a=0"}, false, true, "a=0a=1b=2"},
        {{"b=2", "a=1"}, true, false, "b=2&a=1"},
        {{"photoset_id=1", "photo_id=2"}, true, true, "photo_id=2&photoset_id=1"},
        {{}, true, true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NodeInternet::JoinRequestParameters(c.parameters, c.separate, c.sort), c.joined);
}

TEST(WebSourceBaseTest, ReplyCollectorsKeepEveryByte)
{
    // A character cut between two chunks survives because the bytes are decoded once.
    std::string text;
    char first[] = "caf\xc3";
    char second[] = "\xa9!";
    // The count of 4 leaves out the array's closing zero. Byte \xc3 is the first half of a
    // two-byte UTF-8 character, and its second half \xa9 opens the next chunk.
    NodeInternet::AppendResponseText(first, 1, 4, &text);
    NodeInternet::AppendResponseText(second, 1, 2, &text);
    EXPECT_EQ(wxString::FromUTF8(text), wxString::FromUTF8("caf\xc3\xa9!"));

    ResponseBuffer buffer;
    std::string chunk(7000, 'x');
    // Each call must report the whole chunk as taken and append after what is already there: 3 x
    // 7000 = 21000 bytes.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(NodeInternet::AppendResponseBytes(&chunk[0], 1, chunk.size(), &buffer), chunk.size());
    EXPECT_EQ(buffer.bytes.size(), 21000u);
    // A zero byte follows the data, so the buffer can be read as a C string, yet it is not counted
    // in the size.
    EXPECT_EQ(buffer.bytes.c_str()[21000], '\0');
    // With no buffer to write to, the collector reports 0 bytes taken instead of 10.
    EXPECT_EQ(NodeInternet::AppendResponseBytes(&chunk[0], 1, 10, nullptr), 0u);
}

TEST(WebSourceBaseTest, RemoteFileIsCopiedWhole)
{
    // 250 x 1024 = 256000 bytes, deliberately not a multiple of the 102400-byte block read below.
    std::string body(250 * 1024, '\0');
    // As 31 is odd, i * 31 runs through all 256 byte values every 256 steps. Zero bytes and line
    // ends are therefore among them, and stopping at a zero or converting text would show.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 31);
    LoopbackHttpsServer server([&](const PeerRequest&) { return PeerReply::Text(body, "application/octet-stream"); });
    PlainSource source;
    NodeFileHandle file = source.OpenFile(wxString::FromUTF8(server.Url("/video.avi")));
    ASSERT_NE(file, nullptr);
    std::string copy;
    std::vector<char> block(100 * 1024);
    long got;
    std::vector<long> reads;
    // ReadFile returns the number of bytes it put in the block. Zero or a negative value ends the
    // loop, so an error would show up as a short copy.
    while ((got = source.ReadFile(file, block.data(), static_cast<long>(block.size()))) > 0) {
        reads.push_back(got);
        copy.append(block.data(), static_cast<size_t>(got));
    }
    source.CloseFile(file);
    // 256000 = 102400 + 102400 + 51200: a read has to fill the block while enough data is left,
    // and only the last one is short.
    EXPECT_EQ(reads, (std::vector<long>{102400, 102400, 51200}));
    // Compared inside EXPECT_TRUE so that a failure does not print both 256000-byte strings.
    EXPECT_TRUE(copy == body);
}

TEST(WebSourceBaseTest, PicturesByAddress)
{
    // Declared before the servers because their handlers hold a reference to it. Locals are
    // destroyed in reverse order, so the bytes outlive both servers.
    const std::string png = PngBytes(40, 30);
    LoopbackHttpsServer server([&](const PeerRequest& request) {
        if (request.path == "/to-file.png")
            return PeerReply::Redirect("file:///etc/passwd");
        return PeerReply::Text(png, "image/png");
    });
    LoopbackHttpsServer wrongHost([&](const PeerRequest&) { return PeerReply::Text(png, "image/png"); },
                                  LoopbackHttpsServer::Certificate::WrongHost);
    // With an empty mime the type has to come from the address, whatever the case of the extension
    // and despite a query after it. A given mime takes precedence over the extension, so a valid
    // PNG named image/gif fails.
    struct Case {
        std::string address, mime;
        bool loads;
    } cases[] = {
        {server.Url("/a/PICTURE.PNG"), "", true},
        {server.Url("/a/picture.png?size=2"), "", true},
        {server.Url("/a/picture"), "image/png", true},
        {server.Url("/a/picture"), "", false},           // no type known
        {server.Url("/a/picture.png"), "image/gif", false},  // decoded as the type named
        {server.Url("/to-file.png"), "", false},         // redirected out of HTTP
        {wrongHost.Url("/a/picture.png"), "", false},     // certificate for another host
        {"file:///etc/hostname.png", "", false},
        {"http://127.0.0.1:1/closed.png", "", false},
    };
    for (const auto& c : cases) {
        wxImage image;
        EXPECT_EQ(NodeInternet::LoadImageFromUrl(image, wxString::FromUTF8(c.address), wxString::FromUTF8(c.mime)),
                  c.loads)
            << c.address << " " << c.mime;
        if (c.loads) {
            EXPECT_EQ(image.GetWidth(), 40);
        }
    }
    // The connection to the wrong host must fail before a request is made. A refusal after the
    // reply had arrived would leave a count here.
    EXPECT_EQ(wrongHost.RequestCount(), 0u);
}

// Replies that would cost gigabytes: small bodies declaring huge pictures, and bodies without end.
TEST(WebSourceBaseTest, RepliesAreBoundedInBytesAndInDecodedSize)
{
    using namespace picture_bombs;
    // No new malloc arena per contended thread: each maps 64 MB of address space, which on a busy machine
    // would count as the reply's cost.
    mallopt(M_ARENA_MAX, 1);
    // The limits are shared by the whole process, so the current ones are kept here and put back
    // by the last line of the test.
    const NetworkSettings saved = GetNetworkSettings();
    NetworkSettings bounded = saved;
    // 1 MiB for a picture and 2 MiB for a file, small enough for an endless reply to reach them
    // quickly.
    bounded.maxPictureBytes = 1L << 20;
    bounded.maxFileBytes = 2L << 20;
    SetNetworkSettings(bounded);

    const std::string png = PngBytes(40, 30);
    LoopbackHttpsServer server([&](const PeerRequest& request) {
        // Every path starts with the small valid picture and the branches below replace or extend
        // it, so "/fine.png" and "/fine.avi" get it unchanged.
        PeerReply reply = PeerReply::Text(png, "image/png");
        // wxImage keeps three bytes per pixel, so 30000 x 30000 would decode to 2.7 GB and 16000 x
        // 16000 to 768 MB, however small the body is.
        if (request.path == "/bomb30000.png")
            reply.body = Png(30000, 30000);
        else if (request.path == "/bomb16000.png")
            reply.body = Png(16000, 16000);
        else if (request.path == "/bomb.gif")
            reply.body = Gif(16000, 16000);
        else if (request.path == "/endless.png" || request.path == "/endless.avi")
            reply.endless = true;
        return reply;
    });
    const struct { const char* path; bool loads; } pictures[] = {
        {"/bomb30000.png", false}, {"/bomb16000.png", false}, {"/bomb.gif", false},
        {"/endless.png", false}, {"/fine.png", true}};
    PlainSource source;
    {
        // The first fetch maps what every later one reuses (the TLS session, the server's and the
        // fetch's threads and their heaps): it is not the reply's cost.
        wxImage warm;
        ASSERT_TRUE(NodeInternet::LoadImageFromUrl(warm, wxString::FromUTF8(server.Url("/fine.png")), wxString()));
        CIPhoto item(wxString::FromUTF8(server.Url("/fine.png")));
        ASSERT_TRUE(source.LoadThumbnail(warm, item.path, wxSize(160, 160), &item));
    }
    for (const auto& p : pictures) {
        // Read afresh for every row, so that growth caused by an earlier address is not charged to
        // this one.
        const long before = PeakMappedKilobytes();
        wxImage image;
        EXPECT_EQ(NodeInternet::LoadImageFromUrl(image, wxString::FromUTF8(server.Url(p.path)), wxString()), p.loads)
            << p.path;
        // The thumbnail path fetches the same address a second time and must obey the same limits
        // as the plain image load.
        wxImage thumbnail;
        CIPhoto item(wxString::FromUTF8(server.Url(p.path)));
        EXPECT_EQ(source.LoadThumbnail(thumbnail, item.path, wxSize(160, 160), &item), p.loads) << p.path;
        // 64 * 1024 kB is 64 MiB, far below the 768 MB of the smallest declared bomb, so decoding
        // even one of them would break this.
        EXPECT_LT(PeakMappedKilobytes() - before, 64 * 1024) << p.path << ": peak grew by kB";
    }

    const long before = PeakMappedKilobytes();
    NodeFileHandle endless = source.OpenFile(wxString::FromUTF8(server.Url("/endless.avi")));
    // The null handle shows that the file limit is applied while opening, not at the first
    // ReadFile.
    EXPECT_EQ(endless, nullptr);
    // CloseFile is handed the null handle too, so it has to accept one.
    source.CloseFile(endless);
    EXPECT_LT(PeakMappedKilobytes() - before, 64 * 1024);
    // A short file still opens under the same limits, which shows that the refusal above was due
    // to the endless body.
    NodeFileHandle fine = source.OpenFile(wxString::FromUTF8(server.Url("/fine.avi")));
    EXPECT_NE(fine, nullptr);
    source.CloseFile(fine);
    SetNetworkSettings(saved);
}

TEST(WebSourceBaseTest, ThumbnailsFitTheBoxAndRecordTheSize)
{
    std::string big = MakeJpeg(1600, 1200), small = MakeJpeg(100, 50);
    LoopbackHttpsServer server([&](const PeerRequest& request) {
        return PeerReply::Text(request.path == "/big.jpg" ? big : small, "image/jpeg");
    });
    PlainSource source;
    // 1600 x 1200 in a 320 x 320 box is scaled by 320 / 1600 = 0.2 to 320 x 240, keeping its
    // proportions. 100 x 50 already fits and must not be enlarged.
    struct Case {
        std::string path;
        int width, height;
    } cases[] = {{"/big.jpg", 320, 240}, {"/small.jpg", 100, 50}};
    for (const auto& c : cases) {
        CIPhoto photo(wxT("id"));
        wxImage thumbnail;
        ASSERT_TRUE(source.LoadThumbnail(thumbnail, wxString::FromUTF8(server.Url(c.path)), wxSize(320, 320), &photo));
        EXPECT_EQ(thumbnail.GetWidth(), c.width);
        EXPECT_EQ(thumbnail.GetHeight(), c.height);
        // Making a thumbnail leaves the item's file size at 0, although the picture has been
        // downloaded.
        EXPECT_EQ(photo.fileSize, 0);
    }
    CIPhoto photo(wxT("id"));
    wxImage thumbnail;
    ASSERT_TRUE(source.LoadThumbnail(thumbnail, wxString::FromUTF8(server.Url("/big.jpg")), wxSize(320, 320), &photo));
    // The item records the size of the full picture, not the 320 x 240 of the thumbnail made from
    // it.
    EXPECT_EQ(photo.width, 1600);
    EXPECT_EQ(photo.height, 1200);
}

TEST(WebSourceBaseTest, BeginLoginOnASignedInSource)
{
    PlainSource source;
    // The base class has no login of its own to run here: the answer is false until the source is
    // marked as signed in, then true.
    EXPECT_FALSE(source.BeginLogin());
    source.SetLoggedIn(true);
    EXPECT_TRUE(source.BeginLogin());
}

namespace {

// A source whose lists the test fills itself, with both album views open to the test.
class AlbumSource : public NodeInternet {
public:
    // The list pointer is taken by reference, so that a change to it in here reaches the source's
    // own photoList or videoList. The album is set before the item goes into the list.
    void Add(ContentItemList*& list, ContentItem* item, const wxString& album)
    {
        PrepareItemList(list);
        item->targetAlbum = album;
        list->AddUnique(item, true);
    }
    void AddPhoto(const wxString& path, const wxString& album) { Add(photoList, new CIPhoto(path), album); }
    void AddVideo(const wxString& path, const wxString& album) { Add(videoList, new CIVideo(path), album); }
    ContentItemList* PhotoView(const wxString& name, const wxString& target) { return GetAlbumView(name, target); }
    ContentItemList* VideoView(const wxString& name) { return GetVideoAlbumView(name); }
};

// Gives the paths in list order. A null list yields an empty vector, so callers cannot tell it
// from an empty list.
std::vector<std::string> Paths(ContentItemList* list)
{
    std::vector<std::string> paths;
    for (size_t i = 0; list && i < list->GetCount(); ++i)
        paths.push_back(list->GetItem(static_cast<long>(i))->path.utf8_string());
    return paths;
}

}  // namespace

TEST(WebSourceBaseTest, AlbumViewsShowOneAlbumOfPhotosOrVideos)
{
    AlbumSource source;
    // Only videos 1 and 3 match "Trip". Video 2 differs in case, video 4 has no album, and the
    // photo shares the album name but is of the other kind.
    source.AddVideo(wxT("https://v/1.mp4"), wxT("Trip"));
    source.AddVideo(wxT("https://v/2.mp4"), wxT("trip"));
    source.AddVideo(wxT("https://v/3.mp4"), wxT("Trip"));
    source.AddVideo(wxT("https://v/4.mp4"), wxT(""));
    source.AddPhoto(wxT("https://p/1.jpg"), wxT("Trip"));

    // Exact, case-sensitive names; the videos of the album only, in the list's order.
    ContentItemList* view = source.VideoView(wxT("Trip"));
    // An assertion that ends the test, because the view is dereferenced below.
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Paths(view), (std::vector<std::string>{"https://v/1.mp4", "https://v/3.mp4"}));
    EXPECT_EQ(view->name, wxT("Trip"));
    // The top album has the empty name.
    EXPECT_EQ(Paths(source.VideoView(wxT(""))), (std::vector<std::string>{"https://v/4.mp4"}));

    // One view serves both kinds, refilled each time; it never owns what it shows.
    EXPECT_EQ(source.PhotoView(wxT("Trip"), wxT("Trip")), view);
    // The pointer obtained for the videos now shows the photo, so a caller has to be done with one
    // view before asking for the next.
    EXPECT_EQ(Paths(view), (std::vector<std::string>{"https://p/1.jpg"}));
    EXPECT_EQ(Paths(source.VideoView(wxT("None"))), std::vector<std::string>{});
    // Refilling the view must leave the source's own lists alone: kind 2 still holds all four
    // videos and kind 1 the one photo.
    EXPECT_EQ(source.GetItemList(2)->GetCount(), 4u);
    EXPECT_EQ(source.GetItemList(1)->GetCount(), 1u);
}

// The library's photo sent twice (into two albums, say): each upload is the service's own photo and is
// listed, while the library's item keeps its row id.
TEST(WebSourceBaseTest, TheSamePhotoUploadedTwiceIsListedTwice)
{
    PlainSource source;
    CIPhoto library(wxT("/photos/beach.jpg"));
    library.databaseId = 7;
    for (const char* address : {"https://p/1.jpg", "https://p/2.jpg"}) {
        // The text after the last slash, "1.jpg" and then "2.jpg", serves as the album name, so
        // the two uploads go to different albums.
        library.targetAlbum = wxString::FromUTF8(address).AfterLast('/');
        ContentItem* copy = source.AddItemCopy(&library, wxString::FromUTF8(address));
        ASSERT_NE(copy, nullptr) << address;
        // The copy must not inherit row id 7, or it would pass for the library's own row.
        EXPECT_EQ(copy->databaseId, -1);
        EXPECT_EQ(copy->ownerNode, &source);
    }
    EXPECT_EQ(Paths(source.GetItemList(1)), (std::vector<std::string>{"https://p/1.jpg", "https://p/2.jpg"}));
    EXPECT_EQ(library.databaseId, 7);
    // The same address again is the same photo.
    EXPECT_EQ(source.AddItemCopy(&library, wxT("https://p/2.jpg")), nullptr);
    EXPECT_EQ(source.GetItemList(1)->GetCount(), 2u);
}
