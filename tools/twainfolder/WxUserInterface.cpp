/*
 * Carries the program's requests to wx and FolderLauncher. Text for message boxes is decoded from
 * UTF-8 first, while folder names pass through as plain strings in both directions.
 */
#include "tools/twainfolder/WxUserInterface.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "platform/text/Utf8Decoder.h"
#include "tools/twainfolder/FolderLauncher.h"

namespace twainfolder {

void WxUserInterface::ShowError(const std::string& text, const std::string& caption) {
  // Messages may quote paths and names from outside, in bytes that are no UTF-8.
  wxMessageBox(wxString(qn::DecodeUtf8(text)), wxString(qn::DecodeUtf8(caption)), wxOK | wxICON_ERROR, nullptr);
}

void WxUserInterface::InformationBeep() { wxBell(); }

std::optional<std::string> WxUserInterface::ChooseFolder(const std::string& title, const std::string& initialFolder) {
  FolderDialog dialog(title, initialFolder, status_);
  // Cancel and an OK with no folder selected both come back as nullopt, so a caller that gets a
  // value always has a non-empty path.
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  std::string folder = dialog.SelectedFolder();
  if (folder.empty()) return std::nullopt;
  return folder;
}

void WxUserInterface::OpenFolder(const std::string& folder) { FolderLauncher::Open(folder); }

}  // namespace twainfolder
