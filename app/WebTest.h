// A plain browser window for trying pages in the embedded browser: the page's status
// text shows in the status line and its title in the caption.
#pragma once

#include <wx/frame.h>

#include "ui/BrowserEvents.h"

class WebBrowser;

class WebTest : public wxFrame, public BrowserEvents
{
public:
    static constexpr int kFrameId = 6611;
    static constexpr int kBrowserId = 6612;

    explicit WebTest(wxWindow* parent);
    ~WebTest() override;

    void OnStatusTextChange(const wxString& text) override;
    void OnTitleChange(const wxString& text) override;
    bool OnNewWindow() override { return false; }

    WebBrowser* GetBrowser() const { return browser; }

    // The page the window opens with: the setting "/WebTest/StartAddress".
    static wxString GetStartAddress();

private:
    WebBrowser* browser;
};
