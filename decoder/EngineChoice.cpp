/*
 * Picks the INI file and section for a sensor and gamma state, then reads the engine name from
 * them. The gamma state also goes into a scratch file, whose path is empty when there is no
 * scratch folder.
 */
#include "decoder/EngineChoice.h"

#include <sys/stat.h>

#include "platform/module/ScratchFolder.h"
#include "platform/profile/PrivateProfile.h"

namespace {
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

EngineChoice ChooseEngineIni(const std::string& moduleFolder, int sensorId, bool gammaOn) {
  // Sensor id 0x105 counts as 5; with gamma on the section is "5.GOn" and the file
  // QNTWDEC-5.GOn.INI. The folder must already end in a separator, as none is added.
  const int sensor = sensorId & 0xFF;
  const char* suffix = gammaOn ? "GOn" : "GOff";
  EngineChoice c;
  c.section = std::to_string(sensor) + "." + suffix;
  const std::string perSensor = moduleFolder + "QNTWDEC-" + c.section + ".INI";
  c.iniPath = FileExists(perSensor) ? perSensor : moduleFolder + "QNTWDEC.INI";
  return c;
}

std::string ReadEngineName(const EngineChoice& choice) {
  char value[16];
  GetPrivateProfileStringA(choice.section.c_str(), "ENGINE", "QN7310_IP.DLL", value, sizeof value,
                           choice.iniPath.c_str());
  value[sizeof value - 1] = '\0';
  return value;
}

std::string ScratchFilePath() {
  const std::string folder = QnScratchFolder();
  return folder.empty() ? std::string() : folder + "QN.TXT";
}

bool WriteGammaScratch(bool gammaOn) {
  const std::string path = ScratchFilePath();
  if (path.empty()) return false;
  return WritePrivateProfileStringA("common", "Gamma", gammaOn ? "1" : "0", path.c_str()) != 0;
}
