/*
 * Runs the sticker workshop window, in which the user picks a project, edits a label design, adds
 * clip art and prints. The design lives in one page object in the middle; the panels around it
 * pass user changes to the page, and page events bring the selected element's settings back to the
 * tools. Projects are XML files in one folder, the list box mirrors that folder, and projectName
 * ties the title, the file and the list entry together. Four numbered steps decide which panel is
 * shown. The folders must be known before the layout is built, and the layout must exist before a
 * project is loaded or a step is shown.
 */
#include "projects/ZKStickers.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/fontenum.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include "library/ContentItemList.h"
#include "app/common/AppResources.h"
#include "app/common/FileOperations.h"
#include "app/common/ProgramEvents.h"
#include "app/common/SpecialFolders.h"
#include "projects/DlgStckCreateProject.h"
#include "projects/MakerFolders.h"
#include "projects/StickersPage.h"
#include "projects/StickersPrintout.h"
#include "projects/ZKOpenCropDlg.h"
#include "ui/DialogLayout.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/WrappedText.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/ZKImgTable.h"
#include "ui/ZKRadioButton.h"
#include "ui/WindowInFront.h"
#include "ui/PanelBackground.h"
#include "ui/ZKSlider.h"
#include "ui/wxIntTextCtrl.h"
#include "ui/wxTrnspStaticText.h"

// Entry i belongs to entry i of kAdjustmentTexts, so the two tables must keep the same order and
// length. The values are thousandths of an inch with the fraction dropped: 3/16 inch is 187.5 and
// is stored as 187. Index 3 is the zero shift, and other code selects it by that number.
const int ZKStickers::kAdjustments[7] = {-187, -125, -62, 0, 62, 125, 187};

// Buttons all arrive at OnButton, which sorts them by id. The size box is bound twice because
// picking a listed size and typing one send different events. OnRadio, OnClipartChosen and the
// page handlers are bound to any id, so some of them check the id themselves.
wxBEGIN_EVENT_TABLE(ZKStickers, wxFrame)
    EVT_BUTTON(wxID_ANY, ZKStickers::OnButton)
    EVT_LISTBOX(ZKStickers::kProjectListId, ZKStickers::OnProjectChosen)
    EVT_TEXT(ZKStickers::kTextId, ZKStickers::OnText)
    EVT_CHOICE(ZKStickers::kFontId, ZKStickers::OnFontChoice)
    EVT_COMBOBOX(ZKStickers::kSizeId, ZKStickers::OnSizeBox)
    EVT_TEXT(ZKStickers::kSizeId, ZKStickers::OnSizeBox)
    EVT_CHOICE(ZKStickers::kCategoryId, ZKStickers::OnCategory)
    EVT_TEXT(ZKStickers::kFromId, ZKStickers::OnRangeText)
    EVT_TEXT(ZKStickers::kToId, ZKStickers::OnRangeText)
    EVT_CHECKBOX(ZKStickers::kAdjustId, ZKStickers::OnAdjustToggled)
    EVT_RADIOBUTTON(wxID_ANY, ZKStickers::OnRadio)
    EVT_COMMAND_SCROLL(ZKStickers::kZoomId, ZKStickers::OnZoom)
    EVT_COMMAND(wxID_ANY, EVT_PROJECT_PAGE_CHANGED, ZKStickers::OnPageChanged)
    EVT_COMMAND(wxID_ANY, EVT_PROJECT_ITEM_CHANGED, ZKStickers::OnItemChanged)
    EVT_COMMAND(wxID_ANY, EVT_CROP_DONE, ZKStickers::OnCropDone)
    EVT_COMMAND(wxID_ANY, EVT_ALBUM_SELECTED, ZKStickers::OnClipartChosen)
    EVT_COMMAND(wxID_ANY, EVT_LANGUAGE_CHANGED, ZKStickers::OnLanguageChanged)
    EVT_CLOSE(ZKStickers::OnCloseWindow)
wxEND_EVENT_TABLE()

namespace {

// Describes one wizard step: the tab button that opens it, that button's bitmap, and whether the
// page accepts editing while the step is shown.
struct StepRow
{
    int buttonId;
    const wxChar* graphic;
    bool editMode;
};

// Row i is step i + 1, and tabs[i] and panels[i] follow the same order. Moving a row here without
// moving its panel would open the wrong panel for a tab.
const StepRow kSteps[4] = {
    {ZKStickers::kProjectsTabId, wxT("wiz_tab_projects.png"), false},
    {ZKStickers::kEditTabId, wxT("wiz_tab_edit.png"), true},
    {ZKStickers::kClipartTabId, wxT("wiz_tab_clipart.png"), true},
    {ZKStickers::kPrintTabId, wxT("wiz_tab_print.png"), false},
};

// wxTRANSLATE only marks these texts for the catalogue. BuildPrintPanel does the translating, once
// the language is known.
const char* const kAdjustmentTexts[7] = {wxTRANSLATE("-3/16 inch"), wxTRANSLATE("-2/16 inch"), wxTRANSLATE("-1/16 inch"),
                                         wxTRANSLATE("0 inch"),     wxTRANSLATE("1/16 inch"),  wxTRANSLATE("2/16 inch"),
                                         wxTRANSLATE("3/16 inch")};

// These are suggestions only: the combo box is editable, so OnSizeBox and Add Text must cope with
// other input.
const char* const kSizes[] = {"12", "14", "16", "18", "20", "22", "24", "28",
                              "32", "36", "40", "44", "48", "52", "56", "60"};

// Turns a button id into a step counted from 1, which leaves 0 free to mean "not a tab button".
// The clip-art tab sits at index 2 and so gives 3.
int StepOf(int buttonId)
{
    for (int i = 0; i < 4; ++i)
        if (kSteps[i].buttonId == buttonId)
            return i + 1;
    return 0;
}

// Writes to data only after OK, so a cancelled dialog leaves the caller's colour untouched.
// Callers rely on this when they pass a member directly.
bool DefaultColourChooser(wxWindow* parent, wxColourData& data)
{
    wxColourDialog dialog(parent, &data);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    data = dialog.GetColourData();
    return true;
}

// The last argument makes wxPrinter show its print dialog first. A false result therefore also
// covers a user who cancels, and OnPrint has to tell that apart from a failure.
bool DefaultPrint(wxPrinter& printer, wxPrintout& printout)
{
    return printer.Print(nullptr, &printout, true);
}

// ToLong succeeds only if the entire text is a number, so "24" gives 24 at once, while text such
// as "24pt" falls through to ParseNumber.
long ParseDecimal(const wxString& text)
{
    long value = 0;
    return text.ToLong(&value) ? value : static_cast<long>(wxIntTextCtrl::ParseNumber(text));
}

}  // namespace

// Keeps its own clone of the photo list, or null when none is given. The colour chooser and the
// print call are held as replaceable functions, and the handlers test them before calling.
ZKStickers::ZKStickers(wxWindow* parent, ContentItemList* photos, wxWindowID id, const wxString& title,
                       const wxPoint& position, const wxSize& size, long style, const wxString& name)
    : chooseColour(DefaultColourChooser), runPrint(DefaultPrint), photos(photos ? photos->Clone(false) : nullptr)
{
    if (!Create(parent, id, title, position, size, style, name))
        return;
    // The opening size doubles as the smallest size the user can shrink the window to.
    SetMinSize(size);
    if (SkinDocument* skin = GetSkinDocument()) {
        const wxColour background = skin->GetColour(wxT("ExtFrame"), wxT("BackgroundColor"));
        if (background.IsOk())
            SetBackgroundColour(background);
    }
    if (const AppResources* resources = GetAppResources(); resources && resources->GetIcon().IsOk())
        SetIcon(resources->GetIcon());
    // The images folder lies inside the projects folder, so the projects folder has to be worked
    // out first.
    projectsFolder = MakeMakerFolder(GetDocumentsFolder(), {wxT("Stickers")}, false);
    imagesFolder = MakeMakerFolder(projectsFolder, {wxT("Images")}, false);
    // Without shared resources, a temporary AppResources object supplies the graphics folder.
    graphicsFolder = GetAppResources() ? GetAppResources()->GetGraphicsFolder() : AppResources().GetGraphicsFolder();
    clipartRoot = GetMakerGraphicsFolder(wxT("Clipart"));
    templateFolder = GetMakerGraphicsFolder(wxT("StickerTemplates"));
    textColour.SetColour(*wxBLACK);

    BuildLayout();
    // Loads a project straight away if the folder holds one, so the page, the range fields and the
    // slider must already have been built.
    RefreshProjectList();
    EnableTextTools(false);
    // An invented "unticked" event sends the start state through the same handler as a user's
    // click: both margins go to zero and are disabled.
    wxCommandEvent cleared(wxEVT_CHECKBOX, kAdjustId);
    cleared.SetInt(0);
    OnAdjustToggled(cleared);
    Centre(wxBOTH);
    AttachBitmapSizers(this);

    // wxPrintDialogData and wxPrinter each copy what they are given. Later changes to printData do
    // not reach the printer by themselves, which is why PreparePrint hands them over again.
    printData = new wxPrintData();
    printData->SetNoCopies(1);
    printDialogData = new wxPrintDialogData(*printData);
    printer = new wxPrinter(printDialogData);
    // The printout is given the page, so it can be made only after BuildLayout.
    printout = new StickersPrintout(page, wxT("Printout"));
    // The first step needs no project, so this works with an empty project list too.
    ShowStep(kProjectsTabId);
}

// The printing objects are not windows, so the frame has to free them itself, here in the reverse
// of the order they were made. The page and the controls are child windows and are destroyed by
// wxWidgets.
ZKStickers::~ZKStickers()
{
    // An open crop window is a child of this frame and goes with it.
    delete printout;
    delete printer;
    delete printDialogData;
    delete printData;
}

// Keeps to one workshop window by bringing an existing one to the front. The window name is tried
// first because SetProjectTitle changes the visible title, while the name stays as given here. The
// cast guards against a different kind of window that happens to carry the same name or label.
ZKStickers* ZKStickers::Open(wxWindow* parent, ContentItemList* photos)
{
    const wxString title = _("Stickers");
    wxWindow* open = wxWindow::FindWindowByName(title);
    if (!open)
        open = wxWindow::FindWindowByLabel(title);
    if (auto* existing = dynamic_cast<ZKStickers*>(open)) {
        ShowInFront(existing);
        return existing;
    }
    auto* window = new ZKStickers(parent, photos, kWindowId, title, wxDefaultPosition, wxSize(800, 620),
                                  (wxDEFAULT_FRAME_STYLE & ~wxCLIP_CHILDREN) | wxFRAME_TOOL_WINDOW
                                      | wxFRAME_FLOAT_ON_PARENT,
                                  title);
    ShowInFront(window);
    return window;
}

// The one place that maps a project name to its file: "Cats" becomes Cats.xml in the projects
// folder. RefreshProjectList does the reverse by cutting off the extension.
wxString ZKStickers::ProjectFile(const wxString& name) const
{
    return JoinPath(projectsFolder, name + wxT(".xml"));
}

// --- layout ---

XMLBitmapButton* ZKStickers::Caption(wxWindow* parent, int id, const char* text, const wxString& graphic)
{
    // The untranslated text serves as the key and goes to the button together with its
    // translation. An empty graphic name selects the half-width body.
    const wxString key = wxString::FromUTF8(text);
    return new XMLBitmapButton(parent, id, FindDialogGraphic(graphic.empty() ? wxT("act_btn_body_half.png") : graphic),
                               key, wxGetTranslation(key), wxT("Workshop"));
}

XMLBitmapButton* ZKStickers::Icon(int id, const wxString& graphic, const char* tooltip)
{
    auto* button = new XMLBitmapButton(this, id, FindDialogGraphic(graphic), wxDefaultPosition, wxT("Workshop"));
    // The tooltip is set only if the button really got a native window, which it does not when its
    // bitmap is missing.
    if (button->GetHandle() && tooltip)
        button->SetTooltipKey(wxString::FromUTF8(tooltip));
    return button;
}

// Makes a static text from an untranslated key; callers wrap the text in wxTRANSLATE so that the
// catalogue picks it up.
wxWindow* ZKStickers::Title(const char* text)
{
    const wxString key = wxString::FromUTF8(text);
    return new wxTrnspStaticText(this, 5105, key, wxGetTranslation(key), wxT("Workshop"));
}

namespace {

// The button, or null when its bitmap was missing (then it is gone).
XMLBitmapButton* Place(wxSizer* sizer, XMLBitmapButton* button, int flags, int border)
{
    // The parent must be read before the button is handed to AddDialogButton, as a button without
    // a bitmap no longer exists afterwards. Members filled from the result can therefore be null,
    // and their users test for that.
    const bool made = button->GetParent() != nullptr;
    AddDialogButton(sizer, button, flags, border);
    return made ? button : nullptr;
}

wxWindow* Separator(wxWindow* parent)
{
    wxImage image;
    {
        // Silences wxWidgets' own error message about an unreadable image, for this block only;
        // the missing image is dealt with below.
        wxLogNull quiet;
        image.LoadFile(FindDialogGraphic(wxT("separator_activity.png")), wxBITMAP_TYPE_ANY);
    }
    if (!image.IsOk())
        return nullptr;
    return new wxStaticBitmap(parent, wxID_ANY, wxBitmap(image));
}

// A missing separator graphic costs only the line itself; the rest of the panel is laid out as
// usual.
void AddSeparator(wxSizer* sizer, wxWindow* parent)
{
    if (wxWindow* separator = Separator(parent))
        sizer->Add(separator, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 6);
}

}  // namespace

// Stacks the tab row, the work row and the bottom row. In the work row the project panel stands
// left of the page and the other three panels right of it. All four are added here, and ShowStep
// later hides all but one.
void ZKStickers::BuildLayout()
{
    auto* frame = new ZKBitmapSizer(wxVERTICAL, this, wxT("ExtFrame"));
    frame->Add(BuildTabRow(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    workRow = new wxBoxSizer(wxHORIZONTAL);
    panels[0] = BuildProjectsPanel();
    workRow->Add(panels[0], 0, wxEXPAND | wxALL, 5);
    // The page is the only item in the work row with a stretch factor, so it takes up the width
    // that hidden panels give back.
    page = new StickersPage(this, kPageId, clipartRoot, templateFolder, wxDefaultPosition, wxSize(300, 300));
    workRow->Add(page, 1, wxEXPAND | wxALL, 5);
    panels[1] = BuildEditPanel();
    panels[2] = BuildClipartPanel();
    panels[3] = BuildPrintPanel();
    // Starts at 1 because panels[0] was already added, left of the page. A height of -1 leaves the
    // height to the sizer.
    for (int i = 1; i < 4; ++i) {
        panels[i]->SetMinSize(wxSize(250, -1));
        workRow->Add(panels[i], 0, wxEXPAND | wxALL, 5);
    }
    frame->Add(workRow, 1, wxEXPAND, 0);
    frame->Add(BuildBottomRow(), 0, wxEXPAND | wxALL, 5);
    SetSizer(frame);
    Layout();
}

wxSizer* ZKStickers::BuildTabRow()
{
    auto* row = new ZKBitmapSizer(wxHORIZONTAL, this, wxT("WorkshopTop"));
    for (int i = 0; i < 4; ++i) {
        // Filling tabs in the order of kSteps is what lets SelectStep compare i + 1 with the step
        // number. An entry is null if its bitmap was missing.
        tabs[i] = Place(row, new XMLBitmapButton(this, kSteps[i].buttonId, FindDialogGraphic(kSteps[i].graphic),
                                                 wxDefaultPosition, wxT("TimeLine")),
                        wxALIGN_BOTTOM | wxRIGHT, 2);
    }
    if (tabs[0])
        tabs[0]->SetSelected(true);
    row->AddStretchSpacer(1);
    wxImage image;
    {
        wxLogNull quiet;
        image.LoadFile(FindDialogGraphic(wxT("logo_stickers.png")), wxBITMAP_TYPE_ANY);
    }
    // The logo member is set only when the image loads; OnLanguageChanged copes with either case.
    if (image.IsOk()) {
        logo = new wxStaticBitmap(this, 5105, wxBitmap(image));
        row->Add(logo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    }
    return row;
}

wxSizer* ZKStickers::BuildProjectsPanel()
{
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("Workshop"));
    panel->Add(Title(wxTRANSLATE("My Stickers Projects")), 0, wxALL, 4);
    // The list starts empty. RefreshProjectList fills it after the whole layout exists, because
    // filling it also loads a project into the page.
    projectList = new wxListBox(this, kProjectListId, wxDefaultPosition, wxSize(200, -1), 0, nullptr, wxLB_SINGLE);
    panel->Add(projectList, 1, wxEXPAND | wxALL, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    Place(row, Caption(this, kNewProjectId, wxTRANSLATE("New Project")), wxALIGN_CENTER_VERTICAL | wxALL, 2);
    deleteProjectButton = Place(row, Icon(kDeleteProjectId, wxT("wiz_btn_body_delete.png"), wxTRANSLATE("Delete project")),
                                wxALIGN_CENTER_VERTICAL | wxALL, 2);
    panel->Add(row, 0, wxALL, 2);
    return panel;
}

wxSizer* ZKStickers::BuildEditPanel()
{
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("Workshop"));
    panel->Add(Title(wxTRANSLATE("Edit")), 0, wxALL, 4);
    auto* colourRow = new wxBoxSizer(wxHORIZONTAL);
    colourRow->Add(Title(wxTRANSLATE("Set Sticker Color")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    Place(colourRow, Icon(kColourId, wxT("btn_text_color.png"), wxTRANSLATE("Set color")), wxALIGN_CENTER_VERTICAL, 0);
    panel->Add(colourRow, 0, wxALL, 4);
    AddSeparator(panel, this);
    auto* imageRow = new wxBoxSizer(wxHORIZONTAL);
    Place(imageRow, Caption(this, kSetImageId, wxTRANSLATE("Set Image")), wxALL, 2);
    Place(imageRow, Caption(this, kRemoveImageId, wxTRANSLATE("Remove Image")), wxALL, 2);
    panel->Add(imageRow, 0, wxALL, 2);
    if (SkinDocument* skin = GetSkinDocument()) {
        const wxString key = wxT("Zoom");
        // The slider depends on the skin and may not be created, so its users check for null. Its
        // scale is percent: 100 stands for a zoom factor of 1.
        zoomSlider = CreateSlider(*skin, wxT("Workshop"), &key, this);
        if (zoomSlider) {
            zoomSlider->SetValue(100);
            panel->Add(zoomSlider, 0, wxALL, 4);
        }
    }
    AddSeparator(panel, this);
    auto* textRow = new wxBoxSizer(wxHORIZONTAL);
    Place(textRow, Caption(this, kAddTextId, wxTRANSLATE("Add Text")), wxALL, 2);
    Place(textRow, Caption(this, kDeleteTextId, wxTRANSLATE("Delete Text")), wxALL, 2);
    panel->Add(textRow, 0, wxALL, 2);
    auto* orderRow = new wxBoxSizer(wxHORIZONTAL);
    // The clip-art panel has a second pair of these buttons with the same ids, so one case each in
    // OnButton serves both panels.
    if (auto* front = Place(orderRow, Caption(this, kToFrontId, wxTRANSLATE("To Front")), wxALL, 2))
        front->SetTooltipKey(wxTRANSLATE("Bring element to front"));
    if (auto* back = Place(orderRow, Caption(this, kToBackId, wxTRANSLATE("To Back")), wxALL, 2))
        back->SetTooltipKey(wxTRANSLATE("Send element to back"));
    panel->Add(orderRow, 0, wxALL, 2);
    textBox = new wxTextCtrl(this, kTextId, wxString(), wxDefaultPosition, wxSize(-1, 90), wxTE_MULTILINE);
    panel->Add(textBox, 1, wxEXPAND | wxALL, 4);
    panel->Add(Title(wxTRANSLATE("Select Font")), 0, wxLEFT | wxRIGHT, 4);
    wxArrayString faces = wxFontEnumerator::GetFacenames();
    faces.Sort();
    fontChoice = new wxChoice(this, kFontId, wxDefaultPosition, wxSize(120, -1), faces);
    // If Arial is not installed, the first face in the sorted list is selected, so that a new text
    // still gets a font name.
    if (!fontChoice->SetStringSelection(wxT("Arial")) && !faces.empty())
        fontChoice->SetSelection(0);
    auto* fontRow = new wxBoxSizer(wxHORIZONTAL);
    fontRow->Add(fontChoice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    // Positions in textTools carry meaning elsewhere: 0 to 2 are bold, italic and underline, 3 is
    // the text colour, and 4 to 6 are left, centre and right alignment. OnButton, OnPageChanged
    // and SelectedAlignment index the array by these numbers.
    textTools[0] = Place(fontRow, Icon(kBoldId, wxT("btn_font_bold.png"), wxTRANSLATE("Bold")), wxALIGN_CENTER_VERTICAL, 0);
    textTools[1] = Place(fontRow, Icon(kItalicId, wxT("btn_font_italic.png"), wxTRANSLATE("Italic")), wxALIGN_CENTER_VERTICAL, 0);
    textTools[2] =
        Place(fontRow, Icon(kUnderlineId, wxT("btn_font_underline.png"), wxTRANSLATE("Underline")), wxALIGN_CENTER_VERTICAL, 0);
    panel->Add(fontRow, 0, wxALL, 4);
    wxArrayString sizes;
    for (const char* size : kSizes)
        sizes.Add(wxGetTranslation(wxString::FromUTF8(size)));
    sizeBox = new wxComboBox(this, kSizeId, wxT("24"), wxDefaultPosition, wxSize(70, -1), sizes, wxCB_DROPDOWN);
    auto* styleRow = new wxBoxSizer(wxHORIZONTAL);
    styleRow->Add(sizeBox, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    textTools[3] = Place(styleRow, Icon(kTextColourId, wxT("btn_text_color.png"), wxTRANSLATE("Set color")),
                         wxALIGN_CENTER_VERTICAL, 0);
    textTools[4] = Place(styleRow, Icon(kAlignLeftId, wxT("btn_text_alignleft.png"), wxTRANSLATE("Left justify text")),
                         wxALIGN_CENTER_VERTICAL, 0);
    textTools[5] = Place(styleRow, Icon(kAlignCentreId, wxT("btn_text_aligncenter.png"), wxTRANSLATE("Center text")),
                         wxALIGN_CENTER_VERTICAL, 0);
    textTools[6] = Place(styleRow, Icon(kAlignRightId, wxT("btn_text_alignright.png"), wxTRANSLATE("Right justify text")),
                         wxALIGN_CENTER_VERTICAL, 0);
    // Matches SelectedAlignment, which reports left when neither centre nor right is selected.
    if (textTools[4])
        textTools[4]->SetSelected(true);
    panel->Add(styleRow, 0, wxALL, 4);
    return panel;
}

wxSizer* ZKStickers::BuildClipartPanel()
{
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("Workshop"));
    panel->Add(Title(wxTRANSLATE("Add Clipart")), 0, wxALL, 4);
    wxArrayString categories;
    // Each category offered is the name of a clip-art folder, which ShowCategory later joins to
    // clipartRoot.
    ListMakerFolder(categories, wxT("Clipart"));
    categoryChoice = new wxChoice(this, kCategoryId, wxDefaultPosition, wxDefaultSize, categories);
    if (!categories.empty())
        categoryChoice->SetSelection(0);
    panel->Add(categoryChoice, 0, wxEXPAND | wxALL, 4);
    clipartTable = new ZKImgTable(this, wxString(), kClipartTableId, 2, 70, wxT("*.png"), wxDefaultPosition,
                                  wxDefaultSize, wxVSCROLL | wxBORDER_SUNKEN);
    panel->Add(clipartTable, 1, wxEXPAND | wxALL, 4);
    Place(panel, Caption(this, kDeleteClipartId, wxTRANSLATE("Delete Clipart"), wxT("act_btn_body_full.png")), wxALL, 4);
    auto* orderRow = new wxBoxSizer(wxHORIZONTAL);
    if (auto* front = Place(orderRow, Caption(this, kToFrontId, wxTRANSLATE("To Front")), wxALL, 2))
        front->SetTooltipKey(wxTRANSLATE("Bring element to front"));
    if (auto* back = Place(orderRow, Caption(this, kToBackId, wxTRANSLATE("To Back")), wxALL, 2))
        back->SetTooltipKey(wxTRANSLATE("Send element to back"));
    panel->Add(orderRow, 0, wxALL, 2);
    // Fills the table for the preselected category. It has to come after both the choice and the
    // table are made, since ShowCategory returns early without them.
    ShowCategory();
    return panel;
}

wxSizer* ZKStickers::BuildPrintPanel()
{
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("Workshop"));
    const wxColour background = panel->GetBackgroundColour();
    wxFont dialogFont;
    if (SkinDocument* skin = GetSkinDocument()) {
        SkinFontSpec spec;
        if (skin->GetFont(wxT("Dialogs"), wxString(), wxT("TextFont"), spec))
            dialogFont = spec.MakeFont();
    }
    // Gives a control the panel's background and the skin's dialog font, if there is one, and
    // returns the control so it can be added to the sizer in the same expression.
    auto styled = [&](wxWindow* window) {
        PaintOverPanel(window, background);
        if (dialogFont.IsOk())
            window->SetFont(dialogFont);
        return window;
    };
    panel->Add(Title(wxTRANSLATE("Print Your Stickers")), 0, wxALL, 4);
    // wxRB_GROUP opens a radio group here; the next radio button lacks the flag and so joins it,
    // which makes the two exclude each other.
    fillPage = new ZKRadioButton(this, kFillPageId, wxT("Fill page"), _("Fill page"), wxDefaultPosition, wxDefaultSize,
                                 wxRB_GROUP);
    fillPage->SetValue(false);
    panel->Add(styled(fillPage), 0, wxALL, 4);
    positionStickers = new ZKRadioButton(this, kPositionId, wxT("Position Stickers on Page"),
                                         _("Position Stickers on Page"));
    panel->Add(styled(positionStickers), 0, wxALL, 4);
    auto* range = new wxBoxSizer(wxHORIZONTAL);
    range->Add(Title(wxTRANSLATE("From")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    fromField = new wxIntTextCtrl(this, kFromId, wxT("1"), wxDefaultPosition, wxSize(50, -1));
    range->Add(fromField, 0, wxRIGHT, 8);
    range->Add(Title(wxTRANSLATE("To")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    toField = new wxIntTextCtrl(this, kToId, wxT("1"), wxDefaultPosition, wxSize(50, -1));
    range->Add(toField, 0, 0, 0);
    panel->Add(range, 0, wxALL, 4);
    auto wrapped = [&](const char* text, const wxString& section) {
        const wxString key = wxString::FromUTF8(text);
        auto* label = new wxTrnspStaticText(this, 5105, key, wxGetTranslation(key), section);
        // The text is wrapped after the label is made because the wrapping works on the label
        // itself. A width of 210 fits within the panel's minimum of 250.
        label->SetLabel(WrapTextToWidth(label, wxGetTranslation(key), 210));
        panel->Add(label, 0, wxALL, 4);
    };
    wrapped(wxTRANSLATE("You can combine stickers from other projects that can be printed on the same page. Select HELP "
                        "for detailed instructions."),
            wxT("Dialogs"));
    Place(panel, Caption(this, kPrintId, wxTRANSLATE("Print")), wxALL, 4);
    AddSeparator(panel, this);
    adjustBox = new wxCheckBox(this, kAdjustId, _("Adjust Printer Margins"));
    panel->Add(styled(adjustBox), 0, wxALL, 4);
    wxArrayString entries;
    // The entries must stay in table order, as PreparePrint uses the selected position as an index
    // into kAdjustments.
    for (const char* text : kAdjustmentTexts)
        entries.Add(wxGetTranslation(wxString::FromUTF8(text)));
    auto marginRow = [&](const char* text, int id) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(Title(text), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        auto* choice = new wxChoice(this, id, wxDefaultPosition, wxSize(80, -1), entries);
        // Entry 3 is "0 inch", so printing is not shifted unless the user asks for it.
        choice->SetSelection(3);
        row->Add(choice, 0, 0, 0);
        panel->Add(row, 0, wxEXPAND | wxALL, 4);
        return choice;
    };
    leftMargin = marginRow(wxTRANSLATE("Left Margin"), kLeftMarginId);
    topMargin = marginRow(wxTRANSLATE("Top Margin"), kTopMarginId);
    wrapped(wxTRANSLATE("NOTE: Use this tool only if your labels are not printing correctly"), wxT("DialogsBold"));
    wrapped(wxTRANSLATE("Use the LEFT margin adjustment to increase or decrease the distance of the labels from the left edge."),
            wxT("Dialogs"));
    wrapped(wxTRANSLATE("Use the TOP margin adjustment to increase or decrease the distance of the labels from the top edge."),
            wxT("Dialogs"));
    return panel;
}

wxSizer* ZKStickers::BuildBottomRow()
{
    auto* row = new ZKBitmapSizer(wxHORIZONTAL, this, wxT("ExtFrameBottomPanel"));
    row->AddStretchSpacer(1);
    const wxString graphic = wxT("wiz_btn_bottom.png");
    Place(row, Caption(this, kSaveId, wxTRANSLATE("Save"), graphic), wxALL, 4);
    Place(row, Caption(this, kCloseId, wxTRANSLATE("Close"), graphic), wxALL, 4);
    prevButton = Place(row, Caption(this, kPrevId, wxTRANSLATE("<< Prev"), graphic), wxALL, 4);
    nextButton = Place(row, Caption(this, kNextId, wxTRANSLATE("Next >>"), graphic), wxALL, 4);
    // The window opens on step 1, which has nothing before it. SelectStep keeps both buttons up to
    // date from then on.
    if (prevButton)
        prevButton->Disable();
    return row;
}

// --- projects ---

void ZKStickers::SetProjectTitle()
{
    // With the untranslated text, a project named Cats shows as "Stickers Project: Cats".
    SetTitle(wxString::Format(wxT("%s Project: %s"), _("Stickers"), projectName));
}

// Fits the range fields to the current template, so it must run after the page has loaded or
// created a project. With 30 labels the fields read 1 and 30 and accept at most 30. ChangeValue
// sends no text event, so OnRangeText does not run here.
void ZKStickers::SetRangeFields()
{
    const int count = page->GetTemplate().LabelCount();
    fromField->maximum = count;
    toField->maximum = count;
    fromField->minimum = 0;
    toField->minimum = 0;
    fromField->ChangeValue(wxT("1"));
    toField->ChangeValue(wxString::Format(wxT("%d"), count));
}

// Rebuilds the list from the XML files in the folder, then selects and loads a project. The
// current project stays selected if its file is still there; otherwise the first entry is taken.
// With no projects, the window is only repainted.
void ZKStickers::RefreshProjectList()
{
    projectList->Clear();
    wxDir dir;
    // Testing for the folder first avoids the error wxDir would log when opening a folder that is
    // not there.
    if (wxDir::Exists(projectsFolder) && dir.Open(projectsFolder)) {
        wxString file;
        for (bool more = dir.GetFirst(&file, wxT("*.xml"), wxDIR_FILES); more; more = dir.GetNext(&file))
            projectList->Append(wxFileName(file).GetName());
    }
    if (projectList->IsEmpty()) {
        Refresh();
        return;
    }
    // SetStringSelection returns false when the name is not in the list, and that is what triggers
    // the fallback to the first entry.
    if (projectName.empty() || !projectList->SetStringSelection(projectName))
        projectList->SetSelection(0);
    LoadSelectedProject();
}

// Makes the selected entry the current project. Callers must have dealt with unsaved changes
// beforehand, because the page contents are replaced without a question.
void ZKStickers::LoadSelectedProject()
{
    const int index = projectList->GetSelection();
    if (index == wxNOT_FOUND)
        return;
    projectName = projectList->GetString(static_cast<unsigned>(index));
    SetProjectTitle();
    const wxString file = ProjectFile(projectName);
    // The message appears only if the file exists but could not be loaded; a listed project whose
    // file has gone produces none.
    if (!page->LoadProject(file) && wxFileName::FileExists(file)) {
        wxString text = _("The Stickers project %s cannot be read. It is kept as it is and is not saved over.");
        text.Replace(wxT("%s"), projectName);
        wxMessageBox(text, _("Error"), wxOK | wxICON_ERROR, this);
    }
    // Comes after loading because the number of labels depends on the template the page now holds.
    SetRangeFields();
    // Converts the zoom factor to the slider's percent scale: 1.5 becomes 150. Without a photo the
    // factor is taken as 0, which puts the slider at 100.
    const float zoom = page->HasPhoto() ? page->GetPhotoZoom() : 0.0f;
    if (zoomSlider)
        zoomSlider->SetValue(zoom > 0.0f ? static_cast<int>(zoom * 100.0f) : 100);
}

// Returns false only when the user cancels, and the caller must then drop what it was about to do.
// An unmodified page passes without a question.
bool ZKStickers::AskSaveIfModified()
{
    if (!page->IsModified())
        return true;
    const int answer = wxMessageBox(_("The Stickers project was modified. Save?"), _("Save"),
                                    wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxCANCEL)
        return false;
    if (answer == wxYES)
        SaveProject();
    return true;
}

// Saves under projectName, not under the list's selection, and does nothing while no project is
// named.
void ZKStickers::SaveProject()
{
    if (projectName.empty())
        return;
    if (!page->SaveProject(ProjectFile(projectName))) {
        // Separates a project that could not be read earlier, whose file is kept, from an ordinary
        // failure to write.
        wxString text = page->IsUnreadable()
                            ? wxString(_("The Stickers project %s cannot be read, so it is not saved over."))
                            : wxString(_("The Stickers project %s could not be saved."));
        text.Replace(wxT("%s"), projectName);
        wxMessageBox(text, _("Error"), wxOK | wxICON_ERROR, this);
    }
}

// The question about unsaved work comes before the dialog, since creating a project replaces what
// the page holds.
void ZKStickers::NewProject()
{
    if (!AskSaveIfModified())
        return;
    DlgStckCreateProject dialog(this, templateFolder);
    if (dialog.ShowModal() != DlgCreateProject::kOkId)
        return;
    NewProjectWith(dialog.GetProjectName(), dialog.GetTemplate());
}

// Does the actual creation without showing the project dialog. The name is checked before anything
// changes, so a refused name leaves the current project and page as they were.
void ZKStickers::NewProjectWith(const wxString& name, const StickerTemplate& stock)
{
    for (unsigned i = 0; i < projectList->GetCount(); ++i) {
        // Case is ignored, so "cats" clashes with "Cats"; on Windows both names would lead to the
        // same file.
        if (projectList->GetString(i).IsSameAs(name, false)) {
            wxString text = _("A %s project %s already exists.\nYou cannot create project with existing name.");
            // The false argument replaces just the first %s. The first call therefore fills in the
            // kind of project and the second, finding one %s left, fills in the name.
            text.Replace(wxT("%s"), _("Stickers"), false);
            text.Replace(wxT("%s"), name, false);
            wxMessageBox(text, _("Project Exists"), wxOK, nullptr);
            SetFocus();
            return;
        }
    }
    // Must be set before SaveProject, which builds the file name from it.
    projectName = name;
    SetProjectTitle();
    page->NewProject(stock);
    SetRangeFields();
    SaveProject();
    // The entry must be in the list before ShowStep runs, because RequireProject judges by the
    // list and would refuse the edit step for a very first project. Selecting the entry from code
    // sends no list event, so the project is not loaded again.
    projectList->Append(name);
    projectList->SetStringSelection(name);
    ShowStep(kEditTabId);
}

void ZKStickers::DeleteProject()
{
    wxString question = _("Do you really want to delete %s project?");
    question.Replace(wxT("%s"), projectName);
    if (wxMessageBox(question, _("Delete Project"), wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;
    const int index = projectList->GetSelection();
    if (index == wxNOT_FOUND)
        return;
    if (!RemoveFile(ProjectFile(projectList->GetString(static_cast<unsigned>(index)))))
        wxMessageBox(_("Failed to remove project"), _("Error"), wxOK, nullptr);
    projectList->Delete(static_cast<unsigned>(index));
    bool selected = false;
    // Picks the neighbour to show next. Of three projects, deleting index 1 leaves two and selects
    // index 1 again, formerly the third; deleting index 2 selects index 1. Deleting the only
    // project leaves nothing to select, so the page is cleared.
    if (static_cast<unsigned>(index) < projectList->GetCount()) {
        projectList->SetSelection(index);
        selected = true;
    } else if (index <= 0) {
        page->Clear(true);
    } else {
        projectList->SetSelection(index - 1);
        selected = true;
    }
    if (selected)
        LoadSelectedProject();
    if (deleteProjectButton)
        deleteProjectButton->SetDisabledLook(projectList->IsEmpty());
}

// --- steps ---

bool ZKStickers::RequireProject()
{
    // A project counts as present when the list has an entry; the file and the page are not
    // consulted.
    if (!projectList->IsEmpty())
        return true;
    wxMessageBox(_("Please Create a Project"), _("Error"), wxOK | wxICON_ERROR, this);
    return false;
}

// Handles only the step number, the tab highlight and the Prev and Next buttons; ShowStep swaps
// the panels. An id that is not a tab changes nothing.
void ZKStickers::SelectStep(int buttonId)
{
    const int newStep = StepOf(buttonId);
    if (newStep == 0)
        return;
    step = newStep;
    for (int i = 0; i < 4; ++i)
        if (tabs[i])
            tabs[i]->SetSelected(i + 1 == step);
    if (nextButton)
        nextButton->Enable(step < 4);
    if (prevButton)
        prevButton->Enable(step > 1);
}

// The way to change steps for tabs, Prev and Next, the constructor and project creation alike.
// Steps 2 to 4 need a project; without one the user gets a message and the window stays on its
// current step.
void ZKStickers::ShowStep(int buttonId)
{
    const int shown = StepOf(buttonId);
    if (shown == 0)
        return;
    if (shown > 1 && !RequireProject())
        return;
    // Leaves one panel visible. The page is not among the panels, so it stays in view on every
    // step.
    for (int i = 0; i < 4; ++i)
        workRow->Show(panels[i], i + 1 == shown, true);
    // Steps count from 1 and rows from 0, hence the subtraction. Editing is on for the edit and
    // clip-art steps and off for projects and printing.
    page->SetEditMode(kSteps[shown - 1].editMode);
    page->Refresh();
    if (shown == 1 && deleteProjectButton)
        deleteProjectButton->SetDisabledLook(projectList->IsEmpty());
    SelectStep(buttonId);
    // Needed after the panels are swapped, so the page takes the room the hidden ones leave.
    Layout();
}

// --- editing ---

int ZKStickers::SelectedAlignment() const
{
    // Left is the fallback, so a missing or unselected alignment button still gives a usable
    // value.
    if (textTools[5] && textTools[5]->IsSelected())
        return SBALIGN_CENTRE;
    if (textTools[6] && textTools[6]->IsSelected())
        return SBALIGN_RIGHT;
    return SBALIGN_LEFT;
}

// Switches the text controls on or off together. On disabling, the box is emptied with
// ChangeValue, which sends no event; SetValue would run OnText and pass an empty string to the
// page. The tool buttons only change their look, and OnButton ignores clicks on them.
void ZKStickers::EnableTextTools(bool enable)
{
    if (enable)
        textBox->SetFocus();
    else
        textBox->ChangeValue(wxString());
    textBox->Enable(enable);
    fontChoice->Enable(enable);
    sizeBox->Enable(enable);
    for (XMLBitmapButton* tool : textTools)
        if (tool)
            tool->SetDisabledLook(!enable);
}

void ZKStickers::ShowCategory()
{
    // With no category folders nothing is selected, and the table is left as it is.
    if (!categoryChoice || !clipartTable || categoryChoice->GetSelection() == wxNOT_FOUND)
        return;
    const wxString category = categoryChoice->GetStringSelection();
    // Categories are folder names; one that would leave the clip-art root is not shown.
    if (!IsPlainFileName(category))
        return;
    clipartTable->LoadFolder(JoinPath(clipartRoot, category), wxT("*.png"));
}

// Handles every button of the window: tabs first, by way of StepOf, then the rest by id.
void ZKStickers::OnButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    // A button with the disabled look is still an enabled window and still sends clicks, so they
    // have to be dropped here.
    if (auto* button = dynamic_cast<ZKBitmapButton*>(event.GetEventObject()); button && button->IsDisabledLook())
        return;
    if (StepOf(id) != 0) {
        ShowStep(id);
        return;
    }
    switch (id) {
    case kNewProjectId:
        NewProject();
        break;
    case kDeleteProjectId:
        DeleteProject();
        break;
    case kSaveId:
        SaveProject();
        break;
    case kCloseId:
        Close(false);
        break;
    case kPrevId:
    case kNextId: {
        if (!RequireProject())
            return;
        const bool forward = id == kNextId;
        if ((forward && step >= 4) || (!forward && step <= 1))
            return;
        // Finds the neighbouring step and turns it into a row index. From step 2, Next gives 3 - 1
        // = 2, the clip-art row; Prev gives 1 - 1 = 0, the projects row.
        const int target = kSteps[(forward ? step + 1 : step - 1) - 1].buttonId;
        ShowStep(target);
        if (forward)
            page->Refresh();
        break;
    }
    case kColourId: {
        wxColourData data;
        data.SetColour(page->GetStickerColour());
        // A cancelled chooser leaves the design as it was.
        if (chooseColour && chooseColour(this, data))
            page->SetStickerColour(data.GetColour());
        break;
    }
    case kSetImageId:
        // The chosen picture is not available when this call returns; it arrives later with
        // EVT_CROP_DONE and is handled in OnCropDone.
        ZKOpenCropDlg::OpenInPlaceOf(this, cropDialog, imagesFolder, false, photos.get(), wxT("Stickers SelectImage"));
        break;
    case kRemoveImageId:
        page->RemoveImage();
        if (zoomSlider)
            zoomSlider->SetValue(100);
        break;
    case kAddTextId: {
        // A new text takes its font, size, styles, alignment and colour from the current state of
        // the tools.
        const int size = static_cast<int>(ParseDecimal(sizeBox->GetValue()));
        page->AddText(fontChoice->GetStringSelection(), size, textTools[0] && textTools[0]->IsSelected(),
                      textTools[1] && textTools[1]->IsSelected(), textTools[2] && textTools[2]->IsSelected(),
                      SelectedAlignment(), textColour.GetColour());
        // The box is cleared silently and the tools are enabled first. SetValue is then used on
        // purpose, because its text event runs OnText and so puts the placeholder on the page as
        // well. Selecting it all lets the user's first keystroke replace it.
        textBox->ChangeValue(wxString());
        EnableTextTools(true);
        textBox->SetValue(_("Your text here"));
        textBox->SelectAll();
        textBox->SetFocus();
        break;
    }
    // The delete buttons of the edit and clip-art panels act alike: whatever element is selected
    // on the page goes, and the text tools are switched off.
    case kDeleteTextId:
    case kDeleteClipartId:
        page->DeleteSelected();
        EnableTextTools(false);
        break;
    case kToFrontId:
        page->BringToFront();
        break;
    case kToBackId:
        page->SendToBack();
        break;
    case kBoldId:
    case kItalicId:
    case kUnderlineId: {
        // Relies on the ids for bold, italic and underline being consecutive, so that the
        // difference is the position in textTools.
        XMLBitmapButton* tool = textTools[id - kBoldId];
        if (!tool)
            break;
        // The button is toggled first and then read back, so the page receives the new state.
        tool->SetSelected(!tool->IsSelected());
        if (id == kBoldId)
            page->SetBold(tool->IsSelected());
        else if (id == kItalicId)
            page->SetItalic(tool->IsSelected());
        else
            page->SetUnderline(tool->IsSelected());
        break;
    }
    case kAlignLeftId:
    case kAlignCentreId:
    case kAlignRightId: {
        // Makes the three alignment buttons exclusive. The centre id matches at i = 1, which
        // selects textTools[5] and clears the other two. The three ids must be consecutive.
        for (int i = 0; i < 3; ++i)
            if (textTools[4 + i])
                textTools[4 + i]->SetSelected(kAlignLeftId + i == id);
        page->SetAlignment(id == kAlignLeftId ? SBALIGN_LEFT : id == kAlignCentreId ? SBALIGN_CENTRE : SBALIGN_RIGHT);
        break;
    }
    case kTextColourId:
        // The chooser works directly on the member, so an accepted colour is also the one the next
        // added text gets.
        if (chooseColour && chooseColour(this, textColour))
            page->SetTextColour(textColour.GetColour());
        break;
    case kPrintId:
        OnPrint();
        break;
    default:
        // Lets buttons not handled here continue to other handlers.
        event.Skip();
        break;
    }
}

void ZKStickers::OnProjectChosen(wxCommandEvent&)
{
    // The list has already moved to the new entry, but projectName still holds the old one until
    // LoadSelectedProject runs. A save made here therefore goes to the old project's file.
    if (AskSaveIfModified()) {
        LoadSelectedProject();
        return;
    }
    // After a cancel, the selection goes back to the project that is still on the page.
    projectList->SetStringSelection(projectName);
}

void ZKStickers::OnText(wxCommandEvent&)
{
    // Runs for typing and for SetValue, but not for ChangeValue; code that merely displays a text
    // uses the latter.
    page->SetText(textBox->GetValue());
}

void ZKStickers::OnFontChoice(wxCommandEvent&)
{
    page->SetFontFace(fontChoice->GetStringSelection());
}

void ZKStickers::OnSizeBox(wxCommandEvent& event)
{
    // A pick from the list is taken from the event and typed text from the box. Typing 36 applies
    // size 3 first and then 36, as each keystroke sends an event.
    const wxString text = event.GetEventType() == wxEVT_COMBOBOX ? event.GetString() : sizeBox->GetValue();
    page->SetFontSize(static_cast<int>(ParseDecimal(text)));
}

void ZKStickers::OnCategory(wxCommandEvent&)
{
    ShowCategory();
}

void ZKStickers::OnRangeText(wxCommandEvent&)
{
    // Either field changing sends both values, so the page gets the range as a pair.
    page->SetPrintRange(fromField->GetIntValue(), toField->GetIntValue());
}

void ZKStickers::OnAdjustToggled(wxCommandEvent& event)
{
    const bool ticked = event.IsChecked();
    if (!ticked) {
        // PreparePrint reads the selections even when the choices are disabled, so unticking must
        // set them back to zero, or the old shift would still be printed.
        leftMargin->SetSelection(3);
        topMargin->SetSelection(3);
    }
    leftMargin->Enable(ticked);
    topMargin->Enable(ticked);
}

// Filling the page disables the range fields and selects all labels. PreparePrint later recognises
// this mode by the disabled From field.
void ZKStickers::OnRadio(wxCommandEvent& event)
{
    if (event.GetId() == kFillPageId) {
        fromField->Disable();
        toField->Disable();
        SetLabelRange(1, page->GetTemplate().LabelCount());
    } else if (event.GetId() == kPositionId) {
        fromField->Enable();
        toField->Enable();
    }
}

// ChangeValue keeps OnRangeText quiet, so the page is told directly, once and with both numbers,
// rather than after each field with a half-changed range.
void ZKStickers::SetLabelRange(int from, int to)
{
    fromField->ChangeValue(wxString::Format(wxT("%d"), from));
    toField->ChangeValue(wxString::Format(wxT("%d"), to));
    page->SetPrintRange(from, to);
}

void ZKStickers::OnZoom(wxScrollEvent& event)
{
    if (!page->HasPhoto())
        return;
    // The slider works in percent: position 150 becomes a factor of 1.5.
    page->SetPhotoZoom(static_cast<float>(event.GetPosition()) * 0.01f);
    // Marks the project as changed, so that AskSaveIfModified asks before the new zoom is lost.
    page->SetModified(true);
    page->Refresh(false);
}

// Copies the settings of the text selected on the page into the tools. Nothing happens if no text
// is selected. The setters used for the text, font and size send no events, so the values are not
// passed back to the page as if the user had edited them.
void ZKStickers::OnPageChanged(wxCommandEvent&)
{
    SBText* text = page->GetSelectedText();
    if (!text)
        return;
    EnableTextTools(true);
    textBox->ChangeValue(text->GetString());
    fontChoice->SetStringSelection(text->GetFaceName());
    sizeBox->ChangeValue(wxString::Format(wxT("%d"), text->GetSize()));
    if (textTools[0])
        textTools[0]->SetSelected(text->IsBold());
    if (textTools[1])
        textTools[1]->SetSelected(text->IsItalic());
    if (textTools[2])
        textTools[2]->SetSelected(text->IsUnderlined());
    const int align = text->GetAlignment();
    // Any alignment other than left or centre highlights the right-aligned button.
    const int chosen = align == SBALIGN_LEFT ? 4 : align == SBALIGN_CENTRE ? 5 : 6;
    for (int i = 4; i < 7; ++i)
        if (textTools[i])
            textTools[i]->SetSelected(i == chosen);
}

void ZKStickers::OnItemChanged(wxCommandEvent&)
{
    EnableTextTools(false);
}

void ZKStickers::OnCropDone(wxCommandEvent& event)
{
    Show();
    const wxString path = event.GetString();
    // An empty path means no picture was chosen; the page and the slider stay as they are, and
    // only the crop window is closed.
    if (!path.empty()) {
        const int zoom = page->SetImage(path);
        // SetImage returns the zoom on the slider's own scale, so it is used unconverted; zero or
        // less leaves the slider alone.
        if (zoom > 0 && zoomSlider)
            zoomSlider->SetValue(zoom);
    }
    if (cropDialog) {
        cropDialog->Destroy();
        // Cleared so that the next Set Image does not work with a window that has been destroyed.
        cropDialog = nullptr;
    }
}

void ZKStickers::OnClipartChosen(wxCommandEvent& event)
{
    // The event is bound for any id, so selections from other sources are filtered out here.
    if (event.GetId() == kClipartTableId)
        page->AddClipart(event.GetString());
}

void ZKStickers::OnLanguageChanged(wxCommandEvent& event)
{
    // Lets further handlers see the language change too.
    event.Skip();
    // If the logo was never created, the cast of the null pointer gives null and the reload is
    // skipped.
    if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(logo)) {
        wxImage image;
        wxLogNull quiet;
        if (image.LoadFile(FindDialogGraphic(wxT("logo_stickers.png")), wxBITMAP_TYPE_ANY))
            bitmap->SetBitmap(wxBitmap(image));
    }
    SetProjectTitle();
    adjustBox->SetLabel(_("Adjust Printer Margins"));
    Refresh();
}

void ZKStickers::OnCloseWindow(wxCloseEvent& event)
{
    // The Close button asks with a veto allowed, so the user can cancel. If the close cannot be
    // vetoed, no question is asked and the window goes at once.
    if (event.CanVeto() && !AskSaveIfModified()) {
        event.Veto();
        return;
    }
    Destroy();
}

// --- printing ---

void ZKStickers::PreparePrint()
{
    // Collects the paper, range and margins just before printing, so that the printout uses what
    // the controls show now.
    printData->SetPaperId(wxPAPER_LETTER);
    int from = fromField->GetIntValue();
    int to = toField->GetIntValue();
    // A disabled From field means the page is being filled, so the range is set to every label of
    // the template.
    if (!fromField->IsEnabled()) {
        from = 1;
        to = page->GetTemplate().LabelCount();
        SetLabelRange(from, to);
    }
    printout->From = from;
    printout->To = to;
    const int left = leftMargin->GetSelection();
    const int top = topMargin->GetSelection();
    // The bounds check covers an empty selection, which is -1, and gives no shift. Entry 0, "-3/16
    // inch", gives -187.
    printout->LeftAdjust = left >= 0 && left < 7 ? kAdjustments[left] : 0;
    printout->TopAdjust = top >= 0 && top < 7 ? kAdjustments[top] : 0;
    // The printer holds its own copy of the settings, so the paper choice must be passed on
    // explicitly.
    printer->GetPrintDialogData().SetPrintData(*printData);
}

void ZKStickers::OnPrint()
{
    // Equal numbers are accepted and select a single label.
    if (fromField->GetIntValue() > toField->GetIntValue()) {
        wxMessageBox(_("Invalid Print Range."), _("Print Error"), wxOK | wxICON_ERROR, this);
        return;
    }
    PreparePrint();
    // A false result alone is not reported, since cancelling the print dialog gives it as well.
    // Only a failure text left by the printout brings up a message.
    if (runPrint && !runPrint(*printer, *printout) && !printout->GetFailure().empty())
        wxMessageBox(printout->GetFailure(), _("Print Error"), wxOK | wxICON_ERROR, this);
}
