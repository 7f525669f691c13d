// The story maker's controls: a tab bar on top, a body row with the projects panel, the page canvas and a
// tool column, and a bottom bar; the tabs, Next and Previous, and the design, frame and print tools.
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include "app/common/PaperSizes.h"
#include "app/common/ProgramEvents.h"
#include "projects/MakerFolders.h"
#include "projects/StoryPanel.h"
#include "projects/ZKStoryMaker.h"
#include "projects/ZKTextFormatPanel.h"
#include "ui/DialogLayout.h"
#include "ui/SkinDocument.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/ZKImgTable.h"
#include "ui/wxImgListCtrl.h"
#include "ui/wxTrnspStaticText.h"

namespace {

// Builds the story maker window's controls and switches between its tabs. BuildLayout stacks the
// tab bar, a body row and the bottom bar, and its helpers store the created controls in members
// that the tab code uses afterwards, so the layout has to exist before SelectTab runs. SelectTab
// decides which tool panel is visible and which buttons look disabled; whether a project is open
// is read from projectName being non-empty. The current tab is not held in a member but read back
// from the tab buttons' selected look, which Next and Previous use to find a neighbour and send it
// a click.
const wxChar* const NO_FRAME = wxT("A_noframe.png");

// The tab positions Next and Previous walk; 0 is the empty position that holds no tab.
const int TAB_ORDER[] = {ZKStoryMaker::ID_TAB_PROJECTS, ZKStoryMaker::ID_TAB_DESIGN, ZKStoryMaker::ID_TAB_LAYOUT,
    ZKStoryMaker::ID_TAB_FRAMES, 0, ZKStoryMaker::ID_TAB_PRINT};

// Hands over both the untranslated key and its translation in the current language. Labels made
// here share ID_LABEL, so a lookup by id cannot single one out; keep the pointer to a label that
// must change later.
wxTrnspStaticText* Label(wxWindow* parent, const char* key, const wxString& section = wxT("Workshop"))
{
    return new wxTrnspStaticText(parent, ZKStoryMaker::ID_LABEL, key, wxGetTranslation(key), section);
}

wxPanel* PlainPanel(wxWindow* parent, wxWindowID id)
{
    return new wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxT("panel"));
}

// Adds the skin's separator picture, or nothing at all when the file is missing or cannot be
// loaded, so the panel still works without it.
void AddSeparator(wxWindow* parent, wxSizer* sizer)
{
    const wxString path = FindDialogGraphic(wxT("separator_edit.png"));
    // Keeps wxWidgets from reporting a failed bitmap load to the user; it lasts until the function
    // returns.
    wxLogNull quiet;
    wxBitmap bitmap;
    if (wxFileExists(path))
        bitmap.LoadFile(path, wxBITMAP_TYPE_ANY);
    if (bitmap.IsOk())
        sizer->Add(new wxStaticBitmap(parent, wxID_ANY, bitmap, wxDefaultPosition, wxDefaultSize, 0,
                       wxT("staticBitmap")),
            0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 5);
}

}  // namespace

// The tooltip may be null, as it is for the tab buttons. It is set only once the button has a
// native window, so a button without a handle is returned without one.
XMLBitmapButton* ZKStoryMaker::GraphicButton(
    wxWindow* parent, wxWindowID id, const wxString& bitmap, const char* tooltip)
{
    auto* button = new XMLBitmapButton(parent, id, FindDialogGraphic(bitmap), wxDefaultPosition, wxT("TimeLine"));
    if (tooltip && button->GetHandle())
        button->SetTooltipText(tooltip, wxGetTranslation(tooltip));
    return button;
}

XMLBitmapButton* ZKStoryMaker::CaptionButton(
    wxWindow* parent, wxWindowID id, const wxString& bitmap, const char* caption, const wxString& section)
{
    return new XMLBitmapButton(parent, id, FindDialogGraphic(bitmap), caption, wxGetTranslation(caption), section);
}

// framesFolder must already be filled by LoadFrames, because the frame table made in
// BuildToolColumn takes its folder from it.
void ZKStoryMaker::BuildLayout(ContentItemList* photos)
{
    auto* window = new ZKBitmapSizer(wxVERTICAL, this, wxT("ExtFrame"));
    tabBar = new ZKBitmapSizer(wxHORIZONTAL, this, wxT("RovezEdediTop"));
    BuildTabBar(tabBar);
    window->Add(tabBar, 0, wxEXPAND);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    projectsPanel = BuildProjectsPanel();
    body->Add(projectsPanel, 0, wxEXPAND);
    // Only the centre has a proportion of 1, so it takes the width left over by the projects panel
    // and the tool column.
    body->Add(BuildCentre(photos), 1, wxEXPAND | wxALL, 5);
    body->Add(BuildToolColumn(), 0, wxEXPAND);
    window->Add(body, 1, wxEXPAND);

    auto* bottom = new ZKBitmapSizer(wxHORIZONTAL, this, wxT("ExtFrameBottomPanel"));
    BuildBottomBar(bottom);
    window->Add(bottom, 0, wxEXPAND);
    SetSizer(window);
    // textTools exists only after BuildToolColumn, so this has to stay below it. The cast skips
    // the step when the panel has no wxChoice under that id.
    if (auto* face = dynamic_cast<wxChoice*>(textTools->FindWindow(ZKTextFormatPanel::ID_FACE)))
        face->SetStringSelection(wxT("Arial"));
}

void ZKStoryMaker::BuildTabBar(wxSizer* bar)
{
    // Listed in the same left-to-right order as TAB_ORDER, so that Next moves right along the bar;
    // change both together.
    const struct {
        int id;
        const wxChar* bitmap;
    } tabs[] = {{ID_TAB_PROJECTS, wxT("wiz_tab_projects.png")}, {ID_TAB_DESIGN, wxT("wiz_tab_design.png")},
        {ID_TAB_LAYOUT, wxT("wiz_tab_layout.png")}, {ID_TAB_FRAMES, wxT("wiz_tab_frames.png")},
        {ID_TAB_PRINT, wxT("wiz_tab_print.png")}};
    for (const auto& tab : tabs)
        AddDialogButton(bar, GraphicButton(this, tab.id, tab.bitmap, nullptr), wxALIGN_CENTER_VERTICAL, 0);
    // A stretching gap at least 200 pixels wide that keeps the tabs at the left.
    bar->Add(200, 5, 1);
}

wxPanel* ZKStoryMaker::BuildProjectsPanel()
{
    wxPanel* panel = PlainPanel(this, ID_PROJECTS_PANEL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* switches = new wxBoxSizer(wxHORIZONTAL);
    AddDialogButton(switches, CaptionButton(panel, ID_MY_BOOKS, wxT("wiz_tab_one.png"), wxTRANSLATE("My Books"), wxT("Tabs")),
        wxALIGN_CENTER_VERTICAL, 0);
    AddDialogButton(switches,
        CaptionButton(panel, ID_MY_DIARY, wxT("wiz_tab_three.png"), wxTRANSLATE("My Diary"), wxT("Tabs")),
        wxALIGN_CENTER_VERTICAL, 0);
    column->Add(switches, 0);
    projectsSizer = new ZKBitmapSizer(wxVERTICAL, panel, wxT("WorkshopTopLess"));
    projectsSizer->SetMinSize(250, -1);
    // Must come before the two BuildProjectList calls, which copy the background colour of this
    // panel to their own.
    panel->SetBackgroundColour(projectsSizer->GetBackgroundColour());
    diaryListPanel = BuildProjectList(panel, ID_DIARY_LIST_PANEL, ID_DIARY_LIST, ID_NEW_DIARY,
        wxTRANSLATE("New Diary"), wxTRANSLATE("Delete my diary"), &diaryList, &diaryDelete);
    bookListPanel = BuildProjectList(panel, ID_BOOK_LIST_PANEL, ID_BOOK_LIST, ID_NEW_BOOK, wxTRANSLATE("New Book"),
        wxTRANSLATE("Delete book"), &bookList, &bookDelete);
    projectsSizer->Add(diaryListPanel, 1, wxEXPAND);
    projectsSizer->Add(bookListPanel, 1, wxEXPAND);
    // Both lists sit in the same sizer and a hidden window takes no space there, so the one shown
    // fills the whole panel. The diary list is the one visible at first.
    bookListPanel->Hide();
    column->Add(projectsSizer, 1, wxEXPAND);
    panel->SetSizer(column);
    return panel;
}

// Builds one list with its New and Delete buttons, and returns the list and the delete button
// through the last two parameters. Both delete buttons carry ID_DELETE_PROJECT, so an id lookup
// cannot tell the book one from the diary one; the stored pointers can.
wxPanel* ZKStoryMaker::BuildProjectList(wxWindow* parent, wxWindowID panelId, wxWindowID listId, wxWindowID newId,
    const char* newCaption, const char* deleteTooltip, wxListBox** list, XMLBitmapButton** deleteButton)
{
    wxPanel* panel = PlainPanel(parent, panelId);
    panel->SetBackgroundColour(parent->GetBackgroundColour());
    auto* column = new wxBoxSizer(wxVERTICAL);
    *list = new wxListBox(panel, listId, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE, wxDefaultValidator,
        wxT("listBox"));
    // Without a skin, or without a ListFont entry in it, the list keeps its default font and
    // colour.
    if (SkinDocument* skin = GetSkinDocument()) {
        SkinFontSpec font;
        if (skin->GetFont(wxT("Dialogs"), wxString(), wxT("ListFont"), font)) {
            (*list)->SetFont(font.MakeFont());
            if (font.textColour1.IsOk())
                (*list)->SetForegroundColour(font.textColour1);
        }
    }
    column->Add(*list, 1, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(5, 5, 1);
    AddDialogButton(row, CaptionButton(panel, newId, wxT("act_btn_body_half.png"), newCaption), wxALL, 5);
    *deleteButton = GraphicButton(panel, ID_DELETE_PROJECT, wxT("wiz_btn_body_delete.png"), deleteTooltip);
    AddDialogButton(row, *deleteButton, wxALL, 5);
    // A delete button with no native window is stored as null, so users of bookDelete and
    // diaryDelete must test for null first.
    if (!(*deleteButton)->GetHandle())
        *deleteButton = nullptr;
    column->Add(row, 0, wxEXPAND);
    panel->SetSizer(column);
    return panel;
}

wxSizer* ZKStoryMaker::BuildCentre(ContentItemList* photos)
{
    auto* centre = new wxBoxSizer(wxVERTICAL);
    canvas = new StoryPanel(this, photos, ID_CANVAS);
    centre->Add(canvas, 0, wxALIGN_CENTER_HORIZONTAL);
    // The gap above the page label is 10 pixels unless the skin gives a whole number: a Margin of
    // 25 makes it 25, while a missing one or "25px" fails ToLong and leaves 10.
    int margin = 10;
    if (SkinDocument* skin = GetSkinDocument())
        if (wxXmlNode* font = skin->FindElement(wxT("RovezEdedi"), wxT("TextFont"))) {
            long value = 0;
            if (font->GetAttribute(wxT("Margin")).ToLong(&value))
                margin = static_cast<int>(value);
        }
    pageLabel = new wxTrnspStaticText(this, ID_LABEL, wxString(), wxString(), wxT("RovezEdedi"));
    centre->Add(pageLabel, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, margin);
    return centre;
}

// Makes a titled tool panel and returns its sizer through the second parameter for the caller to
// fill. A minimum of -1 leaves that direction free. The title is always the sizer's first item,
// which BuildToolColumn relies on.
wxPanel* ZKStoryMaker::NewToolPanel(wxWindowID id, ZKBitmapSizer** sizer, const char* title, int minWidth, int minHeight)
{
    wxPanel* panel = PlainPanel(this, id);
    *sizer = new ZKBitmapSizer(wxVERTICAL, panel, wxT("Workshop"));
    if (minWidth > 0 || minHeight > 0)
        (*sizer)->SetMinSize(minWidth, minHeight);
    panel->SetBackgroundColour((*sizer)->GetBackgroundColour());
    panel->SetSizer(*sizer);
    (*sizer)->Add(Label(panel, title), 0, wxALIGN_CENTER_HORIZONTAL);
    return panel;
}

wxSizer* ZKStoryMaker::BuildToolColumn()
{
    toolColumn = new wxBoxSizer(wxVERTICAL);
    toolColumn->SetMinSize(300, -1);

    // Reused for each panel in turn: every NewToolPanel call points it at the new panel's sizer,
    // so a panel's controls must be added before the next call.
    ZKBitmapSizer* sizer = nullptr;
    chapterPanel = NewToolPanel(ID_CHAPTER_PANEL, &sizer, wxTRANSLATE("Select chapter to edit"), 300, 210);
    // Item 0 is the title label that NewToolPanel added. The cast is unchecked, so anything placed
    // ahead of the title there would break it.
    chapterLabel = static_cast<wxTrnspStaticText*>(sizer->GetItem(static_cast<size_t>(0))->GetWindow());
    pageList = new wxImgListCtrl(chapterPanel, ID_PAGE_LIST, wxDefaultPosition, wxDefaultSize, wxSize(32, 42));
    sizer->Add(pageList, 1, wxEXPAND | wxTOP, 20);
    auto* pageRow = new wxBoxSizer(wxHORIZONTAL);
    pageRow->Add(5, 5, 1);
    AddDialogButton(pageRow, CaptionButton(chapterPanel, ID_NEW_PAGE, wxT("act_btn_body_half.png"), wxTRANSLATE("New")),
        wxALL, 5);
    AddDialogButton(pageRow,
        GraphicButton(chapterPanel, ID_DELETE_PAGE, wxT("wiz_btn_body_delete.png"), wxTRANSLATE("Delete chapter")),
        wxALL, 5);
    sizer->Add(pageRow, 0, wxEXPAND);
    // A proportion of 0 keeps the chapter list at its minimum height, while the panels below have
    // 1; SelectTab shows at most one of those, and it gets the remaining height.
    toolColumn->Add(chapterPanel, 0, wxEXPAND);

    layoutPanel = NewToolPanel(ID_LAYOUT_PANEL, &sizer, wxTRANSLATE("Select layout"));
    templateFolder = new wxChoice(layoutPanel, ID_TEMPLATE_FOLDER, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
        wxDefaultValidator, wxT("choice"));
    templateFolder->Hide();
    sizer->Add(templateFolder, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 20);
    sizer->Add(5, 5);
    templateTable = new ZKImgTable(layoutPanel, wxString(), ID_TEMPLATE_TABLE, 1, 176, wxT("*.png"), wxDefaultPosition,
        wxDefaultSize, wxVSCROLL | wxBORDER_SUNKEN);
    templateTable->SetMinSize(wxSize(100, 100));
    sizer->Add(templateTable, 1, wxEXPAND | wxTOP, 20);
    toolColumn->Add(layoutPanel, 1, wxEXPAND);

    designPanel = NewToolPanel(ID_DESIGN_PANEL, &sizer, wxTRANSLATE("Design"));
    auto* colourRow = new wxBoxSizer(wxHORIZONTAL);
    colourRow->Add(Label(designPanel, wxTRANSLATE("Background color: ")), 0, wxALL, 5);
    AddDialogButton(colourRow,
        GraphicButton(designPanel, ID_BACKGROUND_COLOUR, wxT("btn_text_color.png"), wxTRANSLATE("Background color")),
        wxALL, 5);
    sizer->Add(colourRow, 0, wxEXPAND | wxTOP, 20);
    AddSeparator(designPanel, sizer);
    textTools = new ZKTextFormatPanel(designPanel, this, wxID_ANY);
    textTools->SetBackgroundColour(sizer->GetBackgroundColour());
    sizer->Add(textTools, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);
    AddSeparator(designPanel, sizer);
    AddDialogButton(sizer, CaptionButton(designPanel, ID_SET_IMAGE, wxT("act_btn_body_half.png"), wxTRANSLATE("Set image")),
        wxALIGN_CENTER_HORIZONTAL | wxTOP, 10);
    toolColumn->Add(designPanel, 1, wxEXPAND);

    framesPanel = NewToolPanel(ID_FRAMES_PANEL, &sizer, wxTRANSLATE("Frames"));
    sizer->Add(5, 20);
    frameTable = new ZKImgTable(framesPanel, framesFolder, ID_FRAME_TABLE, 2, 80, wxT("*.png"), wxDefaultPosition,
        wxDefaultSize, wxVSCROLL | wxBORDER_SUNKEN);
    frameTable->SetMinSize(wxSize(100, 100));
    sizer->Add(frameTable, 1, wxEXPAND | wxBOTTOM, 5);
    toolColumn->Add(framesPanel, 1, wxEXPAND);

    printPanel = NewToolPanel(ID_PRINT_PANEL, &sizer, wxTRANSLATE("Print"));
    sizer->Add(Label(printPanel, wxTRANSLATE("Paper size:")), 0, wxLEFT | wxTOP, 20);
    sizer->Add(5, 5);
    paperChoice = new wxChoice(printPanel, ID_PAPER, wxDefaultPosition, wxSize(200, -1), 0, nullptr, 0,
        wxDefaultValidator, wxT("choice"));
    // The fill runs first, as the argument, and returns the index of the entry to select.
    paperChoice->SetSelection(FillPaperSizeChoice(paperChoice));
    sizer->Add(paperChoice, 0, wxLEFT, 20);
    // An empty row that serves only as spacing: its top border adds 20 pixels below the paper
    // choice.
    sizer->Add(new wxBoxSizer(wxHORIZONTAL), 0, wxLEFT | wxTOP, 20);
    auto* printRow = new wxBoxSizer(wxHORIZONTAL);
    AddDialogButton(printRow, CaptionButton(printPanel, ID_PRINT, wxT("act_btn_body_half.png"), wxTRANSLATE("Print")),
        wxLEFT, 15);
    AddDialogButton(printRow,
        CaptionButton(printPanel, ID_PRINT_ALL, wxT("act_btn_body_half.png"), wxTRANSLATE("Print all")), wxLEFT, 5);
    sizer->Add(printRow, 0, wxEXPAND | wxTOP, 20);
    toolColumn->Add(printPanel, 1, wxEXPAND);
    return toolColumn;
}

void ZKStoryMaker::BuildBottomBar(wxSizer* bar)
{
    // The stretching spacer pushes the buttons to the right end of the bar.
    bar->Add(5, 5, 1, wxEXPAND);
    const struct {
        int id;
        const char* caption;
    } buttons[] = {{ID_SAVE, wxTRANSLATE("Save")}, {ID_CLOSE, wxTRANSLATE("Close")},
        {ID_PREVIOUS, wxTRANSLATE("Previous")}, {ID_NEXT, wxTRANSLATE("Next")}};
    for (const auto& button : buttons)
        AddDialogButton(bar, CaptionButton(this, button.id, wxT("wiz_btn_bottom.png"), button.caption),
            wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
}

// --- tabs ---

wxPanel* ZKStoryMaker::GetToolPanel(int id) const
{
    for (wxPanel* panel : {layoutPanel, projectsPanel, designPanel, framesPanel, printPanel, chapterPanel})
        if (panel && panel->GetId() == id)
            return panel;
    return nullptr;
}

// An id with no window, or whose window is not a ZKBitmapButton, is silently ignored.
void ZKStoryMaker::SetDisabledLook(int id, bool on)
{
    if (auto* button = dynamic_cast<ZKBitmapButton*>(FindWindow(id)))
        button->SetDisabledLook(on);
}

void ZKStoryMaker::SetSelectedLook(int id, bool on)
{
    if (auto* button = dynamic_cast<ZKBitmapButton*>(FindWindow(id)))
        button->SetSelected(on);
}

bool ZKStoryMaker::IsDrawnDisabled(int id) const
{
    auto* button = dynamic_cast<ZKBitmapButton*>(FindWindow(id));
    return button && button->IsDisabledLook();
}

// Returns 0 when no tab button is drawn as selected.
int ZKStoryMaker::GetSelectedTab() const
{
    for (int tab : TAB_ORDER)
        if (tab)
            if (auto* button = dynamic_cast<ZKBitmapButton*>(FindWindow(tab)); button && button->IsSelected())
                return tab;
    return 0;
}

// With no project open, every tab but Projects looks disabled, and so does Next. The current tab
// is not considered here; SelectTab corrects Next for the last tab.
void ZKStoryMaker::UpdateTabStates()
{
    const bool open = !projectName.IsEmpty();
    for (int tab : TAB_ORDER)
        if (tab && tab != ID_TAB_PROJECTS)
            SetDisabledLook(tab, !open);
    SetDisabledLook(ID_NEXT, !open);
}

// The caller passes the panel that belongs to the tab; a null panel hides all five. For example,
// Print with a project open leaves Previous enabled, disables Next and the canvas, and keeps the
// chapter list visible.
void ZKStoryMaker::SelectTab(int tab, wxPanel* panel)
{
    UpdateTabStates();
    for (int id : TAB_ORDER)
        if (id)
            SetSelectedLook(id, id == tab);
    for (wxPanel* each : {layoutPanel, projectsPanel, designPanel, framesPanel, printPanel})
        each->Show(each == panel);
    const bool open = !projectName.IsEmpty();
    SetDisabledLook(ID_PREVIOUS, tab == ID_TAB_PROJECTS || !open);
    // Has to follow UpdateTabStates, which enables Next whenever a project is open, even on the
    // Print tab where nothing comes after.
    SetDisabledLook(ID_NEXT, tab == ID_TAB_PRINT || !open);
    canvas->Enable(tab != ID_TAB_PRINT);
    chapterPanel->Show(tab != ID_TAB_PROJECTS);
    // Showing or hiding a window does not move its neighbours, so the sizers are laid out again
    // from the inner ones to the whole frame.
    projectsPanel->Layout();
    toolColumn->Layout();
    Layout();
    Refresh();
}

void ZKStoryMaker::OnNextOrPrevious(wxCommandEvent& event)
{
    const int count = static_cast<int>(WXSIZEOF(TAB_ORDER));
    const int selected = GetSelectedTab();
    int position = 0;
    while (position < count && TAB_ORDER[position] != selected)
        ++position;
    if (position == count)
        return;
    const int step = event.GetId() == ID_NEXT ? 1 : -1;
    // Walks past the empty position and tabs drawn disabled. From Frames at index 3, Next skips
    // the 0 at index 4 and clicks Print at index 5; from Projects at index 0, Previous starts at
    // -1 and nothing happens.
    for (int i = position + step; i >= 0 && i < count; i += step) {
        const int tab = TAB_ORDER[i];
        if (tab && !IsDrawnDisabled(tab)) {
            // Sends the same button event a real click would, so the tab's usual handler does the
            // switching. ProcessEvent handles it before returning.
            wxCommandEvent click(wxEVT_BUTTON, tab);
            click.SetEventObject(FindWindow(tab));
            GetEventHandler()->ProcessEvent(click);
            return;
        }
    }
}

void ZKStoryMaker::OnBackgroundColour(wxCommandEvent&)
{
    wxColourData data;
    wxColourDialog dialog(this, &data);
    // A cancelled dialog leaves the page as it was.
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The dialog works on its own copy of the colour data, so the choice must be read from the
    // dialog and not from data.
    SetPageColour(dialog.GetColourData().GetColour());
}

void ZKStoryMaker::OnSetImage(wxCommandEvent&) { canvas->ChooseImage(); }

// Updates only the folder path and the NO_FRAME picture for the current language; a frame table
// that already exists shows the change after its LoadFolder call.
void ZKStoryMaker::LoadFrames()
{
    framesFolder = GetMakerLocalizedFolder(wxT("StoryFrames"));
    CopyLanguageVariant(framesFolder, NO_FRAME, GetMakerLanguageFolder());
}

void ZKStoryMaker::OnLanguageChanged(wxCommandEvent& event)
{
    // Must run before the frame table reloads, since it sets the folder that the table then reads.
    LoadFrames();
    tabBar->LoadGraphics();
    frameTable->LoadFolder(framesFolder);
    Refresh();
    // Lets other handlers of the language change receive the event too.
    event.Skip();
}
