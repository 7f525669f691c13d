// The modal dialog over the whole screen into which the single view's player moves itself, tools
// and all, while it plays full screen. Its end code says how the player goes on: 10 fitted, 11 at the
// video's own size, anything else as before.
#pragma once

#include <wx/dialog.h>

class VideoPlayer;

class FullscreenVideoControl : public wxDialog
{
public:
    FullscreenVideoControl(VideoPlayer* player, wxWindow* parent, wxWindowID id, const wxString& title,
                           const wxPoint& position, const wxSize& size, long style, const wxString& name);
    ~FullscreenVideoControl() override;

    bool IsCreated() const { return created; }
    int ShowModal() override;
    VideoPlayer* GetPlayer() const { return player; }

private:
    void OnUpdateFitTools(wxUpdateUIEvent& event);
    void OnUpdateFullScreen(wxUpdateUIEvent& event);

    VideoPlayer* player;
    bool created = false;
};
