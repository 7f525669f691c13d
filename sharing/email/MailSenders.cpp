/*
 * Turns the wizard's subject, photos and text into one outgoing mail, by either of two routes.
 * SendWithMailClient drives a MAPISender through load, fill and send; SendWithSmtp builds an
 * account and a message with the two helper functions and passes both to SendSmtpMail.
 */
#include "sharing/email/MailSenders.h"

#include <wx/filefn.h>

#include "app/common/NetworkUtils.h"
#include "app/common/TextUtils.h"
#include "sharing/email/MAPISender.h"

bool SendWithMailClient(const wxString& subject, const std::vector<wxString>& attachments, const wxString& body)
{
    // Simple MAPI calls can change the process's working directory, so it is noted before loading
    // and put back after Send.
    const wxString directory = wxGetCwd();
    MAPISender sender(body);
    // LoadMapi is true even when the logon failed, hence the second test.
    if (!sender.LoadMapi() || !sender.IsLoggedOn())
        return false;
    sender.SetSubject(subject);
    for (const wxString& path : attachments)
        sender.AddAttachment(path, wxString());
    // Nothing is listed for deletion, because the client may still read the attachments after this
    // returns.
    const bool sent = sender.Send({});
    wxSetWorkingDirectory(directory);
    return sent;
}

SmtpAccount SmtpAccountFor(const MailProvider& provider)
{
    SmtpAccount account;
    account.server = ToNarrowString(provider.server);
    account.port = provider.port;
    // With SSL on, port 465 gives ImplicitTls and 587 gives StartTls; with SSL off the port does
    // not matter and the result is None.
    account.security = !provider.ssl            ? SmtpSecurity::None
                       : provider.port == 465   ? SmtpSecurity::ImplicitTls
                                                : SmtpSecurity::StartTls;
    account.authenticate = provider.authentication;
    account.login = ToNarrowString(provider.login);
    account.sender = ToNarrowString(provider.address);
    account.password = ToNarrowString(provider.password);
    account.caBundle = ToNarrowString(GetNetworkSettings().caBundle);
    account.connectTimeoutSeconds = 60;
    account.stallTimeoutSeconds = 60;
    account.totalTimeoutSeconds = 600;
    return account;
}

MailMessage MailMessageFor(const wxString& recipient, const wxString& subject,
                           const std::vector<wxString>& attachments, const wxString& body)
{
    MailMessage message;
    message.recipients = ToNarrowString(recipient);
    message.subject = ToNarrowString(subject);
    message.body = ToNarrowString(body);
    // Paths take the file system's encoding through fn_str, unlike the text fields above.
    for (const wxString& path : attachments)
        message.attachments.push_back(std::string(path.fn_str()));
    return message;
}

bool SendWithSmtp(const wxString& recipient, const wxString& subject, const std::vector<wxString>& attachments,
                  const wxString& body, const MailProvider& provider, wxString* error)
{
    std::string reason;
    if (SendSmtpMail(SmtpAccountFor(provider), MailMessageFor(recipient, subject, attachments, body), &reason))
        return true;
    if (error)
        *error = FromNarrowString(reason);
    return false;
}
