// Starts VynManager's own application object once for the whole program: configuration, skin, sources,
// the main frame and its controller, exactly as the program does, but with HOME and the XDG folders in a
// fresh temporary folder so that each run is a first start.
#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "support/ToolkitStart.h"
#include "app/VynApp.h"
#include "app/VynFrame.h"
#include "library/NodeTree.h"
#include "library/TestMedia.h"
#include "library/VynTreeCtl.h"
#include "tests/app/frame/FrameTestSupport.h"

namespace frametest {

namespace {
std::string home;
std::unique_ptr<wxEventLoop> loop;
}  // namespace

const std::string& Home() { return home; }

VynFrame* Frame() { return VynApp::Get() ? VynApp::Get()->GetFrame() : nullptr; }

VynTreeCtl* Tree() { return Frame()->GetTree()->GetTreeCtl(); }

VynTreeItem* RowNamed(const wxString& label)
{
    for (VynTreeItem* item = Tree()->GetFirstChild(nullptr); item; item = item->GetNext()) {
        if (!item->IsLabel() && item->GetLabel() == label)
            return item;
    }
    return nullptr;
}

void Pump(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        if (!wxTheApp)
            return;
        wxTheApp->ProcessPendingEvents();
        if (wxEventLoopBase* active = wxEventLoopBase::GetActive()) {
            while (active->Pending())
                active->Dispatch();
        }
        wxTheApp->ProcessIdle();
    }
}

bool WaitFor(const std::function<bool()>& condition, int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        if (condition())
            return true;
        Pump(1);
        wxMilliSleep(10);
    }
    return condition();
}

namespace {

class FrameEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/vyn-frame-test-XXXXXX";
        home = mkdtemp(pattern);
        for (const char* sub : {"/config", "/data", "/run", "/Pictures", "/Videos", "/Desktop"})
            wxFileName::Mkdir(wxString::FromUTF8(home + sub), 0700, wxPATH_MKDIR_FULL);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
        static int argc = 1;
        static char name[] = "VynManager";
        static char* argv[] = {name, nullptr};
        started = StartToolkit(argc, argv, [] { return new VynApp; });
        ASSERT_TRUE(started) << "no display";
        loop = std::make_unique<wxEventLoop>();
        wxEventLoopBase::SetActive(loop.get());
        wxInitAllImageHandlers();
        // A first start: the quick search imports the standard picture folder, with an album per folder.
        // Noisy photos: above the search's 10 KB floor for real photos.
        wxFileName::Mkdir(wxString::FromUTF8(home + "/Pictures/Holiday"), 0700, wxPATH_MKDIR_FULL);
        for (int i = 0; i < 3; ++i)
            WriteJpeg(wxString::FromUTF8(home + "/Pictures/Holiday/beach" + std::to_string(i) + ".jpg"), 320, 240, i + 1);
        ASSERT_TRUE(wxTheApp->CallOnInit());
        ASSERT_NE(Frame(), nullptr);
        WaitFor([] { return Frame()->IsShown(); });
    }

    void TearDown() override
    {
        if (!started)
            return;
        if (VynFrame* frame = Frame()) {
            frame->Close(true);
            WaitFor([] { return wxTopLevelWindows.IsEmpty(); }, 100);
        }
        wxTheApp->OnExit();
        wxEventLoopBase::SetActive(nullptr);
        loop.reset();
        wxEntryCleanup();
        std::system(("rm -rf '" + home + "'").c_str());
    }

private:
    bool started = false;
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FrameEnvironment);

}  // namespace
}  // namespace frametest
