/*
 * Fills a panel with the shared network progress parts and writes the string of each
 * EVT_MAIL_SENDING into its message label.
 */
#include "library/MailProgress.h"

#include "app/common/ProgramEvents.h"
#include "ui/ZKAnimateCtl.h"
#include "ui/ZKTrnspStaticText.h"

MailProgress::MailProgress(wxWindow* parent, wxWindowID id)
{
    if (!Create(parent, id, wxDefaultPosition, wxSize(-1, 90), 0, wxT("MailProgress")))
        return;
    parts = BuildNetworkProgress(this, wxT("Sending Email"));
    Bind(EVT_MAIL_SENDING, &MailProgress::OnSending, this);
}

bool MailProgress::Show(bool show) { return ShowNetworkProgress(this, parts.animation, show); }

void MailProgress::OnSending(wxCommandEvent& event)
{
    if (parts.messageText)
        parts.messageText->SetLabel(FormatProgressMessage(wxT("Sending email to %s."), event.GetString()));
    // The new text may be longer or shorter than the last, so the panel is laid out again.
    Layout();
}
