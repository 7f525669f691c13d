/*
 * Runs DownloadUrlToFile and IsInternetAvailable against servers on the loopback interface and
 * checks both the returned result and what is left on disk. The network settings are shared by the
 * whole process, so each test starts its server, installs settings that point at it through
 * SettingsScope, and gets the old ones back when the scope ends. Files go into a ScratchDir. The
 * later tests cover what a failed, stopped or oversized download may leave behind.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "tests/app/LoopbackHttpServer.h"
#include "tests/peers/LoopbackHttpsServer.h"
#include "app/common/NetworkUtils.h"

namespace {

// A port on which nothing listens: bound, then released.
std::string ClosedPortUrl()
{
    // The URL text is built before the server is destroyed on return, so the caller holds an
    // address whose port has just been given up.
    LoopbackHttpServer server({});
    return server.Url("/");
}

// Member initialisation runs before the constructor body, so saved holds the old settings by the
// time the new ones are installed. The destructor also runs when an ASSERT leaves the test early.
struct SettingsScope {
    explicit SettingsScope(const NetworkSettings& settings) : saved(GetNetworkSettings()) { SetNetworkSettings(settings); }
    ~SettingsScope() { SetNetworkSettings(saved); }
    NetworkSettings saved;
};

// Bounds connecting to 5 s and the transfer to 10 s, so a download that hangs fails the test soon;
// the fields not set here keep their defaults.
NetworkSettings Quick(const std::string& probe)
{
    NetworkSettings settings;
    settings.probeAddress = wxString::FromUTF8(probe);
    settings.connectTimeoutSeconds = 5;
    settings.transferTimeoutSeconds = 10;
    return settings;
}

} // namespace

TEST(NetworkUtils, DownloadWritesTheBodyAndFailuresLeaveNoFile)
{
    std::string big(300000, 'b');
    LoopbackHttpServer server({{"/photo.jpg", {200, "JPEGDATA"}}, {"/big", {200, big}}, {"/broken", {500, "oops"}}});
    SettingsScope scope(Quick(server.Url("/")));
    ScratchDir dir;

    EXPECT_TRUE(DownloadUrlToFile(wxString::FromUTF8(server.Url("/photo.jpg")), dir.WxFile("a.jpg")));
    EXPECT_EQ(ReadFile(dir.File("a.jpg")), "JPEGDATA");
    EXPECT_TRUE(DownloadUrlToFile(wxString::FromUTF8(server.Url("/big")), dir.WxFile("big")));
    EXPECT_EQ(ReadFile(dir.File("big")), big);

    // Each row fails for another reason. The last one uses an address that has just downloaded
    // well, so only the target in a folder that does not exist can make it fail.
    const struct { const char* name; std::string url; std::string file; } failures[] = {
        {"not found", server.Url("/missing"), dir.File("missing")},
        {"server error", server.Url("/broken"), dir.File("broken")},
        {"nobody listening", ClosedPortUrl(), dir.File("closed")},
        {"not a web address", "file:///etc/passwd", dir.File("passwd")},
        {"bad address", "http://", dir.File("bad")},
        {"unwritable target", server.Url("/photo.jpg"), dir.File("no/such/folder/x")},
    };
    for (const auto& f : failures) {
        EXPECT_FALSE(DownloadUrlToFile(wxString::FromUTF8(f.url), wxString::FromUTF8(f.file))) << f.name;
        EXPECT_FALSE(Exists(f.file)) << f.name;
    }
}

TEST(NetworkUtils, HttpsRefusesAPeerThatIsNotTls)
{
    LoopbackHttpServer server({{"/x", {200, "plain"}}});
    SettingsScope scope(Quick(server.Url("/")));
    ScratchDir dir;
    std::string url = server.Url("/x");
    // Only the four letters "http" are exchanged; host and port stay, so the TLS handshake reaches
    // a server that answers in plain HTTP.
    url.replace(0, 4, "https");
    EXPECT_FALSE(DownloadUrlToFile(wxString::FromUTF8(url), dir.WxFile("x")));
    EXPECT_FALSE(Exists(dir.File("x")));
}

TEST(NetworkUtils, ConnectivityProbeUsesTheConfiguredAddress)
{
    LoopbackHttpServer server({{"/", {200, "home"}}});
    {
        // The inner block ends this scope before the next one starts, so the second scope saves
        // the original settings and not these.
        SettingsScope scope(Quick(server.Url("/")));
        EXPECT_TRUE(IsInternetAvailable());
    }
    SettingsScope scope(Quick(ClosedPortUrl()));
    EXPECT_FALSE(IsInternetAvailable());
}

namespace {

// Sorted because readdir promises no order. A folder that cannot be opened gives an empty list,
// which fails the comparisons below.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A failed download leaves a file that was already there byte for byte, and no temporary file beside it.
TEST(NetworkUtils, FailedDownloadKeepsTheExistingFile)
{
    // The /cut answer has status 200 like /new, so the download has to fail on something other
    // than the status.
    LoopbackHttpServer server({{"/new", {200, "NEW CONTENT"}},
                               {"/broken", {500, "oops"}},
                               {"/cut", {200, std::string(100000, 'c'), true}}});
    SettingsScope scope(Quick(server.Url("/")));
    ScratchDir dir;
    const std::string target = dir.File("photo.jpg");
    for (const std::string& url : {server.Url("/missing"), server.Url("/broken"), server.Url("/cut"), ClosedPortUrl()}) {
        // Written afresh in each round, so damage done by one address cannot carry over to the
        // next.
        WriteFile(target, "OLD CONTENT");
        EXPECT_FALSE(DownloadUrlToFile(wxString::FromUTF8(url), wxString::FromUTF8(target))) << url;
        EXPECT_EQ(ReadFile(target), "OLD CONTENT") << url;
        // Comparing the whole folder listing finds a leftover temporary file whatever its name is.
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"photo.jpg"}) << url;
    }
    EXPECT_TRUE(DownloadUrlToFile(wxString::FromUTF8(server.Url("/new")), wxString::FromUTF8(target)));
    EXPECT_EQ(ReadFile(target), "NEW CONTENT");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"photo.jpg"});
}

TEST(NetworkUtils, NewDownloadGetsTheModeTheUmaskAllows)
{
    LoopbackHttpServer server({{"/x", {200, "body"}}});
    SettingsScope scope(Quick(server.Url("/")));
    ScratchDir dir;
    // The expected mode is 0666 without the mask bits: 022 gives 0644, 077 gives 0600 and 002
    // gives 0664.
    const struct { mode_t mask; mode_t mode; } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
    for (const auto& c : cases) {
        // to_string writes the mask in decimal, so 022 gives the file name m18. Each case needs a
        // new file, as this test is about the mode of a newly created one.
        const std::string file = dir.File("m" + std::to_string(c.mask));
        // The umask belongs to the whole process. It is put back before the first ASSERT, which
        // would otherwise leave the test with the mask still changed.
        const mode_t saved = ::umask(c.mask);
        const bool done = DownloadUrlToFile(wxString::FromUTF8(server.Url("/x")), wxString::FromUTF8(file));
        ::umask(saved);
        ASSERT_TRUE(done);
        struct stat info;
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode) << std::oct << c.mask;
    }
}

// A worker's download ends soon after it is told to stop, even from a server that has gone silent, and
// a body above the limit is refused; neither leaves a file behind.
TEST(NetworkUtils, StoppableDownloadEndsOnStopAndRefusesOversizedBodies)
{
    const std::string body(300000, 'b');
    // The handler refers to body, which is declared before the server and therefore outlives it.
    LoopbackHttpsServer server(
        [&body](const PeerRequest& request) {
            if (request.path == "/stall") {
                PeerReply reply;
                reply.silent = true;
                return reply;
            }
            return PeerReply::Text(body, "image/png");
        },
        LoopbackHttpsServer::Certificate::None);
    NetworkSettings settings = Quick(server.Url("/"));
    // Both time-outs are set far above the 30 s checked below, so a download that ends in time was
    // ended by the stop flag and not by a time-out.
    settings.transferTimeoutSeconds = 120;
    settings.stallTimeoutSeconds = 120;
    SettingsScope scope(settings);
    ScratchDir dir;

    std::atomic<bool> stop{false};
    // The stop comes while the download waits on the silent server, not before it has asked.
    std::thread stopper([&stop, &server] {
        // EXPECT and not ASSERT: after a failed wait the flag must still be set, or the download
        // would run on until its time-outs.
        EXPECT_TRUE(server.WaitForRequests(1)) << "waited 60 s for the download to ask the silent server";
        stop = true;
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(DownloadUrlToFile(wxString::FromUTF8(server.Url("/stall")), dir.WxFile("stall.png"), stop, 0));
    // A std::thread destroyed while still joinable ends the program, and the lambda uses stop and
    // server by reference.
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));  // far below the time-outs
    EXPECT_FALSE(Exists(dir.File("stall.png")));

    // A stop set before the start fetches nothing.
    EXPECT_FALSE(DownloadUrlToFile(wxString::FromUTF8(server.Url("/x")), dir.WxFile("stopped.png"), stop, 0));
    EXPECT_FALSE(Exists(dir.File("stopped.png")));

    // The flag is still set from the checks above and would end the following downloads too.
    stop = false;
    // The body has 300000 bytes: a limit of 299999 refuses it, a limit of exactly 300000 lets it
    // pass, and 0 or a negative number means no limit.
    const struct { long long limit; bool done; } limits[] = {
        {1000, false}, {299999, false}, {300000, true}, {0, true}, {-1, true}};
    for (const auto& l : limits) {
        const std::string file = dir.File("limit" + std::to_string(l.limit));
        EXPECT_EQ(DownloadUrlToFile(wxString::FromUTF8(server.Url("/x")), wxString::FromUTF8(file), stop, l.limit),
                  l.done) << l.limit;
        EXPECT_EQ(Exists(file), l.done) << l.limit;
        if (l.done) {
            EXPECT_EQ(ReadFile(file), body);
        }
    }
}
