#include "updater/InstalledProduct.h"

#include <memory>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/wxcrt.h>

#include "app/common/ConfigBootstrap.h"
#include "app/common/FileOperations.h"
#include "app/common/SpecialFolders.h"
#include "app/common/StartupLog.h"
#include "app/common/TextUtils.h"
#include "platform/registry/Registry.h"

namespace {

wxString ReadString(HKEY key, const char* name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ || size == 0)
        return wxString();
    std::string data(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS)
        return wxString();
    data.resize(std::min<size_t>(size, data.size()));
    while (!data.empty() && data.back() == '\0')
        data.pop_back();
    return FromNarrowString(data);
}

} // namespace

wxString ProductRegistryKey(const wxString& subKey) { return wxT("HKEY_LOCAL_MACHINE\\Software\\Brenmoric\\") + subKey; }

bool GetInstalledProgram(const wxString& subKey, wxString& program)
{
    QnRegistryReload();  // the installer has just written it from another process
    HKEY key = nullptr;
    if (RegOpenKeyExA(nullptr, ToNarrowString(ProductRegistryKey(subKey)).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    program = JoinPath(ReadString(key, "InstallDir"), ReadString(key, "ProgramName"));
    RegCloseKey(key);
    return true;
}

wxString InstallLogPath(const wxString& appDataFolder)
{
    return JoinPath(GetSharedDataFolderOf(wxT("VynManager"), appDataFolder), wxT("install.log"));
}

bool IsInstallLogKey(const wxString& key)
{
    // A leading '!' marks an entry the toolkit's reader keeps immutable; its writer refuses such a name.
    if (key.empty() || key == wxT(".") || key == wxT("..") || key[0] == wxT('!') || wxIsspace(key[0]) ||
        wxIsspace(key.Last()))
        return false;
    for (wxUniChar c : key) {
        if (c == wxT('/') || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

bool WriteInstallLog(const wxString& path, const std::vector<InstallLogEntry>& entries)
{
    // The file of an earlier run is read first: what the toolkit's reader cannot take is mended, and a
    // file it cannot read at all (binary, too large, too deep) is started afresh.
    if (wxFileName::FileExists(path)) {
        const wxString problem = MendConfigFile(path);
        if (!problem.empty()) {
            LogDiagnostic(wxString::Format(wxT("'%s' %s; it is written afresh."), path, problem));
            if (!RemoveFile(path))
                return false;
        }
    }
    auto log = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, path, wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE);
    for (const InstallLogEntry& entry : entries) {
        if (!IsInstallLogKey(entry.key)) {
            if (!entry.key.empty())
                LogDiagnostic(wxString::Format(wxT("Installer item key '%s' is no key of install.log; not recorded."),
                                               wxString(entry.key).Left(64)));
        } else if (entry.value.find(wxUniChar(0)) != wxString::npos) {
            // VynManager takes a file holding a NUL byte for no text and reads none of its entries.
            LogDiagnostic(wxString::Format(wxT("Installer item '%s' has a value install.log cannot hold; not recorded."),
                                           entry.key.Left(64)));
        } else {
            log->Write(wxT("/") + entry.key, entry.value);
        }
    }
    return log->Flush();
}
