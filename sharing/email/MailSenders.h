// The two ways the e-mail wizard sends photos: handed to the desktop mail client (Simple MAPI), or
// sent through the chosen provider's SMTP server. Both block the calling thread (the compose page sends
// on a worker, SmtpSendThread).
#pragma once
#include <vector>
#include <wx/string.h>

#include "platform/mail/SmtpMail.h"
#include "sharing/email/MailSettings.h"

// False when the client could not be started or refused the message.
bool SendWithMailClient(const wxString& subject, const std::vector<wxString>& attachments, const wxString& body);
// False with the reason in *error when the server did not take the message.
bool SendWithSmtp(const wxString& recipient, const wxString& subject, const std::vector<wxString>& attachments,
                  const wxString& body, const MailProvider& provider, wxString* error = nullptr);
// The message SendWithSmtp sends.
MailMessage MailMessageFor(const wxString& recipient, const wxString& subject,
                           const std::vector<wxString>& attachments, const wxString& body);
// How a provider's settings reach the server: SSL on port 465 is implicit TLS, SSL elsewhere STARTTLS.
SmtpAccount SmtpAccountFor(const MailProvider& provider);
