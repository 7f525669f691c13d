/*
 * Lets the user put a decorative frame and a caption on a photo, save the result as a JPEG and
 * print, mail or upload that copy. The controls on three tabs pass their settings straight to the
 * frame view, which holds the composition and reports through an event whether it has unsaved
 * changes. Photos come from the item list, and changing the photo or closing the window asks about
 * unsaved changes first. Saving writes a numbered file, registers it in the media database and
 * remembers the item in savedItem, which every sharing path starts from.
 */
#include "projects/ZKFrameMaker.h"

#include <climits>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/fontenum.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/common/ProgramEvents.h"
#include "app/common/MarkedJpegImage.h"
#include "app/common/SpecialFolders.h"
#include "library/ContentItem.h"
#include "library/NodeDB.h"
#include "library/NodeRegistry.h"
#include "projects/MakerFolders.h"
#include "projects/MakerSharing.h"
#include "projects/ZKFrameView.h"
#include "ui/DialogLayout.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/ZKSlider.h"
#include "ui/wxImgListCtrl.h"
#include "ui/wxTrnspStaticText.h"
#include "views/ThumbnailStrip.h"

namespace {

const wxChar kWindowName[] = wxT("Frame Maker");
const wxChar kImagesFolder[] = wxT("FrameMaker Images");
// Marked for translation here and translated only when the album is made, whereas the folder name
// above stays the same in every language.
const char kAlbumName[] = wxTRANSLATE("FrameMaker Images");

// One row describes a service for both ends of its use: BuildSharePanel makes the button from it,
// and OnButton finds the row again by id to start the upload.
struct UploadService {
    int id;
    // Selects the service's node in the registry through FindNodeByType; without such a node
    // UploadImage ends quietly.
    unsigned typeFlag;
    const wxChar* graphic;
    const char* label;
    const char* tooltip;
    const wxChar* logo;
    // Completes the dialog title after "Upload to ". It can be shorter than the button caption, as
    // "Picasa" is beside "Picasa Web Albums".
    const char* name;
};

// OnButton searches this table only after its switch found no case, so an id here must differ from
// the ids handled there.
const UploadService kServices[] = {
    {ZKFrameMaker::kFacebookId, 32, wxT("wiz_btn_facebook.png"), wxTRANSLATE("Facebook"),
     wxTRANSLATE("Upload image to Facebook"), wxT("wiz_logo_facebook.png"), wxTRANSLATE("Facebook")},
    {ZKFrameMaker::kFlickrId, 128, wxT("wiz_btn_flickr.png"), wxTRANSLATE("Flickr"),
     wxTRANSLATE("Upload image to Flickr"), wxT("wiz_logo_flickr.png"), wxTRANSLATE("Flickr")},
    {ZKFrameMaker::kPicasaId, 512, wxT("wiz_btn_picasa.png"), wxTRANSLATE("Picasa Web Albums"),
     wxTRANSLATE("Upload image to Picasa"), wxT("wiz_logo_picasa.png"), wxTRANSLATE("Picasa")},
    {ZKFrameMaker::kPhotobucketId, 64, wxT("wiz_btn_photobucket.png"), wxTRANSLATE("Photobucket"),
     wxTRANSLATE("Upload image to Photobucket"), wxT("wiz_logo_photobucket.png"), wxTRANSLATE("Photobucket")},
    {ZKFrameMaker::kMySpaceId, 16384, wxT("wiz_btn_myspace.png"), wxTRANSLATE("MySpace"),
     wxTRANSLATE("Upload image to MySpace"), wxT("wiz_logo_myspace.png"), wxTRANSLATE("MySpace")},
};

// Suggestions only: the size box also takes typed values, which ApplyTextFormat checks.
const char* const kSizes[] = {"10", "11", "12", "14", "16", "18", "20", "22",
                              "24", "26", "28", "30", "36", "48", "72"};

// The caller's data is written only after OK, so a cancelled dialog leaves it as it was.
bool DefaultColourChooser(wxWindow* parent, wxColourData& data)
{
    wxColourDialog dialog(parent, &data);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    data = dialog.GetColourData();
    return true;
}

// The lookup runs at each call, so a message appears in the language in use at that moment.
wxString Tr(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)); }

}  // namespace

ZKFrameMaker::ZKFrameMaker(wxWindow* parent, ContentItemList* list, wxWindowID id, const wxString& title,
                           const wxString&, const wxPoint& position, const wxSize& size, long style,
                           const wxString&)
    : chooseColour(DefaultColourChooser)
{
    ResetState();
    SetItems(list, 1, true);
    // A list that has items but no current one starts at its first, so that LoadCurrentPhoto finds
    // a valid index.
    if (itemList && itemList->GetCount() > 0 && itemList->GetCurrentIndex() < 0)
        itemList->SetCurrentIndex(0);
    // The list only borrows the saved item; clearing or destroying it must not delete an item that
    // belongs elsewhere.
    shareList.SetOwnsItems(false);
    framesRoot = GetMakerGraphicsFolder(wxT("FrameMaker"));
    textColour.SetColour(*wxBLACK);
    // Leaving here means no controls were built and no handlers bound. Open detects this through
    // IsCreated and returns null.
    if (!Create(parent, id, title, position, size, style, kWindowName))
        return;
    if (SkinDocument* skin = GetSkinDocument()) {
        const wxColour background = skin->GetColour(wxT("ExtFrame"), wxT("BackgroundColor"));
        if (background.IsOk())
            SetBackgroundColour(background);
    }
    CreateControls();
    Centre(wxBOTH);
    Layout();
    AttachBitmapSizers(this);

    // Binding comes after CreateControls, so events sent while the controls are being filled find
    // no handler here; the first frame and text format reach the view by direct calls instead. It
    // comes before LoadCurrentPhoto, whose changes to the text box do need the handlers.
    Bind(wxEVT_BUTTON, &ZKFrameMaker::OnButton, this);
    Bind(wxEVT_CHOICE, &ZKFrameMaker::OnFolderChoice, this, kFolderChoiceId);
    Bind(wxEVT_LIST_ITEM_SELECTED, &ZKFrameMaker::OnFrameSelected, this, kFramesListId);
    // Keys, clicks and dragging arrive as different scroll events. Binding them all to one handler
    // makes the photo follow the slider during a drag as well as after it.
    Bind(wxEVT_SCROLL_TOP, &ZKFrameMaker::OnZoom, this, kZoomId);
    Bind(wxEVT_SCROLL_BOTTOM, &ZKFrameMaker::OnZoom, this, kZoomId);
    Bind(wxEVT_SCROLL_LINEUP, &ZKFrameMaker::OnZoom, this, kZoomId);
    Bind(wxEVT_SCROLL_LINEDOWN, &ZKFrameMaker::OnZoom, this, kZoomId);
    Bind(wxEVT_SCROLL_PAGEUP, &ZKFrameMaker::OnZoom, this, kZoomId);
    Bind(wxEVT_SCROLL_PAGEDOWN, &ZKFrameMaker::OnZoom, this, kZoomId);
    Bind(wxEVT_SCROLL_THUMBTRACK, &ZKFrameMaker::OnZoom, this, kZoomId);
    Bind(wxEVT_SCROLL_THUMBRELEASE, &ZKFrameMaker::OnZoom, this, kZoomId);
    Bind(wxEVT_SCROLL_CHANGED, &ZKFrameMaker::OnZoom, this, kZoomId);
    Bind(wxEVT_TEXT, &ZKFrameMaker::OnText, this, kTextId);
    Bind(wxEVT_CHOICE, &ZKFrameMaker::OnFormat, this, kFaceId);
    Bind(wxEVT_COMBOBOX, &ZKFrameMaker::OnFormat, this, kSizeId);
    // Picking a size from the list sends the combo box event, but typing one sends only text
    // events, so both are needed.
    Bind(wxEVT_TEXT, &ZKFrameMaker::OnFormat, this, kSizeId);
    Bind(EVT_CONTENT_SELECTION_CHANGED, &ZKFrameMaker::OnStripSelection, this);
    Bind(EVT_CONTENT_ACTIVATED, &ZKFrameMaker::OnStripSelection, this);
    Bind(EVT_UPLOAD_DIALOG_CLOSED, &ZKFrameMaker::OnUploadDialogClosed, this);
    Bind(EVT_FRAME_VIEW_MODIFIED, &ZKFrameMaker::OnViewModified, this);
    Bind(wxEVT_CLOSE_WINDOW, &ZKFrameMaker::OnClose, this);

    LoadCurrentPhoto();
    SetFocus();
}

ZKFrameMaker::~ZKFrameMaker()
{
    // The saved item belongs to the media database.
    shareList.Clear();
}

ZKFrameMaker* ZKFrameMaker::Open(wxWindow* parent, ContentItemList* list)
{
    auto* window = new ZKFrameMaker(parent, list, kWindowId, wxTRANSLATE("Frame Maker"), _("Frame Maker"),
                                    wxDefaultPosition, wxSize(800, 600),
                                    (wxDEFAULT_FRAME_STYLE & ~wxCLIP_CHILDREN) | wxFRAME_TOOL_WINDOW
                                        | wxFRAME_FLOAT_ON_PARENT,
                                    kWindowName);
    // The result is noted before the window is handed to DisposeWizardFrame, so the return value
    // does not depend on asking the window afterwards.
    const bool made = window->IsCreated();
    DisposeWizardFrame(window);
    return made ? window : nullptr;
}

// --- layout ---

XMLBitmapButton* ZKFrameMaker::AddIcon(wxSizer* row, int id, const wxChar* graphic, const char* tooltip)
{
    auto* button = new XMLBitmapButton(this, id, FindDialogGraphic(graphic), wxDefaultPosition, wxT("TimeLine"));
    // A button without a window handle is still passed to AddDialogButton, but the caller gets
    // null. That is why users of the stored button pointers test them first.
    const bool made = button->GetHandle() != nullptr;
    if (made && tooltip)
        button->SetTooltipKey(wxString::FromUTF8(tooltip));
    AddDialogButton(row, button, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    return made ? button : nullptr;
}

XMLBitmapButton* ZKFrameMaker::AddCaptionButton(wxSizer* row, int id, const wxChar* graphic, const char* caption,
                                                const char* tooltip, int flags)
{
    const wxString key = wxString::FromUTF8(caption);
    auto* button = new XMLBitmapButton(this, id, FindDialogGraphic(graphic), key, wxGetTranslation(key), wxT("Dialogs"));
    const bool made = button->GetHandle() != nullptr;
    if (made && tooltip)
        button->SetTooltipKey(wxString::FromUTF8(tooltip));
    AddDialogButton(row, button, flags, 4);
    return made ? button : nullptr;
}

// With a null panel the label is created but not placed, and the caller must add it to a sizer
// itself, as the icon rows do. An empty section leaves the choice of skin section to the label's
// own default.
wxWindow* ZKFrameMaker::AddLabel(wxSizer* panel, const char* text, const wxString& section)
{
    const wxString key = wxString::FromUTF8(text);
    auto* label = section.empty() ? new wxTrnspStaticText(this, wxID_STATIC, key, wxGetTranslation(key))
                                  : new wxTrnspStaticText(this, wxID_STATIC, key, wxGetTranslation(key), section);
    if (panel)
        panel->Add(label, 0, wxLEFT | wxTOP | wxRIGHT, 4);
    return label;
}

void ZKFrameMaker::CreateControls()
{
    auto* body = new ZKBitmapSizer(wxVERTICAL, this, wxT("ExtFrame"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The view has to exist before the panels are built: BuildFramePanel already loads the first
    // frame, and LoadFrame uses the view without testing it.
    view = new ZKFrameView(this, kViewId);
    view->SetZoomRange(10, 200);
    row->Add(view, 1, wxEXPAND | wxALL, 4);

    column = new wxBoxSizer(wxVERTICAL);
    auto* tabRow = new wxBoxSizer(wxHORIZONTAL);
    const struct {
        int id;
        const wxChar* graphic;
        const char* caption;
    } tabRows[3] = {{kFrameTabId, wxT("fm_tab_one.png"), wxTRANSLATE("Frame")},
                    {kDesignTabId, wxT("fm_tab_two.png"), wxTRANSLATE("Design")},
                    {kShareTabId, wxT("fm_tab_three.png"), wxTRANSLATE("Share")}};
    for (int i = 0; i < 3; ++i) {
        const wxString key = wxString::FromUTF8(tabRows[i].caption);
        auto* tab = new XMLBitmapButton(this, tabRows[i].id, FindDialogGraphic(tabRows[i].graphic), key,
                                        wxGetTranslation(key), wxT("Tabs"));
        tabs[i] = tab->GetHandle() ? tab : nullptr;
        AddDialogButton(tabRow, tab, 0, 0);
    }
    column->Add(tabRow, 0);
    // The order Frame, Design, Share must match the id array in ShowTab, which pairs panels, tabs
    // and ids by index.
    panels[0] = BuildFramePanel();
    panels[1] = BuildDesignPanel();
    panels[2] = BuildSharePanel();
    // All three panels sit in the same column and ShowTab leaves one visible. The shared minimum
    // width of 230 keeps the column from shrinking with a narrow panel.
    for (wxSizer* panel : panels) {
        panel->SetMinSize(wxSize(230, -1));
        column->Add(panel, 1, wxEXPAND);
    }
    row->Add(column, 0, wxEXPAND | wxALL, 4);
    body->Add(row, 1, wxEXPAND);
    body->Add(BuildBottomBar(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    sizer->Add(body, 1, wxEXPAND);
    ShowTab(kFrameTabId);
    // Sends the starting face, size and colour to the view. It must follow BuildDesignPanel, which
    // creates the controls these values are read from.
    ApplyTextFormat();
}

wxSizer* ZKFrameMaker::BuildFramePanel()
{
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("ExtFrameRightPanel"));
    folderChoice = new wxChoice(this, kFolderChoiceId);
    panel->Add(folderChoice, 0, wxEXPAND | wxALL, 4);
    framesList = new wxImgListCtrl(this, kFramesListId, wxDefaultPosition, wxSize(100, -1), wxSize(160, 120));
    panel->Add(framesList, 1, wxEXPAND | wxALL, 4);
    FillFrameFolders();
    // Selecting from code sends no choice event, so FillFrameList is called explicitly below.
    if (folderChoice->GetCount() > 0)
        folderChoice->SetSelection(0);
    FillFrameList();
    auto* turnRow = new wxBoxSizer(wxHORIZONTAL);
    turnRow->Add(AddLabel(nullptr, wxTRANSLATE("Rotate Frame:")), 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    AddIcon(turnRow, kFrameLeftId, wxT("wiz_btn_rotateleft.png"), wxTRANSLATE("Rotate frame left"));
    AddIcon(turnRow, kFrameRightId, wxT("wiz_btn_rotateright.png"), wxTRANSLATE("Rotate frame right"));
    panel->Add(turnRow, 0, wxEXPAND | wxALL, 4);
    return panel;
}

wxSizer* ZKFrameMaker::BuildDesignPanel()
{
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("ExtFrameRightPanel"));
    AddLabel(panel, wxTRANSLATE("Photo scale:"));
    if (SkinDocument* skin = GetSkinDocument()) {
        const wxString key = wxT("Zoom");
        zoomSlider = CreateSlider(*skin, wxT("FrameMaker"), &key, this);
        // The slider depends on the skin and may be missing, so its users test the pointer.
        // Without it the photo simply keeps the scale the view gives it.
        if (zoomSlider) {
            zoomSlider->SetId(kZoomId);
            zoomSlider->SetValue(100);
            panel->Add(zoomSlider, 0, wxEXPAND | wxALL, 4);
        }
    }
    auto iconRow = [this, panel](const char* label, int leftId, const wxChar* leftGraphic, const char* leftTip,
                                 int rightId, const wxChar* rightGraphic, const char* rightTip) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(AddLabel(nullptr, label), 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
        AddIcon(line, leftId, leftGraphic, leftTip);
        AddIcon(line, rightId, rightGraphic, rightTip);
        panel->Add(line, 0, wxEXPAND | wxALL, 2);
    };
    iconRow(wxTRANSLATE("Rotate Photo"), kPhotoLeftId, wxT("wiz_btn_rotateleft.png"), wxTRANSLATE("Rotate photo left"),
            kPhotoRightId, wxT("wiz_btn_rotateright.png"), wxTRANSLATE("Rotate photo right"));
    iconRow(wxTRANSLATE("Flip Photo"), kFlipVerticalId, wxT("wiz_btn_flipV.png"), wxTRANSLATE("Flip photo vertically"),
            kFlipHorizontalId, wxT("wiz_btn_flipH.png"), wxTRANSLATE("Flip photo horizontally"));
    wxBitmap separator;
    {
        // A missing separator picture is no reason for an error message; the panel is then built
        // without it.
        wxLogNull quiet;
        separator.LoadFile(FindDialogGraphic(wxT("separator_edit.png")), wxBITMAP_TYPE_PNG);
    }
    if (separator.IsOk())
        panel->Add(new wxStaticBitmap(this, wxID_STATIC, separator), 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 4);
    AddLabel(panel, wxTRANSLATE("Add Text:"));
    textBox = new wxTextCtrl(this, kTextId, wxString(), wxDefaultPosition, wxSize(-1, 80), wxTE_MULTILINE);
    panel->Add(textBox, 0, wxEXPAND | wxALL, 4);
    AddLabel(panel, wxTRANSLATE("Text Appearance:"));

    auto* faceRow = new wxBoxSizer(wxHORIZONTAL);
    wxArrayString faces = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, false);
    faces.Sort();
    faceChoice = new wxChoice(this, kFaceId, wxDefaultPosition, wxSize(60, -1), faces);
    // When no Arial face is installed nothing gets selected, and ApplyTextFormat passes an empty
    // face name until the user picks one.
    faceChoice->SetStringSelection(wxT("Arial"));
    faceRow->Add(faceChoice, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    boldButton = AddIcon(faceRow, kBoldId, wxT("btn_font_bold.png"), wxTRANSLATE("Bold"));
    italicButton = AddIcon(faceRow, kItalicId, wxT("btn_font_italic.png"), wxTRANSLATE("Italic"));
    underlineButton = AddIcon(faceRow, kUnderlineId, wxT("btn_font_underline.png"), wxTRANSLATE("Underline"));
    panel->Add(faceRow, 0, wxEXPAND | wxALL, 2);

    auto* sizeRow = new wxBoxSizer(wxHORIZONTAL);
    wxArrayString sizes;
    for (const char* size : kSizes)
        sizes.Add(wxString::FromUTF8(size));
    sizeBox = new wxComboBox(this, kSizeId, wxT("24"), wxDefaultPosition, wxSize(76, -1), sizes, wxCB_DROPDOWN);
    sizeRow->Add(sizeBox, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    sizeRow->AddStretchSpacer(1);
    AddIcon(sizeRow, kColourId, wxT("btn_text_color.png"), wxTRANSLATE("Set color"));
    alignButtons[0] = AddIcon(sizeRow, kAlignLeftId, wxT("btn_text_alignleft.png"), wxTRANSLATE("Left justify text"));
    alignButtons[1] = AddIcon(sizeRow, kAlignCentreId, wxT("btn_text_aligncenter.png"), wxTRANSLATE("Center text"));
    alignButtons[2] = AddIcon(sizeRow, kAlignRightId, wxT("btn_text_alignright.png"), wxTRANSLATE("Right justify text"));
    // Only the button is marked. The view is told of an alignment when one of the three is
    // clicked, so this mark relies on left being the view's starting alignment.
    if (alignButtons[0])
        alignButtons[0]->SetSelected(true);
    panel->Add(sizeRow, 0, wxEXPAND | wxALL, 2);
    return panel;
}

wxSizer* ZKFrameMaker::BuildSharePanel()
{
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("ExtFrameRightPanel"));
    AddCaptionButton(panel, kPrintId, wxT("wiz_btn_body_full.png"), wxTRANSLATE("Print"), wxTRANSLATE("Print image"),
                     wxALIGN_CENTER_HORIZONTAL | wxALL);
    AddCaptionButton(panel, kEmailId, wxT("wiz_btn_body_full.png"), wxTRANSLATE("E-mail"), wxTRANSLATE("Email image"),
                     wxALIGN_CENTER_HORIZONTAL | wxALL);
    wxBitmap separator;
    {
        wxLogNull quiet;
        separator.LoadFile(FindDialogGraphic(wxT("separator_edit.png")), wxBITMAP_TYPE_PNG);
    }
    if (separator.IsOk())
        panel->Add(new wxStaticBitmap(this, wxID_STATIC, separator), 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 4);
    // Decided once, while the panel is built; a later change in the skin's node list does not add
    // or remove buttons in an open window.
    if (HasUploadSources()) {
        AddLabel(panel, wxTRANSLATE("Upload to:"));
        for (const UploadService& service : kServices)
            AddCaptionButton(panel, service.id, service.graphic, service.label, service.tooltip,
                             wxALIGN_CENTER_HORIZONTAL | wxALL);
    }
    return panel;
}

wxSizer* ZKFrameMaker::BuildBottomBar()
{
    auto* bar = new ZKBitmapSizer(wxHORIZONTAL, this, wxT("ExtFrameBottomPanel"));
    // The cast holds because AddLabel creates a wxTrnspStaticText in both of its branches; it must
    // change if AddLabel ever makes another kind of window.
    savedLabel = static_cast<wxTrnspStaticText*>(AddLabel(nullptr, wxTRANSLATE("Frame Image Saved"), wxT("DialogsTitle")));
    bar->Add(savedLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    // Stays hidden until the view reports an unmodified state to OnViewModified.
    savedLabel->Hide();
    bar->AddStretchSpacer(1);
    AddCaptionButton(bar, kSaveId, wxT("wiz_btn_bottom.png"), wxTRANSLATE("Save"), nullptr, wxALIGN_CENTER_VERTICAL | wxALL);
    AddCaptionButton(bar, kCloseId, wxT("wiz_btn_bottom.png"), wxTRANSLATE("Close"), nullptr,
                     wxALIGN_CENTER_VERTICAL | wxALL);
    return bar;
}

XMLBitmapButton* ZKFrameMaker::GetButton(int id) const
{
    // Gives null both for an id without a window and for a window of another class.
    return dynamic_cast<XMLBitmapButton*>(FindWindow(id));
}

void ZKFrameMaker::ShowTab(int tabId)
{
    // Showing one panel and hiding the two others happens in the same pass as marking the tabs, so
    // panel and tab cannot disagree. The closing Layout gives the visible panel the room of the
    // hidden ones.
    const int ids[3] = {kFrameTabId, kDesignTabId, kShareTabId};
    for (int i = 0; i < 3; ++i) {
        if (column && panels[i])
            column->Show(panels[i], ids[i] == tabId, true);
        if (tabs[i])
            tabs[i]->SetSelected(ids[i] == tabId);
    }
    shownTab = tabId;
    Layout();
    Refresh();
}

// --- upload sources, categories and frames ---

bool ZKFrameMaker::HasUploadSources() const
{
    // Uploading counts as available unless the skin lists its nodes and names nothing but the
    // database. No skin or no "Nodes" element gives true, a lone Item named "Database" gives false
    // because case is ignored, and one more Item with another name gives true.
    SkinDocument* skin = GetSkinDocument();
    const wxXmlNode* nodes = skin ? skin->FindElement(wxT("Nodes")) : nullptr;
    if (!nodes)
        return true;
    for (const wxXmlNode* child = nodes->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE || child->GetName() != wxT("Item"))
            continue;
        if (child->GetAttribute(wxT("Name"), wxString()).CmpNoCase(wxT("DATABASE")) != 0)
            return true;
    }
    return false;
}

void ZKFrameMaker::FillFrameFolders()
{
    if (!folderChoice)
        return;
    // An absent or unreadable frames folder leaves the choice empty without a message.
    wxLogNull quiet;
    wxDir root(framesRoot);
    if (!root.IsOpened())
        return;
    wxString name;
    for (bool found = root.GetFirst(&name, wxString(), wxDIR_DIRS); found; found = root.GetNext(&name)) {
        // The entry shows a translated name, so the real folder name is stored beside it.
        // CategoryFolder builds the path from this copy and OnLanguageChanged translates from it;
        // the choice owns the object.
        auto* stored = new wxStringClientData(name);
        folderChoice->Append(wxGetTranslation(name), stored);
    }
}

// An empty result stands for no usable category, whether the choice is missing or nothing is
// selected. Both callers test for it before building a file path.
wxString ZKFrameMaker::CategoryFolder() const
{
    if (!folderChoice)
        return wxString();
    const int selection = folderChoice->GetSelection();
    if (selection == wxNOT_FOUND)
        return wxString();
    auto* stored = dynamic_cast<wxStringClientData*>(folderChoice->GetClientObject(static_cast<unsigned>(selection)));
    if (!stored)
        return wxString();
    // The name is a folder listed below the root (never hidden, so never "." or ".."); it is taken as it
    // stands, without expanding variables or "~" in it.
    wxFileName folder = wxFileName::DirName(framesRoot);
    folder.AppendDir(stored->GetData());
    folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_LONG);
    return folder.GetPath();
}

void ZKFrameMaker::FillFrameList()
{
    if (!framesList)
        return;
    // Emptied first, so a category that cannot be read shows no entries of the previous one. The
    // view keeps its frame in that case, since LoadFrame is not reached.
    framesList->ClearAll();
    const wxString folder = CategoryFolder();
    if (folder.empty())
        return;
    {
        wxLogNull quiet;
        wxDir category(folder);
        if (!category.IsOpened())
            return;
        wxString name;
        for (bool found = category.GetFirst(&name, wxT("*.jpg"), wxDIR_FILES | wxDIR_HIDDEN); found;
             found = category.GetNext(&name)) {
            const wxFileName file(folder, name);
            // The JPEG is only the thumbnail, and its name without extension becomes the label.
            // LoadFrame depends on this: "oak.jpg" is listed as "oak", which leads it to
            // "oak.png", the frame itself.
            framesList->AddImage(file.GetFullPath(), file.GetName());
        }
    }
    if (framesList->GetItemCount() > 0) {
        framesList->SelectItem(0);
        // Loaded directly, because during construction the list's selection event is not bound
        // yet.
        LoadFrame(0);
    }
}

void ZKFrameMaker::LoadFrame(long index)
{
    const wxString folder = CategoryFolder();
    if (folder.empty() || !framesList || index < 0 || index >= framesList->GetItemCount())
        return;
    const wxString label = framesList->GetItemText(index);
    if (label.empty())
        return;
    const wxFileName picture(folder, label, wxT("png"));
    // A thumbnail without its PNG changes nothing: the view goes on showing the frame it had.
    if (picture.FileExists())
        view->SetFrame(picture.GetFullPath());
}

// --- photos ---

void ZKFrameMaker::LoadCurrentPhoto()
{
    // Clearing the box sends a text event, so OnText also empties the caption in the view before
    // the next photo arrives.
    if (textBox)
        textBox->Clear();
    if (zoomSlider)
        zoomSlider->SetValue(100);
    if (!itemList || itemList->GetCount() == 0)
        return;
    // Remembered so that OnStripSelection can return to this photo when the user cancels a change.
    // A list without a current item is moved to its first, and the strip is brought along.
    shownIndex = static_cast<int>(itemList->GetCurrentIndex());
    if (shownIndex < 0) {
        shownIndex = 0;
        if (strip)
            strip->SetSelection(0);
        itemList->SetCurrentIndex(0);
    }
    // Items that are not photos, and photos whose full image cannot be loaded, end here without
    // reaching the view.
    auto* photo = dynamic_cast<CIPhoto*>(itemList->GetItem(shownIndex));
    if (!photo || !photo->LoadFullImage() || !photo->fullImage || !photo->fullImage->GetImage())
        return;
    // SetPhoto returns a scale in percent, and the slider is set to it so that both start from the
    // same value.
    const int percent = view->SetPhoto(photo->fullImage->GetImage());
    if (zoomSlider)
        zoomSlider->SetValue(percent);
}

// True means the caller may go on and replace or close the composition. Cancel gives false, No
// gives true without saving, and Yes gives true only if the view is unmodified afterwards or holds
// no photo.
bool ZKFrameMaker::AskSaveChanges()
{
    if (!view->IsModified())
        return true;
    const int answer = wxMessageBox(Tr(wxTRANSLATE("The frame was modified. Save?")), Tr(wxTRANSLATE("Save")),
                                    wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxCANCEL)
        return false;
    if (answer == wxYES) {
        SaveFramedImage();
        // A save that failed keeps the composition.
        return !view->IsModified() || !view->HasPhoto();
    }
    return true;
}

void ZKFrameMaker::OnStripSelection(wxCommandEvent&)
{
    if (AskSaveChanges()) {
        LoadCurrentPhoto();
        return;
    }
    // The strip has already moved to the new photo when this handler runs. After a refusal both
    // the strip and the item list are set back to the photo still on show, or they would point at
    // one that was never loaded.
    if (strip && shownIndex >= 0) {
        strip->SetSelection(shownIndex);
        itemList->SetCurrentIndex(shownIndex);
    }
}

void ZKFrameMaker::UpdateTitle()
{
    PhotoWizardBase::UpdateTitle();
    // Goes on only while the view has no photo and the list has items. A window opened with an
    // empty list thus picks up its first photo here, while a composition in progress is left
    // alone.
    if (!view || view->HasPhoto() || !itemList || itemList->GetCount() == 0)
        return;
    if (strip)
        strip->SetSelection(0);
    itemList->SetCurrentIndex(0);
    LoadCurrentPhoto();
}

void ZKFrameMaker::OnLanguageChanged()
{
    PhotoWizardBase::OnLanguageChanged();
    if (folderChoice) {
        // Kept and set again at the end, because replacing the entries' texts can disturb the
        // selection.
        const int selection = folderChoice->GetSelection();
        for (unsigned i = 0; i < folderChoice->GetCount(); ++i) {
            if (auto* stored = dynamic_cast<wxStringClientData*>(folderChoice->GetClientObject(i)))
                folderChoice->SetString(i, wxGetTranslation(stored->GetData()));
        }
        folderChoice->SetSelection(selection);
    }
    if (uploadDialog && GetMakerSharing().refreshUploadLabels)
        GetMakerSharing().refreshUploadLabels(uploadDialog);
}

// --- text ---

void ZKFrameMaker::UpdateTextLines()
{
    // The caption goes to the view as separate lines. On Windows the box counts lines as
    // displayed, so wrapped text is split where it wraps; an empty box still yields one empty
    // line.
    wxArrayString lines;
    const int count = textBox->GetNumberOfLines();
    for (int i = 0; i < count; ++i)
        lines.Add(textBox->GetLineText(i));
    view->SetText(lines);
}

void ZKFrameMaker::ApplyTextFormat()
{
    long size = 0;
    // Text that is not a whole number, such as "12pt", and negative numbers become 0. The upper
    // limit keeps the conversion to int below from overflowing.
    if (!sizeBox || !sizeBox->GetValue().ToLong(&size) || size < 0 || size > INT_MAX / 2)
        size = 0;
    view->SetTextFont(faceChoice ? faceChoice->GetStringSelection() : wxString(), static_cast<int>(size),
                        boldButton && boldButton->IsSelected(), italicButton && italicButton->IsSelected(),
                        underlineButton && underlineButton->IsSelected(), textColour.GetColour());
}

void ZKFrameMaker::SelectAlignment(int id)
{
    // The two arrays and alignButtons run in parallel, so an index means the same alignment in all
    // three. The view is told even if the button itself could not be made.
    const int ids[3] = {kAlignLeftId, kAlignCentreId, kAlignRightId};
    const int alignments[3] = {wxALIGN_LEFT, wxALIGN_CENTER_HORIZONTAL, wxALIGN_RIGHT};
    for (int i = 0; i < 3; ++i) {
        if (alignButtons[i])
            alignButtons[i]->SetSelected(ids[i] == id);
        if (ids[i] == id)
            view->SetTextAlignment(alignments[i]);
    }
}

// --- saving and sharing ---

wxString ZKFrameMaker::SavedImagesFolder()
{
    // Empty when there is no pictures folder; otherwise "FrameMaker Images" directly below it.
    // Nothing is created here.
    const wxString pictures = GetPicturesFolder();
    if (pictures.empty())
        return wxString();
    return wxFileName(pictures, wxString()).GetPathWithSep() + kImagesFolder;
}

void ZKFrameMaker::SaveFramedImage()
{
    if (!view->HasPhoto())
        return;
    const wxString pictures = GetPicturesFolder();
    // Without a pictures folder there is no place to save to: never the current folder.
    if (pictures.empty() || !wxFileName(pictures).IsAbsolute())
        return;
    const wxString folder = SavedImagesFolder();
    if (!wxDirExists(folder))
        MakeMakerFolder(pictures, {kImagesFolder}, false);
    // Numbering goes on from the last session, starting at 1 when no index is stored or no
    // configuration exists.
    wxConfigBase* config = wxConfigBase::Get();
    long n = config ? config->ReadLong(wxT("/FrameMaker/Index"), 1) : 1;
    wxString path = wxFileName(folder, wxString::Format(wxT("FramedImage%ld"), n), wxT("jpg")).GetFullPath();
    // Taken names are skipped in steps of ten. With index 5 and the files 5 and 15 present, 25 is
    // used and 26 is stored for next time. The bound on n keeps the addition from overflowing.
    while (wxFileName::Exists(path) && n < LONG_MAX - 10) {
        n += 10;
        path = wxFileName(folder, wxString::Format(wxT("FramedImage%ld"), n), wxT("jpg")).GetFullPath();
    }
    if (view->SaveImage(path)) {
        auto* database
            = dynamic_cast<NodeDB*>(NodeRegistry::Current() ? NodeRegistry::Current()->FindDatabaseNode() : nullptr);
        // Without a database the file is still written, but savedItem is not updated, and sharing
        // works from savedItem.
        if (database) {
            const wxString album = Tr(kAlbumName);
            database->CreatePhotoAlbum(album);
            if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) {
                wxCommandEvent added(EVT_ALBUM_ADDED, 0);
                added.SetString(album);
                added.SetClientData(database);
                // ProcessEvent returns only after the main window has handled the event, so the
                // album is announced before the picture is added to it below.
                top->GetEventHandler()->ProcessEvent(added);
            }
            // The path was free on disk a moment ago, so an item already known under it stems from
            // an earlier file. Its thumbnail is dropped and loaded again, or it would go on
            // showing the old picture.
            if (ContentItem* known = database->FindPhotoByPath(path)) {
                known->UnloadThumbnail();
                known->LoadThumbnail(320);
                savedItem = known;
            } else {
                savedItem = database->ImportPhotoFile(path, true);
            }
            database->AddPhotoToAlbum(album, path);
        }
    }
    if (config) {
        config->SetPath(wxT("/FrameMaker"));
        // Written whether or not the image could be saved, so a number that was tried is not the
        // first choice next time.
        config->Write(wxT("Index"), n + 1);
        // The configuration object is shared by the whole program, so its path goes back to the
        // root for code that uses relative keys.
        config->SetPath(wxT("/"));
        config->Flush();
    }
}

void ZKFrameMaker::ShowSaveFirstMessage()
{
    wxMessageBox(Tr(wxTRANSLATE("Please Save your project first")), Tr(wxTRANSLATE("Frame Maker")), wxOK | wxCENTRE);
}

bool ZKFrameMaker::HasSavedItemToShare()
{
    // A copy deleted on the photo page meanwhile is saved again: the picture is still here.
    if (view->IsModified() || (savedItem && savedItem->IsDeleted()))
        SaveFramedImage();
    // Still deleted means the new save brought no replacement. The reference is dropped so that
    // the test below refuses to share it.
    if (savedItem && savedItem->IsDeleted())
        savedItem.reset();
    if (!savedItem) {
        ShowSaveFirstMessage();
        return false;
    }
    return true;
}

bool ZKFrameMaker::PrepareShareList()
{
    // Must come before the list is filled, since it may save and so replace savedItem. The list
    // then holds exactly that one item, with its index on it.
    if (!HasSavedItemToShare())
        return false;
    shareList.Clear();
    shareList.AddUnique(savedItem.get(), false);
    shareList.SetCurrentIndex(0);
    return true;
}

void ZKFrameMaker::PrintImage()
{
    if (!PrepareShareList())
        return;
    // The print function is supplied through MakerSharing and may be unset, in which case the
    // command does nothing further.
    if (GetMakerSharing().print)
        lastShareWindow = GetMakerSharing().print(&shareList, this);
}

void ZKFrameMaker::EmailImage()
{
    if (!PrepareShareList())
        return;
    if (GetMakerSharing().email)
        lastShareWindow = GetMakerSharing().email(this, &shareList);
}

void ZKFrameMaker::UploadImage(unsigned typeFlag, const wxString& logo, const wxString& serviceName)
{
    if (!HasSavedItemToShare())
        return;
    // One upload dialog at a time: uploadDialog stays set until OnUploadDialogClosed clears it,
    // and a second request only brings the running dialog to the front.
    if (uploadDialog) {
        wxMessageBox(Tr(wxTRANSLATE("Another upload dialog is running")), Tr(wxTRANSLATE("Message")), wxOK | wxCENTRE);
        uploadDialog->SetFocus();
        return;
    }
    shareList.Clear();
    shareList.AddUnique(savedItem.get(), false);
    shareList.SetCurrentIndex(0);
    VynNode* node = NodeRegistry::Current() ? NodeRegistry::Current()->FindNodeByType(typeFlag) : nullptr;
    if (!node)
        return;
    const wxString title = Tr(wxTRANSLATE("Upload to ")) + wxGetTranslation(serviceName);
    if (!GetMakerSharing().upload)
        return;
    wxBeginBusyCursor();
    // The window is disabled while the dialog is being made, so that no further click can start a
    // second upload before uploadDialog is set.
    Disable();
    wxTopLevelWindow* dialog = GetMakerSharing().upload(this, &shareList, node, logo, title);
    Enable();
    wxEndBusyCursor();
    // Stored even when null, so a dialog that could not be made does not block the next attempt.
    uploadDialog = dialog;
    if (!dialog)
        return;
    lastShareWindow = dialog;
    DisposeWizardFrame(dialog);
}

// --- events ---

void ZKFrameMaker::OnButton(wxCommandEvent& event)
{
    // All buttons of the window arrive here. An id that neither the switch nor the service table
    // knows is skipped, so other handlers can still see the event.
    const int id = event.GetId();
    switch (id) {
    case kFrameTabId:
    case kDesignTabId:
    case kShareTabId:
        ShowTab(id);
        return;
    case kFrameLeftId:
        view->RotateFrameLeft();
        return;
    case kFrameRightId:
        view->RotateFrameRight();
        return;
    case kPhotoLeftId:
        view->RotatePhotoLeft();
        return;
    case kPhotoRightId:
        view->RotatePhotoRight();
        return;
    case kFlipVerticalId:
        view->FlipPhotoVertical();
        return;
    case kFlipHorizontalId:
        view->FlipPhotoHorizontal();
        return;
    case kBoldId:
    case kItalicId:
    case kUnderlineId:
        // The button's own look is the stored state. It has to be flipped before ApplyTextFormat,
        // which reads all three style buttons anew.
        if (XMLBitmapButton* button = GetButton(id))
            button->SetSelected(!button->IsSelected());
        ApplyTextFormat();
        return;
    case kColourId: {
        // A cancelled dialog keeps the colour.
        wxColourData chosen = textColour;
        // The chooser is a member that starts as DefaultColourChooser, so another function can
        // take its place without changes here.
        if (chooseColour && chooseColour(this, chosen))
            textColour = chosen;
        ApplyTextFormat();
        return;
    }
    case kAlignLeftId:
    case kAlignCentreId:
    case kAlignRightId:
        SelectAlignment(id);
        return;
    case kPrintId:
        PrintImage();
        return;
    case kEmailId:
        EmailImage();
        return;
    case kSaveId:
        SaveFramedImage();
        return;
    case kCloseId:
        // Not forced, so the close can be vetoed and OnClose gets to ask about unsaved changes.
        Close(false);
        return;
    default:
        break;
    }
    for (const UploadService& service : kServices) {
        if (service.id == id) {
            UploadImage(service.typeFlag, service.logo, wxString::FromUTF8(service.name));
            return;
        }
    }
    event.Skip();
}

// Also loads the new category's first frame into the view, as FillFrameList does that for a list
// with entries.
void ZKFrameMaker::OnFolderChoice(wxCommandEvent&) { FillFrameList(); }

void ZKFrameMaker::OnFrameSelected(wxListEvent& event) { LoadFrame(event.GetIndex()); }

void ZKFrameMaker::OnZoom(wxScrollEvent& event)
{
    // The slider's value is preferred to the event's position, so the scale matches what the
    // slider shows.
    view->SetZoom(zoomSlider ? zoomSlider->GetValue() : event.GetPosition());
}

void ZKFrameMaker::OnText(wxCommandEvent&) { UpdateTextLines(); }

void ZKFrameMaker::OnFormat(wxCommandEvent&) { ApplyTextFormat(); }

void ZKFrameMaker::OnUploadDialogClosed(wxCommandEvent& event)
{
    // Cleared whatever the outcome, which allows the next upload to start.
    uploadDialog = nullptr;
    // Forgotten only if the closed dialog was the latest share window; a print or mail window
    // opened since then stays remembered.
    if (lastShareWindow && lastShareWindow == event.GetEventObject())
        lastShareWindow = nullptr;
    // A nonzero result is passed on to the parent. It goes as a copy, because the queue delivers
    // and deletes it after this handler has returned.
    if (event.GetInt() != 0) {
        if (wxWindow* parent = GetParent())
            wxQueueEvent(parent, event.Clone());
    }
}

void ZKFrameMaker::OnViewModified(wxCommandEvent& event)
{
    if (!savedLabel)
        return;
    // The event carries 0 when the view has no unsaved changes, and the "Frame Image Saved" label
    // is shown for just that state. Comparing first avoids a new layout on each repeated report.
    const bool show = event.GetInt() == 0;
    if (savedLabel->IsShown() != show) {
        savedLabel->Show(show);
        Layout();
    }
}

void ZKFrameMaker::OnClose(wxCloseEvent& event)
{
    // A close that cannot be vetoed goes through without the question, as the user's answer could
    // not stop it. Otherwise Cancel or a failed save keeps the window open.
    if (event.CanVeto() && !AskSaveChanges()) {
        event.Veto();
        return;
    }
    // Skipping lets the default handling close the window.
    event.Skip();
}
