// The user-interface port on the desktop: wx message boxes, the system bell, the folder dialog,
// and the file manager started through FolderLauncher. Needs wx to be initialised.
#pragma once
#include "tools/twainfolder/FolderDialog.h"
#include "tools/twainfolder/UserInterface.h"

namespace twainfolder {

class WxUserInterface : public UserInterface {
 public:
  explicit WxUserInterface(FolderDialog::StatusFunction status = {}) : status_(std::move(status)) {}

  void ShowError(const std::string& text, const std::string& caption) override;
  void InformationBeep() override;
  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) override;
  void OpenFolder(const std::string& folder) override;

 private:
  FolderDialog::StatusFunction status_;
};

}  // namespace twainfolder
