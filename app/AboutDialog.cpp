#include "app/AboutDialog.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "app/common/AppResources.h"
#include "ui/WebBrowser.h"
#include "ui/ZKTrnspStaticText.h"

namespace {

const wxChar kVersion[] = wxT("1.6");
const wxChar kBuild[] = wxT("79");

}  // namespace

AboutDialog::AboutDialog(wxWindow* parent, const wxString& title, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER,
               wxT("dialog")),
      versionText(nullptr),
      browser(nullptr)
{
    const wxString line = VersionLine();
    versionText = new ZKTrnspStaticText(this, 5105, line, line, wxDefaultPosition,
                                        wxDefaultSize, 0, wxT("staticText"));
    versionText->SetTextStyle(wxT("Arial"), 10, true, false, wxColour(70, 70, 70));

    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(versionText, 0, wxTOP | wxLEFT | wxBOTTOM, 20);
    browser = new WebBrowser(this, wxID_ANY, this);
    browser->SetBackgroundColour(*wxWHITE);
    sizer->Add(browser, 1, wxEXPAND);
    // Without a window manager there is no title bar to close the box with: a button and Escape do it.
    if (wxSizer* buttons = CreateStdDialogButtonSizer(wxOK))
        sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(sizer);
    SetEscapeId(wxID_OK);
    // The embedded browser keeps the keys it gets; the box sees Escape before it does.
    Bind(wxEVT_CHAR_HOOK, &AboutDialog::OnCharHook, this);

    if (const AppResources* resources = GetAppResources()) {
        const wxString path = resources->FindGraphicsFile(wxT("credits.html"), wxT("html"), false);
        if (!path.empty() && wxFileName::FileExists(path)) {
            creditsPath = path;
            browser->Navigate(wxFileSystem::FileNameToURL(wxFileName(path)));
        }
    }
}

AboutDialog::~AboutDialog()
{
    if (browser)
        browser->SetSink(nullptr);
}

void AboutDialog::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    if (IsModal())
        EndModal(wxID_OK);
    else
        Close();
}

wxString AboutDialog::VersionLine()
{
    // Put together piece by piece: translated words never serve as a format.
    return wxString(wxGetTranslation(wxTRANSLATE("Product version:"))) + wxT(" ") + kVersion + wxT(" (") +
           wxGetTranslation(wxTRANSLATE("build")) + wxT(" ") + kBuild + wxT(")");
}
