#include "app/VynApp.h"

#include <atomic>
#include <clocale>
#include <csignal>
#include <initializer_list>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "app/common/CameraModels.h"
#include "app/common/ConfigBootstrap.h"
#include "app/common/FileOperations.h"
#include "app/common/NetworkUtils.h"
#include "app/common/SpecialFolders.h"
#include "app/common/StartupLog.h"
#include "app/common/StrictFileNames.h"
#include "app/common/TextUtils.h"
#include "app/UpdaterLaunch.h"
#include "app/VQSplashScreen.h"
#include "app/VynFrame.h"
#include "library/GrabVideoFrame.h"
#include "ui/AcceleratorLabels.h"
#include "ui/FrameSyncWithoutCompositor.h"

namespace {

std::atomic<bool> endedAsSecondInstance{false};

// Runs from the event loop (the toolkit defers the handler), not in signal context.
void OnTerminationSignal(int)
{
    if (VynApp* app = VynApp::Get())
        app->RequestQuit();
}

// "/LogToFile" is a whole number in base 10; anything else (such as "true") counts as 0.
long WholeNumber(const wxString& text)
{
    long value = 0;
    return text.Strip(wxString::both).ToLong(&value, 10) ? value : 0;
}

// Catalogue texts are never used as formats: each "%s" takes the next value.
wxString Substituted(wxString text, std::initializer_list<wxString> values)
{
    size_t from = 0;
    for (const wxString& value : values) {
        const size_t at = text.find(wxT("%s"), from);
        if (at == wxString::npos)
            break;
        text.replace(at, 2, value);
        from = at + value.length();
    }
    return text;
}

} // namespace

VynApp::VynApp() = default;

VynApp::~VynApp()
{
    if (logFile && wxLog::GetActiveTarget() == logFile.get())
        wxLog::SetActiveTarget(nullptr);
}

VynApp* VynApp::Get() { return dynamic_cast<VynApp*>(wxApp::GetInstance()); }

bool VynApp::EndedAsSecondInstance() { return endedAsSecondInstance; }

bool VynApp::OnInit()
{
    // 1. One instance per user; a second one ends without a window or a message.
    auto instanceChecker = std::make_unique<wxSingleInstanceChecker>();
    if (!instanceChecker->Create(wxString::Format(wxT("VynManager-%s"), wxGetUserId())) ||
        instanceChecker->IsAnotherRunning()) {
        endedAsSecondInstance = true;
        return false;
    }
    controller = std::make_unique<AppController>();
    controller->SetInstanceChecker(std::move(instanceChecker));
    SetSignalHandler(SIGTERM, OnTerminationSignal);
    SetSignalHandler(SIGINT, OnTerminationSignal);

    // 2.
    wxInitAllImageHandlers();
    UseStrictFileNames();
    LimitVideoDecoderMessagesToErrors();

    // 3. and 4. Configuration, then the log file; what the reading reported is replayed into the log.
    {
        StartupLogCollector collector;
        LoadConfiguration();
        collector.Release();
        StartLogFileIfWanted();
        for (const wxString& message : collector.GetMessages())
            LogDiagnostic(message);
    }
    LoadNetworkSettings();

    // 5.
    SetMenuHandlerRegistry(&menuHandlers);
    SetAppResources(&resources);
    locale.reset();

    // 6.
    wxConfigBase* config = wxConfigBase::Get(false);
    const wxString catalogFolder = config->Read(wxT("/Paths/Languages"), wxString());
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(GetProgramFilePath(catalogFolder));
    wxString language = wxT("en_US");
    config->Read(wxT("/Locale"), &language);
    SetLanguage(language);

    // 7. to 10.
    ShowSplash();
    skin.Load();
    CheckForUpdates();
    resources.LoadAppIcon();

    // 11. to 13.
    frame = new VynFrame(GetAppName());
    if (resources.GetIcon().IsOk())
        frame->SetIcon(resources.GetIcon());
    frame->Show(true);
    StopFrameSyncWithoutCompositor(frame);
    if (splash) {
        VQSplashScreen* window = splash;
        splash = nullptr;
        window->Destroy();
    }
    if (IsLogFileActive())
        wxLogMessage(wxT("%s"), Substituted(_("%s %s started"), {GetAppName(), GetProgramVersion()}));
    return true;
}

int VynApp::OnExit()
{
    // The frame has stopped every worker; the sources go before the configuration is written.
    controller.reset();
    delete wxConfigBase::Set(nullptr);  // writes the user's Config.txt
    locale.reset();
    if (logFile && wxLog::GetActiveTarget() == logFile.get()) {
        wxLog::GetActiveTarget()->Flush();
        wxLog::SetActiveTarget(nullptr);
        SetLogFileActive(false);
    }
    return 0;
}

wxConfigBase* VynApp::LoadConfiguration()
{
    const wxString defaultPath = GetProgramFilePath(wxT("Config.txt"));
    wxString appName = wxT("Content Vyn");
    if (std::unique_ptr<wxFileConfig> defaults = OpenReadOnlyConfig(defaultPath))
        defaults->Read(wxT("/AppName"), &appName);
    if (appName.empty())
        appName = wxT("Content Vyn");
    SetAppName(appName);

    const wxString userPath = JoinPath(GetUserDataFolder(), wxT("Config.txt"));
    std::unique_ptr<wxFileConfig> config =
        BootstrapUserConfiguration(defaultPath, userPath, GetProgramVersion(), appName);
    delete wxConfigBase::Set(config.release());
    // The camera manuals and the device import read the user's table; an install log only adds to it.
    SeedCameraModelTable(GetProgramFilePath(wxT("camera.txt")), GetCameraModelTablePath());
    return wxConfigBase::Get(false);
}

void VynApp::StartLogFileIfWanted()
{
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config || WholeNumber(config->Read(wxT("/LogToFile"), wxT("0"))) == 0)
        return;
    logFile = StartLogFile(JoinPath(GetUserDataFolder(), wxT("Logfile.txt")));
}

void VynApp::SetLanguage(const wxString& name)
{
    locale.reset();
    locale = std::make_unique<wxLocale>();
    {
        // The C library may lack this language's locale data; the catalogues load all the same, so the
        // toolkit's warning about it is not shown.
        wxLogNull quiet;
        if (const wxLanguageInfo* info = wxLocale::FindLanguageInfo(name))
            locale->Init(info->Language, wxLOCALE_LOAD_DEFAULT);
        else
            locale->Init(name, name, wxEmptyString, true);
    }
    // Numbers in files and settings always use a point.
    std::setlocale(LC_NUMERIC, "C");

    wxString catalog = wxT("VynManager");
    if (wxConfigBase* config = wxConfigBase::Get(false))
        catalog = config->Read(wxT("Catalog"), catalog);
    locale->AddCatalog(catalog);
    TranslateAcceleratorModifiers();
    resources.SetLanguage(name);
    if (IsLogFileActive())
        wxLogMessage(wxT("%s"), Substituted(_("Interface language: %s"), {GetCanonicalLocaleName()}));
}

wxString VynApp::GetCanonicalLocaleName() const
{
    return locale ? locale->GetCanonicalName() : wxString(wxT("en_US"));
}

void VynApp::ShowSplash()
{
    const wxString path = resources.FindGraphicsFile(wxT("splash.jpg"));
    if (path.empty() || !wxFileName::FileExists(path))
        return;
    wxImage image;
    {
        wxLogNull quiet;  // an unreadable splash only means start-up runs without one
        if (!image.LoadFile(path, wxBITMAP_TYPE_ANY) || !image.IsOk())
            return;
    }
    splash = new VQSplashScreen(wxBitmap(image));
}

void VynApp::CloseSplash()
{
    if (splash)
        splash->Close();
}

bool VynApp::CheckForUpdates()
{
    wxConfigBase* config = wxConfigBase::Get();
    if (!config)
        return false;
    const wxString periodId = config->Read(wxT("/Updates/PeriodId"), wxString());
    if (ParseUpdatePeriodId(periodId) == -1)
        return false;
    if (!IsUpdateDue(periodId, config->Read(wxT("/Updates/LastCheck"), wxString()), wxDateTime::Now()))
        return false;
    const bool started = StartUpdater(wxT("/Updates/SilentCmd"));
    // Recorded also when nothing started: a missing updater is not tried again at every start-up.
    config->Write(wxT("/Updates/LastCheck"), wxDateTime::Now().Format(wxT("%Y-%m-%d")));
    return started;
}

void VynApp::ForgetSplash(VQSplashScreen* closing)
{
    if (splash == closing)
        splash = nullptr;
}

void VynApp::RequestQuit()
{
    if (frame)
        frame->Close(true);
    else
        ExitMainLoop();
    // The frame is destroyed from idle processing, which a signal alone does not start.
    WakeUpIdle();
}
