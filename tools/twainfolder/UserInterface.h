// What TwainFolder shows the user and starts, behind one port: message boxes, the information
// beep, the folder dialog and opening a folder in the file manager. The console build writes to
// stderr; tests record the calls.
#pragma once
#include <optional>
#include <string>

namespace twainfolder {

// The status line of the folder dialog for a selected folder, and whether OK may be pressed.
struct FolderStatus {
  std::string text;
  bool okEnabled = false;
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // A message box with the error icon and an OK button.
  virtual void ShowError(const std::string& text, const std::string& caption) = 0;
  virtual void InformationBeep() = 0;
  // The folder dialog, starting at `initialFolder`; nothing when the user cancels.
  virtual std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) = 0;
  virtual void OpenFolder(const std::string& folder) = 0;
};

}  // namespace twainfolder
