// What every content view of the photo and video pages carries beside its window class: the
// list it shows, its tools in the page's toolbars, its menus, its status text and a drop
// target that queues dropped media for transfer onto the shown list's source.
#pragma once

#include <wx/colour.h>
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "ui/ToolItem.h"

class ContentItemList;
class Toolbar;
class wxContextMenuEvent;
class wxWindow;

class ControlBase
{
public:
    ControlBase();
    virtual ~ControlBase();
    ControlBase(const ControlBase&) = delete;
    ControlBase& operator=(const ControlBase&) = delete;

    virtual void AttachWindow(wxWindow* window);
    // The size the view wants while its window has none.
    virtual wxSize GetClientSize() const;
    virtual void SetContentNode(ContentItemList* list);
    virtual void TransferItems(ContentItemList* list);
    virtual void OnContentNodeChanged() {}
    // sinkHandler is a member function of the notify sink (the page).
    virtual void CreateTools(Toolbar* topToolbar, Toolbar* bottomToolbar, wxWindow* notifySink,
                             wxObjectEventFunction sinkHandler);
    virtual void ShowTools();
    virtual void HideTools();
    virtual bool ChangeBackgroundColour(const wxColour& colour);
    virtual void InstallContextMenus();
    virtual void RefreshView();
    virtual void ApplyBackgroundColour();

    void InitMembers();
    void PostStatusText(const wxString& text);
    void ShowContextMenu(wxContextMenuEvent& event);

    ContentItemList* GetContentList() const { return contentList; }
    wxWindow* GetViewWindow() const { return viewWindow; }
    bool IsActive() const { return active; }
    const wxString& GetSectionName() const { return sectionName; }
    const wxString& GetStatusText() const { return statusText; }
    const ToolItemArray& GetTopTools() const { return topTools; }
    const ToolItemArray& GetBottomTools() const { return bottomTools; }
    const NotifyEventArray& GetNotifyItems() const { return notifyItems; }
    const wxColour& GetViewBackgroundColour() const { return backgroundColour; }

protected:
    ContentItemList* contentList;
    NotifyEventArray notifyItems;
    ToolItemArray topTools;
    ToolItemArray bottomTools;
    Toolbar* topToolbar;
    Toolbar* bottomToolbar;
    wxWindow* notifySink;
    wxObjectEventFunction sinkHandler;
    wxColour backgroundColour;
    bool active;
    wxString sectionName;
    wxString statusText;
    wxWindow* viewWindow;
};
