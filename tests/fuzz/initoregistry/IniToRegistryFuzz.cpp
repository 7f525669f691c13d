// libFuzzer target: any bytes as the INI file IniToRegistry is handed, copied into a registry of the
// run's own. Every key it copies lies below the camera's own keys and every key it refuses does not,
// nothing outside them appears in the registry, and a run says it failed exactly when a value was
// not written or every key was refused. Each line also goes through the item reader on its own.
#include <dirent.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/registry/Registry.h"
#include "tests/fuzz/FuzzScratch.h"
#include "tests/fuzz/textreaders/FuzzChecks.h"
#include "tools/initoregistry/IniItem.h"
#include "tools/initoregistry/IniToRegistry.h"

namespace {

std::string RegistryFolder() { return FuzzScratchFolder() + "/registry"; }

// Each run starts from an empty registry.
void EmptyRegistry()
{
    const std::string folder = RegistryFolder();
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                unlink((folder + "/" + entry->d_name).c_str());
        closedir(dir);
    }
    QnRegistryReload();
}

// The names of the subkeys of HKEY_LOCAL_MACHINE\<path>.
std::vector<std::string> SubKeys(const char* path)
{
    std::vector<std::string> names;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    char name[1024];
    for (DWORD index = 0;; ++index) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    mkdir(RegistryFolder().c_str(), 0700);
    setenv("QN_REGISTRY_ROOT", RegistryFolder().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        initoregistry::ParseIniItem(text.substr(at, end - at));
        at = end + 1;
    }

    EmptyRegistry();
    WriteFuzzFile("fuzz.ini", data, size);
    const initoregistry::RunResult result = initoregistry::IniToRegistry(FuzzScratchFolder()).Run("fuzz.ini");
    for (const std::string& key : result.keys)
        if (!initoregistry::IsAllowedKeyPath(key))
            Fail("a key outside the camera's own was copied");
    for (const std::string& key : result.refusedKeys)
        if (initoregistry::IsAllowedKeyPath(key))
            Fail("a key below the camera's own was refused");
    const bool failed = result.valuesNotWritten > 0 || (result.keys.empty() && !result.refusedKeys.empty());
    if (failed && result.error.empty())
        Fail("a failed run that says nothing");
    for (const std::string& top : SubKeys(""))
        if (strcasecmp(top.c_str(), "SOFTWARE") != 0)
            Fail("a key written outside SOFTWARE");
    // The camera's keys are "QN7310", "QN7310C", "QN7310C_3", ...: all begin with the allowed path.
    for (const std::string& vendor : SubKeys("SOFTWARE"))
        if (!initoregistry::IsAllowedKeyPath("SOFTWARE\\" + vendor))
            Fail("a key written outside the camera's own");
    return 0;
}
