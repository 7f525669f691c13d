// Starts the toolkit once for the whole test program, with a private user data folder and a
// configuration whose graphics folder is the build's program folder.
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

#include "support/ToolkitStart.h"
#include "app/common/AppResources.h"
#include "ui/SkinDocument.h"

namespace {

class DialogsTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char folder[] = "/tmp/ui_dialogs_tests-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dataFolder = folder;
        setenv("XDG_DATA_HOME", folder, 1);

        static int argc = 1;
        static char name[] = "ui_dialogs_tests";
        static char* argv[] = {name, nullptr};
        started = StartToolkit(argc, argv, [] { return new wxApp; });
        ASSERT_TRUE(started) << "no display";
        ASSERT_TRUE(wxTheApp->CallOnInit());
        wxInitAllImageHandlers();
        delete wxLog::SetActiveTarget(new wxLogStderr);

        // The test programs live beside bin/, where the resources are copied.
        wxStringInputStream settings(wxT("[Paths]\nGraphics=../bin\n"));
        delete wxConfigBase::Set(new wxFileConfig(settings));
        resources = std::make_unique<AppResources>();
        SetAppResources(resources.get());
        skin = std::make_unique<SkinDocument>();
        ASSERT_TRUE(skin->Load()) << "Controls.xml in the program folder";

        loop = std::make_unique<wxEventLoop>();
        wxEventLoopBase::SetActive(loop.get());
    }

    void TearDown() override
    {
        if (!started)
            return;
        skin.reset();
        SetAppResources(nullptr);
        wxEventLoopBase::SetActive(nullptr);
        loop.reset();
        delete wxConfigBase::Set(nullptr);
        StopToolkit();
        wxFileName::Rmdir(dataFolder, wxPATH_RMDIR_RECURSIVE);
    }

private:
    bool started = false;
    wxString dataFolder;
    std::unique_ptr<AppResources> resources;
    std::unique_ptr<SkinDocument> skin;
    std::unique_ptr<wxEventLoop> loop;
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new DialogsTestEnvironment);

}  // namespace
