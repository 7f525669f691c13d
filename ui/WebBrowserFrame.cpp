/*
 * Shows a WebBrowser as the frame's only child, so it fills the frame without a sizer, and acts as
 * its sink.
 */
#include "ui/WebBrowserFrame.h"

#include "app/common/AppResources.h"
#include "ui/WebBrowser.h"

WebBrowserFrame::WebBrowserFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                                 const wxPoint& position, const wxSize& size, long style)
    : wxFrame(parent, id, title, position, size, style, wxT("frame")), browser(nullptr)
{
    if (AppResources* resources = GetAppResources()) {
        if (resources->GetIcon().IsOk())
            SetIcon(resources->GetIcon());
    }
    browser = new WebBrowser(this, wxID_ANY, this);
    browser->SetBackgroundColour(*wxWHITE);
}

// The child browser outlives the BrowserEvents part of the frame, so it must lose its sink before
// the base destructors run.
WebBrowserFrame::~WebBrowserFrame()
{
    if (browser) {
        browser->Stop();
        browser->SetSink(nullptr);
    }
}

void WebBrowserFrame::Navigate(const wxString& address)
{
    browser->Navigate(address);
}
