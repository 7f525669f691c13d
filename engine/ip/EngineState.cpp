#include "engine/ip/EngineState.h"

#include <string>

#include "platform/module/FileLookup.h"
#include "platform/profile/ProfileCache.h"

namespace {
constexpr const char* kMasterIniName = "QN7310.INI";
constexpr const char* kDefaultSensorIni = "QN7310.ini";
constexpr size_t kRegistryKeyMax = 31;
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
  // A settings file read by its exact name needs no search; inside a call's read scope this is the
  // check the call's reads of it make anyway, so it costs the call nothing.
  std::shared_ptr<const qn::ProfileFile> hold;
  if (qn::ReadProfileFile(path.c_str(), hold)) return path;
  const std::string folder = QnFolderOf(path);
  const std::string found = QnFindFileInFolder(folder, path.substr(folder.size()));
  return found.empty() ? path : found;
}

void SetSensorIniPath(const std::string& fileName) {
  const std::string name = QnIsPlainFileName(fileName) ? fileName : std::string(kDefaultSensorIni);
  Engine().SensorIniPath = ResolveFileNameCase(QnFolderOf(Engine().SensorIniPath) + name);
}

void SetRegistryKeyName(const std::string& key, int sensorId, bool plainUpToOne) {
  std::string name = key;
  if (!(plainUpToOne && sensorId <= 1)) name += "_" + std::to_string(sensorId);
  Engine().RegistryKeyName = name.size() <= kRegistryKeyMax ? name : std::string();
}
