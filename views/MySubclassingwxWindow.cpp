/*
 * Routes mouse and key input from a video picture to the player and its page. The constructor
 * gathers the picture window and its descendants into hooked and binds the same five handlers on
 * each; the destructor unbinds whatever is still in that list. Without a player the input handlers
 * skip the event, so the window's normal handling goes on. Windows that are destroyed first drop
 * out of hooked, which keeps the destructor from touching them.
 */
#include "views/MySubclassingwxWindow.h"

#include <algorithm>
#include <wx/window.h>

#include "app/common/ProgramEvents.h"

namespace {

// Walks the tree depth first, parent before children. Only windows that exist at this moment are
// gathered; a child created later gets no bindings of its own.
void CollectWindows(wxWindow* window, std::vector<wxWindow*>& windows)
{
    windows.push_back(window);
    for (wxWindow* child : window->GetChildren())
        CollectWindows(child, windows);
}

}  // namespace

MySubclassingwxWindow::MySubclassingwxWindow(wxWindow* videoWindow) : videoWindow(videoWindow)
{
    // With no picture, hooked stays empty and the destructor has nothing to unbind.
    if (!videoWindow)
        return;
    CollectWindows(videoWindow, hooked);
    for (wxWindow* window : hooked) {
        window->Bind(wxEVT_KEY_DOWN, &MySubclassingwxWindow::OnKeyDown, this);
        window->Bind(wxEVT_LEFT_DOWN, &MySubclassingwxWindow::OnLeftDown, this);
        window->Bind(wxEVT_LEFT_DCLICK, &MySubclassingwxWindow::OnLeftDoubleClick, this);
        window->Bind(wxEVT_RIGHT_DOWN, &MySubclassingwxWindow::OnRightDown, this);
        // A picture window that goes first takes its bindings with it; the hook must not undo them later.
        window->Bind(wxEVT_DESTROY, &MySubclassingwxWindow::OnWindowDestroyed, this);
    }
}

MySubclassingwxWindow::~MySubclassingwxWindow()
{
    for (wxWindow* window : hooked) {
        window->Unbind(wxEVT_KEY_DOWN, &MySubclassingwxWindow::OnKeyDown, this);
        window->Unbind(wxEVT_LEFT_DOWN, &MySubclassingwxWindow::OnLeftDown, this);
        window->Unbind(wxEVT_LEFT_DCLICK, &MySubclassingwxWindow::OnLeftDoubleClick, this);
        window->Unbind(wxEVT_RIGHT_DOWN, &MySubclassingwxWindow::OnRightDown, this);
        window->Unbind(wxEVT_DESTROY, &MySubclassingwxWindow::OnWindowDestroyed, this);
    }
}

void MySubclassingwxWindow::OnWindowDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    wxWindow* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    // Destroy events climb to parent windows, so this handler can meet a window already dropped
    // from the list, or a child that was never in it. Both end here.
    if (std::find(hooked.begin(), hooked.end(), window) == hooked.end())
        return;
    hooked.erase(std::remove(hooked.begin(), hooked.end(), window), hooked.end());
    if (window == videoWindow)
        videoWindow = nullptr;
}

wxWindow* MySubclassingwxWindow::FindVideoWindow(wxWindow* mediaControl)
{
    return mediaControl;
}

void MySubclassingwxWindow::OnKeyDown(wxKeyEvent& event)
{
    if (!player) {
        event.Skip();
        return;
    }
    // The player gets a copy bearing its own object and id, as if the key had been pressed there.
    // The original is not skipped, so the picture does not handle it as well.
    wxKeyEvent copy(event);
    copy.SetEventObject(player);
    copy.SetId(player->GetId());
    player->GetEventHandler()->ProcessEvent(copy);
}

void MySubclassingwxWindow::OnLeftDown(wxMouseEvent& event)
{
    if (!player) {
        event.Skip();
        return;
    }
    if (wxWindow* window = wxDynamicCast(event.GetEventObject(), wxWindow))
        window->SetFocus();
}

void MySubclassingwxWindow::OnLeftDoubleClick(wxMouseEvent& event)
{
    if (!player) {
        event.Skip();
        return;
    }
    // Queued, so the player acts after this mouse handler has returned; the queue takes ownership
    // of the event.
    wxQueueEvent(player, new wxCommandEvent(EVT_VIDEO_WINDOW_DCLICK, 0));
}

void MySubclassingwxWindow::OnRightDown(wxMouseEvent& event)
{
    if (!player) {
        event.Skip();
        return;
    }
    // The page is the player's grandparent; with no such window the press is swallowed without a
    // menu.
    wxWindow* page = player->GetParent() ? player->GetParent()->GetParent() : nullptr;
    wxWindow* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (!page || !window)
        return;
    // A context menu event carries screen coordinates, while the mouse position is relative to the
    // window that was pressed.
    wxContextMenuEvent* menu = new wxContextMenuEvent(wxEVT_CONTEXT_MENU, 0, window->ClientToScreen(event.GetPosition()));
    menu->SetEventObject(page);
    wxQueueEvent(page, menu);
}
