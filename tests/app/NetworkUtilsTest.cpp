#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "tests/app/LoopbackHttpServer.h"
#include "app/common/NetworkUtils.h"

namespace {

// A port on which nothing listens: bound, then released.
std::string ClosedPortUrl()
{
    LoopbackHttpServer server({});
    return server.Url("/");
}

struct SettingsScope {
    explicit SettingsScope(const NetworkSettings& settings) : saved(GetNetworkSettings()) { SetNetworkSettings(settings); }
    ~SettingsScope() { SetNetworkSettings(saved); }
    NetworkSettings saved;
};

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
    url.replace(0, 4, "https");
    EXPECT_FALSE(DownloadUrlToFile(wxString::FromUTF8(url), dir.WxFile("x")));
    EXPECT_FALSE(Exists(dir.File("x")));
}

TEST(NetworkUtils, ConnectivityProbeUsesTheConfiguredAddress)
{
    LoopbackHttpServer server({{"/", {200, "home"}}});
    {
        SettingsScope scope(Quick(server.Url("/")));
        EXPECT_TRUE(IsInternetAvailable());
    }
    SettingsScope scope(Quick(ClosedPortUrl()));
    EXPECT_FALSE(IsInternetAvailable());
}
