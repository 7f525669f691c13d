#include <gtest/gtest.h>

#include <atomic>
#include <wx/frame.h>
#include <wx/thread.h>

#include "TreeTestSupport.h"
#include "app/common/ThreadRegistry.h"
#include "library/ImportProgress.h"
#include "library/ImportProgressCounts.h"
#include "ui/ZKAnimateCtl.h"
#include "app/common/ProgramEvents.h"
#include "ui/ZKBitmapButton.h"
#include "ui/ZKTrnspStaticText.h"


namespace {

// An import stand-in that works until it is asked to stop, registered the way real workers are.
class WaitingWorker : public wxThread {
public:
    WaitingWorker(ThreadRegistry& owner, std::atomic<bool>& ended) : wxThread(wxTHREAD_DETACHED), registry(owner), done(ended) {}

protected:
    ExitCode Entry() override
    {
        while (!TestDestroy())
            wxMilliSleep(2);
        return nullptr;
    }
    void OnExit() override
    {
        done = true;
        registry.Remove(this);
    }

private:
    ThreadRegistry& registry;
    std::atomic<bool>& done;
};

class ImportProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        graphics.WriteImage(wxT("animation_progress_16.png"), 16, 16 * 16);
        graphics.WriteImage(wxT("treeprogr_btn_stop.png"), 5 * 20, 20);
        graphics.LoadSkin("<Controls/>");
        frame = new wxFrame(nullptr, wxID_ANY, wxT("import"), wxDefaultPosition, wxSize(300, 300));
        panel = new ImportProgress(frame, 6014);
        frame->Show();
    }
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents();
    }
    void Progress(int photos, int videos)
    {
        wxCommandEvent event(EVT_IMPORT_PROGRESS);
        event.SetClientObject(new ImportProgressCounts(photos, videos));
        panel->GetEventHandler()->ProcessEvent(event);
        // The handler took the record.
        EXPECT_EQ(nullptr, event.GetClientObject());
    }

    GraphicsFolder graphics;
    wxFrame* frame = nullptr;
    ImportProgress* panel = nullptr;
};

}  // namespace

TEST_F(ImportProgressTest, CountsAreShownInFiveColumnsAndTheFolderAsItCame)
{
    EXPECT_EQ(wxT("    0"), panel->GetPhotoCountLabel()->GetLabel());
    EXPECT_EQ(wxT("    0"), panel->GetVideoCountLabel()->GetLabel());
    EXPECT_EQ(wxT("ImportProgress"), panel->GetName());

    Progress(7, 12345);
    EXPECT_EQ(7, panel->GetPhotoCount());
    EXPECT_EQ(wxT("    7"), panel->GetPhotoCountLabel()->GetLabel());
    EXPECT_EQ(wxT("12345"), panel->GetVideoCountLabel()->GetLabel());
    Progress(8, 123456);
    EXPECT_EQ(wxT("    8"), panel->GetPhotoCountLabel()->GetLabel());
    EXPECT_EQ(wxT("123456"), panel->GetVideoCountLabel()->GetLabel());

    // Queued the way workers post it: the panel deletes the record when it handles it.
    wxCommandEvent* posted = new wxCommandEvent(EVT_IMPORT_PROGRESS);
    posted->SetClientObject(new ImportProgressCounts(9, 1));
    wxQueueEvent(panel, posted);
    EXPECT_TRUE(PumpUntil([&] { return panel->GetPhotoCount() == 9; }, "the panel to count the queued progress"));
    EXPECT_EQ(wxT("    1"), panel->GetVideoCountLabel()->GetLabel());

    wxCommandEvent folder(EVT_IMPORT_FOLDER);
    folder.SetString(wxT("/home/user/Pictures/Trip %d 100%"));
    panel->GetEventHandler()->ProcessEvent(folder);
    EXPECT_EQ(wxT("/home/user/Pictures/Trip %d 100%"), panel->GetFolderLabel()->GetLabel());

    // An event without a record leaves the counts.
    wxCommandEvent empty(EVT_IMPORT_PROGRESS);
    panel->GetEventHandler()->ProcessEvent(empty);
    EXPECT_EQ(9, panel->GetPhotoCount());
}

TEST_F(ImportProgressTest, BestHeightAndAnimationFollowTheStopButtonAndVisibility)
{
    ASSERT_NE(nullptr, panel->GetStopButton());
    EXPECT_EQ(ImportProgress::kStopButtonId, panel->GetStopButton()->GetId());
    EXPECT_EQ(panel->GetStopButton()->GetBestSize().GetHeight() + 95, panel->GetBestSize().GetHeight());
    ASSERT_NE(nullptr, panel->GetAnimation());
    panel->Show();
    EXPECT_TRUE(panel->GetAnimation()->IsPlaying());
    panel->Hide();
    EXPECT_FALSE(panel->GetAnimation()->IsPlaying());
    panel->Show();
    EXPECT_TRUE(panel->GetAnimation()->IsPlaying());
}

TEST_F(ImportProgressTest, StopButtonEndsTheAttachedImport)
{
    ThreadRegistry registry;
    std::atomic<bool> ended{false};
    WaitingWorker* worker = new WaitingWorker(registry, ended);
    registry.Add(worker);
    ASSERT_EQ(wxTHREAD_NO_ERROR, worker->Run());
    panel->SetThread(worker);

    wxCommandEvent click(wxEVT_BUTTON, ImportProgress::kStopButtonId);
    click.SetEventObject(panel->GetStopButton());
    panel->GetStopButton()->GetEventHandler()->ProcessEvent(click);
    // The registry waited until the worker had unregistered.
    EXPECT_TRUE(ended);
    EXPECT_EQ(0u, registry.Count());
    EXPECT_EQ(nullptr, panel->GetThread());

    // A second press, with nothing attached, does nothing.
    panel->GetStopButton()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(0u, registry.Count());

    // The worker may still be in the toolkit's end of its thread; as the program does, let it go
    // before the toolkit is shut down, which took it down at the process's end now and then.
    registry.StopAll();
}
