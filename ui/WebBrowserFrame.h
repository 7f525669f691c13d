// A plain frame showing web pages (help pages); it refuses new browser windows.
#pragma once

#include <wx/frame.h>

#include "ui/BrowserEvents.h"

class WebBrowser;

class WebBrowserFrame : public wxFrame, public BrowserEvents
{
public:
    WebBrowserFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                    const wxPoint& position = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE);
    ~WebBrowserFrame() override;

    void Navigate(const wxString& address);
    bool OnNewWindow() override { return false; }
    WebBrowser* GetBrowser() const { return browser; }

private:
    WebBrowser* browser;
};
