// Process-wide state of the engine and the readers every stage uses for its settings: the
// current sensor INI, its current tuning section, section "common", and the scratch file QN.TXT.
#pragma once
#include <cstdint>
#include <string>

#include "engine/common/IniNumbers.h"

// Fast mode when nonzero: some stages are skipped and the demosaic method is fixed.
int32_t GetProcessingMode();
void SetProcessingMode(int32_t mode);

// "QNISP.INI" in the library's folder; set when the library is loaded.
void SetMasterIniPath(const std::string& path);
const std::string& MasterIniPath();

// The sensor INI and tuning section chosen for the current image.
const std::string& CurrentIniPath();
const std::string& CurrentTuningSection();
void SetCurrentSettings(const std::string& iniPath, const std::string& section);

// Chooses the sensor INI (from [SensorType] of the master INI) and the tuning section (the
// exposure index, or what its "Ref" names) for one image.
void ChooseSettings(int32_t sensorId, int32_t exposureIndex);

int ReadStageInt(const char* key, int defaultValue);
double ReadStageReal(const char* key, double defaultValue);
int ReadCommonInt(const char* key, int defaultValue);
double ReadCommonReal(const char* key, double defaultValue);
int ReadScratchInt(const char* key, int defaultValue);
// A missing key gives the default, which stays 0 unless the caller passes its own.
double ReadScratchReal(const char* key, double defaultValue = 0.0);
void WriteScratchReal(const char* key, double value);

// Formats a fixed engine text into at most 511 characters and sends it to the debugger output.
int IspTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The file in `folder` whose name matches `name` without regard to case (exact match first);
// empty when `name` is not a plain file name. When no file matches, folder + name.
std::string ResolveIniFile(const std::string& folder, const std::string& name);
