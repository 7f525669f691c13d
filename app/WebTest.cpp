/*
 * Fills a frame with an embedded browser and is itself that browser's event sink, so status and
 * title changes come back here and are passed on to the window.
 */
#include "app/WebTest.h"

#include <wx/config.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "ui/WebBrowser.h"

WebTest::WebTest(wxWindow* parent)
    : wxFrame(parent, kFrameId, wxT("WebTest"), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE, wxT("frame")),
      browser(nullptr)
{
    CreateStatusBar(1, wxSTB_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE, wxID_ANY, wxT("status_line"));

    browser = new WebBrowser(this, kBrowserId, this);
    browser->SetBackgroundColour(*wxWHITE);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(browser, 1, wxEXPAND);
    SetSizer(sizer);

    browser->Navigate(GetStartAddress());
}

WebTest::~WebTest()
{
    // The child browser outlives this body, until the base class destroys its children, so it must
    // first let go of a sink that is about to disappear.
    if (browser)
        browser->SetSink(nullptr);
}

wxString WebTest::GetStartAddress()
{
    const wxString fallback = wxT("https://www.bbc.com/news");
    wxConfigBase* config = wxConfigBase::Get(false);
    return config ? config->Read(wxT("/WebTest/StartAddress"), fallback) : fallback;
}

void WebTest::OnStatusTextChange(const wxString& text)
{
    if (wxStatusBar* status = GetStatusBar())
        status->SetStatusText(text, 0);
}

void WebTest::OnTitleChange(const wxString& text)
{
    SetTitle(text);
}
