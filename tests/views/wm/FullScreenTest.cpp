// What needs a window manager, on a display of its own with openbox: the slide show covers the whole
// screen and goes away with a key.
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "library/ContentItemList.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "views/SlideShowPlayer.h"

namespace {

bool WindowManagerRuns()
{
    wxArrayString output;
    wxArrayString errors;
    wxExecute(wxT("xprop -root _NET_SUPPORTING_WM_CHECK"), output, errors, wxEXEC_SYNC);
    return !output.empty() && output[0].Contains(wxT("window id"));
}

}  // namespace

TEST(FullScreen, SlideShowCoversTheScreenUnderAWindowManager)
{
    ASSERT_TRUE(WindowManagerRuns()) << "run through scripts/with-window-manager";
    PhotoSource source;
    source.Add({640, 480, ""});
    source.Add({480, 640, ""});
    wxFrame* owner = new wxFrame(nullptr, wxID_ANY, wxT("owner"), wxPoint(0, 0), wxSize(400, 300));
    owner->Show();
    SlideShowPlayer* player = new SlideShowPlayer(source.list, nullptr, nullptr, 5, wxString());
    const wxRect screen = wxDisplay(0u).GetGeometry();
    // The client area's origin on the screen comes from the display server, not from the toolkit's
    // guess of the decorations.
    const auto covers = [&] {
        return player->ClientToScreen(wxPoint(0, 0)) == screen.GetPosition() &&
               player->GetClientSize() == screen.GetSize();
    };
    const bool covered = PumpUntil(covers, "the show to cover the screen");
    const wxPoint origin = player->ClientToScreen(wxPoint(0, 0));
    EXPECT_TRUE(covered) << origin.x << "," << origin.y << " " << player->GetClientSize().x << "x"
                         << player->GetClientSize().y;
    EXPECT_TRUE(player->IsFullScreen());
    EXPECT_TRUE(player->IsActive() || player->HasFocus() || player->FindFocus() == player);
    Screenshot(wxT("slideshow_fullscreen"));

    PressKey(player, 'Q', false, false, true);
    EXPECT_TRUE(player->HasEnded());
    ASSERT_TRUE(PumpUntil(
        [] {
            for (wxWindow* window : wxTopLevelWindows)
                if (dynamic_cast<SlideShowPlayer*>(window))
                    return false;
            return true;
        },
        "the show to close itself"))
        << "a show without an owner closes itself";
    owner->Destroy();
    Drain();
}
