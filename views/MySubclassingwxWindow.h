// The bindings on the picture of the media control through which a player gets the clicks and keys
// of the video: keys go to the player, a left press focuses the picture, a double click asks the
// player for EVT_VIDEO_WINDOW_DCLICK and a right press opens the page's context menu. They hold on
// the picture window and every window inside it, and only while the hook has a player.
#pragma once

#include <vector>

class wxKeyEvent;
class wxMouseEvent;
class wxWindow;
class wxWindowDestroyEvent;

class MySubclassingwxWindow
{
public:
    explicit MySubclassingwxWindow(wxWindow* videoWindow);
    ~MySubclassingwxWindow();
    MySubclassingwxWindow(const MySubclassingwxWindow&) = delete;
    MySubclassingwxWindow& operator=(const MySubclassingwxWindow&) = delete;

    void SetPlayer(wxWindow* player) { this->player = player; }
    wxWindow* GetPlayer() const { return player; }
    wxWindow* GetVideoWindow() const { return videoWindow; }

    // The window a player hooks: the media control's picture. The toolkit draws the video into the
    // control's own window here, so that is where the clicks arrive.
    static wxWindow* FindVideoWindow(wxWindow* mediaControl);

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnWindowDestroyed(wxWindowDestroyEvent& event);

    wxWindow* videoWindow;
    wxWindow* player = nullptr;
    std::vector<wxWindow*> hooked;
};
