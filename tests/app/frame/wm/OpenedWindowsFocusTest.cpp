// Under a window manager, as a user meets it: every window a command opens comes up in front of the main
// window and takes the keyboard focus, whether the command came from a home page tile or a menu.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/AppController.h"
#include "app/VynFrame.h"
#include "app/common/ProgramEvents.h"
#include "library/DlgCreateAlbum.h"
#include "library/VynTreeCtl.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/support/WindowManagerRuns.h"

namespace {

using frametest::Frame;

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


// The window the window manager calls active (_NET_ACTIVE_WINDOW on the root window).
bool WindowManagerCallsActive(wxWindow* window)
{
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GdkWindow* active = gdk_screen_get_active_window(gdk_screen_get_default());
    G_GNUC_END_IGNORE_DEPRECATIONS
    const bool same = active && active == gtk_widget_get_window(window->GetHandle());
    if (active)
        g_object_unref(active);
    return same;
}

// Lets every modal dialog show, noting the one shown last.
class ModalDialogs : public wxModalDialogHook
{
public:
    ModalDialogs() { Register(); }
    ~ModalDialogs() override { Unregister(); }
    wxDialog* shown = nullptr;

protected:
    int Enter(wxDialog* dialog) override
    {
        shown = dialog;
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (shown == dialog)
            shown = nullptr;
    }
};

// The modal dialogs the menu commands open: each is the active window with the keyboard focus in it, as
// the window manager and the toolkit both say; the album dialog takes a name typed at once and Enter.
TEST(OpenedWindows, ModalDialogsComeToTheFrontWithTheFocus)
{
    ASSERT_TRUE(WindowManagerRuns()) << "run through scripts/with-window-manager";
    AppController* controller = AppController::Get();
    ASSERT_TRUE(PumpUntil([&] { return !controller->IsImportRunning(); }, "the first-run import to end"));
    const struct {
        const char* what;
        int menuId;
    } cases[] = {
        {"create_album", VynFrame::ID_CREATE_ALBUM}, {"language", VynFrame::ID_LANGUAGE},
        {"about", VynFrame::ID_ABOUT},               {"updates", VynFrame::ID_UPDATES},
        {"folder_import", VynFrame::ID_FOLDER_IMPORT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
        controller->SetMode(1);
        frametest::Tree()->SelectItem(controller->FindNodeItem(controller->GetDatabaseNode()));
        frametest::Pump(3);
        UseTheMainWindow();
        ModalDialogs dialogs;
        bool inFront = false;
        bool typed = false;
        wxString typedName;
        wxStopWatch clock;
        wxTimer driver;
        const bool album = c.menuId == VynFrame::ID_CREATE_ALBUM;
        bool busy = false;
        driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            wxDialog* dialog = dialogs.shown;
            // The screenshot runs events: a tick inside it would type while its command holds the windows
            // disabled, where the keys are lost.
            if (busy || !dialog || !dialog->IsShown())
                return;
            busy = true;
            struct Done {
                bool& flag;
                ~Done() { flag = false; }
            } done{busy};
            wxWindow* focus = wxWindow::FindFocus();
            const bool front = dialog->IsActive() && focus && wxGetTopLevelParent(focus) == dialog &&
                               WindowManagerCallsActive(dialog);
            if (front && !inFront) {
                inFront = true;
                frametest::Screenshot((std::string("modal_") + c.what).c_str());
            }
            auto* albumDialog = dynamic_cast<DlgCreateAlbum*>(dialog);
            if (inFront && albumDialog && !typed) {
                EXPECT_EQ(albumDialog->GetNameField(), focus) << "the name field has the focus";
                typed = true;
                wxUIActionSimulator().Text("Summer");
            } else if (typed && albumDialog && albumDialog->GetNameField()->GetValue() == wxT("Summer")) {
                wxUIActionSimulator().Char(WXK_RETURN);
                driver.Stop();
            } else if ((inFront && !albumDialog) || clock.Time() > 60000) {
                if (albumDialog)
                    typedName = albumDialog->GetNameField()->GetValue();
                driver.Stop();
                dialog->EndModal(wxID_CANCEL);  // inFront, or a minute waited for it
            }
        });
        driver.Start(50);
        wxQueueEvent(Frame()->GetEventHandler(), new wxCommandEvent(wxEVT_MENU, c.menuId));
        EXPECT_TRUE(PumpUntil([&] { return !driver.IsRunning() && !dialogs.shown; }, "the dialog to open and close"));
        driver.Stop();
        if (dialogs.shown && dialogs.shown->IsModal())
            dialogs.shown->EndModal(wxID_CANCEL);
        EXPECT_TRUE(inFront) << "the window manager and the toolkit call the dialog active";
        if (album) {
            bool made = false;
            for (VynTreeItem* row = controller->FindNodeItem(controller->GetDatabaseNode())->GetFirstChild(); row;
                 row = row->GetNext())
                made = made || row->GetLabel() == wxT("Summer");
            EXPECT_TRUE(made) << "Enter pressed OK and the album was made; the field held \"" << typedName << "\"";
        }
        frametest::CloseOtherWindows();
    }
}

}  // namespace
