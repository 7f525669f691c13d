/*
 * Turns the Menu elements of a skin section into wxMenu objects. WalkBarMenus builds the
 * non-context menus through AddMenuItem and hands them to a callback, which BuildMenuBar uses to
 * fill a menu bar and InstallMenus to fill the registry. BuildNamedMenu instead fills a menu its
 * caller owns, which ShowSkinPopupMenu then displays. Items must be read in document order, since
 * a submenu opened by one receives those after it until a closing item.
 */
#include "ui/SkinMenus.h"

#include <climits>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/window.h>
#include <wx/xml/xml.h>

#include "app/common/CameraModels.h"
#include "app/common/MenuHandlerRegistry.h"
#include "app/common/XmlUtilities.h"
#include "ui/SkinDocument.h"

namespace {

wxString Translate(const wxString& text)
{
    // An empty text would fetch the catalogue's header.
    return text.empty() ? wxString() : wxString(wxGetTranslation(text));
}

bool IsContextName(const wxString& name)
{
    // Case is ignored, so "CONTEXT" is kept off the bar too, whereas BuildNamedMenu compares names
    // exactly.
    return name.IsSameAs(wxT("Context"), false);
}

bool IsElement(const wxXmlNode* node, const wxChar* name)
{
    return node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == name;
}

// Calls take(menu, title) for each finished bar menu of the section that has items.
template <typename Take>
bool WalkBarMenus(const SkinDocument& skin, const wxString& section, wxString& title, Take take)
{
    const wxXmlNode* element = skin.FindElement(section);
    if (!element)
        return false;
    for (const wxXmlNode* node = element->GetChildren(); node; node = node->GetNext()) {
        if (!IsElement(node, wxT("Menu")) || IsContextName(node->GetAttribute(wxT("Name"))))
            continue;
        wxMenu* menu = nullptr;
        // Starts null for each Menu, so a submenu left open at the end of one does not collect the
        // next one's items.
        wxMenu* current = nullptr;
        for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
            if (IsElement(child, wxT("Title"))) {
                title = Translate(child->GetNodeContent());
            } else if (IsElement(child, wxT("Item"))) {
                // Created at the first Item, so a Menu with only a Title never reaches take, which
                // must pass on or delete what it receives.
                if (!menu)
                    menu = new wxMenu;
                AddMenuItem(menu, current, child);
            }
        }
        if (menu)
            take(menu, title);
    }
    return true;
}

}  // namespace

wxString MakeMenuLabel(const wxString& text)
{
    const int tab = text.Find(wxT('\t'));
    if (tab == wxNOT_FOUND)
        return Translate(text);
    // "Open\tCtrl+O" looks up "Open" and gets "\tCtrl+O" back unchanged, because wxWidgets parses
    // that tail as the accelerator.
    return Translate(text.Left(tab)) + text.Mid(tab);
}

// currentSubMenu carries state between items, so the caller passes the same variable, null at
// first, for a whole menu. It does not own the submenu; the parent menu does. The result is true
// on every path, null arguments included.
bool AddMenuItem(wxMenu* menu, wxMenu*& currentSubMenu, const wxXmlNode* item)
{
    if (!menu || !item)
        return true;
    const wxString name = item->GetAttribute(wxT("Name"), wxString());
    const long id = XmlParseLong(item->GetAttribute(wxT("ID"), wxString()));
    const wxString help = Translate(item->GetAttribute(wxT("Tooltip"), wxString()));
    wxMenu* target = currentSubMenu ? currentSubMenu : menu;

    // IDs whose command id would not fit an int are separators like any other odd value.
    if (!name.empty() && id >= 0 && id <= INT_MAX - kSkinIdOffset) {
        // ID 1 becomes command 6000. The check subtracts the offset from INT_MAX because adding it
        // to a large id could overflow.
        target->Append(static_cast<int>(id) + kSkinIdOffset, MakeMenuLabel(name), help,
                       wxITEM_NORMAL);
    } else if (id == kMenuIdOpenSubMenu) {
        currentSubMenu = new wxMenu;
        // Submenus are appended to menu, not target, so they nest one level deep; a second opening
        // item starts a sibling.
        menu->Append(wxID_ANY, MakeMenuLabel(name), currentSubMenu, help);
    } else if (id == kMenuIdCloseSubMenu) {
        currentSubMenu = nullptr;
    } else if (id == kMenuIdCameraModels) {
        wxMenu* models = new wxMenu;
        menu->Append(wxID_ANY, MakeMenuLabel(name), models, help);
        AppendCameraModelsToMenu(models);
    } else {
        target->AppendSeparator();
    }
    return true;
}

bool BuildMenuBar(const SkinDocument& skin, wxMenuBar* menuBar, wxString& title,
                  const wxString& section)
{
    return WalkBarMenus(skin, section, title, [&](wxMenu* menu, const wxString& menuTitle) {
        // The menu bar refuses menus without a title.
        if (menuBar && !menuTitle.empty())
            menuBar->Append(menu, menuTitle);
        else
            delete menu;
    });
}

bool InstallMenus(const SkinDocument& skin, wxWindow* window, const wxString& section, bool add)
{
    const wxXmlNode* element = skin.FindElement(section);
    if (!element)
        return false;
    MenuHandlerRegistry* registry = GetMenuHandlerRegistry();
    if (!registry)
        return true;

    if (add) {
        wxString title;
        return WalkBarMenus(skin, section, title, [&](wxMenu* menu, const wxString& menuTitle) {
            // A Menu whose only Item is the closing marker was created but has no entries, hence
            // the count test.
            if (menu->GetMenuItemCount() > 0 && !menuTitle.empty())
                registry->AddMenu(menu, menuTitle, window);
            else
                delete menu;
        });
    }

    for (const wxXmlNode* node = element->GetChildren(); node; node = node->GetNext()) {
        if (!IsElement(node, wxT("Menu")) || IsContextName(node->GetAttribute(wxT("Name"))))
            continue;
        for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
            if (IsElement(child, wxT("Title"))) {
                // The title is the key, so the translation in force must give the same text as
                // when the menu was added.
                registry->RemoveMenu(Translate(child->GetNodeContent()));
                break;
            }
        }
    }
    return true;
}

bool BuildNamedMenu(const SkinDocument& skin, wxMenu* menu, wxString& title,
                    const wxString& section, const wxString& name)
{
    const wxXmlNode* element = skin.FindElement(section);
    if (!element)
        return false;
    for (const wxXmlNode* node = element->GetChildren(); node; node = node->GetNext()) {
        if (!IsElement(node, wxT("Menu")) || node->GetAttribute(wxT("Name")) != name)
            continue;
        wxMenu* current = nullptr;
        for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
            if (IsElement(child, wxT("Title")))
                title = Translate(child->GetNodeContent());
            else if (IsElement(child, wxT("Item")))
                AddMenuItem(menu, current, child);
        }
        // The first match ends the search and counts as found even without items; lacking a Title,
        // it leaves title unchanged.
        return true;
    }
    return false;
}

wxPoint SkinPopupPosition(const wxWindow* window, int x, int y, bool inScreen)
{
    if (!window)
        return wxPoint(x, y);
    // Tested before inScreen, so the pair means the centre in both modes, (400, 300) for an 800 by
    // 600 window; a single -1 is an ordinary coordinate.
    if (x == -1 && y == -1) {
        const wxSize size = window->GetSize();
        return wxPoint(size.x / 2, size.y / 2);
    }
    if (inScreen)
        return window->ScreenToClient(wxPoint(x, y));
    return wxPoint(x, y);
}

void ShowSkinPopupMenu(wxWindow* window, const wxString& section, int x, int y, bool inScreen,
                       const wxString& name)
{
    const SkinDocument* skin = GetSkinDocument();
    if (!window || !skin)
        return;
    const wxPoint position = SkinPopupPosition(window, x, y, inScreen);
    // Can live on the stack because PopupMenu returns only once the menu is dismissed.
    wxMenu menu;
    wxString title;
    if (BuildNamedMenu(*skin, &menu, title, section, name))
        window->PopupMenu(&menu, position);
}
