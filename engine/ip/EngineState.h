// Process-wide values of the engine: the master INI, the sensor INI of the current image and the
// registry key of the current image. One image at a time per loaded library.
#pragma once
#include <string>

struct EngineState {
  std::string MasterIniPath;
  std::string SensorIniPath;
  std::string RegistryKeyName;  // at most 31 characters; empty when the caller's key did not fit
};

EngineState& Engine();

// Start-up: the master INI ("QN7310.INI") in `folder` (with or without trailing '/') also
// becomes the initial sensor INI.
void AttachEngine(const std::string& folder);

// The sensor INI becomes `fileName` in the folder of the current sensor INI. Names that would
// leave that folder (separators, "..") or are empty select the default "QN7310.ini".
void SetSensorIniPath(const std::string& fileName);

// "%s_%d" of key and sensor id, or the plain key for ids up to 1 when `plainUpToOne` is set.
// A name longer than 31 characters is refused: the key name is left empty.
void SetRegistryKeyName(const std::string& key, int sensorId, bool plainUpToOne);

// `path` itself when it exists, else a file of its folder whose name matches without regard to
// case, else `path` unchanged.
std::string ResolveFileNameCase(const std::string& path);
