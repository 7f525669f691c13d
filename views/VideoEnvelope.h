// The videos page. Until the video views and players arrive it shows the items as a plain
// list; nothing plays, so the play state is always 0.
#pragma once

#include "views/ItemListPage.h"

class VideoEnvelope : public ItemListPage
{
public:
    VideoEnvelope(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0,
                  const wxString& name = wxT("VideoEnvelope"));

    void Deactivate() override;

    // The play state of the page's current player; 0 without one.
    int GetPlayerState() const { return 0; }

private:
    void OnCommand(wxCommandEvent& event);
    void OnVideoCommand(wxCommandEvent& event);
    void OnVideoNotify(wxCommandEvent& event);
};
