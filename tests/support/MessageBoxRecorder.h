// Answers modal message boxes instead of the user while it lives, recording each; other modal dialogs
// are shown as usual or, when asked, ended at once with the answer given.
#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

class MessageBoxRecorder : public wxModalDialogHook
{
public:
    struct Box
    {
        wxString message;
        wxString title;
    };

    // otherDialogs: wxID_NONE shows them; any other id is their answer. messageAnswer: the button the
    // message boxes get (wxID_YES or wxID_NO for questions).
    explicit MessageBoxRecorder(int otherDialogs = wxID_NONE, int messageAnswer = wxID_OK)
        : otherAnswer(otherDialogs), messageAnswer(messageAnswer)
    {
        Register();
    }
    ~MessageBoxRecorder() override { Unregister(); }

    std::vector<Box> boxes;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            boxes.push_back({box->GetMessage(), box->GetTitle()});
            return messageAnswer;
        }
        return otherAnswer;
    }
    void Exit(wxDialog*) override {}

private:
    int otherAnswer;
    int messageAnswer;
};
