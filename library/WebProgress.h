// The panel under the navigation tree shown while a web-service source signs in or loads its data: a
// message above a running barber-pole animation.
#pragma once
#include <wx/panel.h>

class ZKAnimateCtl;
class ZKTrnspStaticText;

// The layout both network progress panels share: the framed message and the animation.
struct NetworkProgressParts {
    ZKTrnspStaticText* messageText = nullptr;
    ZKAnimateCtl* animation = nullptr;
};
NetworkProgressParts BuildNetworkProgress(wxPanel* panel, const wxString& textKey);
// Shows or hides the panel, running its animation only while it is shown.
bool ShowNetworkProgress(wxPanel* panel, ZKAnimateCtl* animation, bool show);
// The translated format with the event's text in place of its "%s".
wxString FormatProgressMessage(const wxString& format, const wxString& value);

class WebProgress : public wxPanel {
public:
    WebProgress(wxWindow* parent, wxWindowID id);

    bool Show(bool show = true) override;
    ZKTrnspStaticText* GetMessageText() const { return parts.messageText; }
    ZKAnimateCtl* GetAnimation() const { return parts.animation; }

private:
    void OnLogin(wxCommandEvent& event);
    void OnLoading(wxCommandEvent& event);
    void SetMessage(const wxString& text);

    NetworkProgressParts parts;
};
