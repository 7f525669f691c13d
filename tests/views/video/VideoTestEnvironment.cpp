// The toolkit for the video page tests: a private home with a pictures folder, the program folder's
// skin, and an event loop for the media control's notices.
#include <wx/config.h>

#include "tests/support/GuiTestEnvironment.h"
#include "VynTestPaths.h"

namespace {
const bool registered = AddGuiTestEnvironment([] {
    GuiTestSetup setup;
    setup.programName = "views_video_tests";
    setup.privateFolders = {{"HOME", ""}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                            {"XDG_RUNTIME_DIR", "run"}};
    setup.madeFolders = {"Pictures", "clips"};
    setup.logToStderr = true;
    setup.graphicsFolder = [] { return wxString(wxT("../bin")); };
    setup.eventLoop = true;
    setup.threadRegistry = true;
    // The media database is made from the program folder's template.
    setup.beforeInit = [] { wxConfigBase::Get()->Write(wxT("/Paths/Database"), wxT(VYN_PROGRAM_DIR)); };
    return setup;
}());
}  // namespace
