/*
 * Constructs the wxWindow base first, then passes the finished window to AttachWindow.
 */
#include "views/BlankMapView.h"

BlankMapView::BlankMapView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                           long style, const wxString& name)
    : wxWindow(parent, id, position, size, style, name)
{
    AttachWindow(this);
}
