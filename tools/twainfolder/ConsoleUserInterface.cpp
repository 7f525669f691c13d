/*
 * Serves the user-interface calls through stderr and the environment, and puts the configured
 * parent folder through the same StatusForFolder check that the dialog uses.
 */
#include "tools/twainfolder/ConsoleUserInterface.h"

#include <cstdio>
#include <cstdlib>

#include "tools/twainfolder/FolderLauncher.h"
#include "tools/twainfolder/SaveFolder.h"

namespace twainfolder {

void ConsoleUserInterface::ShowError(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s", caption.c_str(), text.c_str());
  // A line break is added only where the text lacks one, so messages never run together.
  if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
}

void ConsoleUserInterface::InformationBeep() { std::fputc('\a', stderr); }

std::optional<std::string> ConsoleUserInterface::ChooseFolder(const std::string&, const std::string&) {
  const char* parent = std::getenv("QN_TWAINFOLDER_PARENT");
  // An empty variable counts as unset, and both mean cancel.
  if (!parent || !*parent) return std::nullopt;
  const FolderStatus status = StatusForFolder(parent);
  std::fprintf(stderr, "%s\n", status.text.c_str());
  if (!status.okEnabled) return std::nullopt;
  return std::string(parent);
}

void ConsoleUserInterface::OpenFolder(const std::string& folder) { FolderLauncher::Open(folder); }

}  // namespace twainfolder
