// The product pictures' loader against a loopback HTTPS server trusted through the test CA: pictures it
// fetches and keeps, replies it refuses (missing, broken off, cut short, a web page, too big, too many pixels)
// without leaving a file, addresses it does not fetch, pictures already on the disk, and a stalled transfer
// that a stop ends at once.
#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/mstream.h>

#include "app/common/FileOperations.h"
#include "app/common/ImageUtils.h"
#include "app/common/NetworkUtils.h"
#include "app/common/ProgramEvents.h"
#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeDisk.h"
#include "projects/ItemImageThread.h"
#include "tests/peers/LoopbackHttpsServer.h"
#include "tests/projects/GiftTestSupport.h"
#include "tests/projects/ProjectsTestSupport.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"

namespace {

// Packs the value most significant byte first, the order PNG uses for its lengths and sizes: 30000
// is 0x7530 and becomes 00 00 75 30. The braces build the string byte by byte, so the zero bytes
// stay in it.
std::string Be32(uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// Only the headers of pictures that claim 30000 by 30000 pixels: nothing may try to decode them.
std::string HugePngHeader()
{
    // Signature, one IHDR chunk and the start of an IDAT chunk, with zero checksums and no picture
    // data. The width stands at bytes 16 to 19 and the height at 20 to 23. Lengths are passed to
    // std::string where the literal holds zero bytes, which would otherwise end it early.
    return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(30000) + Be32(30000) +
           std::string("\x08\x02\x00\x00\x00", 5) + Be32(0) + Be32(0) + "IDAT";
}

std::string HugeJpegHeader()
{
    // The segment lengths count themselves but not the two marker bytes: 0x10 gives 18 bytes here
    // and 0x11 gives 19 in the frame header below. A change to either literal needs both its inner
    // length and the count passed to std::string kept in step.
    const std::string app0("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    // After the precision byte come height and width, each 75 30, which is 30000.
    const std::string frame("\xFF\xC0\x00\x11\x08\x75\x30\x75\x30\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 19);
    return std::string("\xFF\xD8", 2) + app0 + frame + std::string("\xFF\xDA", 2);
}

// Replaces the program-wide network settings while it lives and puts the old ones back at the end.
// The old settings are taken in the initializer list, before the body overwrites them. Declare it
// ahead of starting a worker, so that the worker's transfers run under it.
struct NetworkScope {
    explicit NetworkScope(long timeoutSeconds) : saved(GetNetworkSettings())
    {
        // Starts from default settings and not from the saved ones, so a test does not depend on
        // what was set before it.
        NetworkSettings settings;
        settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
        settings.connectTimeoutSeconds = 10;
        settings.transferTimeoutSeconds = timeoutSeconds;
        settings.stallTimeoutSeconds = timeoutSeconds;
        SetNetworkSettings(settings);
    }
    ~NetworkScope() { SetNetworkSettings(saved); }
    NetworkSettings saved;
};

// Declares a PNG unless told otherwise, so the damaged and oversized bodies below arrive under a
// picture's content type and have to be refused for what they hold.
PeerReply Reply(const std::string& body, const std::string& type = "image/png")
{
    return PeerReply::Text(body, type);
}

// Ties the worker to a server, a folder, an item list and a window that counts its reports. The
// order of the members matters: the pictures come before the server whose handler reads them, and
// the node before the list that points to it, so each is built before its user and destroyed after
// it.
class ItemImageThreadTest : public ::testing::Test
{
protected:
    ItemImageThreadTest()
        : server([this](const PeerRequest& request) { return Answer(request); }), folder(MakeTempFolder(wxT("pictures")))
    {
        window = new wxFrame(nullptr, wxID_ANY, wxT("pictures"));
        // The event carries the list and the id -1, nothing that tells one item from another, so
        // the tests can only count the reports.
        window->Bind(EVT_ITEM_IMAGE_LOADED, [this](wxCommandEvent& event) {
            EXPECT_EQ(event.GetClientData(), &list);
            EXPECT_EQ(event.GetEventObject(), window);
            EXPECT_EQ(event.GetId(), -1);
            ++reports;
        });
    }
    // Destroying a frame is put off until the event loop gets to it. Draining here lets that
    // happen while the members its handler captured still exist.
    ~ItemImageThreadTest() override
    {
        list.Clear();
        window->Destroy();
        Drain();
    }

    PeerReply Answer(const PeerRequest& request)
    {
        const std::string& path = request.path;
        // /present.png would be answered with a good picture as well, so a needless fetch of it
        // shows up in the server's request list and not as a failed load.
        if (path == "/mug.png" || path == "/present.png")
            return Reply(png);
        if (path == "/photo.jpg")
            return Reply(jpeg, "image/jpeg");
        if (path == "/cut.png") {
            PeerReply reply = Reply(png);
            // The body is the whole picture, but twice its length is announced. Only the transfer
            // can show that something is missing, as the bytes received would decode.
            reply.declaredLength = static_cast<long long>(png.size()) * 2;
            return reply;
        }
        // The reverse of the case above: the reply is complete and the picture inside it is not,
        // so the transfer gives no sign of trouble.
        if (path == "/half.png")
            return Reply(png.substr(0, png.size() / 2));
        if (path == "/page.png")
            return Reply("<html><body>Sorry, this picture has moved.</body></html>", "text/html");
        if (path == "/wide.png")
            return Reply(wide);
        if (path == "/bomb.png")
            return Reply(HugePngHeader());
        if (path == "/bomb.jpg")
            return Reply(HugeJpegHeader(), "image/jpeg");
        // A good picture followed by as many zero bytes as the limit allows, so the body exceeds
        // the limit by exactly the size of the picture.
        if (path == "/big.png")
            return Reply(png + std::string(static_cast<size_t>(kMaxGiftPictureBytes), '\0'));
        if (path == "/stall.png") {
            PeerReply reply;
            reply.silent = true;
            return reply;
        }
        return PeerReply::Status(404, "not here");
    }

    ContentItem* Add(const wxString& address, const wxString& file)
    {
        auto* item = new CIPhoto(address);
        // An empty file name stays empty and is not joined to the folder; this is how a case says
        // that the item has no place on the disk.
        item->localCopyPath = file.empty() ? file : JoinPath(folder, file);
        EXPECT_TRUE(list.AddUnique(item, true));
        return item;
    }
    wxString Url(const std::string& path) const { return wxString::FromUTF8(server.Url(path)); }

    ItemImageThread* Start()
    {
        auto* thread = new ItemImageThread(&list, 140, 140, window);
        EXPECT_TRUE(RunRegisteredThread(thread));
        return thread;
    }
    // The pointer is only compared with what the registry holds and never followed, because the
    // worker may be gone by the time this is asked.
    bool Ended(ItemImageThread* thread) const
    {
        return PumpUntil([thread] { return !ThreadRegistry::Current()->Contains(thread); },
            "the worker to leave the thread registry");
    }
    wxArrayString Files() const
    {
        wxArrayString names;
        // Without wxDIR_DIRS the search stays in this one folder. Hidden files are included so
        // that a temporary file with a dotted name would be seen too.
        wxDir::GetAllFiles(folder, &names, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        for (wxString& name : names)
            name = wxFileName(name).GetFullName();
        // Directory order is not defined, so the names are sorted before a test compares them with
        // its own sorted list.
        names.Sort();
        return names;
    }

    const std::string png = PngBytes(60, 40);
    // One pixel wider than allowed and only 4 high, so the picture breaks the limit on a side
    // while remaining small.
    const std::string wide = PngBytes(kMaxGiftPictureSide + 1, 4);
    std::string jpeg;
    LoopbackHttpsServer server;
    wxString folder;
    NodeDisk node;
    ContentItemList list{&node};
    wxFrame* window = nullptr;
    int reports = 0;
};

TEST_F(ItemImageThreadTest, KeepsOnlyCompletePicturesWithinTheLimits)
{
    NetworkScope network(20);
    // Has to be set before the worker starts, since the server's handler reads it for /photo.jpg.
    jpeg = PictureBytes(SolidImage(50, 30, wxColour(10, 120, 200)), wxBITMAP_TYPE_JPEG);
    // Already on the disk: loaded from there, never asked for.
    WritePng(JoinPath(folder, wxT("present.png")), SolidImage(20, 20, *wxGREEN));

    const struct {
        const char* what;
        wxString address;
        wxString file;
        bool kept;
    } cases[] = {
        {"a picture", Url("/mug.png"), wxT("mug.png"), true},
        {"a JPEG", Url("/photo.jpg"), wxT("photo.jpg"), true},
        {"already there", Url("/present.png"), wxT("present.png"), true},
        {"not found", Url("/missing.png"), wxT("missing.png"), false},
        {"transfer broken off", Url("/cut.png"), wxT("cut.png"), false},
        {"complete reply, picture cut short", Url("/half.png"), wxT("half.png"), false},
        {"a web page", Url("/page.png"), wxT("page.png"), false},
        {"wider than the limit", Url("/wide.png"), wxT("wide.png"), false},
        {"30000 by 30000 PNG", Url("/bomb.png"), wxT("bomb.png"), false},
        {"30000 by 30000 JPEG", Url("/bomb.jpg"), wxT("bomb.jpg"), false},
        {"body above the size limit", Url("/big.png"), wxT("big.png"), false},
        {"plain http", wxString::Format(wxT("http://127.0.0.1:%d/mug.png"), server.Port()), wxT("plain.png"), false},
        {"a local file address", wxT("file:///etc/hostname"), wxT("hostname"), false},
        {"no plain file name", Url("/mug.png?x"), wxString(), false},
    };
    // Items go in by table order, which lets the checks below pair list index i with cases[i].
    for (const auto& c : cases)
        Add(c.address, c.file);

    ItemImageThread* thread = Start();
    ASSERT_TRUE(Ended(thread));
    // Reports may still be queued when the worker has left the registry; they are handled here
    // before being counted.
    Drain();

    wxArrayString kept;
    for (size_t i = 0; i < WXSIZEOF(cases); ++i) {
        const auto& c = cases[i];
        const ContentItem* item = list.GetItem(static_cast<long>(i));
        EXPECT_EQ(item->thumbnail != nullptr, c.kept) << c.what;
        if (c.kept) {
            kept.Add(c.file);
            EXPECT_LE(item->thumbnail->GetWidth(), ItemImageThread::kPictureSize) << c.what;
        }
    }
    kept.Sort();
    // Nothing refused stays behind, not even as a temporary file.
    EXPECT_EQ(Files(), kept);
    // The 14 cases give 15 reports, so refused items and those without a fetch are reported too.
    EXPECT_EQ(reports, static_cast<int>(WXSIZEOF(cases)) + 1) << "one report per item and one at the end";
    for (const PeerRequest& request : server.Requests())
        EXPECT_NE(request.path, "/present.png") << "a picture on the disk is not fetched";
    EXPECT_EQ(GetNetworkSettings().caBundle, wxString::FromUTF8(LoopbackHttpsServer::CaFile()));

    // A second pass reports again but loads nothing new.
    const size_t requests = server.RequestCount();
    reports = 0;
    ASSERT_TRUE(Ended(Start()));
    Drain();
    EXPECT_EQ(reports, static_cast<int>(WXSIZEOF(cases)) + 1);
    // The 8 are missing, cut, half, page, wide, both bombs and big. The three kept pictures are
    // there already, and the plain http, file and nameless items cause no request in either pass.
    EXPECT_EQ(server.RequestCount(), requests + 8) << "only the refused https pictures are asked for again";
}

TEST_F(ItemImageThreadTest, AStopEndsAStalledTransferAtOnce)
{
    // Both time-outs are 120 seconds, so an end within 10 seconds cannot come from them.
    NetworkScope network(120);
    Add(Url("/stall.png"), wxT("stall.png"));
    // A second, good picture waits behind the stalled one; a worker that merely skipped to the
    // next item would ask for it and raise the request count to 2.
    Add(Url("/mug.png"), wxT("mug.png"));
    ItemImageThread* thread = Start();
    // Taken while the worker is held up by the silent reply. The shared pointer keeps the flag
    // valid even after the thread object is gone.
    const std::shared_ptr<std::atomic<bool>> stop = thread->GetStopFlag();
    // Without this wait the stop could arrive before the transfer began, and the test would not
    // show that a running one is broken off.
    ASSERT_TRUE(server.WaitForRequests(1));
    const auto asked = std::chrono::steady_clock::now();
    *stop = true;
    ThreadRegistry::Current()->DeleteThread(thread);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10)) << "far below the time-outs";
    Drain();
    EXPECT_TRUE(Files().IsEmpty());
    EXPECT_EQ(server.RequestCount(), 1u) << "nothing after the stop";
    EXPECT_EQ(reports, 0);

    // The registry's own request to end (as at program end) stops a transfer the same way.
    ItemImageThread* again = Start();
    // The server's count runs on from the first half, so the second worker's stalled request is
    // number 2. This time the stop flag is left alone.
    ASSERT_TRUE(server.WaitForRequests(2));
    const auto second = std::chrono::steady_clock::now();
    ThreadRegistry::Current()->DeleteThread(again);
    EXPECT_LT(std::chrono::steady_clock::now() - second, std::chrono::seconds(10));
}

TEST(GiftPictureLimits, HeadersAreReadWithoutDecoding)
{
    const wxString folder = MakeTempFolder(wxT("headers"));
    const auto write = [&](const wxString& name, const std::string& bytes) {
        const wxString path = JoinPath(folder, name);
        // The file is closed when the lambda returns, so the bytes are on the disk before the path
        // is read.
        wxFile file(path, wxFile::write);
        file.Write(bytes.data(), bytes.size());
        return path;
    };
    WritePng(JoinPath(folder, wxT("small.png")), SolidImage(33, 21, *wxRED));
    wxImage(17, 9).SaveFile(JoinPath(folder, wxT("small.jpg")), wxBITMAP_TYPE_JPEG);
    wxImage(12, 7).SaveFile(JoinPath(folder, wxT("small.bmp")), wxBITMAP_TYPE_BMP);
    // The GIF holds just its header, with sizes low byte first: 05 00 06 00 is 5 by 6. The cut PNG
    // stops after 20 bytes, behind the width but before the height; the cut JPEG stops after 24,
    // behind the frame's length field and before its sizes. Files whose size cannot be read count
    // as outside the limits.
    const struct {
        wxString path;
        bool read;
        wxSize size;
        bool within;
    } cases[] = {
        {JoinPath(folder, wxT("small.png")), true, wxSize(33, 21), true},
        {JoinPath(folder, wxT("small.jpg")), true, wxSize(17, 9), true},
        {JoinPath(folder, wxT("small.bmp")), true, wxSize(12, 7), true},
        {write(wxT("small.gif"), std::string("GIF89a\x05\x00\x06\x00\x80\x00\x00", 13)), true, wxSize(5, 6), true},
        {write(wxT("bomb.png"), HugePngHeader()), true, wxSize(30000, 30000), false},
        {write(wxT("bomb.jpg"), HugeJpegHeader()), true, wxSize(30000, 30000), false},
        {write(wxT("tall.png"), PngBytes(2, kMaxGiftPictureSide + 1)), true, wxSize(2, kMaxGiftPictureSide + 1), false},
        {write(wxT("page.html"), "<html><body>moved</body></html>"), false, wxSize(), false},
        {write(wxT("cut.png"), HugePngHeader().substr(0, 20)), false, wxSize(), false},
        {write(wxT("cut.jpg"), HugeJpegHeader().substr(0, 24)), false, wxSize(), false},
        {write(wxT("empty.png"), std::string()), false, wxSize(), false},
        {JoinPath(folder, wxT("absent.png")), false, wxSize(), false},
    };
    for (const auto& c : cases) {
        wxSize size;
        EXPECT_EQ(ReadPictureFileSize(c.path, size), c.read) << c.path;
        // The size is compared only after a successful read; what a failed one leaves in it is not
        // laid down here.
        if (c.read) {
            EXPECT_EQ(size, c.size) << c.path;
        }
        EXPECT_EQ(IsGiftPictureWithinLimits(c.path), c.within) << c.path;
    }
}

}  // namespace
