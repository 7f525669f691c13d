#include "engine/isp/IspSettings.h"


#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/module/FileLookup.h"
#include "platform/module/ScratchFolder.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/profile/ProfileCache.h"
#include "platform/win/Trace.h"

namespace {

std::atomic<int32_t> gProcessingMode{0};

// Held in a function so the library's start-up can set it before any other initialiser runs.
struct PathState {
  std::string masterIniPath;
  std::string currentIniPath;
  std::string currentSection;
};
PathState& Paths() {
  static PathState state;
  return state;
}

const char kCommonSection[] = "common";
const char kScratchFileName[] = "QN.TXT";
constexpr DWORD kValueBufferSize = 256;  // values of at most 255 characters
constexpr size_t kMaxSectionLength = 9;

std::string ScratchFilePath() {
  const std::string folder = QnScratchFolder();
  return folder.empty() ? std::string() : folder + kScratchFileName;
}

// The scratch file for a read. Its folder is checked as for a write, again only when the settings
// cache cannot vouch that nothing on the file's path changed since the last check: a folder moved,
// removed, replaced or opened up brings a change notice, and the check runs once more.
std::string ScratchFilePathToRead() {
  static std::mutex mutex;
  static std::string checkedFor, checked;  // XDG_RUNTIME_DIR at the check, and its result
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string environment = runtime ? std::string("=") + runtime : std::string();
  std::lock_guard<std::mutex> lock(mutex);
  if (!checked.empty() && environment == checkedFor && qn::ProfileFileKnownUnchanged(checked)) return checked;
  checkedFor = environment;
  checked = ScratchFilePath();
  return checked;
}

std::string ReadText(const char* section, const char* key, const std::string& defaultText,
                     const std::string& file) {
  char buffer[kValueBufferSize] = {};
  GetPrivateProfileStringA(section, key, defaultText.c_str(), buffer, kValueBufferSize, file.c_str());
  return buffer;
}

int ReadInt(const char* section, const char* key, int defaultValue, const std::string& file) {
  return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, file.c_str()));
}

double ReadReal(const char* section, const char* key, double defaultValue, const std::string& file) {
  // The default goes through its "%f" text, so it survives only to six decimals.
  return IniRealFrom(
      [&](char* buffer) { GetPrivateProfileStringA(section, key, "\n", buffer, kIniTextMax, file.c_str()); },
      defaultValue);
}

}  // namespace

int32_t GetProcessingMode() { return gProcessingMode.load(); }
void SetProcessingMode(int32_t mode) { gProcessingMode.store(mode); }

void SetMasterIniPath(const std::string& path) { Paths().masterIniPath = path; }
const std::string& MasterIniPath() { return Paths().masterIniPath; }

const std::string& CurrentIniPath() { return Paths().currentIniPath; }
const std::string& CurrentTuningSection() { return Paths().currentSection; }
void SetCurrentSettings(const std::string& iniPath, const std::string& section) {
  Paths().currentIniPath = iniPath;
  Paths().currentSection = section;
}

std::string ResolveIniFile(const std::string& folder, const std::string& name) {
  if (!QnIsPlainFileName(name)) return std::string();
  // The exact name wins; a file the settings cache holds unchanged is there without a look.
  if (qn::ProfileFileKnownPresent(folder + name)) return folder + name;
  const std::string found = QnFindFileInFolder(folder, name);
  return found.empty() ? folder + name : found;
}

void ChooseSettings(int32_t sensorId, int32_t exposureIndex) {
  const std::string master = Paths().masterIniPath;
  const std::string folder = QnFolderOf(master);

  std::string sensorKey = std::to_string(sensorId);
  if (ReadInt("Common", "Gamma Section", 0, master) != 0)
    sensorKey += ReadScratchInt("Gamma", 0) != 0 ? ".Gon" : ".Goff";

  const std::string fileName = ReadText("SensorType", sensorKey.c_str(), "Unknown.INI", master);
  IspTrace("%s=%s\n", sensorKey.c_str(), fileName.c_str());
  // The sensor INI is a file of the library's own folder; a name that would leave it is refused.
  std::string iniPath = ResolveIniFile(folder, fileName);
  if (iniPath.empty()) iniPath = ResolveIniFile(folder, "Unknown.INI");

  // A section named by "Ref" is cut to 9 characters; the exposure index itself is kept whole,
  // so every exposure index has a section of its own name.
  const std::string exposureSection = std::to_string(exposureIndex);
  std::string section = ReadText(exposureSection.c_str(), "Ref", exposureSection, iniPath);
  if (section != exposureSection) section = section.substr(0, kMaxSectionLength);
  SetCurrentSettings(iniPath, section);
}

int ReadStageInt(const char* key, int defaultValue) {
  return ReadInt(Paths().currentSection.c_str(), key, defaultValue, Paths().currentIniPath);
}

double ReadStageReal(const char* key, double defaultValue) {
  return ReadReal(Paths().currentSection.c_str(), key, defaultValue, Paths().currentIniPath);
}

int ReadCommonInt(const char* key, int defaultValue) {
  return ReadInt(kCommonSection, key, defaultValue, Paths().currentIniPath);
}

double ReadCommonReal(const char* key, double defaultValue) {
  return ReadReal(kCommonSection, key, defaultValue, Paths().currentIniPath);
}

int ReadScratchInt(const char* key, int defaultValue) {
  const std::string path = ScratchFilePathToRead();
  if (path.empty()) return defaultValue;
  return ReadInt(kCommonSection, key, defaultValue, path);
}

double ReadScratchReal(const char* key, double defaultValue) {
  const std::string path = ScratchFilePathToRead();
  if (path.empty()) return IniDefaultReal(defaultValue);
  return ReadReal(kCommonSection, key, defaultValue, path);
}

void WriteScratchReal(const char* key, double value) {
  const std::string path = ScratchFilePath();
  if (path.empty()) return;  // an unusable scratch folder loses the write, as a failed write does
  WritePrivateProfileStringA(kCommonSection, key, FormatIniReal(value).c_str(), path.c_str());
}

int IspTrace(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return 0;
  OutputDebugStringA(buffer);
  return n < static_cast<int>(sizeof buffer) ? n : static_cast<int>(sizeof buffer) - 1;
}
