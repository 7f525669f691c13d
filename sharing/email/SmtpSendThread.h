// The SMTP send of the compose page on a worker, so that the windows keep working while the server is
// reached, the login made and the attachments go out. The worker tells the main window as the send
// begins and ends (EVT_MAIL_SENDING, EVT_MAIL_DONE) and gives the page its result in EVT_MAIL_DONE too:
// the run's number in the int, 1 or 0 in the extra long for sent or not, the reason in the string.
#pragma once
#include <vector>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>

#include "platform/mail/SmtpMail.h"

class SmtpSendThread : public wxThread {
public:
    SmtpSendThread(wxEvtHandler* page, wxEvtHandler* mainWindow, SmtpAccount account, MailMessage message,
                   int runId);

    // False (and not running) when the worker could not start; the caller then deletes it.
    bool Start();
    // Ends the exchange with the server and waits until the worker has ended (the object is gone afterwards).
    void Stop();

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    wxEvtHandler* page;
    wxEvtHandler* mainWindow;  // may be null
    SmtpAccount account;
    MailMessage message;
    int runId;
    bool sent = false;
    std::string reason;
};

// One page's send: at most one worker at a time.
class MailSendRun {
public:
    ~MailSendRun() { Cancel(); }

    // False when a send is running already or the worker cannot start.
    bool Start(wxEvtHandler* page, wxEvtHandler* mainWindow, const SmtpAccount& account, const MailMessage& message);
    // Stops the worker (waiting for it); its end is then no longer current.
    void Cancel();
    bool IsRunning() const { return worker != nullptr; }
    // On EVT_MAIL_DONE: false for the end of a send that is no longer current; otherwise whether the
    // server took the message, with the reason in *error when not, and the page is idle again.
    bool Finish(const wxCommandEvent& done, bool& sent, wxString* error);

private:
    SmtpSendThread* worker = nullptr;
    int runId = 0;
};
