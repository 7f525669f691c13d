// Full-screen video under a window manager (openbox on a display of its own): the player covers the
// whole screen, nothing of the window beneath shows.
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "library/ContentItemList.h"
#include "library/NodeDB.h"
#include "library/NodeRegistry.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/WindowManagerRuns.h"
#include "tests/views/video/VideoTestSupport.h"
#include "views/FullscreenVideoControl.h"
#include "views/SingleVideoControl.h"
#include "views/VideoEnvelope.h"
#include "views/VideoPlaybackContext.h"
#include "views/VideoPlayer.h"

namespace {

std::string Describe(const wxRect& rect)
{
    return wxString::Format(wxT("%d,%d %dx%d"), rect.x, rect.y, rect.width, rect.height).utf8_string();
}

}  // namespace

TEST(VideoFullScreen, ThePlayerCoversTheWholeScreen)
{
    ASSERT_TRUE(WindowManagerRuns()) << "run through scripts/with-window-manager";
    NodeRegistry registry;
    NodeDB* database = new NodeDB();
    registry.AddNode(database);
    // The main window with its tools along the bottom, as the video page shows them.
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("videos"), wxPoint(0, 0), wxSize(900, 640));
    VideoEnvelope* page = new VideoEnvelope(frame, 6199);
    frame->Show();
    frame->SendSizeEvent();
    const wxString clip = MakeClip(wxT("wide.avi"), "320x240", 2, "-c:v mjpeg -q:v 2 -c:a pcm_s16le");
    ASSERT_TRUE(database->ImportVideoFile(clip));
    ContentItemList* list = database->GetItemList(2);
    page->Activate();
    DrainGuiEvents();
    page->ShowNodeContent(list);
    page->ShowView(6231);
    DrainGuiEvents();
    ASSERT_TRUE(PumpUntil([&] { return page->GetPlayback().loadState == VIDEO_LOADED; }, "the clip to load"));
    VideoPlayer* player = page->GetSingleView()->GetPlayer();

    const wxRect screen = wxDisplay(0u).GetGeometry();
    bool covered = false;
    wxRect dialogArea;
    wxRect playerArea;
    wxStopWatch clock;
    wxTimer timer;
    // The dialog is modal: the checks run on a timer inside its loop, for up to a minute.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        FullscreenVideoControl* dialog = player->GetFullscreenDialog();
        if (!dialog || !dialog->IsShown())
            return;
        // Positions as the display server has them, not the toolkit's guess of decorations.
        dialogArea = wxRect(dialog->ClientToScreen(wxPoint(0, 0)), dialog->GetClientSize());
        playerArea = wxRect(player->ClientToScreen(wxPoint(0, 0)), player->GetClientSize());
        covered = dialogArea == screen && playerArea == screen;
        if (covered || clock.Time() > 60000) {
            timer.Stop();
            Screenshot(wxT("video_fullscreen_wm.png"));
            dialog->EndModal(0);
        }
    });
    timer.Start(100);
    wxQueueEvent(player, new wxCommandEvent(wxEVT_BUTTON, kFullScreenId));
    EXPECT_TRUE(PumpUntil([&] { return !timer.IsRunning() && !player->IsFullScreen(); },
                          "full screen to cover the screen and end"));
    EXPECT_TRUE(covered) << "screen " << Describe(screen) << ", dialog " << Describe(dialogArea) << ", player "
                         << Describe(playerArea);
    page->ShowNodeContent(nullptr);
    frame->Destroy();
    PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, "every window to close");
}
