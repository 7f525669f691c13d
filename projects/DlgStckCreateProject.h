// "Create New Stickers Page": the new-project name dialog with the list of label stocks read from the
// sticker template file. OK ends the dialog only with a valid name and a chosen stock.
#pragma once

#include <vector>

#include "projects/DlgCreateProject.h"
#include "projects/StickerTemplate.h"

class wxListBox;

class DlgStckCreateProject : public DlgCreateProject
{
public:
    DlgStckCreateProject(wxWindow* parent, const wxString& templateFolder);

    // The stock chosen at the last OK (all zero before).
    StickerTemplate GetTemplate() const { return chosen; }
    wxListBox* GetTemplateList() const { return templateList; }
    const std::vector<NamedStickerTemplate>& GetStickerPages() const { return stickerPages; }

private:
    void BuildStickerLayout();
    void OnStickerOK(wxCommandEvent& event);

    wxString templateFolder;
    std::vector<NamedStickerTemplate> stickerPages;
    wxListBox* templateList = nullptr;
    StickerTemplate chosen;

    wxDECLARE_EVENT_TABLE();
};
