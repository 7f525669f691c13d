// The workshop's controls: a top bar of step tabs, a middle row of side panels around the page canvas,
// and a bottom bar of Save, Close and the step buttons.
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/fontenum.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include "app/common/AppResources.h"
#include "app/common/PaperSizes.h"
#include "app/common/ProgramEvents.h"
#include "projects/MakerFolders.h"
#include "projects/ScrapBookPage.h"
#include "projects/ZKScrapBook.h"
#include "ui/DialogLayout.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/ZKImgTable.h"
#include "ui/PanelBackground.h"
#include "ui/ZKRadioButton.h"
#include "ui/wxTrnspStaticText.h"

namespace {

// Callers pass literals wrapped in wxTRANSLATE, which marks them for the catalogue but returns
// them unchanged. The lookup happens here, and the control receives both the untranslated key and
// the text for the current language.
wxTrnspStaticText* Title(wxWindow* parent, const wxString& key)
{
    return new wxTrnspStaticText(parent, 5105, key, wxGetTranslation(key), wxT("Workshop"));
}

// Takes its key in the same way as Title, but names no style in the last argument.
wxTrnspStaticText* Label(wxWindow* parent, const wxString& key)
{
    return new wxTrnspStaticText(parent, 5105, key, wxGetTranslation(key));
}

// Without flags a button gets a 2 pixel border on every side. A caller that passes its own flags
// replaces wxALL, so it must include wxALL again if it still wants the border.
void AddButton(wxSizer* sizer, XMLBitmapButton* button, int flags = wxALL, int border = 2)
{
    AddDialogButton(sizer, button, flags, border);
}

}  // namespace

// Command events climb from the side panels to the frame, so one table serves them all. Some
// handlers cover several ids: the five tabs share OnTab, the three alignment buttons share
// OnAlign, and both delete buttons share OnDeleteElement. ID_SIZE is bound twice because the size
// box can be picked from or typed into. The literal 5100 is the Close button's id and must match
// the one given in BuildBottomBar.
wxBEGIN_EVENT_TABLE(ZKScrapBook, wxFrame) EVT_BUTTON(ZKScrapBook::ID_TAB_PROJECTS, ZKScrapBook::OnTab) EVT_BUTTON(
    ZKScrapBook::ID_TAB_DESIGN, ZKScrapBook::OnTab) EVT_BUTTON(ZKScrapBook::ID_TAB_EDIT, ZKScrapBook::OnTab)
    EVT_BUTTON(ZKScrapBook::ID_TAB_CLIPART, ZKScrapBook::OnTab) EVT_BUTTON(
        ZKScrapBook::ID_TAB_SHARE, ZKScrapBook::OnTab) EVT_BUTTON(ZKScrapBook::ID_PREVIOUS_STEP,
        ZKScrapBook::OnPreviousStep) EVT_BUTTON(ZKScrapBook::ID_NEXT_STEP, ZKScrapBook::OnNextStep)
        EVT_LISTBOX(ZKScrapBook::ID_PROJECT_LIST, ZKScrapBook::OnProjectSelected) EVT_LISTBOX_DCLICK(
            ZKScrapBook::ID_PROJECT_LIST, ZKScrapBook::OnProjectActivated) EVT_BUTTON(ZKScrapBook::ID_NEW,
            ZKScrapBook::OnNewProject) EVT_BUTTON(ZKScrapBook::ID_COPY, ZKScrapBook::OnCopy)
            EVT_BUTTON(ZKScrapBook::ID_DELETE_PROJECT, ZKScrapBook::OnDeleteProject) EVT_BUTTON(ZKScrapBook::ID_SAVE,
                ZKScrapBook::OnSave) EVT_BUTTON(5100, ZKScrapBook::OnCloseButton) EVT_BUTTON(ZKScrapBook::ID_NEXT_PAGE,
                ZKScrapBook::OnNextPage) EVT_BUTTON(ZKScrapBook::ID_PREVIOUS_PAGE, ZKScrapBook::OnPreviousPage)
                EVT_BUTTON(ZKScrapBook::ID_ADD_PAGE, ZKScrapBook::OnAddPage) EVT_BUTTON(
                    ZKScrapBook::ID_DELETE_PAGE, ZKScrapBook::OnDeletePage) EVT_COMMAND(wxID_ANY, EVT_LANGUAGE_CHANGED,
                    ZKScrapBook::OnLanguageChanged) EVT_CLOSE(ZKScrapBook::OnClose)
                    EVT_BUTTON(ZKScrapBook::ID_BACKGROUND_COLOUR, ZKScrapBook::OnBackgroundColour) EVT_COMMAND(
                        wxID_ANY, EVT_ALBUM_SELECTED, ZKScrapBook::OnImageChosen) EVT_CHOICE(ZKScrapBook::ID_CATEGORY,
                        ZKScrapBook::OnClipartCategory) EVT_BUTTON(ZKScrapBook::ID_ADD_TEXT, ZKScrapBook::OnAddText)
                        EVT_TEXT(ZKScrapBook::ID_TEXT, ZKScrapBook::OnTextChanged) EVT_CHOICE(
                            ZKScrapBook::ID_FACE, ZKScrapBook::OnFontFace) EVT_COMBOBOX(ZKScrapBook::ID_SIZE,
                            ZKScrapBook::OnFontSize) EVT_TEXT(ZKScrapBook::ID_SIZE, ZKScrapBook::OnFontSize)
                            EVT_BUTTON(ZKScrapBook::ID_BOLD, ZKScrapBook::OnBold) EVT_BUTTON(
                                ZKScrapBook::ID_ITALIC, ZKScrapBook::OnItalic) EVT_BUTTON(ZKScrapBook::ID_UNDERLINE,
                                ZKScrapBook::OnUnderline) EVT_BUTTON(ZKScrapBook::ID_TEXT_COLOUR,
                                ZKScrapBook::OnTextColour) EVT_BUTTON(ZKScrapBook::ID_ALIGN_LEFT,
                                ZKScrapBook::OnAlign) EVT_BUTTON(ZKScrapBook::ID_ALIGN_CENTRE, ZKScrapBook::OnAlign)
                                EVT_BUTTON(ZKScrapBook::ID_ALIGN_RIGHT, ZKScrapBook::OnAlign) EVT_BUTTON(
                                    ZKScrapBook::ID_ADD_IMAGE, ZKScrapBook::OnAddImage) EVT_COMMAND(wxID_ANY,
                                    EVT_CROP_DONE, ZKScrapBook::OnCropDone) EVT_BUTTON(ZKScrapBook::ID_DELETE_ELEMENT,
                                    ZKScrapBook::OnDeleteElement) EVT_BUTTON(ZKScrapBook::ID_DELETE_CLIPART,
                                    ZKScrapBook::OnDeleteElement) EVT_BUTTON(ZKScrapBook::ID_TO_FRONT,
                                    ZKScrapBook::OnToFront) EVT_BUTTON(ZKScrapBook::ID_TO_BACK, ZKScrapBook::OnToBack)
                                    EVT_COMMAND(wxID_ANY, EVT_PROJECT_PAGE_CHANGED, ZKScrapBook::OnTextSelected)
                                        EVT_COMMAND(wxID_ANY, EVT_PROJECT_ITEM_CHANGED, ZKScrapBook::OnOtherSelected)
                                            EVT_BUTTON(ZKScrapBook::ID_PRINT, ZKScrapBook::OnPrint) EVT_BUTTON(
                                                ZKScrapBook::ID_EXPORT, ZKScrapBook::OnExport) wxEND_EVENT_TABLE()

                                                XMLBitmapButton* ZKScrapBook::GraphicButton(wxWindow* parent,
                                                    wxWindowID id, const wxString& image, const wxString& tooltip)
{
    auto* button = new XMLBitmapButton(parent, id, FindDialogGraphic(image), wxDefaultPosition, wxT("TimeLine"));
    // An empty tooltip means none is set; the step tabs and the background colour button are made
    // this way.
    if (!tooltip.IsEmpty())
        button->SetTooltipText(tooltip, wxGetTranslation(tooltip));
    return button;
}

XMLBitmapButton* ZKScrapBook::CaptionButton(
    wxWindow* parent, wxWindowID id, const wxString& image, const wxString& caption, const wxString& tooltip)
{
    // The caption goes in twice, as key and as translated text. Captions such as "<<" that are not
    // marked with wxTRANSLATE pass through here too, and wxGetTranslation returns a string
    // unchanged when the catalogue has no entry for it.
    auto* button
        = new XMLBitmapButton(parent, id, FindDialogGraphic(image), caption, wxGetTranslation(caption), wxT("Dialogs"));
    if (!tooltip.IsEmpty())
        button->SetTooltipText(tooltip, wxGetTranslation(tooltip));
    return button;
}

// Returns the panel and, through the second argument, the sizer its contents go into. The panel
// owns that sizer after SetSizer, so callers add to it but must not delete it.
wxPanel* ZKScrapBook::NewSidePanel(wxWindowID id, wxBoxSizer** sizer)
{
    auto* panel = new wxPanel(this, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    panel->SetBackgroundColour(GetBackgroundColour());
    // The out parameter is typed wxBoxSizer, but the object is always a ZKBitmapSizer.
    // BuildSharePanel casts it back without a check, so changing the class here would break that
    // cast.
    auto* inner = new ZKBitmapSizer(wxVERTICAL, panel, wxT("Workshop"));
    panel->SetSizer(inner);
    *sizer = inner;
    return panel;
}

// Builds the controls before anything reads them: the calls at the end look up buttons by id and
// use the clip-art, project and text members, so they have to stay after the panels and bars are
// made.
void ZKScrapBook::BuildLayout()
{
    auto* window = new ZKBitmapSizer(wxVERTICAL, this, wxT("ExtFrame"));
    auto* top = new ZKBitmapSizer(wxHORIZONTAL, this, wxT("WorkshopTop"));
    BuildTopBar(top);
    window->Add(top, 0, wxEXPAND | wxBOTTOM, 5);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    // The index in panels is the order from left to right: 0 and 1 stand left of the canvas, 2 to
    // 5 right of it. The canvas is created between them, which also gives it that place in the
    // keyboard tab order, since wxWidgets follows creation order.
    panels[0] = BuildProjectsPanel();
    panels[1] = BuildPagesPanel();
    canvas = new ScrapBookPage(this, ID_CANVAS, framesFolder, patternsFolder, clipartFolder);
    panels[2] = BuildDesignPanel();
    panels[3] = BuildEditPanel();
    panels[4] = BuildClipartPanel();
    panels[5] = BuildSharePanel();
    middle->Add(panels[0], 0, wxEXPAND);
    middle->Add(panels[1], 0, wxEXPAND);
    // The canvas is the one item here with a proportion of 1, so it takes the width the side
    // panels leave over.
    middle->Add(canvas, 1, wxEXPAND | wxBOTTOM, 5);
    for (int i = 2; i < 6; ++i)
        middle->Add(panels[i], 0, wxEXPAND);
    window->Add(middle, 1, wxEXPAND);

    auto* bottom = new ZKBitmapSizer(wxHORIZONTAL, this, wxT("ExtFrameBottomPanel"));
    BuildBottomBar(bottom);
    window->Add(bottom, 0, wxEXPAND);
    SetSizer(window);

    // Choosing an entry in code with SetSelection sends no event, so the first category's pictures
    // would not load by themselves. The handler is called directly with a made-up event; it
    // ignores the event and reads the choice control.
    wxCommandEvent category(wxEVT_CHOICE, ID_CATEGORY);
    OnClipartCategory(category);
    FillProjectList();
    // No text is selected at the start, so the text tools begin switched off. This needs the
    // finished edit panel, because the buttons are found by id.
    EnableTextTools(false);
}

void ZKScrapBook::BuildTopBar(wxBoxSizer* row)
{
    const struct {
        int id;
        const wxChar* image;
    } tabs[] = {{ID_TAB_PROJECTS, wxT("wiz_tab_projects.png")}, {ID_TAB_DESIGN, wxT("wiz_tab_design.png")},
        {ID_TAB_EDIT, wxT("wiz_tab_edit.png")}, {ID_TAB_CLIPART, wxT("wiz_tab_clipart.png")},
        {ID_TAB_SHARE, wxT("wiz_tab_share.png")}};
    // The tabs have no tooltip and a zero border, so they sit directly against each other.
    for (const auto& tab : tabs)
        AddButton(row, GraphicButton(this, tab.id, tab.image, wxString()), wxALIGN_CENTER_VERTICAL, 0);
    // SetLatched finds its button by id and does nothing if there is none, so it has to follow the
    // loop that creates the tabs.
    SetLatched(ID_TAB_PROJECTS, true);
    // The stretching space pushes the logo to the right end of the bar, and the fixed 5 pixel
    // spacer keeps a gap when the window is narrow.
    row->AddStretchSpacer();
    row->Add(5, 5);
    // Without application resources the path is empty, the file test fails and the bar is built
    // without a logo.
    const wxString path
        = GetAppResources() ? GetAppResources()->FindGraphicsFile(wxT("logo_scrapbook.png")) : wxString();
    wxBitmap bitmap;
    {
        // Holds back wxWidgets' error messages while the picture loads, so a damaged file does not
        // raise a message box. The enclosing braces end the silence right after the load.
        wxLogNull quiet;
        if (wxFileExists(path))
            bitmap.LoadFile(path, wxBITMAP_TYPE_ANY);
    }
    if (bitmap.IsOk()) {
        // The id 5105 is also used by every Title and Label, so it cannot be used to find this
        // particular window.
        logo = new wxStaticBitmap(this, 5105, bitmap);
        row->Add(logo, 0, wxALIGN_CENTER_VERTICAL);
    }
}

wxPanel* ZKScrapBook::BuildProjectsPanel()
{
    wxBoxSizer* sizer;
    wxPanel* panel = NewSidePanel(ID_PROJECTS_PANEL, &sizer);
    sizer->Add(Title(panel, wxTRANSLATE("My Scrapbook Projects")), 0, wxALL, 2);
    // The list starts empty; BuildLayout fills it through FillProjectList once the other controls
    // exist.
    projectList = new wxListBox(panel, ID_PROJECT_LIST, wxDefaultPosition, wxSize(180, -1), 0, nullptr, wxLB_SINGLE);
    // A proportion of 1 gives the list the height left by the title and the button row. The 10
    // pixel border applies above and below, not at the sides.
    sizer->Add(projectList, 1, wxEXPAND | wxTOP | wxBOTTOM, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    AddButton(row,
        CaptionButton(
            panel, ID_NEW, wxT("act_btn_body_third.png"), wxTRANSLATE("New"), wxTRANSLATE("Create new Scrapbook")));
    AddButton(row,
        CaptionButton(
            panel, ID_COPY, wxT("act_btn_body_third.png"), wxTRANSLATE("Copy"), wxTRANSLATE("Copy Scrapbook")));
    AddButton(
        row, GraphicButton(panel, ID_DELETE_PROJECT, wxT("wiz_btn_body_delete.png"), wxTRANSLATE("Delete Scrapbook")));
    sizer->Add(row, 0, wxALIGN_CENTER_HORIZONTAL);
    return panel;
}

wxPanel* ZKScrapBook::BuildPagesPanel()
{
    wxBoxSizer* sizer;
    wxPanel* panel = NewSidePanel(ID_PAGES_PANEL, &sizer);
    sizer->Add(Title(panel, wxTRANSLATE("Scrapbook Pages")), 0, wxALL, 2);
    // Starts with no folder. A page picked here reaches OnImageChosen under ID_PAGES, which passes
    // its path on to GoToPage.
    pageTable = new ZKImgTable(panel, wxString(), ID_PAGES, 1, 80, wxT(".jpg"), wxDefaultPosition, wxSize(80, -1),
        wxVSCROLL | wxBORDER_SUNKEN);
    sizer->Add(pageTable, 1, wxEXPAND);
    auto* arrows = new wxBoxSizer(wxHORIZONTAL);
    // The arrows are plain wxT text, so they are not collected for translation; their tooltips
    // are.
    AddButton(arrows,
        CaptionButton(panel, ID_PREVIOUS_PAGE, wxT("act_btn_body_quarter.png"), wxT("<<"),
            wxTRANSLATE("Previous Scrapbook page")));
    AddButton(arrows,
        CaptionButton(
            panel, ID_NEXT_PAGE, wxT("act_btn_body_quarter.png"), wxT(">>"), wxTRANSLATE("Next Scrapbook page")));
    sizer->Add(arrows, 0, wxALIGN_CENTER_HORIZONTAL);
    auto* edits = new wxBoxSizer(wxHORIZONTAL);
    AddButton(edits,
        CaptionButton(
            panel, ID_ADD_PAGE, wxT("act_btn_body_third.png"), wxTRANSLATE("Add"), wxTRANSLATE("Add Scrapbook page")));
    AddButton(edits,
        GraphicButton(panel, ID_DELETE_PAGE, wxT("wiz_btn_body_delete.png"), wxTRANSLATE("Delete Scrapbook page")));
    sizer->Add(edits, 0, wxALIGN_CENTER_HORIZONTAL);
    return panel;
}

wxPanel* ZKScrapBook::BuildDesignPanel()
{
    wxBoxSizer* sizer;
    wxPanel* panel = NewSidePanel(wxID_ANY, &sizer);
    // Fixes a minimum width of 250 pixels and leaves the height free, so the picture tables do not
    // collapse to the width of the labels.
    sizer->SetMinSize(250, -1);
    sizer->Add(Title(panel, wxTRANSLATE("Design Page")), 0, wxALL, 2);
    auto* colourRow = new wxBoxSizer(wxHORIZONTAL);
    colourRow->Add(Label(panel, wxTRANSLATE("Set Background Color")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    AddButton(colourRow, GraphicButton(panel, ID_BACKGROUND_COLOUR, wxT("btn_text_color.png"), wxString()));
    sizer->Add(colourRow, 0, wxALL, 2);
    sizer->Add(Label(panel, wxTRANSLATE("Set Background Pattern")), 0, wxALL, 2);
    // Unlike the page and clip-art tables, this one and the frame table get their folder at once.
    // Their ids tell OnImageChosen whether the picked file is a pattern or a frame.
    patternTable = new ZKImgTable(panel, patternsFolder, ID_PATTERNS, 2, 70, wxT("*.jpg"), wxDefaultPosition,
        wxDefaultSize, wxVSCROLL | wxBORDER_SUNKEN);
    // Both tables on this panel have this minimum and a proportion of 1, so they share the spare
    // height equally and do not shrink below 100 pixels.
    patternTable->SetMinSize(wxSize(100, 100));
    sizer->Add(patternTable, 1, wxEXPAND | wxALL, 2);
    sizer->Add(Label(panel, wxTRANSLATE("Add Frame")), 0, wxALL, 2);
    frameTable = new ZKImgTable(panel, framesFolder, ID_FRAMES, 2, 70, wxT("*.png"), wxDefaultPosition, wxDefaultSize,
        wxVSCROLL | wxBORDER_SUNKEN);
    frameTable->SetMinSize(wxSize(100, 100));
    sizer->Add(frameTable, 1, wxEXPAND | wxALL, 2);
    return panel;
}

wxPanel* ZKScrapBook::BuildEditPanel()
{
    wxBoxSizer* sizer;
    wxPanel* panel = NewSidePanel(wxID_ANY, &sizer);
    sizer->Add(Title(panel, wxTRANSLATE("Edit Scrapbook")), 0, wxALL, 2);
    AddButton(
        sizer, CaptionButton(panel, ID_ADD_TEXT, wxT("act_btn_body_half.png"), wxTRANSLATE("Add Text"), wxString()));
    // Each edit raises a text event that OnTextChanged passes to the canvas, so there is no
    // separate apply step.
    textBox = new wxTextCtrl(panel, ID_TEXT, wxString(), wxDefaultPosition, wxSize(-1, 100), wxTE_MULTILINE);
    sizer->Add(textBox, 0, wxEXPAND | wxALL, 2);
    sizer->Add(Label(panel, wxTRANSLATE("Select Font")), 0, wxALL, 2);
    auto* faceRow = new wxBoxSizer(wxHORIZONTAL);
    // The system encoding sets no filter, and false asks for proportional fonts as well as
    // fixed-width ones.
    wxArrayString faces = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, false);
    faces.Sort();
    faceChoice = new wxChoice(panel, ID_FACE, wxDefaultPosition, wxSize(120, -1), faces);
    // If no installed face has this name, the choice stays without a selection and
    // GetStringSelection returns an empty string until the user picks one.
    faceChoice->SetStringSelection(wxT("Arial"));
    faceRow->Add(faceChoice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    AddButton(faceRow, GraphicButton(panel, ID_BOLD, wxT("btn_font_bold.png"), wxTRANSLATE("Bold")));
    AddButton(faceRow, GraphicButton(panel, ID_ITALIC, wxT("btn_font_italic.png"), wxTRANSLATE("Italic")));
    AddButton(faceRow, GraphicButton(panel, ID_UNDERLINE, wxT("btn_font_underline.png"), wxTRANSLATE("Underline")));
    sizer->Add(faceRow, 0, wxALL, 2);
    auto* sizeRow = new wxBoxSizer(wxHORIZONTAL);
    const wxString sizes[] = {wxT("20"), wxT("22"), wxT("24"), wxT("28"), wxT("32"), wxT("36"), wxT("40"), wxT("44"),
        wxT("48"), wxT("52"), wxT("56"), wxT("60"), wxT("72"), wxT("96"), wxT("144")};
    // The list is a set of suggestions: the box is editable, so any text can be typed. OnFontSize
    // and OnAddText therefore read it through LeadingNumber, which turns "50 pt" into 50.
    sizeBox = new wxComboBox(
        panel, ID_SIZE, wxT("48"), wxDefaultPosition, wxSize(70, -1), WXSIZEOF(sizes), sizes, wxCB_DROPDOWN);
    sizeRow->Add(sizeBox, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    AddButton(sizeRow, GraphicButton(panel, ID_TEXT_COLOUR, wxT("btn_text_color.png"), wxTRANSLATE("Set color")));
    AddButton(
        sizeRow, GraphicButton(panel, ID_ALIGN_LEFT, wxT("btn_text_alignleft.png"), wxTRANSLATE("Left justify text")));
    AddButton(
        sizeRow, GraphicButton(panel, ID_ALIGN_CENTRE, wxT("btn_text_aligncenter.png"), wxTRANSLATE("Center text")));
    AddButton(sizeRow,
        GraphicButton(panel, ID_ALIGN_RIGHT, wxT("btn_text_alignright.png"), wxTRANSLATE("Right justify text")));
    // OnAddText reads the alignment from the latched button, so one is latched from the start. The
    // button has to exist already, as it is looked up by id.
    SetLatched(ID_ALIGN_LEFT, true);
    sizer->Add(sizeRow, 0, wxALL, 2);
    auto* imageRow = new wxBoxSizer(wxHORIZONTAL);
    AddButton(imageRow,
        CaptionButton(panel, ID_ADD_IMAGE, wxT("act_btn_body_full.png"), wxTRANSLATE("Add Image"), wxString()));
    AddButton(imageRow,
        CaptionButton(
            panel, ID_DELETE_ELEMENT, wxT("act_btn_body_full.png"), wxTRANSLATE("Delete Element"), wxString()));
    sizer->Add(imageRow, 0, wxALL, 2);
    AddOrderRow(panel, sizer);
    return panel;
}

// Called for both the edit and the clip-art panel, so two windows carry ID_TO_FRONT and two carry
// ID_TO_BACK. The event table serves both pairs, but a FindWindow by one of these ids returns just
// one of the two. The delete buttons, in contrast, have an id per panel.
void ZKScrapBook::AddOrderRow(wxWindow* panel, wxSizer* sizer)
{
    auto* orderRow = new wxBoxSizer(wxHORIZONTAL);
    AddButton(orderRow,
        CaptionButton(panel, ID_TO_FRONT, wxT("act_btn_body_half.png"), wxTRANSLATE("To Front"),
            wxTRANSLATE("Bring element to front")));
    AddButton(orderRow,
        CaptionButton(panel, ID_TO_BACK, wxT("act_btn_body_half.png"), wxTRANSLATE("To Back"),
            wxTRANSLATE("Send element to back")));
    sizer->Add(orderRow, 0, wxALL, 2);
}

wxPanel* ZKScrapBook::BuildClipartPanel()
{
    wxBoxSizer* sizer;
    wxPanel* panel = NewSidePanel(wxID_ANY, &sizer);
    sizer->Add(Title(panel, wxTRANSLATE("Add Clipart")), 0, wxALL, 2);
    wxArrayString categories;
    // The names listed here are used by OnClipartCategory as folder names below clipartFolder.
    ListMakerFolder(categories, wxT("Clipart"));
    categoryChoice = new wxChoice(panel, ID_CATEGORY, wxDefaultPosition, wxDefaultSize, categories);
    // An empty list has no entry 0 to select. The selection then stays empty, and
    // OnClipartCategory answers that by clearing the table.
    if (!categories.IsEmpty())
        categoryChoice->SetSelection(0);
    sizer->Add(categoryChoice, 0, wxEXPAND | wxALL, 2);
    // Created without a folder, because the pictures depend on the category; OnClipartCategory
    // loads them.
    clipartTable = new ZKImgTable(panel, wxString(), ID_CLIPART, 2, 70, wxT("*.png"), wxDefaultPosition, wxDefaultSize,
        wxVSCROLL | wxBORDER_SUNKEN);
    clipartTable->SetMinSize(wxSize(100, 100));
    sizer->Add(clipartTable, 1, wxEXPAND | wxALL, 2);
    AddButton(sizer,
        CaptionButton(
            panel, ID_DELETE_CLIPART, wxT("act_btn_body_full.png"), wxTRANSLATE("Delete Element"), wxString()));
    AddOrderRow(panel, sizer);
    return panel;
}

wxPanel* ZKScrapBook::BuildSharePanel()
{
    wxBoxSizer* sizer;
    wxPanel* panel = NewSidePanel(ID_SHARE_PANEL, &sizer);
    sizer->SetMinSize(250, -1);
    sizer->Add(Title(panel, wxTRANSLATE("Share your Scrapbook")), 0, wxALL, 2);
    sizer->Add(Label(panel, wxTRANSLATE("Print")), 0, wxALL, 2);
    sizer->Add(Label(panel, wxTRANSLATE("Select Paper")), 0, wxALL, 2);
    paperChoice = new wxChoice(panel, ID_PAPER, wxDefaultPosition, wxSize(180, -1));
    // The helper fills the control and returns the entry to preselect. PreparePrint uses the
    // selected position directly as an index into wxThePrintPaperDatabase, so the entries must
    // stay in the database's order: do not sort or filter this list.
    paperChoice->SetSelection(FillPaperSizeChoice(paperChoice));
    sizer->Add(paperChoice, 0, wxALL, 2);
    // Valid because NewSidePanel creates a ZKBitmapSizer. The colour is read once and used for
    // both radio groups below.
    const wxColour background = static_cast<ZKBitmapSizer*>(sizer)->GetBackgroundColour();
    // wxRB_GROUP opens a group, and the next radio button, created without it, joins that group.
    // Creation order therefore matters. Just the first button is kept as a member, since "selected
    // page" is simply the case where it is off.
    printAll = new ZKRadioButton(panel, ID_PRINT_ALL, wxTRANSLATE("Print all pages"), _("Print all pages"),
        wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto* printSelected
        = new ZKRadioButton(panel, ID_PRINT_SELECTED, wxTRANSLATE("Print selected page"), _("Print selected page"));
    printAll->SetValue(true);
    for (wxWindow* radio : {static_cast<wxWindow*>(printAll), static_cast<wxWindow*>(printSelected)}) {
        PaintOverPanel(radio, background);
        sizer->Add(radio, 0, wxALL, 2);
    }
    AddButton(sizer, CaptionButton(panel, ID_PRINT, wxT("act_btn_body_half.png"), wxTRANSLATE("Print"), wxString()));
    const wxString separator = FindDialogGraphic(wxT("separator_activity.png"));
    // The separator is decoration: if the file is missing or unreadable, nothing is added and no
    // message appears.
    if (wxFileExists(separator)) {
        wxLogNull quiet;
        wxBitmap bitmap(separator, wxBITMAP_TYPE_ANY);
        if (bitmap.IsOk())
            sizer->Add(new wxStaticBitmap(panel, wxID_ANY, bitmap), 0, wxALL, 2);
    }
    sizer->Add(Label(panel, wxTRANSLATE("Export to JPEG")), 0, wxALL, 2);
    // A second wxRB_GROUP ends the print group, so choosing what to export leaves the print choice
    // alone.
    exportAll = new ZKRadioButton(panel, ID_EXPORT_ALL, wxTRANSLATE("Export all pages"), _("Export all pages"),
        wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto* exportSelected
        = new ZKRadioButton(panel, ID_EXPORT_SELECTED, wxTRANSLATE("Export selected page"), _("Export selected page"));
    exportAll->SetValue(true);
    for (wxWindow* radio : {static_cast<wxWindow*>(exportAll), static_cast<wxWindow*>(exportSelected)}) {
        PaintOverPanel(radio, background);
        sizer->Add(radio, 0, wxALL, 2);
    }
    AddButton(sizer, CaptionButton(panel, ID_EXPORT, wxT("act_btn_body_half.png"), wxTRANSLATE("Export"), wxString()));
    return panel;
}

void ZKScrapBook::BuildBottomBar(wxBoxSizer* bar)
{
    // An empty item with a proportion of 1 takes the spare width and pushes the buttons to the
    // right.
    bar->Add(5, 5, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Close's wider border makes the bar taller; centring keeps the row of buttons on one line.
    const int centred = wxALL | wxALIGN_CENTER_VERTICAL;
    AddButton(bar,
        CaptionButton(this, ID_SAVE, wxT("wiz_btn_bottom.png"), wxTRANSLATE("Save"), wxTRANSLATE("Save Scrapbook")),
        centred);
    // The id must stay equal to the 5100 in the event table, which leads to OnCloseButton.
    AddButton(bar,
        CaptionButton(
            this, 5100, wxT("wiz_btn_bottom.png"), wxTRANSLATE("Close"), wxTRANSLATE("Close Scrapbook Workshop")),
        centred, 10);
    AddButton(bar,
        CaptionButton(
            this, ID_PREVIOUS_STEP, wxT("wiz_btn_bottom.png"), wxT("<< Previous"), wxTRANSLATE("Previous wizard page")),
        centred);
    AddButton(bar,
        CaptionButton(this, ID_NEXT_STEP, wxT("wiz_btn_bottom.png"), wxT("Next >>"), wxTRANSLATE("Next wizard page")),
        centred);
    // The workshop opens on the first tab, where there is no earlier step. The call comes last
    // because the button is looked up by id.
    SetDisabledLook(ID_PREVIOUS_STEP, true);
}
