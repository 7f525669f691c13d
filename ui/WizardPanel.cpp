/*
 * Ties a wizard page to its tools in the toolbar shared by the set. The constructor creates the
 * tools and reads the title from the skin; Activate puts the tools into the toolbar and Deactivate
 * takes them out. A page left active keeps its tools there beside those of the next one.
 */
#include "ui/WizardPanel.h"

#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/Toolbar.h"
#include "ui/WizardPanelSet.h"

WizardPanel::WizardPanel(WizardPanelSet* set, wxWindow* parent, const wxString& pageName)
    : set(set), pageName(pageName)
{
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxT("panel"));
    const SkinDocument* skin = GetSkinDocument();
    const wxString section = set ? set->GetSectionName() : wxString();
    if (skin) {
        SetBackgroundColour(skin->GetColour(section, wxT("BackgroundColor")));
        if (set && set->GetToolbar())
            CreateTools(*skin, set->GetToolbar(), tools, section, pageName);
        wxString font;
        skin->GetTitle(section, pageName, titleText, titleFlags, titleMargin, font);
        // An empty font name keeps the default set in the class.
        if (!font.empty())
            titleFontName = font;
    }
    SetInitialSize(DoGetBestSize());
}

WizardPanel::~WizardPanel() = default;

// Half the parent's client area each way: 800 by 600 gives 400 by 300.
wxSize WizardPanel::DoGetBestSize() const
{
    const wxWindow* parent = GetParent();
    if (!parent)
        return wxPanel::DoGetBestSize();
    const wxSize client = parent->GetClientSize();
    return wxSize(client.x / 2, client.y / 2);
}

void WizardPanel::Activate()
{
    // Without a set or a toolbar the page is merely shown.
    if (Toolbar* toolbar = set ? set->GetToolbar() : nullptr) {
        AddToolItemsToSizer(toolbar, tools);
        toolbar->Layout();
    }
    Show();
}

void WizardPanel::Deactivate()
{
    if (Toolbar* toolbar = set ? set->GetToolbar() : nullptr)
        toolbar->RemoveToolItems(tools);
    Hide();
}
