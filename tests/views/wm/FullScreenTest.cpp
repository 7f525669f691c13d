// What needs a window manager, on a display of its own with openbox: the slide show covers the whole
// screen and goes away with a key.
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "library/ContentItemList.h"
#include "tests/support/WindowManagerRuns.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "views/SlideShow.h"
#include "views/SlideShowPlayer.h"

namespace {

// A landscape and a portrait photo, and a window that stands for the main window.
class FullScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WindowManagerRuns()) << "run through scripts/with-window-manager";
        source.Add({640, 480, ""});
        source.Add({480, 640, ""});
        owner = new wxFrame(nullptr, wxID_ANY, wxT("owner"), wxPoint(0, 0), wxSize(400, 300));
        owner->Show();
    }
    void TearDown() override
    {
        if (owner)
            owner->Destroy();
        Drain();
    }
    PhotoSource source;
    wxFrame* owner = nullptr;
};

}  // namespace

TEST_F(FullScreen, SlideShowCoversTheScreenUnderAWindowManager)
{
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
    EXPECT_TRUE(player->IsActive());
    EXPECT_EQ(player->GetCanvas(), wxWindow::FindFocus()) << "the show has the focus";
    EXPECT_TRUE(PumpUntil([&] { return player->IsShowingSlide(); }, "the first photo to show"));
    Screenshot(wxT("slideshow_fullscreen"));

    PressKey(player->GetCanvas(), 'Q');
    PressKey(player->GetCanvas(), 'Q', false, false, true);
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
}

// Keys pressed as a user presses them, through the display server into the show that Play opened: each
// ends it and the settings window stays.
TEST_F(FullScreen, TheSlideShowStopsFromTheKeyboard)
{
    SlideShow* settings = SlideShow::Open(source.list, owner);
    ASSERT_TRUE(settings);
    const struct {
        int key;
        const char* name;
    } keys[] = {{WXK_ESCAPE, "Escape"}, {WXK_SPACE, "Space"}, {'q', "Q"}, {WXK_RETURN, "Return"}};
    for (const auto& key : keys) {
        ASSERT_TRUE(settings->Play());
        SlideShowPlayer* player = settings->GetPlayer();
        ASSERT_TRUE(player);
        ASSERT_TRUE(PumpUntil([&] { return player->IsActive(); }, "the show to be active"));
        player->GetTimer().Stop();  // only the key may end it
        wxUIActionSimulator user;
        user.Char(key.key);
        EXPECT_TRUE(PumpUntil([&] { return !settings->GetPlayer(); }, std::string(key.name) + " to end the show"));
        if (settings->GetPlayer())
            settings->GetPlayer()->End();
        Drain();
    }
    settings->Destroy();
}
