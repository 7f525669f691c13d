#include <gtest/gtest.h>

#include <algorithm>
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
    bool ShownAs(const wxString& photos, const wxString& videos) const
    {
        return panel->GetPhotoCountLabel()->GetLabel() == photos && panel->GetVideoCountLabel()->GetLabel() == videos;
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
    EXPECT_TRUE(PumpUntil([&] { return ShownAs(wxT("    7"), wxT("12345")); }, "the panel to show 7 and 12345"));
    Progress(8, 123456);
    EXPECT_TRUE(PumpUntil([&] { return ShownAs(wxT("    8"), wxT("123456")); }, "the panel to show 8 and 123456"));

    // Queued the way workers post it: the panel deletes the record when it handles it.
    wxCommandEvent* posted = new wxCommandEvent(EVT_IMPORT_PROGRESS);
    posted->SetClientObject(new ImportProgressCounts(9, 1));
    wxQueueEvent(panel, posted);
    EXPECT_TRUE(PumpUntil([&] { return ShownAs(wxT("    9"), wxT("    1")); }, "the panel to show the queued progress"));
    EXPECT_EQ(9, panel->GetPhotoCount());

    wxCommandEvent folder(EVT_IMPORT_FOLDER);
    folder.SetString(wxT("/home/user/Pictures/Trip %d 100%"));
    panel->GetEventHandler()->ProcessEvent(folder);
    EXPECT_EQ(wxT("/home/user/Pictures/Trip %d 100%"), panel->GetFolderLabel()->GetLabel());

    // An event without a record leaves the counts.
    wxCommandEvent empty(EVT_IMPORT_PROGRESS);
    panel->GetEventHandler()->ProcessEvent(empty);
    EXPECT_EQ(9, panel->GetPhotoCount());
}

// A worker reports every file it enters, hundreds in one turn of the loop on a fast disk: the panel shows
// them a few times, climbing, and ends on the last counts, without laying itself out for each.
TEST_F(ImportProgressTest, ManyProgressEventsInOneTurnAreLaidOutAFewTimes)
{
    panel->Show();
    RunPendingEvents();
    constexpr int kFiles = 400;
    const long layoutsBefore = panel->LayoutsDone();
    for (int i = 1; i <= kFiles; ++i) {
        auto* posted = new wxCommandEvent(EVT_IMPORT_PROGRESS);
        posted->SetClientObject(new ImportProgressCounts(i, i / 4));
        wxQueueEvent(panel, posted);
    }
    long highest = 0;
    bool fell = false;
    const wxString last = ImportProgress::FormatCount(kFiles);
    EXPECT_TRUE(PumpUntil([&] {
        long shown = 0;
        panel->GetPhotoCountLabel()->GetLabel().Trim(false).ToLong(&shown);
        fell = fell || shown < highest;
        highest = std::max(highest, shown);
        return panel->GetPhotoCountLabel()->GetLabel() == last;
    }, "the panel to show the last count"));
    EXPECT_FALSE(fell) << "a lower count was shown after a higher one";
    EXPECT_EQ(ImportProgress::FormatCount(kFiles / 4), panel->GetVideoCountLabel()->GetLabel());
    EXPECT_LE(panel->LayoutsDone() - layoutsBefore, 3);
}

// Counts that came just before the import ended or was stopped are shown at once, not a moment later.
TEST_F(ImportProgressTest, TheLastCountsShowWhenTheImportEndsOrIsStopped)
{
    panel->Show();
    RunPendingEvents();
    Progress(3, 1);
    Progress(5, 2);
    panel->Hide();  // as the import's end does
    EXPECT_TRUE(ShownAs(wxT("    5"), wxT("    2")));

    panel->Show();
    Progress(6, 2);
    Progress(11, 4);
    wxCommandEvent click(wxEVT_BUTTON, ImportProgress::kStopButtonId);
    click.SetEventObject(panel->GetStopButton());
    panel->GetStopButton()->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(ShownAs(wxT("   11"), wxT("    4")));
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
