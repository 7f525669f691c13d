// Rows of controls described by the skin: every "Item" child of a section's key makes
// one control (or a spacer) recorded as a ToolItem. The owner decides where the
// controls go (a Toolbar or any sizer) and shows and hides them.
#pragma once

#include <wx/string.h>

class SkinDocument;
class Toolbar;
class ToolItemArray;
class ZKSlider;
class wxPanel;
class wxSizer;
class wxTopLevelWindow;
class wxWindow;
class wxXmlNode;

// "TOP" items get the top parent and list, all others the parent and list.
bool CreateControls(const SkinDocument& skin, wxWindow* topParent, wxWindow* parent,
                    ToolItemArray* topList, ToolItemArray* list, const wxString& section,
                    const wxString& key);
// The "Item" children of the key's "Tools" element, all for the parent and list.
bool CreateTools(const SkinDocument& skin, wxWindow* parent, ToolItemArray& list,
                 const wxString& section, const wxString& key);
// Builds the "TOP" row of section/key for the window, then puts every item of the list
// into the sizer (controls shown; items without a control as Margin-sized spacers).
bool CreateControlsInSizer(const SkinDocument& skin, wxWindow* window, ToolItemArray& list,
                           wxSizer* sizer, const wxString& section, const wxString& key);
// The "Slider" element of section (or of section/key when key is given), shown.
ZKSlider* CreateSlider(const SkinDocument& skin, const wxString& section, const wxString* key,
                       wxWindow* parent);
// Fills a SEARCHGROUP panel: a framed text field and an optional cancel button.
void BuildSearchGroup(wxPanel* panel, const wxXmlNode* item);
// Gives the section's <prefix>ToolbarBkgdBitmaps Left, Right and Middle to the toolbar.
bool LoadToolbarBackground(const SkinDocument& skin, Toolbar* toolbar, const wxString& prefix,
                           const wxString& section);

// A window that has just constructed a wizard frame hands it over here: shown when its
// window exists, deleted otherwise.
void DisposeWizardFrame(wxTopLevelWindow* frame);
