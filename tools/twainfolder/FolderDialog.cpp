/*
 * Lets the user pick a parent folder from a tree and judges each choice at once. A selection,
 * whether made by the user or through SelectFolder, ends in UpdateStatus, which reads the path
 * back from the tree, passes it to the judge function and sets the status line and the OK button
 * from the answer. The tree holds the selection; the dialog keeps no copy of it.
 */
#include "tools/twainfolder/FolderDialog.h"

#include <wx/button.h>
#include <wx/dirctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "platform/text/Utf8Decoder.h"
#include "tools/twainfolder/SaveFolder.h"

namespace twainfolder {

FolderDialog::FolderDialog(const std::string& prompt, const std::string& initialFolder, StatusFunction status)
    : wxDialog(nullptr, wxID_ANY, "Browse For Folder", wxDefaultPosition, wxSize(440, 480),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      judge_(status ? std::move(status) : StatusFunction(&StatusForFolder)) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(prompt)), 0, wxALL | wxEXPAND, 10);
  // Only folders: a file cannot be a parent for the dated folder.
  tree_ = new wxGenericDirCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxDIRCTRL_DIR_ONLY | wxDIRCTRL_3D_INTERNAL);
  sizer->Add(tree_, 1, wxLEFT | wxRIGHT | wxEXPAND, 10);
  status_ = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                             wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
  sizer->Add(status_, 0, wxALL | wxEXPAND, 10);
  auto* buttons = new wxStdDialogButtonSizer;
  ok_ = new wxButton(this, wxID_OK);
  buttons->AddButton(ok_);
  buttons->AddButton(new wxButton(this, wxID_CANCEL));
  buttons->Realize();
  sizer->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);
  SetSizer(sizer);
  ok_->SetDefault();
  CentreOnScreen();

  // The tree, status line and OK button must exist by now, because the handler uses all three.
  tree_->Bind(wxEVT_DIRCTRL_SELECTIONCHANGED, &FolderDialog::OnSelectionChanged, this);
  // Start on the documents folder; with nothing selected OK stays off until the user picks one.
  if (!initialFolder.empty()) tree_->SetPath(wxString::FromUTF8(initialFolder));
  // Called directly so that the status and OK are right even if no path was set or no event
  // arrived.
  UpdateStatus();
}

std::string FolderDialog::SelectedFolder() const {
  // The empty string stands for "no selection", which UpdateStatus relies on to switch OK off.
  if (!tree_->GetTreeCtrl()->GetSelection().IsOk()) return std::string();
  return tree_->GetPath().utf8_string();
}

void FolderDialog::SelectFolder(const std::string& path) {
  tree_->SetPath(wxString::FromUTF8(path));
  UpdateStatus();
}

void FolderDialog::OnSelectionChanged(wxTreeEvent& event) {
  UpdateStatus();
  // Skip passes the event on to further handlers.
  event.Skip();
}

void FolderDialog::UpdateStatus() {
  const std::string path = SelectedFolder();
  // Without a selection the judge is not asked, and the old folder's text is cleared.
  if (path.empty()) {
    status_->SetLabel(wxString());
    ok_->Enable(false);
    return;
  }
  const FolderStatus s = judge_(path);
  // The status quotes the folder, whose name may be bytes that are no UTF-8.
  const wxString text(qn::DecodeUtf8(s.text));
  status_->SetLabel(text);
  status_->SetToolTip(text);
  ok_->Enable(s.okEnabled);
}

}  // namespace twainfolder
