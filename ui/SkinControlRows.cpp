/*
 * Turns skin elements into live controls. A row is read item by item: BuildRow picks the target,
 * CreateControl makes the control, and a ToolItem keeps it with its sizer settings. The public
 * functions differ mainly in which element they start from and which targets they offer. Skin ids
 * are shifted by kSkinIdOffset before they become window ids. A control may exist as an object
 * without a native window, so GetHandle is tested before it is used as a window.
 */
#include "ui/SkinControlRows.h"

#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/xml/xml.h>

#include "app/common/XmlUtilities.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinDocument.h"
#include "ui/SkinMenus.h"
#include "ui/ToolItem.h"
#include "ui/Toolbar.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/ZKProgressSlider.h"
#include "ui/ZKSlider.h"
#include "ui/wxTrnspStaticText.h"
#include "ui/WindowInFront.h"

namespace {

// Where the items of a row go: the window that becomes the parent of the controls and the list
// that receives the records. A null list makes BuildRow skip the item; a null parent still gives a
// record, but one without a control.
struct RowTarget
{
    wxWindow* parent;
    ToolItemArray* list;
};

wxString Attribute(const wxXmlNode* node, const wxChar* name)
{
    return node->GetAttribute(name, wxString());
}

int Number(const wxXmlNode* node, const wxChar* name)
{
    return static_cast<int>(XmlParseLong(Attribute(node, name)));
}

wxString Translate(const wxString& text)
{
    return text.empty() ? wxString() : wxString(wxGetTranslation(text));
}

// Makes the control for one item, whose type must already be upper case. Returns null for an
// unknown type, which leaves the item as a spacer. The result may lack a native window, and the
// caller has to deal with that. Plain buttons and sliders come back hidden, to be shown by whoever
// places them.
wxWindow* CreateControl(wxWindow* parent, const wxXmlNode* item, const wxString& type, int id)
{
    const int skinId = Number(item, wxT("ID"));
    const wxString graphic = FindSkinGraphic(Attribute(item, wxT("Graphic")));
    const wxString tooltip = Attribute(item, wxT("Tooltip"));
    const wxString text = Attribute(item, wxT("Text"));

    if (type == wxT("BITMAPBUTTON")) {
        ZKBitmapButton* button;
        if (text.empty()) {
            button = new ZKBitmapButton(parent, id, graphic, wxDefaultPosition, true);
        } else {
            wxString font = wxT("Dialogs");
            // An absent Font attribute leaves the "Dialogs" default in place.
            item->GetAttribute(wxT("Font"), &font);
            button = new XMLBitmapButton(parent, id, graphic, text, Translate(text), font,
                                         wxDefaultPosition);
        }
        if (button->GetHandle()) {
            button->SetTooltipKey(tooltip);
            button->Hide();
        }
        return button;
    }
    if (type == wxT("SEARCHGROUP")) {
        wxPanel* panel = new wxPanel(parent, id, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxBORDER_NONE, wxT("panel"));
        BuildSearchGroup(panel, item);
        return panel;
    }
    if (type == wxT("TEXTCONTROL"))
        return new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, wxT("text"));
    if (type == wxT("TEXTLABEL")) {
        wxString container = Attribute(item, wxT("Container"));
        if (container.empty())
            container = wxT("Dialogs");
        // The unshifted skin id is tested, because the shifted one no longer tells whether the
        // skin gave an id. Labels without one get an automatic id.
        return new wxTrnspStaticText(parent, skinId > 0 ? id : wxID_ANY, text, Translate(text),
                                     container, wxDefaultPosition, wxDefaultSize, 0,
                                     wxT("staticText"));
    }
    if (type == wxT("CHOICE"))
        return new wxChoice(parent, skinId > 0 ? id : wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            0, nullptr, 0, wxDefaultValidator, wxT("choice"));
    if (type == wxT("SLIDER")) {
        ZKSlider* slider = new ZKSlider(
            parent, id, graphic, FindSkinGraphic(Attribute(item, wxT("ThumbGraphic"))),
            Number(item, wxT("Min")), Number(item, wxT("Max")), Number(item, wxT("LeftMargin")),
            Number(item, wxT("RightMargin")), wxDefaultPosition);
        if (slider->GetHandle()) {
            slider->SetTooltip(tooltip);
            slider->Hide();
        }
        return slider;
    }
    if (type == wxT("PROGRESSSLIDER")) {
        const auto path = [&](const wxChar* name) { return FindSkinGraphic(Attribute(item, name)); };
        // The skin spells this width attribute "Widht".
        ZKProgressSlider* slider = new ZKProgressSlider(
            parent, id, path(wxT("LeftGraphic")), path(wxT("MidGraphic")),
            path(wxT("RightGraphic")), path(wxT("ProgressLeftGraphic")),
            path(wxT("ProgressMidGraphic")), path(wxT("ProgressRightGraphic")),
            path(wxT("ThumbGraphic")), Number(item, wxT("Widht")), Number(item, wxT("Min")),
            Number(item, wxT("Max")), wxDefaultPosition);
        if (slider->GetHandle())
            slider->SetTooltip(tooltip);
        return slider;
    }
    return nullptr;
}

// Appends one record to a target list for each usable "Item" child, in document order. Items
// marked TOP go to the top target and the rest to the main one; passing null for either target
// filters its items out. Attribute words are upper-cased here first, since the word tables compare
// with case.
void BuildRow(const wxXmlNode* node, const RowTarget* top, const RowTarget* main)
{
    // Skin rows give any alignment to any control; the toolkit's checks would only complain.
    wxSizerFlags::DisableConsistencyChecks();
    for (const wxXmlNode* item = node->GetChildren(); item; item = item->GetNext()) {
        if (item->GetType() != wxXML_ELEMENT_NODE || item->GetName() != wxT("Item"))
            continue;
        const wxString type = Attribute(item, wxT("Type")).Upper();
        const bool toTop = Attribute(item, wxT("Toolbar")).Upper() == wxT("TOP");
        const RowTarget* target = toTop ? top : main;
        if (!target || !target->list) {
            wxLogDebug(wxT("Skin row item of type %s has no target here; skipped"), type);
            continue;
        }
        // The shift applies even to items without an ID.
        const int id = Number(item, wxT("ID")) + kSkinIdOffset;
        wxWindow* control = target->parent ? CreateControl(target->parent, item, type, id)
                                           : nullptr;
        const int flags = SkinDocument::ParseAlignment(Attribute(item, wxT("Alignment")).Upper()) |
                          SkinDocument::ParsePadding(Attribute(item, wxT("Padding")).Upper());
        ToolItem* record = new ToolItem(control, id, Number(item, wxT("Proportion")), flags,
                                        Number(item, wxT("Margin")));
        // A control without a native window is marked as belonging to the record. One with a
        // window is left to its wx parent, which destroys its children.
        record->ownsControl = control && !control->GetHandle();
        target->list->Add(record);
    }
}

}  // namespace

bool CreateControls(const SkinDocument& skin, wxWindow* topParent, wxWindow* parent,
                    ToolItemArray* topList, ToolItemArray* list, const wxString& section,
                    const wxString& key)
{
    const wxXmlNode* node = skin.FindElement(section, key);
    // An empty key would make FindElement return the section itself, whose children are keys and
    // not items, so it counts as not found.
    if (!node || key.empty())
        return false;
    const RowTarget top{topParent, topList};
    const RowTarget main{parent, list};
    BuildRow(node, &top, &main);
    return true;
}

bool CreateTools(const SkinDocument& skin, wxWindow* parent, ToolItemArray& list,
                 const wxString& section, const wxString& key)
{
    const wxXmlNode* node = key.empty() ? nullptr : skin.FindElement(section, key);
    const wxXmlNode* tools = node ? FindChildElement(node->GetChildren(), wxT("Tools")) : nullptr;
    if (!tools)
        return false;
    const RowTarget main{parent, &list};
    // With no top target, items marked TOP are skipped.
    BuildRow(tools, nullptr, &main);
    return true;
}

// Works in two steps: first the records are made, then the whole list is placed, including records
// it held before the call. Without a sizer the call stops after the first step and still succeeds,
// leaving the placing to the caller.
bool CreateControlsInSizer(const SkinDocument& skin, wxWindow* window, ToolItemArray& list,
                           wxSizer* sizer, const wxString& section, const wxString& key)
{
    const wxXmlNode* node = key.empty() ? nullptr : skin.FindElement(section, key);
    if (!node)
        return false;
    const RowTarget top{window, &list};
    // With no main target, only items marked TOP are built.
    BuildRow(node, &top, nullptr);
    if (!sizer)
        return true;
    for (ToolItem* item : list) {
        if (item->control) {
            // Controls without a window, or already placed, cannot go in again.
            if (!item->control->GetHandle() || item->control->GetContainingSizer())
                continue;
            item->control->Show();
            sizer->Add(item->control, item->proportion, item->flags, item->border);
        } else {
            // The margin serves as both width and height: a Margin of 8 gives a fixed gap of 8 by
            // 8.
            sizer->Add(item->border, item->border, 0, 0, 0);
        }
    }
    return true;
}

// The key has three cases: null means the section element itself is the slider, a name means that
// child of the section, and an empty string is refused. Null comes back as well when the skin is
// not loaded, the type differs or the slider has no window. The parent gets the slider as a child,
// but no sizer places it here.
ZKSlider* CreateSlider(const SkinDocument& skin, const wxString& section, const wxString* key,
                       wxWindow* parent)
{
    if (!skin.IsLoaded())
        return nullptr;
    const wxXmlNode* element = skin.FindElement(section, key ? *key : wxString());
    if (!element || (key && key->empty()))
        return nullptr;
    // Compared with case, unlike the item types in a row.
    if (Attribute(element, wxT("Type")) != wxT("Slider"))
        return nullptr;
    ZKSlider* slider = new ZKSlider(
        parent, Number(element, wxT("ID")) + kSkinIdOffset,
        FindSkinGraphic(Attribute(element, wxT("Graphic"))),
        FindSkinGraphic(Attribute(element, wxT("ThumbGraphic"))), Number(element, wxT("Min")),
        Number(element, wxT("Max")), Number(element, wxT("LeftMargin")),
        Number(element, wxT("RightMargin")), wxDefaultPosition);
    if (!slider->GetHandle()) {
        // The object is freed here because the caller only gets null and could not do it.
        delete slider;
        return nullptr;
    }
    slider->SetTooltip(Attribute(element, wxT("Tooltip")));
    return slider;
}

// Replaces the sizer of the panel with a skinned one and fills it from left to right: the text
// field takes the spare width and the button keeps its own. It is also called by CreateControl,
// right after that has made the panel.
void BuildSearchGroup(wxPanel* panel, const wxXmlNode* item)
{
    if (!panel || !item)
        return;
    ZKBitmapSizer* sizer = new ZKBitmapSizer(wxHORIZONTAL, panel, Attribute(item, wxT("Frame")));
    panel->SetSizer(sizer, true);

    const int textId = Number(item, wxT("TextID"));
    const int textWidth = Number(item, wxT("TextWidth"));
    // Frame graphics that did not load count as zero high, since an invalid bitmap must not be
    // asked for its height.
    const auto height = [](const wxBitmap& bitmap) { return bitmap.IsOk() ? bitmap.GetHeight() : 0; };
    int textHeight = height(sizer->GetLeftEdge()) - height(sizer->GetLeftTop()) +
                     height(sizer->GetLeftBottom());
    // A frame without edges gives no height: the field keeps its natural one.
    if (textHeight <= 0)
        textHeight = wxDefaultCoord;
    wxTextCtrl* text = new wxTextCtrl(panel, textId + kSkinIdOffset, wxString(), wxDefaultPosition,
                                      wxSize(textWidth > 0 ? textWidth : wxDefaultCoord, textHeight),
                                      wxBORDER_NONE, wxDefaultValidator, wxT("text"));
    sizer->Add(text, 1, wxALIGN_CENTER_VERTICAL, 0);

    const wxString cancelId = Attribute(item, wxT("CancelBtnID"));
    // The presence of CancelBtnID decides whether there is a button at all.
    if (!cancelId.empty()) {
        ZKBitmapButton* button = new ZKBitmapButton(
            panel, static_cast<int>(XmlParseLong(cancelId)) + kSkinIdOffset,
            FindSkinGraphic(Attribute(item, wxT("CancelGraphic"))), wxDefaultPosition, true);
        if (button->GetHandle())
            sizer->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT | wxLEFT, 3);
        else
            delete button;
        sizer->Layout();
    }
}

// The result tells whether the skin has the element, even with a null toolbar, so it can serve as
// a plain test. A prefix of "Main" looks for "MainToolbarBkgdBitmaps". The three names are passed
// on as written, without looking up their paths.
bool LoadToolbarBackground(const SkinDocument& skin, Toolbar* toolbar, const wxString& prefix,
                           const wxString& section)
{
    const wxXmlNode* element = skin.FindElement(section, prefix + wxT("ToolbarBkgdBitmaps"));
    if (!element)
        return false;
    if (toolbar)
        toolbar->SetBackground(Attribute(element, wxT("Left")), Attribute(element, wxT("Right")),
                               Attribute(element, wxT("Middle")));
    return true;
}

void DisposeWizardFrame(wxTopLevelWindow* frame)
{
    if (!frame)
        return;
    // A frame whose native window was never created gets no close event that would end it, so it
    // is deleted directly. After the call the caller must not rely on the pointer.
    if (frame->GetHandle())
        ShowInFront(frame);
    else
        delete frame;
}
