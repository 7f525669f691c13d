/*
 * Lists the photo album names of the database node and, on OK, copies the chosen album's items
 * into the list set by the caller. The constructor builds the list box before filling it, and the
 * names shown are later the keys by which OnOk finds the album. SetTargetList has to be called
 * before the user confirms, since without a target OK hands nothing over. A double click goes
 * through the same OK handler.
 */
#include "library/DlgSelectAlbum.h"

#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>

#include "ui/DialogLayout.h"
#include "library/ContentItemList.h"
#include "library/NodeRegistry.h"
#include "library/VynNode.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"

wxBEGIN_EVENT_TABLE(DlgSelectAlbum, wxDialog)
    EVT_BUTTON(wxID_OK, DlgSelectAlbum::OnOk)
    EVT_PAINT(DlgSelectAlbum::OnPaint)
    EVT_LISTBOX_DCLICK(DlgSelectAlbum::kListBoxId, DlgSelectAlbum::OnDoubleClick)
wxEND_EVENT_TABLE()

namespace {

constexpr uint32_t kPhotoAlbums = 1;

// Looked up anew for each use rather than kept; null when there is no current registry.
VynNode* DatabaseNode()
{
    NodeRegistry* registry = NodeRegistry::Current();
    return registry ? registry->FindDatabaseNode() : nullptr;
}

}  // namespace

DlgSelectAlbum::DlgSelectAlbum(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Select Album"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER
                   | wxCLIP_CHILDREN,
               wxT("dialog"))
{
    auto* dialogSizer = new ZKBitmapSizer(wxVERTICAL, this, wxT("Dialogs"));
    listBox = new wxListBox(this, kListBoxId, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                            wxDefaultValidator, wxT("listBox"));
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    panel->Add(listBox, 1, wxEXPAND | wxBOTTOM, 10);
    dialogSizer->Add(panel, 1, wxEXPAND);
    dialogSizer->Add(0, 40);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    const wxString bottom = FindDialogGraphic(wxT("dlg_btn_bottom.png"));
    AddDialogButton(buttonRow, new XMLBitmapButton(this, wxID_OK, bottom, wxT("OK"), _("OK"), wxT("Dialogs")), wxALIGN_RIGHT | wxRIGHT, 5);
    AddDialogButton(buttonRow,
                    new XMLBitmapButton(this, wxID_CANCEL, bottom, wxT("Cancel"), _("Cancel"), wxT("Dialogs")), wxALIGN_RIGHT | wxRIGHT, 5);
    dialogSizer->Add(buttonRow, 0, wxALIGN_RIGHT | wxTOP, 5);
    SetSizer(dialogSizer);
    SetInitialSize(GetBestSize());
    Centre(wxBOTH);
    Layout();
    AttachBitmapSizers(this);
    FillAlbumNames();
}

// GetAlbumNames hands out one name per call through its argument and ends the loop by returning
// false. If the albums cannot be loaded, the list box stays empty and OK can only report a missing
// selection.
void DlgSelectAlbum::FillAlbumNames()
{
    VynNode* database = DatabaseNode();
    if (!database || !database->LoadAlbums(kPhotoAlbums))
        return;
    wxString name;
    while (database->GetAlbumNames(kPhotoAlbums, name))
        listBox->Append(name);
}

void DlgSelectAlbum::OnOk(wxCommandEvent& event)
{
    const int selection = listBox->GetSelection();
    if (selection == wxNOT_FOUND) {
        wxMessageBox(_("No Album Selected.\n\nPlease Select an Album."), wxT("Message"), wxOK, this);
        return;
    }
    VynNode* database = DatabaseNode();
    ContentItemList* items =
        database ? database->GetAlbumItems(kPhotoAlbums, listBox->GetString(static_cast<unsigned int>(selection)))
                 : nullptr;
    if (targetList) {
        // Cleared even when the album gave no items, so the caller's old contents cannot pass for
        // the chosen album.
        targetList->Clear();
        if (items)
            for (size_t i = 0; i < items->GetCount(); ++i)
                targetList->AddUnique(items->GetItem(static_cast<long>(i)), false);
    }
    // Lets wxDialog's own OK handling run, which closes the dialog; the early return above omits
    // this and so keeps it open.
    event.Skip();
}

void DlgSelectAlbum::OnDoubleClick(wxCommandEvent&)
{
    // Posted rather than handled at once, so OnOk runs after the list box has finished with the
    // double click.
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(this);
    wxPostEvent(this, ok);
}
