// Closing the main window while a worker runs: its own program, since the frame does not come back.
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "app/AppController.h"
#include "app/common/ThreadRegistry.h"
#include "app/VynFrame.h"
#include "library/MediaImportJob.h"
#include "tests/support/TestMedia.h"
#include "tests/app/frame/FrameTestSupport.h"

namespace {

using frametest::Frame;

void WritePhoto(const std::string& path) { WriteJpeg(wxString::FromUTF8(path), 64, 48); }

TEST(MainFrameExit, ClosingStopsARunningImportBeforeTheConfigurationIsWritten)
{
    AppController* controller = AppController::Get();
    const std::string folder = frametest::Home() + "/many";
    for (int d = 0; d < 40; ++d) {
        const std::string sub = folder + "/f" + std::to_string(d);
        wxFileName::Mkdir(wxString::FromUTF8(sub), 0700, wxPATH_MKDIR_FULL);
        for (int i = 0; i < 5; ++i)
            WritePhoto(sub + "/p" + std::to_string(i) + ".jpg");
    }
    PumpUntil([&] { return !controller->IsImportRunning(); }, "the first-run import, if any, to end");
    MediaImportJob job;
    job.mediaKinds = 3;
    job.searchMode = 3;
    job.searchFolder = wxString::FromUTF8(folder);
    controller->StartFolderImport(job);
    ASSERT_TRUE(controller->IsImportRunning());
    ThreadRegistry* threads = ThreadRegistry::Current();
    ASSERT_NE(threads, nullptr);

    Frame()->Close(true);
    ASSERT_TRUE(PumpUntil([] { return Frame() == nullptr; }, "the frame to be gone"));
    // The frame's destructor has stopped every worker; the configuration is written only at exit.
    EXPECT_EQ(threads->Count(), 0u);
    wxConfigBase* config = wxConfigBase::Get(false);
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->HasEntry(wxT("/FramePosition/w")));
}

}  // namespace
