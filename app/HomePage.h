// The home page area of the main window: the local menu pages of the mode tools in an
// embedded browser, whose "ZKGO:" links become program commands, and the web-site view
// with its back and forward toolbar.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

#include "ui/BrowserEvents.h"
#include "ui/ToolItem.h"

class Toolbar;
class WebBrowser;
class wxBoxSizer;

class HomePage : public wxWindow, public BrowserEvents
{
public:
    static constexpr int kBrowserId = 6139;
    static constexpr int kForwardToolId = 6117;
    static constexpr int kBackToolId = 6118;

    HomePage(wxWindow* parent, wxWindowID id);
    ~HomePage() override;

    // Mode ids 6135 (home), 6137 (share), 6138 (workshop); -1 is the empty page.
    void ShowPage(int modeId);
    void ShowEmptyPage() { ShowPage(-1); }
    void ReloadPage() { ShowPage(currentPage); }
    void ShowSitePage();
    void LoadFile(const wxString& path);

    bool OnBeforeNavigate(const wxString& address) override;
    // Menu pages may not open windows the program would then have to trust.
    bool OnNewWindow() override { return false; }

    // Commands go to the parent (the main frame) unless another window is set.
    void SetCommandTarget(wxEvtHandler* target) { commandTarget = target; }

    int GetCurrentPage() const { return currentPage; }
    bool HasTools() const { return hasTools; }
    Toolbar* GetToolbar() const { return toolbar; }
    WebBrowser* GetBrowser() const { return browser; }
    const wxString& GetSiteAddress() const { return siteAddress; }

    // The page file of a mode id; empty for an id without a page.
    static wxString PageFileName(int modeId);
    // True when the address is a file page inside the html folder of the graphics
    // folder, after following "..", symbolic links and escapes. Only such pages may
    // send commands.
    static bool IsMenuPageAddress(const wxString& address);
    // True for a page name that stays inside the html folder: a bare file name,
    // without separators, "..", or escapes that could hide either.
    static bool IsPlainPageName(const wxString& name);

private:
    // The command words that carry a file name must keep it inside the html folder.
    static bool HasSafeArguments(const wxString& command);
    void OnToolClicked(wxCommandEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnSize(wxSizeEvent& event);

    int currentPage;
    Toolbar* toolbar;
    ToolItemArray tools;
    bool hasTools;
    WebBrowser* browser;
    wxBoxSizer* sizer;
    wxString siteAddress;
    wxEvtHandler* commandTarget;
};
