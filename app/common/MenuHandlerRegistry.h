// Inserts the menus of active pages and views into the main frame's menu bar and
// remembers which window owns each item id, so the frame can pass commands on.
#pragma once

#include <wx/event.h>
#include <wx/list.h>
#include <wx/string.h>

class wxMenu;
class wxMenuBar;
class wxWindow;

struct MenuHandlerEntry
{
    int id;
    wxWindow* data;  // the window that added the menu; not owned
    wxMenu* menu;    // the menu whose item recorded this entry; lets removal forget its own entries
};

WX_DECLARE_LIST(MenuHandlerEntry, MenuHandlerList);

class MenuHandlerRegistry
{
public:
    MenuHandlerRegistry();
    ~MenuHandlerRegistry();

    // Attaching another menu bar forgets the entries of the menus the previous one held.
    void SetMenuBar(wxMenuBar* menuBar, int insertPosition, wxWindow* frame,
                    wxObjectEventFunction handler);

    // The menu bar takes ownership of the menu; the title is already translated.
    void AddMenu(wxMenu* menu, const wxString& title, wxWindow* window);
    void RemoveMenu(const wxString& title);

    // The window recorded first for the id, or null.
    wxWindow* FindHandler(int id) const;

    int GetInsertPosition() const { return insertPosition; }
    const MenuHandlerList& GetEntries() const { return entries; }

private:
    int insertPosition;
    wxMenuBar* menuBar;
    wxObjectEventFunction handler;
    wxWindow* frame;
    MenuHandlerList entries;
};

void SetMenuHandlerRegistry(MenuHandlerRegistry* registry);
MenuHandlerRegistry* GetMenuHandlerRegistry();
