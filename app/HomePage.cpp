/*
 * Shows the local menu pages and the site view in one embedded browser and turns command links
 * into program events. ShowPage and ShowSitePage pick an address and hand it to the browser.
 * OnBeforeNavigate cancels command links and, once the page showing them and their arguments pass
 * its checks, queues them for the command target. The toolbar is shown only in the site view, and
 * only when the skin supplied its tools.
 */
#include "app/HomePage.h"

#include <climits>
#include <cstdlib>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/tokenzr.h>
#include <wx/uri.h>

#include "app/common/AppResources.h"
#include "app/common/FileOperations.h"
#include "app/common/ProgramEvents.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/Toolbar.h"
#include "ui/WebBrowser.h"

namespace {

const wxChar kCommandPrefix[] = wxT("ZKGO:");

}  // namespace

HomePage::HomePage(wxWindow* parent, wxWindowID id)
    : currentPage(-1),
      toolbar(nullptr),
      hasTools(false),
      browser(nullptr),
      sizer(nullptr),
      commandTarget(nullptr)
{
    // If the window cannot be created, browser stays null, which is why the destructor and the
    // later methods test it.
    if (!Create(parent, id, wxDefaultPosition, wxDefaultSize, 0, wxT("HomePage")))
        return;

    toolbar = new Toolbar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                          wxT("Toolbar"));
    const SkinDocument* skin = GetSkinDocument();
    // hasTools can become true only with a loaded skin, so the uses of skin under hasTools need no
    // null test of their own.
    if (skin && skin->IsLoaded())
        hasTools = CreateControls(*skin, toolbar, nullptr, &tools, nullptr, wxT("SiteBrowser"),
                                  wxT("Tools"));
    if (hasTools) {
        LoadToolbarBackground(*skin, toolbar, wxT("Top"), wxT("SiteBrowser"));
        AddToolItemsToSizer(toolbar, tools);
        const wxSize minimum = toolbar->GetMinSize();
        toolbar->SetSize(minimum.x > 0 && minimum.y > 0 ? minimum : toolbar->GetBestSize());
        toolbar->Layout();
    }

    browser = new WebBrowser(this, kBrowserId, this);
    browser->SetBackgroundColour(*wxBLACK);

    sizer = new wxBoxSizer(wxVERTICAL);
    if (hasTools)
        sizer->Add(toolbar, 0, wxEXPAND);
    sizer->Add(browser, 1, wxEXPAND);
    SetSizer(sizer);

    if (hasTools) {
        toolbar->Hide();
        if (const wxXmlNode* url = skin->FindElement(wxT("SiteBrowser"), wxT("URL")))
            siteAddress = url->GetAttribute(wxT("Value"), wxString());
    } else {
        // No site view: the toolbar holds nothing and takes no room.
        toolbar->Hide();
    }

    // Clicks on the tool buttons propagate up to the toolbar, so one handler serves them; it skips
    // ids other than back and forward to let them travel on.
    toolbar->Bind(wxEVT_BUTTON, &HomePage::OnToolClicked, this);
    Bind(wxEVT_ERASE_BACKGROUND, &HomePage::OnEraseBackground, this);
    Bind(wxEVT_SIZE, &HomePage::OnSize, this);
}

HomePage::~HomePage()
{
    // The browser is a child window, destroyed only after this body has run, so it must stop
    // reporting to this object first.
    if (browser)
        browser->SetSink(nullptr);
}

wxString HomePage::PageFileName(int modeId)
{
    switch (modeId) {
    case 6135:
        return wxT("main_menu.html");
    case 6137:
        return wxT("share_menu.html");
    case 6138:
        return wxT("workshop_menu.html");
    case -1:
        return wxGetTranslation(wxT("Empty.html"));
    default:
        return wxString();
    }
}

void HomePage::ShowPage(int modeId)
{
    if (hasTools) {
        toolbar->Hide();
        Layout();
    }
    const wxString fileName = PageFileName(modeId);
    // Kept for ReloadPage. ShowSitePage leaves it alone, so a reload from the site view returns to
    // the last menu page.
    currentPage = modeId;
    const AppResources* resources = GetAppResources();
    wxString path;
    if (resources)
        path = resources->FindGraphicsFile(fileName, wxT("html"), true);
    LoadFile(path);
}

void HomePage::ShowSitePage()
{
    // A bare page name is one of the program's pages, found as the menu pages are.
    const AppResources* resources = GetAppResources();
    if (!siteAddress.Contains(wxT(":")) && IsPlainPageName(siteAddress) && resources)
        LoadFile(resources->FindGraphicsFile(siteAddress, wxT("html"), true));
    else if (browser)
        browser->Navigate(siteAddress);
    if (hasTools) {
        toolbar->Show();
        Layout();
    }
}

void HomePage::LoadFile(const wxString& path)
{
    if (!browser)
        return;
    // A page that could not be found leaves an empty page rather than whatever the
    // engine makes of a bare "file://".
    if (path.empty()) {
        browser->Navigate(wxString());
        return;
    }
    browser->Navigate(wxFileSystem::FileNameToURL(wxFileName(path)));
}

bool HomePage::IsMenuPageAddress(const wxString& address) { return IsProgramPageAddress(address); }

bool HomePage::IsPlainPageName(const wxString& name)
{
    const wxString decoded = wxURI::Unescape(name);
    // An escape that decodes to something else is refused: "a%2Fb.html" becomes "a/b.html" and so
    // differs from the name given. A lone "%" that decodes to nothing is caught by the search
    // below.
    if (decoded.empty() || decoded != name)
        return false;
    return decoded.find_first_of(wxT("/\\%")) == wxString::npos &&
           !decoded.Contains(wxT("..")) && decoded != wxT(".");
}

bool HomePage::HasSafeArguments(const wxString& command)
{
    const wxString upper = command.Upper();
    if (!upper.StartsWith(wxT("ZKGO:HTML")))
        return true;
    // "ZKGO:HTML:page:width:height": the page is the third field.
    const wxArrayString fields = wxStringTokenize(command, wxT(":"), wxTOKEN_RET_EMPTY_ALL);
    // In "ZKGO:HTML:page.html:300:200" field 2 is "page.html". Empty fields are kept, so
    // "ZKGO:HTML::300:200" gives an empty page name and is refused, instead of "300" being taken
    // for the page.
    return fields.size() >= 3 && IsPlainPageName(fields[2]);
}

bool HomePage::OnBeforeNavigate(const wxString& address)
{
    if (address.Left(5).Upper() != kCommandPrefix)
        return true;

    // Only the program's own menu pages may give commands; a link on any other page
    // (a web site, a file elsewhere) goes nowhere.
    const wxString origin = browser ? browser->GetCurrentAddress() : wxString();
    if (!IsMenuPageAddress(origin)) {
        wxLogDebug(wxT("Command link refused: the page showing it is not a program page."));
        return false;
    }
    if (!HasSafeArguments(address)) {
        wxLogDebug(wxT("Command link refused: its page lies outside the program's pages."));
        return false;
    }
    wxEvtHandler* target = commandTarget ? commandTarget : GetParent();
    if (target) {
        // Queued rather than processed here, so this callback has returned before the command runs
        // and possibly loads another page. The queue takes ownership of the event.
        wxCommandEvent* event = new wxCommandEvent(EVT_ZKGO_COMMAND, GetId());
        event->SetString(address);
        event->SetEventObject(this);
        wxQueueEvent(target, event);
    }
    // False for an accepted command too: the link is not an address for the browser to load.
    return false;
}

void HomePage::OnToolClicked(wxCommandEvent& event)
{
    if (!browser) {
        event.Skip();
        return;
    }
    if (event.GetId() == kForwardToolId)
        browser->GoForward();
    else if (event.GetId() == kBackToolId)
        browser->GoBack();
    else
        event.Skip();
}

void HomePage::OnSize(wxSizeEvent& event)
{
    Layout();
    event.Skip();
}
