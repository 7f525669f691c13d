// The small skinned window a long operation shows while it works: a busy animation, a
// message and "Cancel", which only tells the owner. A frame, so the program stays live.
#pragma once

#include <wx/frame.h>

class ZKAnimateCtl;
class wxTrnspStaticText;

class ProgressDialog : public wxFrame
{
public:
    static constexpr int kWindowId = 10712;

    ProgressDialog(wxWindow* parent, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE);

    void SetMessage(const wxString& text);
    // Widens the window, centred again, so that the message shows whole (a message set keeps the width).
    void WidenToMessage();

    wxTrnspStaticText* GetMessageText() const { return message; }
    ZKAnimateCtl* GetAnimation() const { return animation; }

private:
    void OnCancel(wxCommandEvent& event);

    ZKAnimateCtl* animation = nullptr;
    wxTrnspStaticText* message = nullptr;

    wxDECLARE_EVENT_TABLE();
};
