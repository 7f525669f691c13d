// The setup window's update check, installer download and program starts.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <wx/config.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/common/FileOperations.h"
#include "app/common/NetworkUtils.h"
#include "app/common/SystemFamilyName.h"
#include "app/common/TextUtils.h"
#include "updater/DownloadStatus.h"
#include "updater/InstalledProduct.h"
#include "updater/ProgramStart.h"
#include "updater/SetupEvents.h"
#include "updater/SetupFrame.h"
#include "updater/SetupSession.h"
#include "updater/UpdateService.h"

namespace {

constexpr size_t kDownloadChunk = 65536;
constexpr int kFailedDownloadPauseMs = 4000;

// Begins with the defaults of UpdateLimits and replaces only the installer size, so they stand
// when there is no configuration object or the value is zero or negative. A configuration without
// the key gives 2048 MB, which is 2048 * 1024 * 1024 = 2147483648 bytes. The cast to int64_t comes
// first because that product does not fit a 32-bit integer.
UpdateLimits Limits()
{
    UpdateLimits limits;
    if (wxConfigBase* config = wxConfigBase::Get(false)) {
        const long megabytes = config->Read(wxT("/Network/MaxInstallerMB"), 2048L);
        if (megabytes > 0)
            limits.maxInstallerBytes = int64_t(megabytes) * 1024 * 1024;
    }
    return limits;
}

} // namespace

// The fetch blocks, so the window handles no events until the reply or its timeout. The quiet
// option silences the boxes but changes no outcome: without a connection the run is cancelled, a
// command list goes on as a queued step, and any other reply closes the window.
void SetupFrame::RunUpdateCheck()
{
    const SetupOptions& options = session.Options();
    // _() translates at the moment it is called, so the language must be set before the texts
    // below are built.
    session.SetLanguageByName(options.localeName);
    queryString =
        BuildUpdateQuery(options.localeName, SystemFamilyName(), options.version);
    const wxString noContact = _("Could not contact the update service.  Try again later.");
    if (!IsInternetAvailable()) {
        if (!options.quiet)
            AskUser(noContact, session.ApplicationName(), wxOK, true);
        stop = true;
        Cancel();
        return;
    }
    // queryString brings its own "?", so the configured address must not contain a query already.
    const wxString address = configuration->Read(wxT("/UpdateURL"), wxString()) + queryString;
    std::string body;
    wxString list;
    const UpdateReplyKind kind = FetchUpdateReply(address, GetNetworkSettings(), Limits(), body)
                                     ? ClassifyUpdateReply(body, list)
                                     : UpdateReplyKind::Unusable;
    totalSize = 0;
    switch (kind) {
    case UpdateReplyKind::UpToDate:
        if (!options.quiet)
            AskUser(_("Your product is currently up to date with the latest available version.\n\nPlease check "
                      "later for available updates."),
                    session.ApplicationName(), wxOK, false);
        CloseOutsideYield();
        return;
    case UpdateReplyKind::CommandList:
        // The verified reply is itself the command list: it needs no page to carry it.
        PostStep(EVT_SETUP_COMMAND_LIST, list);
        return;
    case UpdateReplyKind::Unusable:
        if (!options.quiet)
            AskUser(noContact, session.ApplicationName(), wxOK, false);
        CloseOutsideYield();
        return;
    }
}

// A local file goes straight to the install step. Anything else is downloaded first and reaches
// that same step once its signature has been checked. downloadedInstaller stays true only for the
// second kind, and makes OnAfterLaunchStep look up the installed product and write the log.
void SetupFrame::OnInstallerStep(wxCommandEvent& event)
{
    downloadedInstaller = true;
    launchParameters.clear();
    installer = ParseInstallerCommand(event.GetString());
    installerLocale = installer.locale;
    if (installer.hasLocale)
        session.SetLanguageByName(installerLocale);
    // For the locale "fr_FR" this gives "/Lfr_FR", which LaunchProgram passes on as one argument.
    launchParameters = wxT("/L") + installerLocale;

    if (installer.localFile) {
        installerPath = ResolveProgramFile(installer.localPath);
        downloadedInstaller = false;
        if (installerPath.empty()) {
            // Outside the program folder, or missing: nothing is started, as after a failed start.
            ReportFailedStart(session.ProgramFolder() + installer.localPath);
            // The after-launch step still runs, so the command list goes on, or the window closes
            // in update mode.
            lastStartSucceeded = false;
            closeAfterLaunch = session.Options().updateMode;
            PostStep(EVT_SETUP_AFTER_LAUNCH, installer.localPath);
            return;
        }
        PostStep(EVT_SETUP_INSTALL, installerPath);
        return;
    }

    // Replacing the object also destroys an earlier transfer together with its handles.
    download = std::make_unique<InstallerDownload>(GetNetworkSettings(), Limits());
    const wxString name = InstallerFileName(installer.location);
    const wxString folder = GetPrivateTempFolder();
    if (!installer.location.StartsWith(wxT("https://")) || name.empty() || folder.empty()) {
        stop = true;
        PostEmptyStep(EVT_SETUP_CLOSE);
        return;
    }
    installerPath = folder + name;
    CloseDownloadFile();
    const std::string path = ToNarrowString(installerPath);
    unlink(path.c_str());  // a file of an earlier download in our private folder
    // O_EXCL fails if the name exists, which is why an older file is removed first, and O_NOFOLLOW
    // refuses a symbolic link. O_CLOEXEC keeps the descriptor out of programs started from here.
    // Mode 0700 limits the file to its owner and lets it be executed later.
    downloadFile = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (downloadFile < 0) {
        stop = true;
        PostEmptyStep(EVT_SETUP_CLOSE);
        return;
    }
    if (!download->Start(installer.location)) {
        FailDownload();
        return;
    }
    // The size is unknown until the response headers arrive; OnProgressStep leaves the gauge alone
    // while it is not positive.
    totalSize = -1;
    ShowProgress(true);
    progress->SetStatus(_("Downloading..."));
    downloaded = 0;
    // The buffer's size is the capacity handed to Read, and an empty buffer tells OnDownloadStep
    // that no download was set up.
    downloadBuffer.assign(kDownloadChunk, 0);
    PostEmptyStep(EVT_SETUP_DOWNLOAD);
}

// Resetting to -1 makes a second call do nothing; otherwise it could close an unrelated file that
// had been given the same descriptor number.
void SetupFrame::CloseDownloadFile()
{
    if (downloadFile >= 0)
        close(downloadFile);
    downloadFile = -1;
}

void SetupFrame::FailDownload() { FailDownload(_("Could not download installer.  Please try again later.")); }

// Ends the download for good. The file is closed and deleted, so neither a partial installer nor
// one that failed its check stays behind. Callers return right after this, because the cancel is
// already scheduled.
void SetupFrame::FailDownload(const wxString& message)
{
    CloseDownloadFile();
    if (!installerPath.empty())
        unlink(ToNarrowString(installerPath).c_str());
    ShowMessage(message, installer.location);
    // The box shows first (its step is queued); the window closes a moment after.
    CallAfter([this] { wxMilliSleep(kFailedDownloadPauseMs); Cancel(); });
}

// Each step handles one chunk: it reads for about 100 ms at most, writes what came and posts the
// next download step. The step that sees the end of the transfer verifies the file and posts the
// install step instead.
void SetupFrame::OnDownloadStep(wxCommandEvent&)
{
    if (stop) {
        CloseDownloadFile();
        return;
    }
    if (downloadFile < 0 || downloadBuffer.empty() || !download) {
        FailDownload();
        return;
    }
    size_t received = 0;
    const InstallerDownload::Status status = download->Read(downloadBuffer.data(), downloadBuffer.size(), received);
    totalSize = download->AnnouncedSize();
    // The bytes are written before the status is examined, because the last ones can arrive
    // together with Finished.
    if (received > 0) {
        size_t written = 0;
        // write may accept less than it was offered: if it takes 40000 of 65536 bytes, the next
        // pass offers the remaining 25536. An interrupted call is repeated, while any other error,
        // or no progress at all, fails the download.
        while (written < received) {
            const ssize_t n = write(downloadFile, downloadBuffer.data() + written, received - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                FailDownload();
                return;
            }
            written += size_t(n);
        }
        downloaded += (long long)received;
        PostEmptyStep(EVT_SETUP_PROGRESS);
    }
    if (status == InstallerDownload::Status::Failed) {
        FailDownload();
        return;
    }
    if (status == InstallerDownload::Status::Data) {
        PostEmptyStep(EVT_SETUP_DOWNLOAD);
        return;
    }

    // Complete: the same check the start makes again on the file it runs, here to say why it will not.
    const bool closed = close(downloadFile) == 0;
    // Cleared whatever close returned, so that FailDownload does not close the same number again.
    downloadFile = -1;
    const int check = open(ToNarrowString(installerPath).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // A write error may show up only at close, so a failed close counts as an unreadable file even
    // if the file can be opened again.
    const SignatureCheck signature =
        closed && check >= 0 ? VerifyInstallerSignature(check, ToNarrowString(publicKeyPath)) : SignatureCheck::Unreadable;
    if (check >= 0)
        close(check);
    if (signature != SignatureCheck::Valid) {
        // The download itself went well: what failed is the check of what arrived.
        FailDownload(signature == SignatureCheck::NoKey
                         ? _("The update cannot be verified: the product key is missing beside the program.")
                     : signature == SignatureCheck::Unreadable
                         ? _("Could not download installer.  Please try again later.")
                         : _("The update cannot be verified, so it was not installed."));
        return;
    }
    if (session.Options().updateMode) {
        const wxString question = SubstituteFirst(_("A newer version is ready to install.  Please verify the "
                                                    "current version is closed,, and press 'Yes' to continue."),
                                                  session.ApplicationName());
        if (!AskUser(question, session.ApplicationName(), wxYES_NO, false)) {
            Cancel();
            return;
        }
        if (RequestCallerQuit(ToNarrowString(session.Options().callerProcessId)).decimal)
            wxMilliSleep(500);
    }
    PostStep(EVT_SETUP_INSTALL, installerPath);
}

void SetupFrame::OnProgressStep(wxCommandEvent&)
{
    if (totalSize <= 0)
        return;
    // Dividing the total first yields a percentage: with 5000000 bytes a hundredth is 50000, so
    // 1250000 downloaded bytes show 25. The division rounds down, so the result can pass 100 (199
    // of 199 bytes gives 199 / 1) and is capped. Totals below 100 bytes give a hundredth of 0 and
    // leave the gauge as it is.
    const long long hundredth = totalSize / 100;
    if (hundredth != 0)
        progress->GetGauge()->SetValue(int(std::min<long long>(100, downloaded / hundredth)));
}

void SetupFrame::OnInstallStep(wxCommandEvent& event)
{
    PostStep(EVT_SETUP_STATUS, _("Installing..."));
    // This timer moves the gauge and also lets OnTimer notice that the installer has ended, so it
    // must keep running until then.
    pulseTimer.Start(200);
    closeAfterLaunch = session.Options().updateMode;
    // Both modes wait for the installer: only its outcome may tell VynManager that something was installed.
    LaunchInstaller(event.GetString(), true);
}

// Only queues the start; waitForProgram carries the choice to OnLaunchStep. A path that is empty
// after trimming would be taken there as a request for the installed product.
void SetupFrame::LaunchInstaller(const wxString& path, bool wait)
{
    waitForProgram = wait;
    wxString trimmed = path;
    PostStep(EVT_SETUP_LAUNCH, trimmed.Trim(true).Trim(false));
}

void SetupFrame::ReportFailedStart(const wxString& file)
{
    wxMessageBox(SubstituteFirst(_("Failed to launch:\n%s"), file), _("Notice"), wxOK | wxICON_ERROR);
}

// True means started, not finished. With wait set, the process id is kept for OnTimer to poll, so
// the window is not blocked. launchParameters travels as a single argument even if it contains
// spaces.
bool SetupFrame::LaunchProgram(const wxString& file, bool verified, bool wait)
{
    std::vector<std::string> arguments;
    if (!launchParameters.empty())
        arguments.push_back(ToNarrowString(launchParameters));
    const std::string path = ToNarrowString(file);
    const pid_t pid = verified ? StartVerifiedProgram(path, arguments, ToNarrowString(publicKeyPath), nullptr)
                               : SpawnProgram(path, arguments);
    if (pid <= 0) {
        ReportFailedStart(file);
        return false;
    }
    if (wait) {
        runningProgram = pid;
        runningPath = file;
        if (!pulseTimer.IsRunning())
            pulseTimer.Start(200);
    }
    return true;
}

// An empty text stands for the registered product, which is never waited for. A relative name is
// taken from the program folder, and an absolute path is used as it is.
void SetupFrame::OnLaunchStep(wxCommandEvent& event)
{
    wxString program = event.GetString();
    bool verified = true;
    if (program.empty()) {
        waitForProgram = false;
        verified = false;  // the product as its installer registered it
        if (!GetInstalledProgram(registrySubKey, program)) {
            ShowMessage(_("VynManager cannot be started: no installation of it is registered on this computer."),
                        GetTitle());
            return;
        }
    } else if (!program.StartsWith(wxT("/"))) {
        program = session.ProgramFolder() + program;
    }
    lastStartSucceeded = LaunchProgram(program, verified, waitForProgram);
    Repaint();
    // The after-launch step is posted here when there is nothing to wait for; otherwise OnTimer
    // posts it when the program ends.
    if (!lastStartSucceeded || !waitForProgram || runningProgram <= 0)
        PostStep(EVT_SETUP_AFTER_LAUNCH, program);
}

void SetupFrame::OnTimer(wxTimerEvent&)
{
    progress->GetGauge()->Pulse();
    Repaint();
    if (runningProgram <= 0)
        return;
    int exitCode = -1;
    const ProgramWait state = WaitForProgram(runningProgram, 0, &exitCode);
    if (state == ProgramWait::Running)
        return;
    // Cleared before the step is posted, so that later ticks neither poll a finished process nor
    // post the step again.
    runningProgram = -1;
    // An installer that failed has installed nothing.
    if (state != ProgramWait::Ended || exitCode != 0)
        lastStartSucceeded = false;
    PostStep(EVT_SETUP_AFTER_LAUNCH, runningPath);
}

void SetupFrame::OnAfterLaunchStep(wxCommandEvent&)
{
    wxMilliSleep(100);
    pulseTimer.Stop();
    // After a downloaded installer the product must be registered, or the run is cancelled. The
    // log needs lastStartSucceeded as well, which OnTimer clears when the installer exits with a
    // code other than 0.
    if (downloadedInstaller) {
        wxString program;
        if (!GetInstalledProgram(registrySubKey, program)) {
            Cancel();
            return;
        }
        if (lastStartSucceeded)
            WriteInstallLog(InstallLogPath(applicationDataFolder), InstallLogEntries(installer.items));
    }
    progress->Hide();
    Layout();
    PostEmptyStep(EVT_SETUP_NEXT_COMMAND);
    if (closeAfterLaunch)
        PostEmptyStep(EVT_SETUP_CLOSE);
    // Reset so that a later launch in the same window does not close it.
    closeAfterLaunch = false;
}
