#include "support/ToolkitStart.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/utils.h>

bool StartToolkit(int& argc, char** argv, const std::function<wxApp*()>& makeApp)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        wxApp::SetInstance(makeApp());
        // A failed start deletes the application object and leaves no instance behind.
        if (wxEntryStart(argc, argv))
            return true;
        wxMilliSleep(250);
    }
    return false;
}

void StopToolkit()
{
    if (!wxTheApp)
        return;
    wxTheApp->OnExit();
    wxEntryCleanup();
}
