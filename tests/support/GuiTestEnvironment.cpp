/*
 * Starts the toolkit once for a whole test program and takes it down after the last test.
 * AddGuiTestEnvironment hands the chosen setup to googletest, which calls SetUp before the tests
 * and TearDown after them. SetUp goes from private folders through the toolkit, log and assertion
 * handling, registry and skin to the application's OnInit; TearDown first stops what may still use
 * these pieces, then frees them. The temporary folder's path is shared with the free functions
 * through root.
 */
#include "tests/support/GuiTestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/stdpaths.h>

#include "app/common/AppResources.h"
#include "app/common/ThreadRegistry.h"
#include "app/common/UnreadablePhotos.h"
#include "tests/support/FatalSignalReport.h"
#include "tests/support/ToolkitStart.h"
#include "ui/SkinDocument.h"

namespace {

wxString root;

class GuiTestEnvironment : public ::testing::Environment
{
public:
    explicit GuiTestEnvironment(GuiTestSetup chosen) : setup(std::move(chosen)) {}

    void SetUp() override
    {
        // Comes before the toolkit starts, so that whatever reads the environment variables during
        // the start already sees the private folders.
        if (!setup.privateFolders.empty() || !setup.madeFolders.empty())
            MakePrivateFolders();

        // The toolkit gets a pointer into this string, so it is a member that outlives SetUp;
        // argv[1] stays null as the usual end mark.
        argv0 = setup.programName;
        argv[0] = argv0.data();
        started = StartToolkit(argc, argv, setup.makeApp ? setup.makeApp : [] { return new wxApp; });
        ASSERT_TRUE(started) << "no display";
        if (setup.eventLoop) {
            loop = std::make_unique<wxEventLoop>();
            wxEventLoopBase::SetActive(loop.get());
        }
        wxInitAllImageHandlers();
        // SetActiveTarget returns the previous target, which now belongs to the caller.
        if (setup.logToStderr)
            delete wxLog::SetActiveTarget(new wxLogStderr);
        // The box naming an unreadable photo would wait for a click nobody gives; a test that wants
        // the box puts it back.
        SetUnreadablePhotoShower([](const wxString& path) {
            std::fprintf(stderr, "unreadable photo: %s\n", path.utf8_str().data());
        });
        if (setup.failOnToolkitAssertion)
            wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                                  const wxString& msg) {
                ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion in " << func.utf8_string() << ": "
                                                      << cond.utf8_string() << " " << msg.utf8_string();
            });
        if (setup.threadRegistry)
            registry = std::make_unique<ThreadRegistry>();
        if (setup.graphicsFolder)
            LoadSkin(setup.graphicsFolder());
        if (setup.beforeInit)
            setup.beforeInit();
        ASSERT_TRUE(wxTheApp->CallOnInit());
        if (setup.afterInit) {
            ASSERT_TRUE(setup.afterInit());
        }
    }

    void TearDown() override
    {
        if (!started)
            return;
        if (setup.beforeTearDown)
            setup.beforeTearDown();
        // Workers stop while the skin and resources still exist; the registry object itself is
        // freed only after those are gone.
        if (registry)
            registry->StopAll();
        skin.reset();
        if (resources) {
            // Unpublished before it is freed, so the global pointer does not outlast the object.
            SetAppResources(nullptr);
            resources.reset();
            delete wxConfigBase::Set(nullptr);
        }
        registry.reset();
        // The program's own end first, while the loop it may expect is still there.
        wxTheApp->OnExit();
        if (loop) {
            wxEventLoopBase::SetActive(nullptr);
            loop.reset();
        }
        wxEntryCleanup();
        // Removed last, since the program's exit and the toolkit's cleanup may still touch files
        // there.
        if (!root.empty())
            wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
    }

private:
    void MakePrivateFolders()
    {
        // mkdtemp replaces the six X's in place, so from here on pattern is the real path of the
        // folder.
        std::string pattern = "/tmp/" + setup.programName + "-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = wxString::FromUTF8(pattern);
        for (const auto& [variable, sub] : setup.privateFolders) {
            // With pattern /tmp/t-abc123, the sub-folder "home" gives /tmp/t-abc123/home and ""
            // gives /tmp/t-abc123; a value the variable already had is overwritten.
            const std::string folder = sub.empty() ? pattern : pattern + "/" + sub;
            wxFileName::Mkdir(wxString::FromUTF8(folder), 0700, wxPATH_MKDIR_FULL);
            setenv(variable.c_str(), folder.c_str(), 1);
        }
        for (const std::string& sub : setup.madeFolders)
            wxFileName::Mkdir(wxString::FromUTF8(pattern + "/" + sub), 0700, wxPATH_MKDIR_FULL);
    }

    // The graphics folder setting is read relative to the program's folder.
    void LoadSkin(const wxString& graphics)
    {
        // DirName takes the whole path as a folder, so its last part is not mistaken for a file
        // name. For a program in /b/tests, /b/skin becomes ../skin.
        wxFileName relative = wxFileName::DirName(graphics);
        if (relative.IsAbsolute())
            relative.MakeRelativeTo(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath());
        wxStringInputStream settings(wxT("[Paths]\nGraphics=") + relative.GetPath() + wxT("\n"));
        // The configuration lives in memory only and is installed before the resources are made;
        // the one it replaces is handed back and deleted.
        delete wxConfigBase::Set(new wxFileConfig(settings));
        resources = std::make_unique<AppResources>();
        SetAppResources(resources.get());
        skin = std::make_unique<SkinDocument>();
        ASSERT_TRUE(skin->Load()) << "Controls.xml in " << graphics;
    }

    GuiTestSetup setup;
    bool started = false;
    int argc = 1;
    std::string argv0;
    char* argv[2] = {nullptr, nullptr};
    std::unique_ptr<wxEventLoop> loop;
    std::unique_ptr<ThreadRegistry> registry;
    std::unique_ptr<AppResources> resources;
    std::unique_ptr<SkinDocument> skin;
};

}  // namespace

GuiTestSetup StrictToolkitSetup(const std::string& programName)
{
    GuiTestSetup setup;
    setup.programName = programName;
    setup.logToStderr = true;
    setup.failOnToolkitAssertion = true;
    return setup;
}

bool AddGuiTestEnvironment(GuiTestSetup setup)
{
    // Installed at registration, so a crash while the toolkit starts is reported as well.
    ReportFatalSignals();
    ::testing::AddGlobalTestEnvironment(new GuiTestEnvironment(std::move(setup)));
    // A value to return lets a namespace-scope variable's initializer make the call. The runner
    // owns the environment and deletes it.
    return true;
}

const wxString& GuiTestRoot() { return root; }

wxString MakeGuiTestFolder(const wxString& name)
{
    // One counter serves all names, so asking for "a" and then "b" gives a-1 and b-2, and a
    // repeated name still gets a new folder.
    static int counter = 0;
    const wxString folder = root + wxString::Format(wxT("/%s-%d"), name, ++counter);
    wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    return folder;
}

void DrainGuiEvents()
{
    // Handles only events queued in the program; window-system events and timers are not
    // dispatched here.
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
}
