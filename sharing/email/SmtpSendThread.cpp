/*
 * Runs one mail send on a detached wxThread and keeps the page's handle on it. MailSendRun creates
 * the thread; Entry does the sending and OnExit queues the result, both on the worker, so sent and
 * reason need no lock. The page then passes that event to Finish, which drops the pointer without
 * deleting it, since a detached thread frees itself.
 */
#include "sharing/email/SmtpSendThread.h"

#include "app/common/ProgramEvents.h"
#include "app/common/TextUtils.h"
#include "app/common/ThreadRegistry.h"

SmtpSendThread::SmtpSendThread(wxEvtHandler* page, wxEvtHandler* mainWindow, SmtpAccount account,
                               MailMessage message, int runId)
    : wxThread(wxTHREAD_DETACHED), page(page), mainWindow(mainWindow), account(std::move(account)),
      message(std::move(message)), runId(runId)
{
}

bool SmtpSendThread::Start() { return RunRegisteredThread(this); }

void SmtpSendThread::Stop()
{
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->DeleteThread(this);
}

wxThread::ExitCode SmtpSendThread::Entry()
{
    if (mainWindow) {
        auto* sending = new wxCommandEvent(EVT_MAIL_SENDING, 0);
        sending->SetString(FromUtf8Text(message.recipients));
        wxQueueEvent(mainWindow, sending);
    }
    sent = SendSmtpMail(account, message, &reason, [this] { return TestDestroy(); });
    return nullptr;
}

void SmtpSendThread::OnExit()
{
    if (mainWindow)
        wxQueueEvent(mainWindow, new wxCommandEvent(EVT_MAIL_DONE, 0));
    auto* done = new wxCommandEvent(EVT_MAIL_DONE, 0);
    done->SetInt(runId);
    done->SetExtraLong(sent ? 1 : 0);
    done->SetString(FromNarrowString(reason));
    wxQueueEvent(page, done);
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->Remove(this);
}

bool MailSendRun::Start(wxEvtHandler* page, wxEvtHandler* mainWindow, const SmtpAccount& account,
                        const MailMessage& message)
{
    if (worker)
        return false;
    auto* thread = new SmtpSendThread(page, mainWindow, account, message, ++runId);
    if (!thread->Start()) {
        // A thread that did not start will not free itself, so it is deleted here.
        delete thread;
        return false;
    }
    worker = thread;
    return true;
}

void MailSendRun::Cancel()
{
    if (!worker)
        return;
    worker->Stop();
    worker = nullptr;
}

bool MailSendRun::Finish(const wxCommandEvent& done, bool& sent, wxString* error)
{
    // A cancelled run may already have queued its end. If run 1 is cancelled and run 2 started,
    // the late event carries 1, differs from runId 2 and leaves the new worker alone.
    if (!worker || done.GetInt() != runId)
        return false;
    worker = nullptr;
    sent = done.GetExtraLong() != 0;
    if (error)
        *error = done.GetString();
    return true;
}
