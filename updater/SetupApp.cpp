/*
 * Brings the updater up in a fixed order: options, session, configuration, instance check, window.
 * The session and the global configuration must stand before the window is made, because its
 * constructor reads both. OnExit gives back what OnInit set up.
 */
#include "updater/SetupApp.h"

#include <cstdio>
#include <cstring>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "app/common/ConfigBootstrap.h"
#include "app/common/FileOperations.h"
#include "app/common/StrictFileNames.h"
#include "app/common/TextUtils.h"
#include "updater/InstanceGuard.h"
#include "updater/MyFrame.h"
#include "updater/SetupFrame.h"
#include "updater/SetupSession.h"

// Works on the plain argv and touches no application object.
bool PrintSetupVersionIfAsked(int argc, char** argv)
{
    wxArrayString arguments;
    for (int i = 1; i < argc; ++i)
        arguments.Add(FromUtf8Text(argv[i], std::strlen(argv[i])));
    if (!ParseSetupCommandLine(arguments).printVersion)
        return false;
    std::printf("Version: %s\n", kSetupVersion);
    std::fflush(stdout);
    return true;
}

SetupApp::SetupApp() = default;

SetupApp::~SetupApp() = default;

bool SetupApp::OnInit()
{
    UseStrictFileNames();
    wxArrayString arguments;
    for (int i = 1; i < argc; ++i)
        arguments.Add(argv[i]);
    const SetupOptions options = ParseSetupCommandLine(arguments);
    session = std::make_unique<SetupSession>(options, GetProgramFilePath(wxString()));

    // Hand edits the toolkit's reader would stop on are mended first, as the main program mends its own.
    wxFileConfig* config = OpenWritableConfig(session->ProgramFolder() + wxT("Config.txt")).release();
    // Defaults handed to Read are stored as well, so Config.txt ends up holding the settings that
    // were only asked for.
    config->SetRecordDefaults(true);
    // Makes this the configuration that wxConfigBase::Get returns in SetupFrame; ownership,
    // released above, passes to the global pointer until OnExit deletes it.
    wxConfigBase::Set(config);
    SetAppResources(&resources);
    wxInitAllImageHandlers();

    const wxString appName = config->Read(wxT("/AppName"), wxT("VQSetup"));
    if (options.updateMode)
        session->SetApplicationName(appName);
    logSuppressor = std::make_unique<wxLogNull>();

    // The name comes from Config.txt, so updaters configured with different names do not stop one
    // another.
    instanceGuard = std::make_unique<InstanceGuard>(appName);
    const bool anotherRunning = instanceGuard->IsAnotherRunning();

    resources.LoadAppIcon();
    // Made even when another updater runs: its constructor sets the language before the box below
    // fetches its translated texts.
    frame = new SetupFrame(*session, appName);
    if (resources.GetIcon().IsOk())
        frame->SetIcon(resources.GetIcon());
    if (anotherRunning) {
        if (options.updateMode && !options.quiet) {
            MyFrame box(_("Notice"),
                        _("An automatic update check is already running. You will be informed if there are any "
                          "updates."),
                        wxOK);
            box.ShowModal();
        }
        frame->Destroy();
        return false;
    }
    frame->Start();
    if (!options.quiet)
        frame->Show(true);
    return true;
}

int SetupApp::OnExit()
{
    delete wxConfigBase::Set(nullptr);  // writes Config.txt back
    session.reset();
    logSuppressor.reset();
    return 0;
}
