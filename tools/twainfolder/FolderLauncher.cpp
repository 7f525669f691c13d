#include "tools/twainfolder/FolderLauncher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace twainfolder {

std::string FolderLauncher::Command() {
  const char* env = std::getenv("QN_TWAINFOLDER_OPEN_COMMAND");
  return env && *env ? env : "xdg-open";
}

bool FolderLauncher::Open(const std::string& folder) {
  const std::string command = Command();
  std::vector<char*> argv{const_cast<char*>(command.c_str()), const_cast<char*>(folder.c_str()), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, command.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The program ends right after this; a child it leaves behind is reaped by init.
  return true;
}

}  // namespace twainfolder
