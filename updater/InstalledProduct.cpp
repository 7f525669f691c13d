#include "updater/InstalledProduct.h"

#include <memory>
#include <wx/fileconf.h>

#include "app/common/FileOperations.h"
#include "app/common/SpecialFolders.h"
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

bool WriteInstallLog(const wxString& path, const std::vector<InstallLogEntry>& entries)
{
    auto log = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, path, wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE);
    for (const InstallLogEntry& entry : entries) {
        if (!entry.key.empty())
            log->Write(wxT("/") + entry.key, entry.value);
    }
    return log->Flush();
}
