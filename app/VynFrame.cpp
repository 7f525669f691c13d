#include "app/VynFrame.h"

#include <wx/config.h>
#include <wx/menu.h>

#include "app/FileOperations.h"
#include "app/InstallLogMerge.h"
#include "app/LanguageChoice.h"
#include "app/SpecialFolders.h"
#include "app/ThreadRegistry.h"
#include "app/VynApp.h"

wxBEGIN_EVENT_TABLE(VynFrame, wxFrame)
    EVT_MENU(VynFrame::ID_EXIT, VynFrame::OnExitItem)
    EVT_MENU(VynFrame::ID_LANGUAGE, VynFrame::OnLanguageItem)
wxEND_EVENT_TABLE()

VynFrame::VynFrame(const wxString& title)
{
    ApplyInstallLog();

    wxConfigBase* config = wxConfigBase::Get(false);
    wxPoint position = wxDefaultPosition;
    // First start opens maximised; the size is what stays when no window manager maximises.
    wxSize size(1000, 700);
    bool maximised = true;
    if (config && config->HasGroup(wxT("/FramePosition"))) {
        const long x = config->Read(wxT("/FramePosition/x"), 50L);
        const long y = config->Read(wxT("/FramePosition/y"), 50L);
        if (x > 0 && y > 0)
            position = wxPoint(static_cast<int>(x), static_cast<int>(y));
        const long w = config->Read(wxT("/FramePosition/w"), 900L);
        const long h = config->Read(wxT("/FramePosition/h"), 600L);
        if (w > 200 && h > 200)
            size = wxSize(static_cast<int>(w), static_cast<int>(h));
        maximised = config->Read(wxT("/FramePosition/Maximized"), 0L) != 0;
    }
    Create(nullptr, wxID_ANY, title, position, wxDefaultSize);
    if (size != wxDefaultSize)
        SetClientSize(size);
    BuildMenuBar();
    if (maximised)
        Maximize(true);
    if (VynApp* app = VynApp::Get())
        app->CloseSplash();
}

VynFrame::~VynFrame()
{
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->StopAll();
    if (wxConfigBase* config = wxConfigBase::Get(false)) {
        const wxPoint position = GetPosition();
        const wxSize size = GetClientSize();
        config->Write(wxT("/FramePosition/x"), position.x);
        config->Write(wxT("/FramePosition/y"), position.y);
        config->Write(wxT("/FramePosition/w"), size.x);
        config->Write(wxT("/FramePosition/h"), size.y);
        config->Write(wxT("/FramePosition/Maximized"), IsMaximized() ? 1 : 0);
        if (VynApp* app = VynApp::Get())
            config->Write(wxT("/Locale"), app->GetCanonicalLocaleName());
    }
}

void VynFrame::ApplyInstallLog()
{
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config)
        return;
    const wxString subFolder = config->Read(wxT("/AppDataFolder"), wxString());
    const wxString installLog = JoinPath(GetSharedDataFolder(subFolder), wxT("install.log"));
    const wxString cameraTable = JoinPath(GetSharedDataFolder(), wxT("camera.txt"));
    MergeInstallLog(installLog, cameraTable, config, [](const wxString& name) {
        if (VynApp* app = VynApp::Get())
            app->SetLanguage(name);
    });
}

void VynFrame::BuildMenuBar()
{
    auto* file = new wxMenu;
    file->Append(ID_LANGUAGE, _("&Language..."));
    file->AppendSeparator();
    file->Append(ID_EXIT, _("E&xit"));
    auto* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    wxMenuBar* old = GetMenuBar();
    SetMenuBar(bar);
    delete old;
}

void VynFrame::RefreshLanguage()
{
    BuildMenuBar();
    if (VynApp* app = VynApp::Get())
        SetTitle(wxGetTranslation(app->GetAppName()));
}

void VynFrame::OnExitItem(wxCommandEvent&) { Close(true); }

void VynFrame::OnLanguageItem(wxCommandEvent&)
{
    const wxString name = ChooseLanguage();
    if (name.empty())
        return;
    if (VynApp* app = VynApp::Get())
        app->SetLanguage(name);
    RefreshLanguage();
}
