// The modal dialog of the web services' sign-in pages; it passes every address it sees
// to a listener, which may refuse it.
#pragma once

#include <wx/dialog.h>
#include <wx/intl.h>

#include "ui/BrowserEvents.h"

class ReloadEventCallbackClass;
class WebBrowser;

class WebBrowserDialog : public wxDialog, public BrowserEvents
{
public:
    static constexpr int kDialogId = 10028;
    static constexpr int kBrowserId = 6139;

    WebBrowserDialog(wxWindow* parent = nullptr, wxWindowID id = kDialogId,
                     const wxString& title = wxGetTranslation(wxT("WebBrowserDialog")),
                     const wxPoint& position = wxDefaultPosition,
                     const wxSize& size = wxSize(1024, 640),
                     long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX |
                                  wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT | wxTAB_TRAVERSAL);
    ~WebBrowserDialog() override;

    bool Navigate(const wxString& address);
    // Not owned; null for none.
    void SetListener(ReloadEventCallbackClass* newListener) { listener = newListener; }

    bool OnBeforeNavigate(const wxString& address) override;
    void OnNavigateComplete(const wxString& address) override;

    WebBrowser* GetBrowser() const { return browser; }

private:
    ReloadEventCallbackClass* listener;
    WebBrowser* browser;
};
