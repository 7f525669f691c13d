// The folder dialog of the desktop build: the prompt above a tree of file-system folders, a
// status line with the selected folder's free space, and OK allowed only where there is room.
#pragma once
#include <wx/dialog.h>

#include <functional>
#include <string>

#include "tools/twainfolder/UserInterface.h"

class wxButton;
class wxGenericDirCtrl;
class wxStaticText;
class wxTreeEvent;

namespace twainfolder {

class FolderDialog : public wxDialog {
 public:
  using StatusFunction = std::function<FolderStatus(const std::string& path)>;

  // `status` judges a selected folder (default: its drive's real free space).
  FolderDialog(const std::string& prompt, const std::string& initialFolder, StatusFunction status = {});

  // The selected folder's path; empty when nothing is selected.
  std::string SelectedFolder() const;
  // Selects `path` as the user would.
  void SelectFolder(const std::string& path);

  wxGenericDirCtrl* Tree() const { return tree_; }
  wxStaticText* StatusLine() const { return status_; }
  wxButton* OkButton() const { return ok_; }

 private:
  void OnSelectionChanged(wxTreeEvent& event);
  void UpdateStatus();

  StatusFunction judge_;
  wxGenericDirCtrl* tree_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxButton* ok_ = nullptr;
};

}  // namespace twainfolder
