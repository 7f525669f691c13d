#include "views/FullscreenVideoControl.h"

#include <wx/sizer.h>

#include "ui/ZKBitmapButton.h"
#include "views/ScrolledVideoPlayerControl.h"
#include "views/VideoPlaybackContext.h"
#include "views/VideoPlayer.h"

FullscreenVideoControl::FullscreenVideoControl(VideoPlayer* player, wxWindow* parent, wxWindowID id,
                                               const wxString& title, const wxPoint& position, const wxSize& size,
                                               long style, const wxString& name)
    : player(player)
{
    // A window manager may fullscreen only a window it may resize (openbox refuses a fixed-size dialog and
    // leaves it framed, a title bar short of the screen).
    if (!Create(parent, id, wxGetTranslation(title), position, size, style | wxRESIZE_BORDER, name))
        return;
    if (!player || !player->Reparent(this))
        return;
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(player, 1, wxEXPAND);
    SetSizer(sizer);
    for (int id : {kFitId, kActualSizeId})
        if (ZKBitmapButton* tool = wxDynamicCast(player->GetTool(id), ZKBitmapButton))
            tool->SetDisabledLook(false);
    Bind(wxEVT_UPDATE_UI, &FullscreenVideoControl::OnUpdateFitTools, this, kFitId, kActualSizeId);
    Bind(wxEVT_UPDATE_UI, &FullscreenVideoControl::OnUpdateFullScreen, this, kFullScreenId);
    // Without a window manager the full-screen request alone changes nothing: the dialog covers the
    // display itself.
    SetSize(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
    ShowFullScreen(true, wxFULLSCREEN_ALL);
    Layout();
    if (VideoPlaybackContext* playback = player->GetPlayback())
        ScrolledVideoPlayerControl::RedrawStillPicture(playback->media);
    player->SetFocusIgnoringChildren();
    created = true;
}

FullscreenVideoControl::~FullscreenVideoControl()
{
    // The player goes home before this; the sizer must not reach it any more.
    if (GetSizer())
        GetSizer()->Detach(player);
    if (IsFullScreen())
        ShowFullScreen(false);
}

int FullscreenVideoControl::ShowModal()
{
    player->SetFocusIgnoringChildren();
    return wxDialog::ShowModal();
}

void FullscreenVideoControl::OnUpdateFitTools(wxUpdateUIEvent& event)
{
    event.Enable(true);
}

void FullscreenVideoControl::OnUpdateFullScreen(wxUpdateUIEvent& event)
{
    event.Enable(false);
}
