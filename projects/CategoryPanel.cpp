/*
 * Builds a page of category picture buttons and keeps one of them highlighted. The constructor
 * reads the catalogue into entries, whose indexes tie together button ids, names and the
 * selection. Clicks only move the highlight; the catalogue learns of the choice in OnNext.
 */
#include "projects/CategoryPanel.h"

#include <wx/intl.h>
#include <wx/sizer.h>

#include "app/common/AppResources.h"
#include "projects/GiftCatalog.h"
#include "ui/ZKBitmapButton.h"
#include "ui/wxTrnspStaticText.h"

namespace {

constexpr int kTextId = 5105;

wxString Translate(const wxString& text) { return text.empty() ? text : wxString(wxGetTranslation(text)); }

wxString FindButtonGraphic(const wxString& name)
{
    const AppResources* resources = GetAppResources();
    // Without shared resources, a temporary object does the lookup.
    return resources ? resources->FindGraphicsFile(name) : AppResources().FindGraphicsFile(name);
}

}  // namespace

CategoryPanel::CategoryPanel(WizardPanelSet* set, wxWindow* wizard) : WizardPanel(set, wizard, wxT("Category"))
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxTrnspStaticText(this, kTextId, titleText, Translate(titleText), titleFontName);
    column->Add(title, 0, titleFlags, titleMargin);
    // Three columns and as many rows as the catalogue needs.
    auto* grid = new wxGridSizer(0, 3, 0, 0);
    if (GiftCatalog* catalog = GetGiftCatalog()) {
        GiftCategory category;
        for (bool more = catalog->FirstCategory(category); more; more = catalog->NextCategory(category)) {
            // The id offset equals the index in entries, so a category without a picture still
            // uses up an id.
            const int id = kFirstButtonId + static_cast<int>(entries.size());
            auto* button = new ZKBitmapButton(this, id, FindButtonGraphic(category.button));
            if (!button->GetHandle()) {
                // No picture, no window: the category keeps its place with an empty cell.
                delete button;
                button = nullptr;
                grid->AddSpacer(0);
            } else {
                grid->Add(button, 0, 0, 0);
            }
            entries.push_back({button, category.name});
        }
    }
    column->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    SetSizer(column);
    // Does nothing when there are no entries or the first has no button.
    Select(0, true);
    Bind(wxEVT_BUTTON, &CategoryPanel::OnCategoryButton, this, kFirstButtonId,
         kFirstButtonId + kSelectableCount - 1);
}

void CategoryPanel::Select(int index, bool flag)
{
    if (index >= 0 && index < static_cast<int>(entries.size()) && entries[index].button)
        entries[index].button->SetSelected(flag);
}

void CategoryPanel::OnCategoryButton(wxCommandEvent& event)
{
    // Turns the id back into an index: 6999 gives 2000 % 1000 = 0, and 7004, the last bound id,
    // gives 5. Changing kFirstButtonId must keep this in step.
    const int index = (event.GetId() - 4999) % 1000;
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return;
    // Clearing before setting keeps the highlight when the chosen button is clicked again.
    Select(selected, false);
    selected = index;
    Select(selected, true);
}

void CategoryPanel::OnNext()
{
    GiftCatalog* catalog = GetGiftCatalog();
    // selected is 0 even with no entries, hence the size check. A first category without a picture
    // can still be passed on by default.
    if (catalog && selected >= 0 && selected < static_cast<int>(entries.size()))
        catalog->SelectCategory(entries[selected].name);
}
