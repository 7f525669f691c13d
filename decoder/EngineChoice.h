// Which raw-image engine processes an image: per-sensor INI files in QNTWDEC's folder, and the
// gamma hand-off to the engine through QN.TXT in the per-user scratch folder.
#pragma once
#include <string>

struct EngineChoice {
  std::string iniPath;  // the per-sensor file when it exists, else QNTWDEC.INI
  std::string section;  // "%d.GOn" or "%d.GOff"
};

// `sensorId`: word 5 of the image info; only its low byte counts.
EngineChoice ChooseEngineIni(const std::string& moduleFolder, int sensorId, bool gammaOn);

// The ENGINE value (default "QN7310_IP.DLL"), at most 15 characters.
std::string ReadEngineName(const EngineChoice& choice);

// Writes [common] Gamma = "1" or "0" to QN.TXT. False when the scratch folder is unusable.
bool WriteGammaScratch(bool gammaOn);

// Where QN.TXT lives; empty when the scratch folder is unusable.
std::string ScratchFilePath();
