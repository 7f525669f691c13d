// The user-interface port without a display: messages go to stderr, the folder dialog takes the
// parent folder from $QN_TWAINFOLDER_PARENT (unset: the user cancels), folders open through
// FolderLauncher.
#pragma once
#include "tools/twainfolder/UserInterface.h"

namespace twainfolder {

class ConsoleUserInterface : public UserInterface {
 public:
  void ShowError(const std::string& text, const std::string& caption) override;
  void InformationBeep() override;
  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) override;
  void OpenFolder(const std::string& folder) override;
};

}  // namespace twainfolder
