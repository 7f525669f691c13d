// The About box: the product version above the credits page in an embedded browser, and an OK button;
// Escape closes it too.
#pragma once

#include <wx/dialog.h>

#include "ui/BrowserEvents.h"

class WebBrowser;
class ZKTrnspStaticText;

class AboutDialog : public wxDialog, public BrowserEvents
{
public:
    AboutDialog(wxWindow* parent, const wxString& title, const wxSize& size);
    ~AboutDialog() override;

    bool OnNewWindow() override { return false; }

    // "Product version: 1.6 (build 79)", its words translated.
    static wxString VersionLine();

    ZKTrnspStaticText* GetVersionText() const { return versionText; }
    WebBrowser* GetBrowser() const { return browser; }
    // The credits page shown, or empty when the program has none.
    const wxString& GetCreditsPath() const { return creditsPath; }

private:
    void OnCharHook(wxKeyEvent& event);

    ZKTrnspStaticText* versionText;
    WebBrowser* browser;
    wxString creditsPath;
};
