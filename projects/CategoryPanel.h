// The gift wizard's first page: one picture button per catalogue category, one of them chosen.
#pragma once

#include <vector>

#include <wx/string.h>

#include "ui/WizardPanel.h"

class ZKBitmapButton;

class CategoryPanel : public WizardPanel
{
public:
    static constexpr int kFirstButtonId = 6999;
    // Only this many buttons answer a click; further categories show but cannot be chosen.
    static constexpr int kSelectableCount = 6;

    CategoryPanel(WizardPanelSet* set, wxWindow* wizard);

    void OnNext() override;

    size_t GetCategoryCount() const { return entries.size(); }
    int GetSelectedIndex() const { return selected; }
    ZKBitmapButton* GetButton(size_t index) const { return index < entries.size() ? entries[index].button : nullptr; }
    wxString GetCategoryName(size_t index) const { return index < entries.size() ? entries[index].name : wxString(); }

private:
    struct Entry
    {
        ZKBitmapButton* button;
        wxString name;
    };

    void OnCategoryButton(wxCommandEvent& event);
    void Select(int index, bool flag);

    std::vector<Entry> entries;
    int selected = 0;
};
