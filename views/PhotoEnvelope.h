// The photos page. Until the photo views arrive it shows the items as a plain list; the photo
// commands of later features answer that they are not available yet.
#pragma once

#include "views/ItemListPage.h"

class PhotoEnvelope : public ItemListPage
{
public:
    PhotoEnvelope(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0,
                  const wxString& name = wxT("PhotoEnvelope"));

private:
    void OnCommand(wxCommandEvent& event);
    void OnContentActivated(wxCommandEvent& event);
    void OnTimelineFilter(wxCommandEvent& event);
};

// The command word a photo page command passes to the main frame, empty for none.
wxString PhotoCommandWord(int id);
