#include "tests/support/ToolkitStart.h"

#include <cstdio>
#include <wx/app.h>
#include <wx/log.h>
#include <wx/init.h>
#include <wx/utils.h>

bool StartToolkit(int& argc, char** argv, const std::function<wxApp*()>& makeApp)
{
    // What a refused attempt logs would be shown as a message box once the toolkit is up, and nobody
    // closes boxes in a test run.
    const bool logging = wxLog::EnableLogging(false);
    bool started = false;
    for (int attempt = 0; attempt < 20 && !started; ++attempt) {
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
