// VQSetup's application object: the command line, Config.txt beside the program (written back at exit),
// one instance at a time, the interface language, and the setup window.
#pragma once
#include <memory>
#include <wx/app.h>
#include <wx/log.h>

#include "app/common/AppResources.h"

class InstanceGuard;
class SetupFrame;
class SetupSession;

class SetupApp : public wxApp {
public:
    SetupApp();
    ~SetupApp() override;

    bool OnInit() override;
    int OnExit() override;

    SetupSession* GetSession() const { return session.get(); }

private:
    std::unique_ptr<SetupSession> session;
    SetupFrame* frame = nullptr;
    std::unique_ptr<wxLogNull> logSuppressor;
    AppResources resources;
    std::unique_ptr<InstanceGuard> instanceGuard;
};

// Prints the version and returns true when the arguments ask for it ("-v" before anything else ends them).
bool PrintSetupVersionIfAsked(int argc, char** argv);
