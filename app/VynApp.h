// VynManager's application object: start-up in a fixed order, the objects every window reaches through
// it, and the exit path.
#pragma once
#include <memory>
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/snglinst.h>

#include "app/common/AppResources.h"
#include "app/common/MenuHandlerRegistry.h"
#include "app/AppController.h"
#include "app/common/ThreadRegistry.h"
#include "ui/SkinDocument.h"

class VynFrame;
class VQSplashScreen;
class wxConfigBase;

class VynApp : public wxApp {
public:
    VynApp();
    ~VynApp() override;

    static VynApp* Get();
    // True when this process found another instance of the same user and ended without a window.
    static bool EndedAsSecondInstance();

    bool OnInit() override;
    int OnExit() override;

    // Reads, creates or migrates the user's Config.txt and installs it as the toolkit's configuration.
    wxConfigBase* LoadConfiguration();
    // Replaces the locale by one for the language name and loads the program's catalogue.
    void SetLanguage(const wxString& name);
    // The canonical name of the current locale ("en_US"), as the updater and "/Locale" carry it.
    wxString GetCanonicalLocaleName() const;
    // Asks the splash window, if any, to close.
    void CloseSplash();
    // The periodic update check: starts the updater when its period has passed; true when it did.
    bool CheckForUpdates();

    VynFrame* GetFrame() const { return frame; }
    MenuHandlerRegistry& GetMenuHandlers() { return menuHandlers; }
    AppResources& GetResources() { return resources; }
    SkinDocument& GetSkin() { return skin; }
    ThreadRegistry& GetThreadRegistry() { return controller->GetThreads(); }
    AppController* GetController() const { return controller.get(); }
    // Called by the main frame as it goes, so that nothing reaches it afterwards.
    void ForgetFrame(VynFrame* closing)
    {
        if (frame == closing)
            frame = nullptr;
    }
    // Called by the splash window when it closes itself.
    void ForgetSplash(VQSplashScreen* closing);
    // Closes the main window through the normal exit path (signals, the updater's quit request).
    void RequestQuit();

private:
    void StartLogFileIfWanted();
    void ShowSplash();

    VynFrame* frame = nullptr;
    MenuHandlerRegistry menuHandlers;
    std::unique_ptr<wxLocale> locale;
    AppResources resources;
    SkinDocument skin;
    // Owns the sources, the worker registry and the single-instance guard from OnInit to OnExit.
    std::unique_ptr<AppController> controller;
    VQSplashScreen* splash = nullptr;
    std::unique_ptr<wxLog> logFile;
};

wxDECLARE_APP(VynApp);
