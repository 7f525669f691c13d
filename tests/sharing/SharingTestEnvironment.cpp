#include "tests/sharing/SharingTestEnvironment.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include <filesystem>
#include <memory>

#include "app/common/NetworkUtils.h"
#include "app/common/ThreadRegistry.h"
#include "tests/peers/FlickrPeer.h"

namespace {

std::string root;

class SharingEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/vyn-sharing-test-XXXXXX";
        root = mkdtemp(pattern);
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        initializer = std::make_unique<wxInitializer>();
        ASSERT_TRUE(initializer->IsOk());
        wxInitAllImageHandlers();
        registry = std::make_unique<ThreadRegistry>();
        wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, wxString(root + "/Config.txt"), wxEmptyString,
                                           wxCONFIG_USE_LOCAL_FILE));
        NetworkSettings settings;
        settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
        settings.connectTimeoutSeconds = 5;
        settings.stallTimeoutSeconds = 5;
        SetNetworkSettings(settings);
    }
    void TearDown() override
    {
        registry->StopAll();
        delete wxConfigBase::Set(nullptr);
        registry.reset();
        initializer.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::unique_ptr<wxInitializer> initializer;
    std::unique_ptr<ThreadRegistry> registry;
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new SharingEnvironment);

}  // namespace

void ConfigureFlickr(const FlickrPeer& peer, const std::string& apiKey, const std::string& secret)
{
    wxConfigBase* config = wxConfigBase::Get(false);
    config->Write(wxT("/APIKeys/FlickrApiKey"), wxString::FromUTF8(apiKey));
    config->Write(wxT("/APIKeys/FlickrSecret"), wxString::FromUTF8(secret));
    for (const wxChar* name : {wxT("FlickrApi"), wxT("FlickrAuth"), wxT("FlickrUpload")})
        config->Write(wxString(wxT("/ServiceAddresses/")) + name, wxString::FromUTF8(peer.Base()));
    config->Write(wxT("/ServiceAddresses/FlickrImageHost"), wxString::FromUTF8(peer.ImageHost()));
}

void DrainEvents()
{
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->ProcessPendingEvents();
}

std::string TestFolder()
{
    return root;
}

std::string MakeJpeg(int width, int height)
{
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x * 7), static_cast<unsigned char>(y * 5), 90);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_JPEG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}
