/*
 * Hosts a WebBrowser, acts as its sink and puts the addresses to a listener; with no listener set,
 * navigation is allowed.
 */
#include "ui/WebBrowserDialog.h"

#include <wx/sizer.h>

#include "ui/ReloadEventCallbackClass.h"
#include "ui/WebBrowser.h"

WebBrowserDialog::WebBrowserDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxPoint& position, const wxSize& size, long style)
    : listener(nullptr), browser(nullptr)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!Create(parent, id, title, position, size, style, wxT("dialog")))
        return;
    browser = new WebBrowser(this, kBrowserId, this);
    browser->SetBackgroundColour(*wxWHITE);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(browser, 1, wxEXPAND, 0);
    SetSizer(sizer);
    Centre(wxBOTH);
}

// The wxDialog base destroys the browser after the BrowserEvents part is gone, so the sink must be
// cleared here.
WebBrowserDialog::~WebBrowserDialog()
{
    if (browser) {
        browser->Stop();
        browser->SetSink(nullptr);
    }
}

bool WebBrowserDialog::Navigate(const wxString& address)
{
    if (browser)
        browser->Navigate(address);
    return true;
}

bool WebBrowserDialog::OnBeforeNavigate(const wxString& address)
{
    return listener ? listener->OnReload(address) : true;
}

// The answer is ignored because the page is already there. A listener can thus get the same
// address twice, before and after loading.
void WebBrowserDialog::OnNavigateComplete(const wxString& address)
{
    if (listener)
        listener->OnReload(address);
}
