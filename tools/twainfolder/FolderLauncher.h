// Opens a folder in the desktop's file manager: the program named by $QN_TWAINFOLDER_OPEN_COMMAND
// (default "xdg-open") is started with the folder as its one argument, never through a shell.
#pragma once
#include <string>

namespace twainfolder {

class FolderLauncher {
 public:
  static std::string Command();
  // Starts the program and does not wait for it; false when it cannot be started.
  static bool Open(const std::string& folder);
};

}  // namespace twainfolder
