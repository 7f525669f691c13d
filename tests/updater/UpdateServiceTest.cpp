/*
 * Drives the updater's network layer against an HTTPS server on the loopback interface whose paths
 * each answer well or badly in one particular way. Short texts go through FetchUpdateReply and
 * then ClassifyUpdateReply; installers go through InstallerDownload, started once and then read
 * until its status is no longer Data. Tight limits keep the failing cases quick. Certificates,
 * redirects, truncated bodies and oversized replies are all expected to end in a plain failure,
 * not in partial data that gets used.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <unistd.h>

#include "tests/peers/LoopbackHttpsServer.h"
#include "updater/UpdateService.h"

namespace {

NetworkSettings TestSettings()
{
    NetworkSettings settings;
    // The server's certificate is issued for the tests, so verification can succeed only against
    // this bundle.
    settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
    settings.connectTimeoutSeconds = 5;
    return settings;
}

UpdateLimits QuickLimits()
{
    // The sizes are chosen against the scripted replies: /big sends 3 + 4000 = 4003 bytes, well
    // over the 1024 allowed, while the 300000-byte installer fits into 1 << 20 = 1048576.
    UpdateLimits limits;
    limits.stallSeconds = 1;
    limits.maxReplyBytes = 1024;
    limits.maxInstallerBytes = 1 << 20;
    return limits;
}

bool Fetch(const std::string& url, std::string& body, const NetworkSettings& settings = TestSettings())
{
    return FetchUpdateReply(wxString::FromUTF8(url), settings, QuickLimits(), body);
}

// The service as tests script it: each path misbehaves in its own way.
LoopbackHttpsServer::Handler UpdateService(const std::string& installer)
{
    // The installer is captured by copy because the handler lives on in the server after the
    // argument, often a temporary, is gone.
    return [installer](const PeerRequest& request) {
        const std::string& path = request.path;
        PeerReply reply;
        if (path == "/nothing")
            reply.body = "nothing";
        else if (path == "/nothing-line")
            reply.body = "nothing\n";
        else if (path == "/list")
            reply.body = "do:inst:https://127.0.0.1/x.run&&quit";
        else if (path == "/list-past-unicode")  // decodes, in the toolkit, past U+10FFFF
            reply.body = "do:inst:https://127.0.0.1/x\xF4\x9D\x9D\x9D.run&&quit";
        else if (path == "/list-overlong")  // "../" in overlong forms, which the toolkit decodes as such
            reply.body = "do:inst:https://127.0.0.1/a/\xE0\x80\xAE\xE0\x80\xAE\xE0\x80\xAFx.run";
        else if (path == "/list-latin1")
            reply.body = "do:inst:https://127.0.0.1/caf\xE9.run";
        else if (path == "/short") {
            reply.body = "nothing";
            // Seven bytes arrive where twenty are announced. The seven happen to spell the valid
            // answer "nothing", so a reader that ignored the missing rest would wrongly report the
            // product as up to date.
            reply.declaredLength = 20;  // announces more than it sends, then closes
        } else if (path == "/error")
            reply = PeerReply::Status(500, "nothing");
        else if (path == "/big")
            reply.body = "do:" + std::string(4000, 'a');
        else if (path == "/close") {
            reply.body = "nothing";
            reply.cutAfter = 40;
        } else if (path == "/stall")
            reply.silent = true;
        else if (path == "/redirect")
            reply = PeerReply::Redirect("/nothing");
        else if (path == "/redirect-http")
            reply = PeerReply::Redirect("http://127.0.0.1:1/nothing");
        else if (path == "/installer")
            reply.body = installer;
        else if (path == "/installer-short") {
            reply.body = installer.substr(0, installer.size() / 2);
            // The full length is announced for half the content, so only a comparison with the
            // announced size can expose the loss.
            reply.declaredLength = (long long)installer.size();
        } else
            reply = PeerReply::Status(404);
        return reply;
    };
}

TEST(UpdateService, RepliesAreReadWholeAndClassified)
{
    LoopbackHttpsServer server(UpdateService(""));
    // The fetched column speaks of the transfer, kind of the text: a reply can arrive whole and
    // still be unusable, as "nothing" with a line feed shows. In /list-past-unicode the bytes F4
    // 9D 9D 9D work out to 0x11D75D, beyond the last code point 0x10FFFF. In /list-overlong E0 80
    // AE carries just 0x2E, a dot, and E0 80 AF a slash, so a lenient decoder would read "../"
    // there.
    const struct {
        const char* path;
        bool fetched;
        UpdateReplyKind kind;
    } cases[] = {
        {"/nothing", true, UpdateReplyKind::UpToDate},
        {"/nothing-line", true, UpdateReplyKind::Unusable},
        {"/list", true, UpdateReplyKind::CommandList},
        // A command list only as sent: bytes that are no UTF-8 are not mended into commands.
        {"/list-past-unicode", true, UpdateReplyKind::Unusable},
        {"/list-overlong", true, UpdateReplyKind::Unusable},
        {"/list-latin1", true, UpdateReplyKind::Unusable},
        {"/redirect", true, UpdateReplyKind::UpToDate},
        {"/short", false, UpdateReplyKind::Unusable},
        {"/close", false, UpdateReplyKind::Unusable},
        {"/error", false, UpdateReplyKind::Unusable},
        {"/missing", false, UpdateReplyKind::Unusable},
        {"/big", false, UpdateReplyKind::Unusable},
        {"/redirect-http", false, UpdateReplyKind::Unusable},
    };
    for (const auto& c : cases) {
        // A fresh body for each row keeps the text of an earlier success from being classified
        // after a failed fetch.
        std::string body;
        EXPECT_EQ(Fetch(server.Url(c.path), body), c.fetched) << c.path;
        wxString list;
        EXPECT_EQ(ClassifyUpdateReply(body, list), c.kind) << c.path;
    }
    std::string body;
    ASSERT_TRUE(Fetch(server.Url("/list"), body));
    wxString list;
    ClassifyUpdateReply(body, list);
    // The list comes back without its "do:" prefix, ready for splitting.
    EXPECT_EQ(list, "inst:https://127.0.0.1/x.run&&quit");
}

TEST(UpdateService, OnlyVerifiedHttpsIsSpoken)
{
    LoopbackHttpsServer server(UpdateService(""));
    std::string body;
    // The same server reached by name instead of by number; its certificate has to cover both.
    EXPECT_TRUE(Fetch("https://localhost:" + std::to_string(server.Port()) + "/nothing", body));

    // The next three servers answer exactly like the good one and differ only in their
    // certificate, so that alone can make the fetch fail.
    LoopbackHttpsServer foreign(UpdateService(""), LoopbackHttpsServer::Certificate::Foreign);
    EXPECT_FALSE(Fetch(foreign.Url("/nothing"), body));

    LoopbackHttpsServer wrongHost(UpdateService(""), LoopbackHttpsServer::Certificate::WrongHost);
    EXPECT_FALSE(Fetch(wrongHost.Url("/nothing"), body));

    LoopbackHttpsServer plain(UpdateService(""), LoopbackHttpsServer::Certificate::None);
    EXPECT_FALSE(Fetch(plain.Url("/nothing"), body));
    EXPECT_FALSE(Fetch("http://127.0.0.1:" + std::to_string(server.Port()) + "/nothing", body));
    EXPECT_FALSE(Fetch("file:///etc/passwd", body));
    // The first fetch of this test filled body with "nothing". Finding it empty now shows that a
    // failed fetch leaves no earlier text behind for the caller to mistake for a reply.
    EXPECT_TRUE(body.empty());
}

TEST(UpdateService, StalledRepliesFailInBoundedTime)
{
    LoopbackHttpsServer server(UpdateService(""));
    for (const char* path : {"/stall"}) {
        const auto start = std::chrono::steady_clock::now();
        std::string body;
        EXPECT_FALSE(Fetch(server.Url(path), body)) << path;
        // The stall limit is one second; eight leave room for a slow machine while still catching
        // a fetch that hangs.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << path;
    }
}

TEST(UpdateService, QueryValuesAreEncoded)
{
    EXPECT_EQ(BuildUpdateQuery(wxT("de_DE"), wxT("Unix"), wxT("1.6.79")), "?locale=de_DE&os=Unix&ver=1.6.79");
    // Inside a value & becomes %26, = becomes %3D, a blank %20 and # %23. Unencoded, the first
    // value would add a second "ver" parameter and the # would cut the query short.
    EXPECT_EQ(BuildUpdateQuery(wxT("x&ver=9"), wxT("a b"), wxT("1#2")), "?locale=x%26ver%3D9&os=a%20b&ver=1%232");
}

// Reads a download to its end the way the setup window does, chunk by chunk.
InstallerDownload::Status Drain(InstallerDownload& download, std::string& content, int64_t& announced)
{
    std::vector<char> buffer(65536);
    const auto start = std::chrono::steady_clock::now();
    // After ten seconds the loop gives up and returns Data, which matches neither Finished nor
    // Failed, so the caller's check fails instead of the test hanging.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        size_t received = 0;
        const InstallerDownload::Status status = download.Read(buffer.data(), buffer.size(), received);
        EXPECT_LE(received, buffer.size());
        // The bytes are taken before the status is looked at, so data delivered together with the
        // final status is not lost. A round with zero bytes and status Data simply goes on.
        content.append(buffer.data(), received);
        announced = download.AnnouncedSize();
        if (status != InstallerDownload::Status::Data)
            return status;
    }
    return InstallerDownload::Status::Data;
}

TEST(UpdateService, InstallersDownloadInChunks)
{
    std::string installer(300000, '\0');
    // i * 7 alone repeats every 256 bytes, so all the 65536-byte chunks would look alike and
    // swapped ones would go unnoticed. The slow term i / 251 shifts the pattern: byte 0 is 0,
    // while byte 65536 is 5.
    for (size_t i = 0; i < installer.size(); ++i)
        installer[i] = char(i * 7 + i / 251);
    LoopbackHttpsServer server(UpdateService(installer));

    InstallerDownload download(TestSettings(), QuickLimits());
    ASSERT_TRUE(download.Start(wxString::FromUTF8(server.Url("/installer"))));
    std::string content;
    int64_t announced = 0;
    EXPECT_EQ(Drain(download, content, announced), InstallerDownload::Status::Finished);
    EXPECT_EQ(content, installer);
    EXPECT_EQ(announced, int64_t(installer.size()));

    // The last row asks for the intact 300000-byte installer with a limit of 100000, so the limit
    // alone must make it fail.
    const struct {
        std::string url;
        size_t limit;
    } failures[] = {
        {server.Url("/installer-short"), 1 << 20},
        {server.Url("/stall"), 1 << 20},
        {server.Url("/missing"), 1 << 20},
        {server.Url("/installer"), 100000},
    };
    for (const auto& f : failures) {
        UpdateLimits limits = QuickLimits();
        limits.maxInstallerBytes = int64_t(f.limit);
        InstallerDownload failing(TestSettings(), limits);
        // Start succeeds even for a download that is bound to fail; the failure shows up in a
        // later Read.
        ASSERT_TRUE(failing.Start(wxString::FromUTF8(f.url)));
        std::string partial;
        EXPECT_EQ(Drain(failing, partial, announced), InstallerDownload::Status::Failed) << f.url;
    }
    InstallerDownload plain(TestSettings(), QuickLimits());
    // A plain http address, in contrast, is turned down by Start itself.
    EXPECT_FALSE(plain.Start(wxT("http://127.0.0.1/installer")));
}

} // namespace
