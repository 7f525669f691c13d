/*
 * Drives the video page in a real window with short clips made by FFmpeg, and checks playback,
 * stepping through the list and the reaction to a removed drive. The fixture builds the frame, the
 * page and a list of its own; AddClip fills the list and ShowList then hands it to the page.
 * Button presses are queued as events, so the tests pump the event loop until the player reaches
 * the expected state. TearDown takes the list away from the page before the window and the list
 * go.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/mediactrl.h>
#include <wx/utils.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/MessageBoxRecorder.h"
#include "ui/ZKSlider.h"
#include "views/SingleVideoControl.h"
#include "views/ThumbnailVideoControl.h"
#include "views/ThumbnailVideoPlayer.h"
#include "views/VideoEnvelope.h"
#include "views/VideoPlayer.h"
#include "VideoTestSupport.h"

namespace {

class TestSource : public VynNode
{
public:
    explicit TestSource(uint32_t flags, const wxString& label)
    {
        AddTypeFlags(flags);
        SetName(label);
    }
};

CIVideo* MakeVideo(const wxString& path, int seconds, int width, int height, VynNode* source)
{
    CIVideo* video = new CIVideo(path);
    video->duration = seconds;
    video->width = width;
    video->height = height;
    video->ownerNode = source;
    return video;
}

class VideoPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("videos"), wxPoint(0, 0), wxSize(900, 640));
        page = new VideoEnvelope(frame, 6199);
        frame->Show();
        frame->SendSizeEvent();
        // A failure here leaves SetUp before the list is made. The test body is then skipped, but
        // TearDown still runs.
        ASSERT_NE(nullptr, page->GetMediaControl()) << "no media control";
        list = std::make_unique<ContentItemList>(&source);
        list->SetOwnsItems(true);
    }
    void TearDown() override
    {
        // The items go with the test: the page must hold none of them once the frame is gone.
        page->ShowNodeContent(nullptr);
        // Destroy() only marks the frame for deletion and the event loop deletes it later, so the
        // loop must run before the fixture's members go.
        frame->Destroy();
        PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, "every window to close");
    }
    void AddClip(const wxString& name, int seconds = 2, int width = 320, int height = 240)
    {
        const wxString size = wxString::Format(wxT("%dx%d"), width, height);
        // With the default arguments the size is "320x240", the form FFmpeg's size option takes.
        // The buffer from utf8_str() lives until the call has returned.
        const wxString path = MakeClip(name, size.utf8_str(), seconds, "-c:v mjpeg -q:v 3 -c:a pcm_s16le");
        list->AddUnique(MakeVideo(path, seconds, width, height, &source), true);
    }
    void ShowList()
    {
        page->Activate();
        page->ShowNodeContent(list.get());
        DrainGuiEvents();
    }
    int State() const { return page->GetPlayerState(); }

    // Declared before the list because members are destroyed in reverse order: the videos the list
    // owns point here through ownerNode, so they must go first.
    TestSource source{NODE_DATABASE | NODE_DISK, wxT("Media Library")};
    wxFrame* frame = nullptr;
    VideoEnvelope* page = nullptr;
    std::unique_ptr<ContentItemList> list;
};

}  // namespace

TEST_F(VideoPageTest, GridPlaysTheCurrentVideoInItsCellAndPausesWhenThePageIsLeft)
{
    AddClip(wxT("first.avi"));
    AddClip(wxT("second.avi"));
    ShowList();
    ASSERT_EQ(page->GetThumbnailView(), page->GetCurrentView()) << "the grid is the first view";
    ThumbnailVideoPlayer* player = page->GetThumbnailView()->GetPlayer();
    EXPECT_FALSE(player->IsShown()) << "no current item, no small player";

    // Indexes count from 0, so 1 is second.avi. The test calls UpdatePlayer() itself after
    // changing the index.
    list->SetCurrentIndex(1);
    page->GetThumbnailView()->UpdatePlayer();
    ASSERT_TRUE(player->IsShown());
    EXPECT_FALSE(player->IsExpanded());
    EXPECT_EQ(VIDEO_NOT_LOADED, page->GetPlayback().loadState) << "the grid loads nothing before Play";
    EXPECT_EQ(wxT("00:00:00 / 00:00:02"), player->GetTimeText());

    // wxQueueEvent takes over the heap event and returns at once; the click is handled when
    // PumpUntil runs the loop.
    wxQueueEvent(player, new wxCommandEvent(wxEVT_BUTTON, kPlayId));
    ASSERT_TRUE(PumpUntil([&] { return State() == wxMEDIASTATE_PLAYING; }, "the clip to play")) << "state " << State();
    EXPECT_TRUE(player->IsExpanded());
    EXPECT_EQ(list->GetItem(1), page->GetPlayback().currentVideo);
    // Lets the picture move on before the screenshot is taken; the test does not look at the
    // result of this wait.
    PumpUntil([&] { return page->GetMediaControl()->Tell() > 600; }, "the clip to play past 0.6 s");
    Screenshot(wxT("video_page.png"));

    page->Deactivate();
    ASSERT_TRUE(PumpUntil([&] { return State() != wxMEDIASTATE_PLAYING; }, "the player to pause"))
        << "leaving the page pauses";
    EXPECT_TRUE(player->IsPlayToolShown());
}

TEST_F(VideoPageTest, SingleViewLoadsShowsTimesAndReturnsToTheStartAtTheEnd)
{
    AddClip(wxT("one.avi"), 2);
    AddClip(wxT("two.avi"), 2);
    ShowList();
    page->ShowView(6231);
    DrainGuiEvents();
    ASSERT_EQ(page->GetSingleView(), page->GetCurrentView());
    EXPECT_EQ(0, list->GetCurrentIndex()) << "the single view makes the first item current";
    VideoPlayer* player = page->GetSingleView()->GetPlayer();
    EXPECT_EQ(wxT("one.avi"), player->GetTitle());
    ASSERT_TRUE(PumpUntil([&] { return page->GetPlayback().loadState == VIDEO_LOADED; }, "the clip to load"));
    EXPECT_EQ(wxT("00:00:00 / 00:00:02"), player->GetTimeText());
    EXPECT_FALSE(player->IsFitMode()) << "a video smaller than the view shows at its own size";

    wxQueueEvent(player, new wxCommandEvent(wxEVT_BUTTON, kPlayId));
    ASSERT_TRUE(PumpUntil([&] { return State() == wxMEDIASTATE_PLAYING; }, "the clip to play"));
    EXPECT_FALSE(player->IsPlayToolShown());
    // No click ends the clip: its 2 seconds run out. Both conditions are waited for together,
    // since the state may change before the play tool is shown again.
    ASSERT_TRUE(PumpUntil([&] { return State() != wxMEDIASTATE_PLAYING && player->IsPlayToolShown(); },
        "the clip to end with the play tool shown"))
        << "the end shows Play again";
    EXPECT_EQ(0, player->GetPositionSlider()->GetValue());

    // With two items the index goes from 0 to 1, wraps to 0, and Previous wraps it back to 1.
    page->GetSingleView()->ShowNext();
    EXPECT_EQ(1, list->GetCurrentIndex());
    EXPECT_EQ(wxT("two.avi"), player->GetTitle());
    page->GetSingleView()->ShowNext();
    EXPECT_EQ(0, list->GetCurrentIndex()) << "Next on the last item shows the first";
    page->GetSingleView()->ShowPrevious();
    EXPECT_EQ(1, list->GetCurrentIndex()) << "Previous on the first item shows the last";
}

TEST_F(VideoPageTest, RemovedDrivePausesOnlyItsOwnVideo)
{
    AddClip(wxT("drive.avi"), 2);
    ShowList();
    page->ShowView(6231);
    ASSERT_TRUE(PumpUntil([&] { return page->GetPlayback().loadState == VIDEO_LOADED; }, "the clip to load"));
    wxQueueEvent(page->GetSingleView()->GetPlayer(), new wxCommandEvent(wxEVT_BUTTON, kPlayId));
    ASSERT_TRUE(PumpUntil([&] { return State() == wxMEDIASTATE_PLAYING; }, "the clip to play"));

    // ProcessEvent handles the event before it returns, so the event can live on the stack and the
    // state can be checked right after it.
    wxCommandEvent other(EVT_VIDEO_NOTIFY, 0);
    other.SetString(wxT("/media/elsewhere"));
    page->GetEventHandler()->ProcessEvent(other);
    EXPECT_EQ(wxMEDIASTATE_PLAYING, State()) << "another drive leaves it alone";

    wxCommandEvent gone(EVT_VIDEO_NOTIFY, 0);
    // MakeClip puts its files in the clips folder below GuiTestRoot(). For a root such as /tmp/run
    // this gives /TMP/RUN/CLIPS, which must still match /tmp/run/clips/drive.avi.
    gone.SetString(GuiTestRoot().Upper() + wxT("/CLIPS"));
    page->GetEventHandler()->ProcessEvent(gone);
    EXPECT_TRUE(PumpUntil([&] { return State() != wxMEDIASTATE_PLAYING; }, "the player to pause"))
        << "the case of the path does not count";
}
