// Starts VynManager's own application object once for the whole program: configuration, skin, sources,
// the main frame and its controller, exactly as the program does, but with HOME and the XDG folders in a
// fresh temporary folder so that each run is a first start.
#include <cstdlib>
#include <vector>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "app/AppController.h"
#include "app/VynApp.h"
#include "app/VynFrame.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItemList.h"
#include "library/MediaImportJob.h"
#include "library/NodeTree.h"
#include "tests/support/TestMedia.h"
#include "library/VynTreeCtl.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/GuiTestEnvironment.h"
#include "ui/content/EnvelopeBase.h"

namespace frametest {

namespace {
std::string home;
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
    for (int i = 0; i < rounds; ++i)
        PumpGuiEvents();
}

ContentItemList* WaitForShownList(size_t count)
{
    ContentItemList* shown = nullptr;
    PumpUntil(
        [&] {
            shown = Frame()->GetPhotoPage()->GetShownList();
            return shown && shown->GetCount() == count;
        },
        "the photo page to show the list");
    return shown && shown->GetCount() == count ? shown : nullptr;
}

bool ImportPhotoFolder(const std::string& folder)
{
    AppController* controller = AppController::Get();
    MediaImportJob job;
    job.mediaKinds = MediaImportJob::KIND_PHOTOS;
    job.searchMode = MediaImportJob::SEARCH_CUSTOM;
    job.searchFolder = wxString::FromUTF8(folder);
    controller->StartFolderImport(job);
    return PumpUntil([&] { return !controller->IsImportRunning(); }, "the import to end");
}

void SendWord(const wxString& word)
{
    wxCommandEvent event(EVT_ZKGO_COMMAND);
    event.SetString(word);
    Frame()->GetEventHandler()->ProcessEvent(event);
    Pump(3);
}

void CloseOtherWindows()
{
    std::vector<wxWindow*> others;
    for (wxWindow* window : wxTopLevelWindows)
        if (window != Frame())
            others.push_back(window);
    for (wxWindow* window : others)
        window->Close(true);
    PumpUntil([] { return wxTopLevelWindows.GetCount() == 1; }, "the opened windows to close");
}

void Screenshot(const char* name)
{
    const char* keep = getenv("VYN_SCREENSHOT_DIR");
    if (!keep)
        return;
    for (int i = 0; i < 20; ++i) {
        Pump(1);
        wxMilliSleep(20);
    }
    wxArrayString output;
    // The windows stay enabled: disabling them while a modal dialog runs loses its keyboard focus.
    wxExecute(wxT("import -window root ") + wxString::FromUTF8(keep) + wxT("/") + name + wxT(".png"), output,
              wxEXEC_SYNC | wxEXEC_NODISABLE);
}

namespace {

// A first start: the quick search imports the standard picture folder, with an album per folder. Noisy
// photos: above the search's 10 KB floor for real photos.
void WriteHolidayPhotos()
{
    home = GuiTestRoot().utf8_string();
    wxFileName::Mkdir(wxString::FromUTF8(home + "/Pictures/Holiday"), 0700, wxPATH_MKDIR_FULL);
    for (int i = 0; i < 3; ++i)
        WriteJpeg(wxString::FromUTF8(home + "/Pictures/Holiday/beach" + std::to_string(i) + ".jpg"), 320, 240, i + 1);
}

const bool registered = AddGuiTestEnvironment([] {
    GuiTestSetup setup;
    setup.programName = "VynManager";
    setup.privateFolders = {{"HOME", ""}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                            {"XDG_RUNTIME_DIR", "run"}};
    setup.madeFolders = {"Pictures", "Videos", "Desktop"};
    setup.makeApp = [] { return new VynApp; };
    setup.eventLoop = true;
    setup.beforeInit = WriteHolidayPhotos;
    setup.afterInit = [] {
        if (!Frame())
            return false;
        // The update commands start no real updater here: it would wait for someone to answer its box.
        wxConfigBase::Get()->Write(wxT("/Updates/Setup"), wxString());
        PumpUntil([] { return Frame()->IsShown(); }, "the frame to be shown");
        return true;
    };
    setup.beforeTearDown = [] {
        if (VynFrame* frame = Frame()) {
            frame->Close(true);
            PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, "every window to close");
        }
    };
    return setup;
}());

}  // namespace
}  // namespace frametest
