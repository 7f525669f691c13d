/*
 * Stores the red and blue gains in a per-user INI file and reads them back for the next image.
 * Reading starts from the sensor INI and lets the state file override it. The state path is worked
 * out again on each call; when it comes back empty, reading keeps the sensor INI's values and
 * writing does nothing.
 */
#include "engine/ip/awb/AwbState.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "engine/ip/EngineState.h"
#include "engine/ip/PositionPolynomial.h"
#include "engine/ip/SettingsReaders.h"

namespace {

// A folder of our own: created 0700 when missing, never a link or another user's.
bool OwnFolder(const std::string& path) {
  // EEXIST goes on to the check below, which uses lstat because stat would follow a link at this
  // path and report its target. mkdir makes one level, so callers go from parent to child.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The section of the state file: the sensor INI's path and its section, without the characters
// that would end an INI section name.
std::string StateSection(const IPContext& ctx) {
  std::string name = Engine().SensorIniPath + "|" + SensorSection(ctx);
  for (char& c : name)
    if (c == '[' || c == ']' || c == '\n' || c == '\r' || c == ';') c = '_';
  return name;
}

}  // namespace

std::string AwbStateFile() {
  std::string base;
  // A relative or empty value is passed over in favour of HOME.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.local";
    if (!OwnFolder(base)) return {};
    base += "/state";
  } else {
    return {};
  }
  if (!OwnFolder(base)) return {};
  base += "/qn7310";
  if (!OwnFolder(base)) return {};
  return base + "/white-balance.ini";
}

AwbStoredGains ReadAwbState(const IPContext& ctx) {
  const std::string& ini = Engine().SensorIniPath;
  const std::string section = SensorSection(ctx);
  AwbStoredGains g;
  g.r_gain = ReadIniReal(section, "r_gain", 1.0, ini);
  g.b_gain = ReadIniReal(section, "b_gain", 1.0, ini);
  g.fConverge = ReadIniReal(section, "fConverge", 0.0, ini);
  const std::string file = AwbStateFile();
  if (!file.empty()) {
    const std::string stored = StateSection(ctx);
    // The sensor INI's value is handed in as the default, so a key missing here keeps it.
    g.r_gain = ReadIniReal(stored, "r_gain", g.r_gain, file);
    g.b_gain = ReadIniReal(stored, "b_gain", g.b_gain, file);
  }
  return g;
}

void WriteAwbState(const IPContext& ctx, double rGain, double bGain) {
  const std::string file = AwbStateFile();
  if (file.empty()) return;
  const std::string section = StateSection(ctx);
  WriteIniReal(section, "r_gain", rGain, file);
  WriteIniReal(section, "b_gain", bGain, file);
}
