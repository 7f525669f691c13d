// libFuzzer target: any bytes as the update service's reply, taken apart as the setup window takes it:
// the command list, each command, an installer command's items and the name its download is saved
// under. An installer's items go into install.log as the updater writes it, and VynManager's next start
// merges that file into camera.txt. Nothing may assert, a pause stays within its bound, a saved name is
// a plain file name, every item the updater records reads back as written, and install.log never
// needs mending.
#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/filename.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/common/ConfigBootstrap.h"
#include "app/common/ConfigTextReview.h"
#include "app/common/InstallLogMerge.h"
#include "tests/fuzz/FuzzScratch.h"
#include "tests/fuzz/WxFuzzToolkit.h"
#include "tests/fuzz/textreaders/FuzzChecks.h"
#include "updater/InstalledProduct.h"
#include "updater/SetupCommands.h"
#include "updater/UpdateService.h"

namespace {

void CheckFileName(const wxString& address)
{
    const wxString name = InstallerFileName(address);
    if (name.empty())
        return;
    if (name.length() > 255 || name.StartsWith(wxT(".")) || name.find_first_of(wxT("/\\")) != wxString::npos)
        Fail("a saved installer name that is no plain file name");
}

wxString ReadText(const wxString& path)
{
    wxFFile file(path, wxT("rb"));
    wxString text;
    if (!file.IsOpened() || !file.ReadAll(&text, wxConvUTF8))
        Fail("install.log cannot be read back");
    return text;
}

void RecordAndMerge(const InstallerCommand& installer)
{
    const wxString folder = wxString::FromUTF8(FuzzScratchFolder());
    const wxString logPath = folder + wxT("/install.log");
    const wxString tablePath = folder + wxT("/camera.txt");
    wxRemoveFile(logPath);
    WriteFuzzFile("camera.txt", "[Model1]\nCameraDisplayName=Cam\n", 31);
    const std::vector<InstallLogEntry> entries = InstallLogEntries(installer.items);
    if (!WriteInstallLog(logPath, entries))
        Fail("install.log could not be written");
    if (!wxFileName::FileExists(logPath))
        return;  // nothing to record: the toolkit writes no file
    if (!ReviewConfigText(ReadText(logPath)).changes.empty())
        Fail("the updater wrote an install.log that needs mending");
    std::map<wxString, wxString> recorded;  // the last item of a key wins; a value with a NUL is left out
    for (const InstallLogEntry& entry : entries)
        if (IsInstallLogKey(entry.key) && entry.value.find(wxUniChar(0)) == wxString::npos)
            recorded[entry.key.Lower()] = entry.value;  // the reader ignores letter case
    std::unique_ptr<wxFileConfig> log = OpenReadOnlyConfig(logPath);
    if (!log)
        Fail("the install.log the updater wrote cannot be opened");
    log->SetExpandEnvVars(false);
    for (const auto& [key, value] : recorded)
        if (log->Read(wxT("/") + key, wxT("\x01missing")) != value)
            Fail("an installer item reads back from install.log otherwise than written");

    wxFileConfig config(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    MergeInstallLog(logPath, tablePath, &config, [](const wxString&) {});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartToolkitForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wxString list;
    if (ClassifyUpdateReply(std::string(reinterpret_cast<const char*>(data), size), list) !=
        UpdateReplyKind::CommandList)
        return 0;
    wxString commands;
    TakeCommandList(wxT("do:") + list, commands);
    if (commands != list)
        Fail("the command list read otherwise than the reply gave it");
    int installers = 0;
    for (const wxString& text : SplitCommandList(list)) {
        const SetupCommand command = ClassifyCommand(text);
        switch (command.kind) {
        case SetupCommandKind::Wait: {
            const int seconds = WaitSeconds(command.rest);
            if (seconds < 0 || seconds > kMaxWaitSeconds)
                Fail("a pause outside its bound");
            break;
        }
        case SetupCommandKind::Installer: {
            const InstallerCommand installer = ParseInstallerCommand(command.rest);
            if (installer.items.empty() || installer.location != installer.items[0])
                Fail("an installer whose location is not its first item");
            CheckFileName(installer.location);
            if (installers++ < 2)
                RecordAndMerge(installer);
            break;
        }
        case SetupCommandKind::WebAddress:
            CheckFileName(command.rest);
            break;
        default:
            break;
        }
    }
    return 0;
}
