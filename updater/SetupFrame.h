// VQSetup's only window: pages in an embedded browser above the progress strip, and the command
// language, run one command at a time through a queue of step events so that the window stays responsive
// between steps. Command lists come from the links of the program's own pages and from the update
// service's reply, never from other pages.
#pragma once
#include <memory>
#include <sys/types.h>
#include <vector>
#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "ui/BrowserEvents.h"
#include "updater/SetupCommands.h"

class DownloadStatus;
class InstallerDownload;
class SetupSession;
class WebBrowser;
class wxBoxSizer;
class wxConfigBase;
class wxIdleEvent;

class SetupFrame : public wxFrame, public BrowserEvents {
public:
    enum { kBrowserId = 6000, kStatusId = 6002, kPulseTimerId = 1000, kWaitTimerId = 1001 };

    SetupFrame(SetupSession& session, const wxString& title);
    ~SetupFrame() override;

    // Interactive mode shows the start page; update mode asks the update service.
    void Start();
    void ShowPage(const wxString& address);
    void PostStep(wxEventType type, const wxString& text);
    void PostEmptyStep(wxEventType type) { PostStep(type, wxString()); }
    void Cancel();
    // Shows the setup message box; true for every answer but No.
    bool AskUser(const wxString& text, const wxString& title, long buttons, bool stopValue);
    void ShowMessage(const wxString& text, const wxString& title);
    void ShowProgress(bool show);
    void LaunchInstaller(const wxString& path, bool wait);

    bool OnBeforeNavigate(const wxString& address) override;
    bool OnNewWindow() override { return false; }

    // For the owner and the tests.
    DownloadStatus* GetProgressPanel() const { return progress; }
    WebBrowser* GetBrowser() const { return browser; }
    const wxString& GetQueryString() const { return queryString; }
    const wxString& GetLaunchParameters() const { return launchParameters; }
    const wxString& GetStartPage() const { return startPage; }
    const wxString& GetFailPage() const { return failPage; }
    bool IsStopped() const { return stop; }
    // A local page the program shipped: a file below the program folder.
    bool IsProgramPage(const wxString& address) const;
    // A path below the program folder for a relative name; empty when it leaves the folder or is missing.
    wxString ResolveProgramFile(const wxString& relative) const;

private:
    void OnCommandListStep(wxCommandEvent& event);
    void OnNextCommandStep(wxCommandEvent& event);
    void OnShowPageStep(wxCommandEvent& event);
    void OnStatusStep(wxCommandEvent& event);
    void OnMessageStep(wxCommandEvent& event);
    void OnCloseStep(wxCommandEvent& event);
    void OnLaunchStep(wxCommandEvent& event);
    void OnAfterLaunchStep(wxCommandEvent& event);
    void OnInstallerStep(wxCommandEvent& event);
    void OnDownloadStep(wxCommandEvent& event);
    void OnProgressStep(wxCommandEvent& event);
    void OnInstallStep(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnWaitTimer(wxTimerEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnDeferredClose(wxIdleEvent& event);

    // Closes now, or at the next idle time outside any yield when called inside one.
    void CloseOutsideYield();
    void RunUpdateCheck();
    void FailDownload();
    void FailDownload(const wxString& message);
    void CloseDownloadFile();
    wxString LocalPage(const wxString& setting, const wxString& languageCode) const;
    // Starts the program; false (after telling the user) when it could not be started.
    bool LaunchProgram(const wxString& file, bool verified, bool wait);
    void ReportFailedStart(const wxString& file);
    void Repaint();

    SetupSession& session;
    DownloadStatus* progress = nullptr;
    std::unique_ptr<InstallerDownload> download;
    int downloadFile = -1;
    long long totalSize = 0;
    long long downloaded = 0;
    bool queryAppended = false;
    wxString queryString;
    wxString failPage;
    bool offline = true;
    wxString applicationName;
    wxString applicationDataFolder;
    wxString registrySubKey;
    wxString commandList;
    wxString installerPath;
    wxString startPage;
    wxString publicKeyPath;
    wxConfigBase* configuration = nullptr;
    WebBrowser* browser = nullptr;
    wxBoxSizer* sizer = nullptr;
    wxTimer pulseTimer;
    wxTimer waitTimer;
    wxArrayString commands;
    wxString installerLocale;
    int nextCommand = 0;
    bool downloadedInstaller = false;
    bool waitForProgram = false;
    InstallerCommand installer;
    std::vector<char> downloadBuffer;
    bool stop = false;
    wxString launchParameters;
    // The program being waited for, and how the last start went.
    pid_t runningProgram = -1;
    wxString runningPath;
    bool lastStartSucceeded = false;
    // Update mode ends once its installer has run.
    bool closeAfterLaunch = false;
    bool closeDeferred = false;

    wxDECLARE_EVENT_TABLE();
};
