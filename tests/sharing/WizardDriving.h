// Driving the upload window and the transfer window under a real display: events pumped, the wizard's
// closing notices, a radio button chosen as a click does, and a screenshot of the screen once the windows
// have drawn (only with VYN_SCREENSHOT_DIR set).
#pragma once
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/utils.h>

#include <string>
#include <utility>
#include <vector>

#include "app/common/ProgramEvents.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/PumpUntil.h"

inline void Pump() { PumpGuiEvents(); }

// Records the wizard's closing notices to its parent.
struct NoticeFrame : wxFrame {
    NoticeFrame() : wxFrame(nullptr, wxID_ANY, wxT("parent"))
    {
        Bind(EVT_UPLOAD_DIALOG_CLOSED,
            [this](wxCommandEvent& event) { notices.emplace_back(event.GetInt(), event.GetClientData()); });
    }
    std::vector<std::pair<int, void*>> notices;
};

// The radio button chosen as a click chooses it.
inline bool Choose(wxWindow* window, int id)
{
    auto* button = dynamic_cast<wxRadioButton*>(window->FindWindow(id));
    if (!button)
        return false;
    button->SetValue(true);
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, id);
    chosen.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(chosen);
    return true;
}

// The whole screen into <VYN_SCREENSHOT_DIR>/<name>.png after about a second of drawing (of the window,
// or of every top-level window).
inline void ScreenShot(wxWindow* window, const std::string& name)
{
    wxString folder;
    if (!wxGetEnv(wxT("VYN_SCREENSHOT_DIR"), &folder) || folder.empty())
        return;
    for (int i = 0; i < 50; ++i) {
        wxYield();
        if (window)
            window->Update();
        else
            for (wxWindow* top : wxTopLevelWindows)
                top->Update();
        wxMilliSleep(20);
    }
    wxArrayString output;
    wxExecute(wxT("import -window root ") + folder + wxT("/") + wxString::FromUTF8(name) + wxT(".png"), output,
        wxEXEC_SYNC);
}
