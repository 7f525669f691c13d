/*
 * Extends the name dialog with a list of label stocks read from a template file.
 * BuildStickerLayout loads the stocks and fills the list in the same order, so a row number is
 * also an index into stickerPages. OnStickerOK copies the selected stock and then lets the base
 * class check the name and close.
 */
#include "projects/DlgStckCreateProject.h"

#include <wx/intl.h>
#include <wx/listbox.h>

#include "app/common/AppResources.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/wxTrnspStaticText.h"

wxBEGIN_EVENT_TABLE(DlgStckCreateProject, DlgCreateProject)
    EVT_BUTTON(DlgCreateProject::kOkId, DlgStckCreateProject::OnStickerOK)
wxEND_EVENT_TABLE()

DlgStckCreateProject::DlgStckCreateProject(wxWindow* parent, const wxString& templateFolder)
    : templateFolder(templateFolder)
{
    prompt = _("Enter Stickers Page name:");
    // Without a window there is no list either; templateList stays null and OnStickerOK treats
    // that as nothing selected.
    if (!CreateWindow(parent, wxID_ANY, _("Create New Stickers Page"), wxDefaultPosition, wxDefaultSize,
                      wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX))
        return;
    BuildStickerLayout();
    FinishLayout();
}

void DlgStckCreateProject::BuildStickerLayout()
{
    BuildLayout();
    const AppResources* resources = GetAppResources();
    // Without application resources the language is empty and is passed on like that.
    const wxString language = resources ? resources->GetLanguageFolder() : wxString();
    stickerPages = ReadStickerTemplates(StickerTemplateFile(templateFolder, language));

    innerSizer->Add(new wxTrnspStaticText(this, kLabelId, wxT("Choose Labels:"), _("Choose Labels:"), wxT("Dialogs")),
                    0, wxTOP, 5);
    templateList = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
    for (const NamedStickerTemplate& entry : stickerPages)
        templateList->Append(entry.name);
    // Selecting a row of an empty list would be an error, so an empty template file leaves no
    // selection.
    if (!stickerPages.empty())
        templateList->SetSelection(0);
    innerSizer->Add(templateList, 1, wxEXPAND, 0);
}

void DlgStckCreateProject::OnStickerOK(wxCommandEvent& event)
{
    // wxNOT_FOUND is negative, so the sign is tested before the cast; cast first, it would become
    // a huge index.
    const int index = templateList ? templateList->GetSelection() : wxNOT_FOUND;
    // Without a stock the maker could not lay out the project: OK does not end the dialog then.
    if (index < 0 || static_cast<size_t>(index) >= stickerPages.size()) {
        wxBell();
        return;
    }
    chosen = stickerPages[static_cast<size_t>(index)].stock;
    event.Skip();
}
