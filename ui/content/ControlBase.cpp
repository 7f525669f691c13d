/*
 * Gives a content view what it needs around its window: the list it shows, toolbar controls, skin
 * menus, status text and a drop target. AttachWindow comes first, then CreateTools, which builds
 * the controls hidden; ShowTools and HideTools then switch the view in and out of the shared
 * toolbars and menus. The active flag ties these together: it keeps either switch from running
 * twice in a row, and it makes status posts and menu rebuilds of an inactive view do nothing.
 */
#include "ui/content/ControlBase.h"

#include <wx/window.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"
#include "ui/content/ControlBaseDropTarget.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/SkinMenus.h"
#include "ui/Toolbar.h"

ControlBase::ControlBase()
{
    InitMembers();
    viewWindow = nullptr;
    sinkHandler = nullptr;
}

ControlBase::~ControlBase() = default;

// Leaves viewWindow and sinkHandler alone, so calling it again does not detach the window.
void ControlBase::InitMembers()
{
    contentList = nullptr;
    topToolbar = nullptr;
    bottomToolbar = nullptr;
    notifySink = nullptr;
    active = false;
    sectionName = wxT("NoNameSet");
    statusText.clear();
}

void ControlBase::AttachWindow(wxWindow* window)
{
    viewWindow = window;
    if (!window)
        return;
    ConnectNotifyEvents(window, notifyItems);
    wxSize size = window->GetSize();
    // A window without an area, say 0 by 20, takes its size from GetClientSize. The base version
    // only repeats the window's own size, so a derived view has to override it to supply another.
    if (size.GetWidth() <= 0 || size.GetHeight() <= 0)
        size = GetClientSize();
    window->SetInitialSize(size);
    // The window takes ownership of the drop target, which keeps a plain pointer back to this
    // view.
    window->SetDropTarget(new ControlBaseDropTarget(this));
}

wxSize ControlBase::GetClientSize() const
{
    return viewWindow ? viewWindow->GetSize() : wxSize(0, 0);
}

void ControlBase::SetContentNode(ContentItemList* list)
{
    contentList = list;
    OnContentNodeChanged();
}

// The items go to the node that owns the shown list; without a list or an owner nothing is queued.
void ControlBase::TransferItems(ContentItemList* list)
{
    VynNode* target = contentList ? contentList->GetOwnerNode() : nullptr;
    if (!target || !list)
        return;
    target->SetNotifyWindow(viewWindow);
    target->QueueTransfer(list, true);
}

void ControlBase::CreateTools(Toolbar* top, Toolbar* bottom, wxWindow* sink,
                              wxObjectEventFunction handler)
{
    topToolbar = top;
    bottomToolbar = bottom;
    notifySink = sink;
    sinkHandler = handler;
    // The window's name picks the skin section for controls and menus, so the window has to be
    // attached before this call.
    if (viewWindow)
        sectionName = viewWindow->GetName();
    if (const SkinDocument* skin = GetSkinDocument()) {
        CreateControls(*skin, top, bottom, &topTools, &bottomTools, sectionName, wxT("Tools"));
        for (const ToolItemArray* tools : {&topTools, &bottomTools})
            for (ToolItem* item : *tools)
                if (item->control)
                    item->control->Hide();
    }
    ApplyBackgroundColour();
}

void ControlBase::ShowTools()
{
    if (active)
        return;
    if (topToolbar)
        AddToolItemsToSizer(topToolbar, topTools);
    if (bottomToolbar)
        AddToolItemsToSizer(bottomToolbar, bottomTools);
    if (const SkinDocument* skin = GetSkinDocument())
        InstallMenus(*skin, viewWindow, sectionName, true);
    // Set before the calls below, because PostStatusText ignores an inactive view.
    active = true;
    if (notifySink && sinkHandler)
        ConnectNotifyEventsTo(notifySink, notifyItems, sinkHandler);
    if (viewWindow) {
        viewWindow->Show();
        viewWindow->SetFocus();
    }
    OnContentNodeChanged();
    PostStatusText(statusText);
}

void ControlBase::HideTools()
{
    if (!active)
        return;
    if (topToolbar)
        topToolbar->RemoveToolItems(topTools);
    if (bottomToolbar)
        bottomToolbar->RemoveToolItems(bottomTools);
    if (const SkinDocument* skin = GetSkinDocument())
        InstallMenus(*skin, viewWindow, sectionName, false);
    active = false;
    // Takes the same sink, array and handler that ShowTools connected; none of them may change
    // while the view is active.
    if (notifySink && sinkHandler)
        DisconnectNotifyEventsFrom(notifySink, notifyItems, sinkHandler);
    if (viewWindow)
        viewWindow->Hide();
}

bool ControlBase::ChangeBackgroundColour(const wxColour& colour)
{
    backgroundColour = colour;
    return viewWindow ? viewWindow->SetBackgroundColour(colour) : false;
}

void ControlBase::InstallContextMenus()
{
    // Called once the menu bar has been rebuilt: only the view shown has menus to put back. Removing an
    // inactive view's would take away the shown one's, which carry the same titles.
    if (!active)
        return;
    if (const SkinDocument* skin = GetSkinDocument())
        InstallMenus(*skin, viewWindow, sectionName, true);
}

void ControlBase::RefreshView()
{
    if (viewWindow)
        viewWindow->Refresh(true);
}

void ControlBase::ApplyBackgroundColour()
{
    wxColour colour;
    if (const SkinDocument* skin = GetSkinDocument(); skin && viewWindow)
        colour = skin->GetColour(viewWindow->GetName(), wxT("BackgroundColor"));
    ChangeBackgroundColour(colour);
}

void ControlBase::PostStatusText(const wxString& text)
{
    // The text of an inactive view is dropped, not stored for the next ShowTools.
    if (!active)
        return;
    statusText = text;
    if (!viewWindow)
        return;
    wxCommandEvent* event = new wxCommandEvent(EVT_VIEW_NOTIFY, -1);
    event->SetString(text);
    event->SetEventObject(viewWindow);
    // The queue takes ownership of the event, and handlers run later from the event loop, not
    // inside this call.
    wxQueueEvent(viewWindow, event);
}

void ControlBase::ShowContextMenu(wxContextMenuEvent& event)
{
    if (!viewWindow || !contentList || contentList->GetCount() == 0 ||
        contentList->GetCurrentIndex() < 0)
        return;
    const wxPoint position = event.GetPosition();
    ShowSkinPopupMenu(viewWindow, sectionName, position.x, position.y, true, wxT("Context"));
}
