#include "engine/ip/EngineState.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>

namespace {
constexpr const char* kMasterIniName = "QN7310.INI";
constexpr const char* kDefaultSensorIni = "QN7310.ini";
constexpr size_t kRegistryKeyMax = 31;

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos;
}
}  // namespace

EngineState& Engine() {
  static EngineState state;
  return state;
}

void AttachEngine(const std::string& folder) {
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  Engine().MasterIniPath = base + kMasterIniName;
  Engine().SensorIniPath = Engine().MasterIniPath;
}

std::string ResolveFileNameCase(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return path;
  std::string folder = FolderOf(path);
  std::string name = path.substr(folder.size());
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return path;
  std::string found = path;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = folder + entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

void SetSensorIniPath(const std::string& fileName) {
  const std::string name = IsPlainFileName(fileName) ? fileName : std::string(kDefaultSensorIni);
  Engine().SensorIniPath = ResolveFileNameCase(FolderOf(Engine().SensorIniPath) + name);
}

void SetRegistryKeyName(const std::string& key, int sensorId, bool plainUpToOne) {
  std::string name = key;
  if (!(plainUpToOne && sensorId <= 1)) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%d", sensorId);
    name += suffix;
  }
  Engine().RegistryKeyName = name.size() <= kRegistryKeyMax ? name : std::string();
}
