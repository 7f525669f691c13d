#include "LibraryTestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/image.h>
#include <wx/init.h>

#include "tests/support/TestMedia.h"
#include "tests/support/ToolkitStart.h"
#include "app/common/SpecialFolders.h"
#include "app/common/ThreadRegistry.h"
#include "app/common/UnreadablePhotos.h"
#include "library/MediaDatabase.h"
#include "sharing/SharingRegistration.h"
#include "VynTestPaths.h"

namespace {

std::mutex messagesLock;
std::vector<wxString> messages;

class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/vyn-library-test-XXXXXX";
        root = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("HOME", root.c_str(), 1);
        // With a display, VYN_TEST_GUI_APP=1 runs the tests under a GUI application object (the sanitizer
        // run needs one: shell code treats the application object as a GUI one).
        // The shared test display may refuse a client for a moment while many test programs start.
        if (getenv("VYN_TEST_GUI_APP") && getenv("DISPLAY")) {
            static char name[] = "library-tests";
            static char* argv[] = {name, nullptr};
            static int argc = 1;
            toolkitStarted = StartToolkit(argc, argv, [] { return new wxApp(); });
            ASSERT_TRUE(toolkitStarted) << "the test display refused the toolkit";
            // A box naming an unreadable photo would wait for a click nobody gives.
            SetUnreadablePhotoShower([](const wxString& path) {
                std::fprintf(stderr, "unreadable photo: %s\n", path.utf8_str().data());
            });
        } else {
            initializer = std::make_unique<wxInitializer>();
            ASSERT_TRUE(initializer->IsOk());
        }
        wxInitAllImageHandlers();
        registry = std::make_unique<ThreadRegistry>();
        // As at the program's start: the web sources and the transfer window join the library.
        RegisterSharing();
        wxFileConfig* config = new wxFileConfig(wxEmptyString, wxEmptyString, wxString(root + "/Config.txt"),
                                                wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        config->Write(wxT("/Paths/Database"), wxT(VYN_PROGRAM_DIR));
        wxConfigBase::Set(config);
        SetDatabaseErrorReporter([](const wxString& message) {
            std::lock_guard<std::mutex> guard(messagesLock);
            messages.push_back(message);
        });
    }

    void TearDown() override
    {
        // A start that failed half-way leaves some of these unset.
        if (registry)
            registry->StopAll();
        SetDatabaseErrorReporter(nullptr);
        delete wxConfigBase::Set(nullptr);
        registry.reset();
        if (toolkitStarted)
            StopToolkit();
        initializer.reset();
        RemoveTree(wxString(root));
    }

    std::string root;
    bool toolkitStarted = false;
    std::unique_ptr<wxInitializer> initializer;
    std::unique_ptr<ThreadRegistry> registry;
};

LibraryEnvironment* environment = static_cast<LibraryEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment));

}  // namespace

std::vector<wxString> TakeDatabaseMessages()
{
    std::lock_guard<std::mutex> guard(messagesLock);
    std::vector<wxString> taken;
    taken.swap(messages);
    return taken;
}

wxString TestUserDataFolder() { return GetUserDataFolder(); }

void RemoveUserDatabase() { RemoveDatabaseFiles(GetUserDataFolder() + wxT("/Glimmerdex.db")); }

CommitRefusal::CommitRefusal(wxSQLite3Database& db) : connection(db) { connection.SetCommitHook(this); }

CommitRefusal::~CommitRefusal() { connection.SetCommitHook(nullptr); }

bool CommitRefusal::CommitCallback()
{
    ++refused;
    return true;
}

void DrainEvents()
{
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->ProcessPendingEvents();
}

wxString MakeTempFolder(const wxString& name)
{
    static int counter = 0;
    wxString folder = wxString(environment->root) + wxString::Format(wxT("/%s-%d"), name, ++counter);
    wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    return folder;
}
