// The toolkit for the story tests: private user folders and a copy of the shipped resources as the
// program's graphics folder, with the story maker's folder settings.
#include <wx/config.h>

#include "app/common/FileOperations.h"
#include "tests/projects/StoryTestSupport.h"
#include "tests/support/GuiTestEnvironment.h"
#include "VynTestPaths.h"

namespace
{
const bool registered = AddGuiTestEnvironment([] {
    GuiTestSetup setup;
    setup.programName = "story_gui_tests";
    setup.privateFolders = {{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}, {"HOME", "home"}};
    setup.logToStderr = true;
    setup.failOnToolkitAssertion = true;
    setup.graphicsFolder = [] {
        const wxString graphics = GuiTestRoot() + wxT("/graphics");
        CopyFolderTree(wxT(VYN_SOURCE_DIR "/resources"), graphics);
        return graphics;
    };
    setup.beforeInit = [] {
        for (const wxChar* name : {wxT("StoryTemplates"), wxT("DiaryTemplates"), wxT("StoryFrames")})
            wxConfigBase::Get()->Write(wxString(wxT("/Paths/")) + name, name);
    };
    return setup;
}());
}  // namespace

wxString StoryGraphics()
{
    return GuiTestRoot() + wxT("/graphics");
}
