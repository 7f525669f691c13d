#include "app/common/MenuHandlerRegistry.h"

#include <wx/listimpl.cpp>
#include <wx/menu.h>
#include <wx/window.h>

WX_DEFINE_LIST(MenuHandlerList);

namespace {

MenuHandlerRegistry* theRegistry = nullptr;

// Calls visit(item) for every item that carries a command: the plain items of the
// menu and the items of its sub-menus, one level deep.
template <typename Visit>
void ForEachCommandItem(wxMenu* menu, Visit visit)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (wxMenu* sub = item->GetSubMenu()) {
            for (wxMenuItem* subItem : sub->GetMenuItems()) {
                if (!subItem->GetSubMenu())
                    visit(subItem);
            }
        } else {
            visit(item);
        }
    }
}

}  // namespace

void SetMenuHandlerRegistry(MenuHandlerRegistry* registry)
{
    theRegistry = registry;
}

MenuHandlerRegistry* GetMenuHandlerRegistry()
{
    return theRegistry;
}

MenuHandlerRegistry::MenuHandlerRegistry()
    : insertPosition(-1), menuBar(nullptr), handler(nullptr), frame(nullptr)
{
    entries.DeleteContents(true);
}

MenuHandlerRegistry::~MenuHandlerRegistry()
{
    entries.Clear();
}

void MenuHandlerRegistry::SetMenuBar(wxMenuBar* bar, int position, wxWindow* target,
                                     wxObjectEventFunction function)
{
    // Every entry came from a menu of the bar attached so far. A new bar (a language change) goes
    // without those menus, so their entries must go too: left behind, they would still win the
    // look-up and send the new bar's commands to a window that no longer shows the item.
    if (bar != menuBar)
        entries.Clear();
    menuBar = bar;
    insertPosition = position;
    frame = target;
    handler = function;
}

void MenuHandlerRegistry::AddMenu(wxMenu* menu, const wxString& title, wxWindow* window)
{
    if (!menu || !menuBar)
        return;
    menuBar->Insert(insertPosition, menu, title);
    ++insertPosition;
    ForEachCommandItem(menu, [&](wxMenuItem* item) {
        if (frame && handler)
            frame->Connect(item->GetId(), wxEVT_COMMAND_MENU_SELECTED, handler, nullptr, nullptr);
        entries.Append(new MenuHandlerEntry{item->GetId(), window, menu});
    });
}

void MenuHandlerRegistry::RemoveMenu(const wxString& title)
{
    if (!menuBar)
        return;
    const int position = menuBar->FindMenu(title);
    if (position == wxNOT_FOUND)
        return;
    wxMenu* menu = menuBar->GetMenu(position);
    if (!menu)
        return;

    // Forget the entries this menu recorded, not merely the oldest ones for each id:
    // another window may have added the same id and must keep receiving it.
    ForEachCommandItem(menu, [&](wxMenuItem* item) {
        for (MenuHandlerList::compatibility_iterator node = entries.GetFirst(); node;
             node = node->GetNext()) {
            MenuHandlerEntry* entry = node->GetData();
            if (entry->id == item->GetId() && entry->menu == menu) {
                entries.DeleteNode(node);
                break;
            }
        }
    });

    menuBar->Remove(position);
    delete menu;
    --insertPosition;
}

wxWindow* MenuHandlerRegistry::FindHandler(int id) const
{
    for (MenuHandlerList::compatibility_iterator node = entries.GetFirst(); node;
         node = node->GetNext()) {
        if (node->GetData()->id == id)
            return node->GetData()->data;
    }
    return nullptr;
}
