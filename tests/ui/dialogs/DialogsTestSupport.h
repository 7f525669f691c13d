// Shared pieces of the dialog tests: a recorder that answers message boxes instead of the
// user, and event pumping.
#pragma once

#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

// Every modal message box shown while it lives is recorded and closed with OK at once.
class MessageBoxRecorder : public wxModalDialogHook
{
public:
    struct Box
    {
        wxString message;
        wxString title;
    };

    MessageBoxRecorder() { Register(); }
    ~MessageBoxRecorder() override { Unregister(); }

    std::vector<Box> boxes;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            boxes.push_back({box->GetMessage(), box->GetTitle()});
            return wxID_OK;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// Runs queued events and lets the display catch up.
inline void PumpEvents()
{
    for (int i = 0; i < 5; ++i) {
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (loop)
            while (loop->Pending())
                loop->Dispatch();
    }
}
