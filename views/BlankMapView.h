// The photo page's map view until the map itself arrives: an empty view in the page's background.
#pragma once

#include <wx/window.h>

#include "ui/content/ControlBase.h"

class BlankMapView : public wxWindow, public ControlBase
{
public:
    BlankMapView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                 const wxString& name);

    wxSize GetClientSize() const override { return wxSize(320, 240); }
};
