// IniToRegistry: copies the values an INI file describes into keys under HKEY_LOCAL_MACHINE.
// [Settings] names the root key, the sections to copy (Section0...) and how many numbered
// entries to try; each copied section's Item0... become values of the key "<Root>\<section>".
#pragma once
#include <string>
#include <vector>

namespace initoregistry {

// Keys may only be written below this one: the camera's settings (driver, engines, TwainFolder).
constexpr char kAllowedKeyPrefix[] = "SOFTWARE\\QN7310";

struct RunResult {
  std::string error;                  // a message for the user; empty when the file could be copied
  std::vector<std::string> warnings;  // lines for the user about what was passed over, in order
  std::vector<std::string> keys;      // every key path that was copied, in order
  std::vector<std::string> refusedKeys;  // key paths outside kAllowedKeyPrefix, in order
  int valuesWritten = 0;
  int valuesNotWritten = 0;       // the registry refused them: the run failed
};

// Whether `keyPath` lies below kAllowedKeyPrefix and names no empty, "." or ".." component.
bool IsAllowedKeyPath(const std::string& keyPath);

// What a look at the INI file found: whether it is text at all, and the lines (1-based) that are
// neither blank, comments, "[section]" nor "key=value", which the INI reader passes over.
struct IniFileCheck {
  bool readable = false;
  bool text = false;  // holds no NUL byte
  std::vector<int> skippedLines;
};
IniFileCheck CheckIniFile(const std::string& path);

class IniToRegistry {
 public:
  // `programFolder`: the folder the file name on the command line is relative to.
  explicit IniToRegistry(std::string programFolder);

  RunResult Run(const std::string& commandLine);
  static std::string ProgramFolder();  // of the running program (from /proc/self/exe)

 private:
  std::string programFolder_;
};

}  // namespace initoregistry
