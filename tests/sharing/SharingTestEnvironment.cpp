/*
 * Gives the test program one shared setting: a temporary folder that serves as home, a
 * configuration file in it, the wx toolkit, a thread registry and network settings. A static
 * initializer registers the environment, and googletest then calls SetUp before the first test and
 * TearDown after the last. The folder and the variables come before wx starts; on the way down the
 * threads stop before the configuration, registry and toolkit go. TestFolder returns an empty
 * string until SetUp has run.
 */
#include "tests/sharing/SharingTestEnvironment.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/image.h>
#include <wx/init.h>

#include <filesystem>
#include <memory>

#include "app/common/NetworkUtils.h"
#include "app/common/ThreadRegistry.h"
#include "tests/peers/LoopbackHttpsServer.h"

namespace {

std::string root;

class SharingEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/vyn-sharing-test-XXXXXX";
        // mkdtemp writes the final name over the X characters, so the pattern must be a writable
        // array.
        root = mkdtemp(pattern);
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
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
        // Set returns the previous configuration, which is deleted while its folder still exists.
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

void DrainEvents()
{
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->ProcessPendingEvents();
}

std::string TestFolder()
{
    return root;
}
