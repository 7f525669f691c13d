// The base window of the photos and videos pages: two skin toolbars holding the page's tools
// and those of its current view, an optional status bar, a nine-piece frame around the page,
// and the content views in the space left, one of them current. Also the page's search field.
#pragma once

#include <vector>
#include <wx/window.h>

#include "ui/ToolItem.h"
#include "ui/ZKBitmapSizer.h"

class ContentItemList;
class ControlBase;
class EnvelopeStatusBar;
class Toolbar;
class wxTextCtrl;

// The wizard windows opened from a page and still open; the windows are not owned.
typedef std::vector<wxWindow*> ActivePopupList;

constexpr int kSearchFieldId = 6158;
constexpr int kClearSearchId = 6159;

class EnvelopeBase : public wxWindow
{
public:
    EnvelopeBase();
    ~EnvelopeBase() override;

    virtual bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = 0,
                        const wxString& name = wxT("EnvelopeBase"));
    virtual void ShowNodeContent(ContentItemList* list);
    virtual void Reload();
    virtual void SetContentAndReload(ContentItemList* list);
    virtual void Activate();
    virtual void Deactivate();
    // Lets the page rebuild its menus, for instance after a change of language.
    virtual void UpdateMenus();
    virtual wxRect GetViewRects(int width, int height) const;
    virtual void SetCurrentView(ControlBase* view);

    // Posts a copy of a view's event on to the current view window (connected while a view is
    // current; see ControlBase::ShowTools).
    void ForwardToCurrentView(wxEvent& event);

    ContentItemList* GetShownList() const { return shownList; }
    ContentItemList* GetSearchResult() const { return searchResult; }
    ContentItemList* GetUnfilteredList() const { return unfilteredList; }
    ControlBase* GetCurrentView() const { return currentView; }
    wxWindow* GetCurrentViewWindow() const { return currentViewWindow; }
    bool IsActive() const { return active; }
    Toolbar* GetTopToolbar() const { return topToolbar; }
    Toolbar* GetBottomToolbar() const { return bottomToolbar; }
    EnvelopeStatusBar* GetStatusBar() const { return statusBar; }
    const ToolItemArray* GetTopTools() const { return topTools; }
    const ToolItemArray* GetBottomTools() const { return bottomTools; }
    const ActivePopupList& GetPopupList() const { return popupList; }
    const wxString& GetSectionName() const { return sectionName; }
    wxTextCtrl* GetSearchField() const { return searchField; }
    wxWindow* GetClearSearchButton() const { return clearSearchButton; }

protected:
    wxSize DoGetBestSize() const override;
    void LayoutBars(int width, int height);
    // Finds the search field (6158) and its clear button (6159) among the page's descendants.
    void LookUpSearchControls();

    Toolbar* topToolbar;
    Toolbar* bottomToolbar;
    EnvelopeStatusBar* statusBar;
    ToolItemArray* topTools;
    ToolItemArray* bottomTools;
    wxWindow* currentViewWindow;
    ControlBase* currentView;
    ContentItemList* shownList;
    ContentItemList* searchResult;
    ContentItemList* unfilteredList;
    wxString sectionName;
    bool active;
    ActivePopupList popupList;
    BitmapFrame frameGraphics;
    wxTextCtrl* searchField;
    wxWindow* clearSearchButton;

private:
    KeptBackground keptBackground;
    wxColour keptColour;

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnWizardOpened(wxCommandEvent& event);
    void OnWizardClosed(wxCommandEvent& event);
    void OnViewNotify(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnSearchChanged(wxCommandEvent& event);
    void OnClearSearch(wxCommandEvent& event);
    void InstallPageMenus(bool add);
    void DeleteSearchResult();
};
