// One "name,value" item of IniToRegistry's INI file and the registry value it becomes.
#pragma once
#include <cstdint>
#include <string>

namespace initoregistry {

struct IniItem {
  enum Kind { kSkipped, kFailed, kString, kDecimal, kHex };
  Kind kind = kSkipped;  // kSkipped: empty or without a comma; kFailed: no letter or digit after it
  std::string name;      // text before the first comma, as written
  std::string text;      // the value from its first letter or digit on
  uint32_t number = 0;   // for kDecimal and kHex, accumulated in 32 bits
};

IniItem ParseIniItem(const std::string& item);

}  // namespace initoregistry
