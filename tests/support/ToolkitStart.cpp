#include "tests/support/ToolkitStart.h"

#include <chrono>
#include <cstdio>
#include <wx/app.h>
#include <wx/log.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "tests/support/WaitUntil.h"

bool StartToolkit(int& argc, char** argv, const std::function<wxApp*()>& makeApp)
{
    // What a refused attempt logs would be shown as a message box once the toolkit is up, and nobody
    // closes boxes in a test run.
    const bool logging = wxLog::EnableLogging(false);
    bool started = false;
    // A display that is still coming up on a loaded machine can take longer than a few tries.
    const auto deadline = std::chrono::steady_clock::now() + testwait::kWaitLimit;
    for (int attempt = 0; !started && (attempt == 0 || std::chrono::steady_clock::now() < deadline); ++attempt) {
        wxApp::SetInstance(makeApp());
        // A failed start deletes the application object and leaves no instance behind.
        started = wxEntryStart(argc, argv);
        if (!started) {
            fprintf(stderr, "The test display refused the toolkit (attempt %d); trying again\n", attempt + 1);
            wxMilliSleep(250);
        }
    }
    wxLog::EnableLogging(logging);
    return started;
}

void StopToolkit()
{
    if (!wxTheApp)
        return;
    wxTheApp->OnExit();
    wxEntryCleanup();
}
