// The toolkit for the movie maker's tests: a private home and runtime folder, the program folder's skin
// and database template, an event loop, and database boxes recorded instead of shown.
#include "tests/movie/MovieTestEnvironment.h"

#include <mutex>
#include <wx/config.h>

#include <algorithm>
#include <wx/app.h>

#include "library/MediaDatabase.h"
#include "movie/MovieMaker.h"
#include "tests/support/GuiTestEnvironment.h"
#include "VynTestPaths.h"

namespace {

// Guards messages, which the reporter fills and TakeMovieDatabaseMessages empties, so the two may
// run on different threads.
std::mutex messagesLock;
std::vector<wxString> messages;

// The setup is registered while the program's globals are initialised, before any test runs. The
// constant exists only to make that call happen.
const bool registered = AddGuiTestEnvironment([] {
    GuiTestSetup setup;
    setup.programName = "movie_tests";
    setup.privateFolders = {{"HOME", ""}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                            {"XDG_RUNTIME_DIR", "run"}};
    // "media" is the folder that MovieMediaFolder names under the test root.
    setup.madeFolders = {"Pictures", "media"};
    setup.logToStderr = true;
    setup.graphicsFolder = [] { return wxString(wxT("../bin")); };
    setup.eventLoop = true;
    setup.threadRegistry = true;
    setup.beforeInit = [] {
        wxConfigBase::Get()->Write(wxT("/Paths/Database"), wxT(VYN_PROGRAM_DIR));
        SetDatabaseErrorReporter([](const wxString& message) {
            std::lock_guard<std::mutex> guard(messagesLock);
            messages.push_back(message);
        });
    };
    // From here on database errors no longer reach the list.
    setup.beforeTearDown = [] { SetDatabaseErrorReporter(nullptr); };
    return setup;
}());

}  // namespace

std::vector<wxString> TakeMovieDatabaseMessages()
{
    std::lock_guard<std::mutex> guard(messagesLock);
    std::vector<wxString> taken;
    // The swap hands over the texts and leaves the shared list empty in one step under the lock,
    // so no message is lost or given twice.
    taken.swap(messages);
    return taken;
}

wxString MovieMediaFolder() { return GuiTestRoot() + wxT("/media"); }

MovieMakerWindows::~MovieMakerWindows()
{
    // Destroy only marks a top-level window for deletion. The deletion itself happens in idle
    // time, hence the events and the idle pass below.
    for (MovieMaker* window : windows)
        window->Destroy();
    windows.clear();
    DrainGuiEvents();
    wxTheApp->ProcessIdle();
}

MovieMaker* MovieMakerWindows::Open()
{
    auto* window = new MovieMaker(nullptr);
    windows.push_back(window);
    window->Show();
    DrainGuiEvents();
    return window;
}

void MovieMakerWindows::Close(MovieMaker* window)
{
    // Forced, so the window cannot refuse. It must be one that Open returned and that is not
    // closed yet, as the erase below needs to find it.
    window->Close(true);
    windows.erase(std::find(windows.begin(), windows.end(), window));
    DrainGuiEvents();
    wxTheApp->ProcessIdle();
}
