// Under a window manager, as a user meets it: every window a command opens comes up in front of the main
// window and takes the keyboard focus, whether the command came from a home page tile or a menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/VynFrame.h"
#include "app/common/ProgramEvents.h"
#include "tests/app/frame/FrameTestSupport.h"

namespace {

using frametest::Frame;

bool WindowManagerRuns()
{
    wxArrayString output;
    wxArrayString errors;
    wxExecute(wxT("xprop -root _NET_SUPPORTING_WM_CHECK"), output, errors, wxEXEC_SYNC);
    return !output.empty() && output[0].Contains(wxT("window id"));
}

wxTopLevelWindow* OpenedWindow()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (window != Frame() && window->IsShown())
            return dynamic_cast<wxTopLevelWindow*>(window);
    return nullptr;
}

// The user was last busy in the main window: a click on its status line, as the window manager sees it.
void UseTheMainWindow()
{
    Frame()->Raise();
    PumpUntil([] { return Frame()->IsActive(); }, "the main window to be active");
    wxUIActionSimulator user;
    const wxRect area = Frame()->GetScreenRect();
    user.MouseMove(area.GetLeft() + area.GetWidth() / 2, area.GetBottom() - 6);
    user.MouseClick();
    frametest::Pump(3);
}

struct Case {
    const char* what;
    const char* word;  // a home page tile's command, queued as the page queues it
    int menuId;        // otherwise a menu command
};

TEST(OpenedWindows, ComeToTheFrontWithTheFocus)
{
    ASSERT_TRUE(WindowManagerRuns()) << "run through scripts/with-window-manager";
    frametest::ModalRecorder boxes;
    const Case cases[] = {
        {"scrapbook", "ZKGO:SCRAPBOOK", 0},
        {"diary", "ZKGO:MYDIARY", 0},
        {"stickers", "ZKGO:STICKERS", 0},
        {"frame maker", "ZKGO:FRAMEMAKER", 0},
        {"gifts", "ZKGO:GIFTGENERATOR", 0},
        {"movie maker", "ZKGO:MOVIEMAKER", 0},
        {"tour", "ZKGO:TOUR", 0},
        {"help", nullptr, VynFrame::ID_HELP},
        {"web test", nullptr, VynFrame::ID_WEB_TEST},
        {"photo page's diary", nullptr, 6171},
        {"photo page's story book", nullptr, 6172},
        {"photo page's scrapbook", nullptr, 6170},
        {"photo page's stickers", nullptr, 6173},
        {"email", "ZKGO:EMAIL", 0},
        {"print", "ZKGO:PRINT", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.menuId >= 6170 && c.menuId <= 6173)
            frametest::SendWord(wxT("ZKGO:MANAGEPHOTOS"));
        UseTheMainWindow();
        if (c.word) {
            auto* event = new wxCommandEvent(EVT_ZKGO_COMMAND);
            event->SetString(wxString::FromUTF8(c.word));
            wxQueueEvent(Frame()->GetEventHandler(), event);
        } else {
            wxQueueEvent(Frame()->GetEventHandler(), new wxCommandEvent(wxEVT_MENU, c.menuId));
        }
        ASSERT_TRUE(PumpUntil([] { return OpenedWindow() != nullptr; }, "a window to open"));
        wxTopLevelWindow* opened = OpenedWindow();
        const bool inFront = PumpUntil(
            [&] {
                wxWindow* focus = wxWindow::FindFocus();
                return opened->IsActive() && focus && wxGetTopLevelParent(focus) == opened;
            },
            std::string("the ") + c.what + " window to be active with the focus");
        EXPECT_TRUE(inFront) << "active: " << opened->IsActive() << ", main window active: " << Frame()->IsActive();
        std::string shot = std::string("front_") + c.what;
        for (char& ch : shot)
            ch = ch == ' ' || ch == '\'' ? '_' : ch;
        frametest::Screenshot(shot.c_str());
        frametest::CloseOtherWindows();
    }
}

}  // namespace
