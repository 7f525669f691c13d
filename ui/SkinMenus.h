// Menus described by the skin: the main menu bar, the menus pages and views install
// through the menu-handler registry while they are active, named menus and pop-ups.
// A normal entry's command id is its skin ID + 5999.
#pragma once

#include <wx/string.h>

class SkinDocument;
class wxMenu;
class wxMenuBar;
class wxWindow;
class wxXmlNode;

constexpr int kSkinIdOffset = 5999;

// Skin Item IDs with a meaning of their own.
constexpr int kMenuIdOpenSubMenu = -2;
constexpr int kMenuIdCloseSubMenu = -3;
constexpr int kMenuIdCameraModels = -4;

// The translation of the text before the first tab, then the rest from the tab on.
wxString MakeMenuLabel(const wxString& text);

// Appends one entry for an "Item" element; currentSubMenu is the open sub-menu, if any.
bool AddMenuItem(wxMenu* menu, wxMenu*& currentSubMenu, const wxXmlNode* item);

// Appends every bar menu of the section; title ends holding the last title read.
bool BuildMenuBar(const SkinDocument& skin, wxMenuBar* menuBar, wxString& title,
                  const wxString& section);

// Adds (or removes, matched by translated title) every bar menu of the section through
// the menu-handler registry, routing their commands to the window.
bool InstallMenus(const SkinDocument& skin, wxWindow* window, const wxString& section, bool add);

// Fills the menu from the section's "Menu" whose Name equals name exactly.
bool BuildNamedMenu(const SkinDocument& skin, wxMenu* menu, wxString& title,
                    const wxString& section, const wxString& name);

// Where ShowSkinPopupMenu pops up, in the window's client coordinates: (-1, -1) is the
// window's centre; otherwise screen coordinates are converted when inScreen is set.
wxPoint SkinPopupPosition(const wxWindow* window, int x, int y, bool inScreen);

// Pops the section's named menu up over the window (the process-wide skin); the chosen
// entry's command goes to the window.
void ShowSkinPopupMenu(wxWindow* window, const wxString& section, int x, int y, bool inScreen,
                       const wxString& name);
