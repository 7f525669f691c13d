// The panel under the navigation tree shown while an e-mail is being sent.
#pragma once
#include <wx/panel.h>

#include "library/WebProgress.h"

class MailProgress : public wxPanel {
public:
    MailProgress(wxWindow* parent, wxWindowID id);

    bool Show(bool show = true) override;
    ZKTrnspStaticText* GetMessageText() const { return parts.messageText; }
    ZKAnimateCtl* GetAnimation() const { return parts.animation; }

private:
    void OnSending(wxCommandEvent& event);

    NetworkProgressParts parts;
};
