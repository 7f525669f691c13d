// The toolkit for the dialog tests, with a private user data folder and the skin of the program folder.
#include "tests/support/GuiTestEnvironment.h"

namespace {
const bool registered = AddGuiTestEnvironment([] {
    GuiTestSetup setup;
    setup.programName = "ui_dialogs_tests";
    setup.privateFolders = {{"XDG_DATA_HOME", ""}};
    setup.logToStderr = true;
    // The test programs live beside bin/, where the resources are copied.
    setup.graphicsFolder = [] { return wxString(wxT("../bin")); };
    setup.eventLoop = true;
    return setup;
}());
}  // namespace
