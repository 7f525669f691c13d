/*
 * Runs a scrapbook window in which a project is an XML tree of elements named Page1, Page2 and so
 * on, with one page at a time loaded into the canvas. The project list, the tree, the page tiles
 * and the canvas are kept in step: opening a project rebuilds the tree and tiles, and moving
 * between pages first stores the canvas in the current page's node. currentPage is a bare pointer
 * into the tree that projectRoot owns, so it has to be cleared or looked up again whenever the
 * tree is replaced. Edits stay in memory until Save writes the tree, and callers ask AskSave
 * before they drop a project. Entries marked as samples lead to an offer to copy them before any
 * step after the first is shown.
 */
#include "projects/ZKScrapBook.h"

#include <algorithm>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>

#include "library/ContentItemList.h"
#include "app/common/AppResources.h"
#include "app/common/FileOperations.h"
#include "app/common/ProgramEvents.h"
#include "app/common/SpecialFolders.h"
#include "app/common/XmlUtilities.h"
#include "projects/DlgCreateProject.h"
#include "projects/DlgSBCreateProject.h"
#include "projects/MakerFolders.h"
#include "projects/SBPrintout.h"
#include "projects/ScrapBookPage.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/ZKImgTable.h"
#include "ui/WindowInFront.h"

namespace {

const wxChar* const NO_PATTERN = wxT("A_nopattern.jpg");
const wxChar* const NO_FRAME = wxT("A_noframe.png");
// The position gives the step: TAB_IDS[i] belongs to step i + 1, so the step handlers index with
// step - 1 and must keep step between 1 and 5.
const int TAB_IDS[5] = {ZKScrapBook::ID_TAB_PROJECTS, ZKScrapBook::ID_TAB_DESIGN, ZKScrapBook::ID_TAB_EDIT,
    ZKScrapBook::ID_TAB_CLIPART, ZKScrapBook::ID_TAB_SHARE};
// Panels in the order of the middle row; the pages panel joins every step but the first.
enum { PANEL_PROJECTS, PANEL_PAGES, PANEL_DESIGN, PANEL_EDIT, PANEL_CLIPART, PANEL_SHARE };
// Folders below the documents folder: never writable by others.
const int FOLDER_MODE = 0755;

wxString PageName(int number) { return wxString::Format(wxT("Page%d"), number); }

// Catalogue texts are filled by substitution, never used as a format.
wxString Fill(const wxString& text, const wxString& value)
{
    wxString filled = text;
    // The false argument replaces the first %s alone, so a project name that itself contains %s is
    // inserted as it is.
    filled.Replace(wxT("%s"), value, false);
    return filled;
}

void MakeFolder(const wxString& folder)
{
    // An existing folder is left alone; otherwise missing parent folders are created along with
    // it.
    if (!wxDirExists(folder))
        wxFileName::Mkdir(folder, FOLDER_MODE, wxPATH_MKDIR_FULL);
}

// Skips text and comment nodes between elements, which a parsed file may hold as siblings. A null
// node gives null, so callers may pass an unset currentPage.
wxXmlNode* NextElement(wxXmlNode* node)
{
    for (node = node ? node->GetNext() : nullptr; node && node->GetType() != wxXML_ELEMENT_NODE;
         node = node->GetNext()) { }
    return node;
}

wxXmlNode* FirstElement(const wxXmlNode* parent)
{
    wxXmlNode* node = parent ? parent->GetChildren() : nullptr;
    while (node && node->GetType() != wxXML_ELEMENT_NODE)
        node = node->GetNext();
    return node;
}

wxXmlNode* PreviousElement(const wxXmlNode* parent, const wxXmlNode* node)
{
    wxXmlNode* previous = XmlFindPreviousChild(parent, node);
    while (previous && previous->GetType() != wxXML_ELEMENT_NODE)
        previous = XmlFindPreviousChild(parent, previous);
    return previous;
}

}  // namespace

// The window name stays constant while OpenProject and CreateProject change the title to
// "Scrapbook: name", so the name is searched first and the label second. The cast rejects a window
// of another class that happens to bear the same name.
ZKScrapBook* ZKScrapBook::Open(wxWindow* parent, ContentItemList* list)
{
    const wxString name = wxGetTranslation(wxT("Scrapbook"));
    wxWindow* existing = wxWindow::FindWindowByName(name);
    if (!existing)
        existing = wxWindow::FindWindowByLabel(name);
    if (auto* open = dynamic_cast<ZKScrapBook*>(existing)) {
        ShowInFront(open);
        return open;
    }
    auto* workshop = new ZKScrapBook(parent, list, 10000, name, wxDefaultPosition, wxSize(800, 600),
        wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT, name);
    ShowInFront(workshop);
    return workshop;
}

// The order matters: the folder paths are set before the layout is built, and the printout is made
// after it because the canvas pointer is null until then. Step 1 is shown last and is the one step
// that asks nothing about samples.
ZKScrapBook::ZKScrapBook(wxWindow* parent, ContentItemList* list, wxWindowID id, const wxString& title,
    const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : photos(list ? list->Clone(false) : nullptr)
{
    InitFolders();
    Create(parent, id, title, pos, size, style, name);
    if (SkinDocument* skin = GetSkinDocument()) {
        const wxColour background = skin->GetColour(wxT("ExtFrame"), wxT("BackgroundColor"));
        if (background.IsOk())
            SetBackgroundColour(background);
    }
    BuildLayout();
    AttachBitmapSizers(this);
    printout = new SBPrintout(canvas, wxT("Printout"));
    ShowStep(1, ID_TAB_PROJECTS);
}

// The printout is a raw pointer owned here. It is deleted before the base class destroys the child
// windows, so the canvas it was given still exists at that moment.
ZKScrapBook::~ZKScrapBook() { delete printout; }

void ZKScrapBook::InitFolders()
{
    printDialogData.reset(new wxPrintDialogData(printData));
    printer.reset(new wxPrinter(printDialogData.get()));
    textColour.SetColour(*wxBLACK);
    projectsRoot = MakeMakerFolder(GetDocumentsFolder(), {wxT("ScrapBook")}, false);
    graphicsFolder = MakeProgramPath(ReadMakerPathSetting(wxT("Graphics")));
    clipartFolder = GetMakerGraphicsFolder(wxT("Clipart"));
    framesFolder = GetMakerGraphicsFolder(wxT("SBFrames"));
    samplesFolder = GetMakerGraphicsFolder(wxT("SBSamples"));
    // An empty samplesFolder is the mark for no samples; FillProjectList tests for it before it
    // scans.
    if (!wxDirExists(samplesFolder))
        samplesFolder.clear();
    patternsFolder = GetMakerGraphicsFolder(wxT("Patterns"));
    PlaceLanguagePlaceholders();
}

// Uses the current language, so it runs at start and again on a language change, where it has to
// come before the tables reload these folders.
void ZKScrapBook::PlaceLanguagePlaceholders()
{
    const wxString language = GetMakerLanguageFolder();
    CopyLanguageVariant(framesFolder, NO_FRAME, language);
    CopyLanguageVariant(patternsFolder, NO_PATTERN, language);
}

wxWindow* ZKScrapBook::GetPanel(int id) const
{
    // The array may hold null slots, so each is tested before its id is read; an unknown id gives
    // null.
    for (wxPanel* panel : panels)
        if (panel && panel->GetId() == id)
            return panel;
    return nullptr;
}

// --- the project list ---

void ZKScrapBook::FillProjectList()
{
    // The list holds the samples first and the sorted user projects after them, so list index =
    // sampleCount + index in userProjects. With 2 samples, list index 3 is userProjects[1].
    // Insertion and deletion rely on this.
    projectList->Clear();
    userProjects.Clear();
    sampleCount = 0;
    // Keeps wxWidgets from reporting a folder that cannot be opened; such a folder simply adds no
    // entries.
    wxLogNull quiet;
    if (!samplesFolder.IsEmpty()) {
        wxDir samples(samplesFolder);
        wxString name;
        for (bool more = samples.IsOpened() && samples.GetFirst(&name, wxT("*")); more; more = samples.GetNext(&name)) {
            // The client data is a flag and not a pointer: non-null marks a sample, null a user
            // project. IsSampleEntry reads it and nothing may dereference it.
            projectList->Append(name, reinterpret_cast<void*>(1));
            ++sampleCount;
        }
    }
    wxDir root(projectsRoot);
    wxString name;
    // A folder counts as a project only if it holds a scrapbook file, so other folders below the
    // root are passed over.
    for (bool more = root.IsOpened() && root.GetFirst(&name, wxT("*"), wxDIR_DIRS); more; more = root.GetNext(&name))
        if (wxFileName::FileExists(ScrapBookFilePath(JoinPath(projectsRoot, name))))
            userProjects.Add(name);
    userProjects.Sort();
    for (const wxString& project : userProjects)
        projectList->Append(project, reinterpret_cast<void*>(0));
    if (projectList->IsEmpty())
        return;
    // Keeps the open project selected if it is still listed. Otherwise the first user project is
    // taken, at index sampleCount, or the first sample when there are no user projects.
    int index = projectName.IsEmpty() ? wxNOT_FOUND : projectList->FindString(projectName, true);
    if (index == wxNOT_FOUND)
        index = userProjects.IsEmpty() ? 0 : sampleCount;
    projectList->SetSelection(index);
    // SetSelection sends no event, so the project has to be opened explicitly.
    OpenProject();
}

// No selection (index -1) counts as not a sample, so callers that need an entry must check for
// that themselves.
static bool IsSampleEntry(wxListBox* list, int index)
{
    return index >= 0 && list->GetClientData(static_cast<unsigned>(index)) != nullptr;
}

void ZKScrapBook::OpenProject()
{
    // The open project is dropped without a question, so unsaved work must be dealt with before
    // this call. Freeing the tree leaves currentPage dangling, hence it is cleared at once.
    projectRoot.reset();
    currentPage = nullptr;
    projectUnreadable = false;
    canvas->SetModified(false);
    pageTable->Clear();
    const int index = projectList->GetSelection();
    if (index == wxNOT_FOUND)
        return;
    projectName = projectList->GetString(static_cast<unsigned>(index));
    SetTitle(wxString::Format(wxT("%s: %s"), wxGetTranslation(wxT("Scrapbook")), projectName));
    const bool sample = IsSampleEntry(projectList, index);
    projectIsSample = sample;
    projectFolder = JoinPath(sample ? samplesFolder : projectsRoot, projectName);
    imagesFolder = JoinPath(projectFolder, wxT("Images"));
    ScrapBookFileState state;
    projectRoot.reset(ReadScrapBookFile(projectFolder, &state));
    pageCount = 0;
    if (state == ScrapBookFileState::Unreadable) {
        // Said once, and the file is left for the user to rescue: nothing here writes over it.
        projectUnreadable = true;
        wxMessageBox(Fill(_("The Scrapbook file of %s cannot be read. It is left as it is."), projectName),
            _("Error"), wxOK | wxICON_ERROR, this);
    }
    // Pages are counted by name from Page1 up to the first gap: a file with Page1, Page2 and Page4
    // gives 2. DeletePage renumbers its pages to keep the names without gaps.
    while (projectRoot && XmlFindChild(projectRoot.get(), PageName(pageCount + 1))) {
        ++pageCount;
        AddPageTile(pageCount, PageName(pageCount));
    }
    if (pageCount == 0) {
        SetDisabledLook(ID_NEXT_PAGE, true);
        SetDisabledLook(ID_PREVIOUS_PAGE, true);
    } else {
        pageTable->SelectItem(0);
        currentPage = XmlFindChild(projectRoot.get(), PageName(1));
        canvas->LoadPage(currentPage, &imagesFolder, !sample, true);
        // Pages added later take the size of the first page, since AddPage builds them from
        // paperSize.
        paperSize = canvas->GetPaperSize();
        SetDisabledLook(ID_PREVIOUS_PAGE, true);
        SetDisabledLook(ID_NEXT_PAGE, false);
    }
    SyncDesignTables();
}

void ZKScrapBook::AddPageTile(int number, const wxString& name)
{
    const int side = 80 - 6;
    // The blank grey square is drawn once and reused as the base of every tile.
    if (!pageTile.IsOk()) {
        pageTile = wxBitmap(side, side);
        wxMemoryDC dc(pageTile);
        dc.SetBackground(*wxLIGHT_GREY_BRUSH);
        dc.Clear();
    }
    // Copies of a wxBitmap share their pixels by reference count. Going through wxImage gives the
    // tile pixels of its own, so the number is not drawn on the shared blank.
    wxBitmap tile(pageTile.ConvertToImage());
    {
        // The inner block ends the DC, and so releases the bitmap, before the tile is handed to
        // the table.
        wxMemoryDC dc(tile);
        wxFont font = GetFont();
        // Integer division comes first: side is 74, 74 / 3 is 24, and the font gets 48 points.
        font.SetPointSize(side / 3 * 2);
        dc.SetFont(font);
        dc.SetTextForeground(*wxWHITE);
        const wxString text = wxString::Format(wxT("%d"), number);
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, (side - extent.x) / 2, (side - extent.y) / 2);
    }
    pageTable->AddBitmap(tile, name);
}

// True means the caller must stop. That is the case with an empty list, when the user declines to
// copy a sample, and when the copy fails; after a successful copy the selection is a user project
// and the caller may go on.
bool ZKScrapBook::IsSampleLocked()
{
    if (projectList->IsEmpty()) {
        wxMessageBox(_("Please Create a Project"), _("Error"), wxOK | wxICON_ERROR, this);
        return true;
    }
    if (!IsSampleEntry(projectList, projectList->GetSelection()))
        return false;
    const wxString question = wxString::Format(wxT("%s\n%s"), _("This is the sample project, which cannot be edited."),
        _("Do you want to copy this project to another name?"));
    if (wxMessageBox(question, _("Save"), wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return true;
    return !CopyProject();
}

// --- steps ---

void ZKScrapBook::ShowStep(int number, int tabId)
{
    // A refusal leaves the panels, tabs and step as they were. Step 1 is exempt, so the project
    // list can be reached with a sample selected or with no project at all.
    if (number > 1 && IsSampleLocked())
        return;
    // Each row names the panels of one step, with -1 for no second panel: step 3 reads row 2 and
    // shows the edit and pages panels.
    static const int shown[5][2] = {{PANEL_PROJECTS, -1}, {PANEL_DESIGN, PANEL_PAGES}, {PANEL_EDIT, PANEL_PAGES},
        {PANEL_CLIPART, PANEL_PAGES}, {PANEL_SHARE, PANEL_PAGES}};
    for (int i = 0; i < 6; ++i)
        if (panels[i])
            panels[i]->Show(i == shown[number - 1][0] || i == shown[number - 1][1]);
    // The previous and next handlers pass 0 because they have already moved the tab and the step;
    // SelectStep then does nothing.
    SelectStep(tabId);
    // Showing and hiding panels does not rearrange the others, so the sizers must run again.
    Layout();
}

// Latches the one tab with this id, releases the other four and derives step from its position. An
// id that is no tab would release all five and keep the old step.
void ZKScrapBook::SelectStep(int id)
{
    if (id == 0)
        return;
    for (int i = 0; i < 5; ++i) {
        SetLatched(TAB_IDS[i], TAB_IDS[i] == id);
        if (TAB_IDS[i] == id)
            step = i + 1;
    }
    SetStepButtons();
}

void ZKScrapBook::SetStepButtons()
{
    SetDisabledLook(ID_NEXT_STEP, step == 5);
    SetDisabledLook(ID_PREVIOUS_STEP, step == 1);
}

void ZKScrapBook::OnTab(wxCommandEvent& event)
{
    const int id = event.GetId();
    for (int i = 0; i < 5; ++i)
        if (TAB_IDS[i] == id)
            ShowStep(i + 1, id);
}

void ZKScrapBook::OnPreviousStep(wxCommandEvent&)
{
    // The sample question comes before any tab is changed. ShowStep checks again, but a copy made
    // here is by then the selected user project, so the user is not asked twice.
    if (IsSampleLocked() || step == 1)
        return;
    SetLatched(TAB_IDS[step - 1], false);
    --step;
    SetLatched(TAB_IDS[step - 1], true);
    SetStepButtons();
    ShowStep(step, 0);
}

void ZKScrapBook::OnNextStep(wxCommandEvent&)
{
    if (IsSampleLocked() || step == 5)
        return;
    SetLatched(TAB_IDS[step - 1], false);
    ++step;
    SetLatched(TAB_IDS[step - 1], true);
    SetStepButtons();
    ShowStep(step, 0);
}

// --- projects ---

void ZKScrapBook::OnProjectSelected(wxCommandEvent&)
{
    // The list selection has already moved when this runs, while projectName and the tree still
    // belong to the open project. A save therefore goes to the old project, and a refusal puts the
    // selection back on it.
    if (AskSave()) {
        OpenProject();
        return;
    }
    const int open = projectList->FindString(projectName, true);
    if (open != wxNOT_FOUND)
        projectList->SetSelection(open);
}

// The step handler is called directly rather than through a posted event, so its sample check
// applies here too: activating a sample leads to the offer to copy it.
void ZKScrapBook::OnProjectActivated(wxCommandEvent& event)
{
    OnProjectSelected(event);
    wxCommandEvent next(wxEVT_BUTTON, ID_NEXT_STEP);
    OnNextStep(next);
}

void ZKScrapBook::OnNewProject(wxCommandEvent&)
{
    // Asked before the dialog, because CreateProject replaces the page tree without a question of
    // its own.
    if (!AskSave())
        return;
    DlgSBCreateProject dialog(this);
    if (dialog.ShowModal() != DlgCreateProject::kOkId)
        return;
    CreateProject(dialog.GetProjectName(), dialog.GetPaperSize());
}

// Keeps userProjects and the list parallel. With 2 samples and the projects Autumn and Cats, the
// name Beach goes to position 1 and to list index 3. The new entry is selected without an event,
// so opening it is left to the caller.
int ZKScrapBook::InsertUserProject(const wxString& name)
{
    size_t position = 0;
    while (position < userProjects.GetCount() && userProjects[position].Cmp(name) < 0)
        ++position;
    userProjects.Insert(name, position);
    const int index = static_cast<int>(position) + sampleCount;
    projectList->Insert(name, static_cast<unsigned>(index), reinterpret_cast<void*>(0));
    projectList->SetSelection(index);
    return index;
}

bool ZKScrapBook::CreateProject(const wxString& name, const wxSize& paper)
{
    // The comparison ignores case and includes the samples: trip is refused when Trip exists, as
    // both may mean the same folder on some file systems.
    for (unsigned i = 0; i < projectList->GetCount(); ++i) {
        if (projectList->GetString(i).CmpNoCase(name) == 0) {
            wxMessageBox(Fill(_("A Scrapbook %s already exists.\nYou cannot create project with existing name."), name),
                _("Project Exists"), wxOK, this);
            SetFocus();
            return false;
        }
    }
    // A name that is no plain folder name would place the project outside the projects root.
    if (!IsPlainFileName(name)) {
        wxMessageBox(wxT("Error creating new project"), wxT("Message"), wxOK, this);
        return false;
    }
    pageTable->Clear();
    paperSize = paper;
    projectName = name;
    SetTitle(wxString::Format(wxT("%s: %s"), wxGetTranslation(wxT("Scrapbook")), projectName));
    const wxString folder = JoinPath(projectsRoot, name);
    // A folder without a scrapbook file is missing from the list, so the name check above cannot
    // catch it; it is refused here rather than taken over.
    if (wxDirExists(folder) || !wxFileName::Mkdir(folder, FOLDER_MODE)) {
        wxMessageBox(wxT("Error creating new project"), wxT("Message"), wxOK, this);
        return false;
    }
    projectFolder = folder;
    imagesFolder = JoinPath(projectFolder, wxT("Images"));
    MakeFolder(imagesFolder);
    canvas->SetImagesFolder(imagesFolder);
    // This frees the old tree. The two flags must be cleared before AddPage, which returns early
    // on either, and currentPage must be null so that StoreCanvas does not write into a freed
    // node. A pageCount of 0 makes the first page Page1.
    projectRoot.reset(new wxXmlNode(wxXML_ELEMENT_NODE, wxT("ScrapBook")));
    projectUnreadable = false;
    projectIsSample = false;
    pageCount = 0;
    currentPage = nullptr;
    AddPage();
    Save();
    // Selects the new entry, which ShowStep needs: with a sample still selected it would offer to
    // copy that sample.
    InsertUserProject(name);
    if (patternTable)
        patternTable->FindItem(JoinPath(patternsFolder, NO_PATTERN));
    if (frameTable)
        frameTable->FindItem(JoinPath(framesFolder, NO_FRAME));
    EnableTextTools(false);
    ShowStep(2, ID_TAB_DESIGN);
    return true;
}

void ZKScrapBook::OnCopy(wxCommandEvent&) { CopyProject(); }

bool ZKScrapBook::CopyProject()
{
    DlgCreateProject dialog(this, _("Copy"), _("Copy as Scrapbook project:"));
    if (dialog.ShowModal() != DlgCreateProject::kOkId || projectFolder.IsEmpty())
        return false;
    const wxString name = dialog.GetProjectName();
    const wxString folder = JoinPath(projectsRoot, name);
    if (!IsPlainFileName(name) || wxDirExists(folder) || !wxFileName::Mkdir(folder, FOLDER_MODE)) {
        wxMessageBox(_("Failed to copy scrapbook project"), _("Error"), wxOK, this);
        return false;
    }
    // The copy is made from the folder on disk, so it holds the project as last saved.
    CopyFolderTree(projectFolder, folder);
    projectName = name;
    InsertUserProject(name);
    // InsertUserProject selects without an event, so the selection handler is called by hand to
    // open the copy.
    wxCommandEvent selected(wxEVT_LISTBOX, ID_PROJECT_LIST);
    selected.SetEventObject(projectList);
    selected.SetInt(projectList->GetSelection());
    OnProjectSelected(selected);
    return true;
}

void ZKScrapBook::OnDeleteProject(wxCommandEvent&)
{
    if (IsSampleEntry(projectList, projectList->GetSelection())) {
        wxMessageBox(_("You cannot delete the sample project!"), _("Delete Project"), wxOK | wxICON_ERROR, this);
        return;
    }
    if (projectList->GetSelection() == wxNOT_FOUND)
        return;
    if (wxMessageBox(Fill(_("Do you really want to delete %s project?"), projectName), _("Delete Project"),
            wxYES_NO | wxICON_QUESTION, this)
        != wxNO)
        DeleteCurrentProject();
}

void ZKScrapBook::DeleteCurrentProject()
{
    // Kept because OpenProject below sets projectFolder to the neighbouring project. The folder is
    // removed last, when another project or none is open.
    const wxString folder = projectFolder;
    const int index = projectList->GetSelection();
    if (index == wxNOT_FOUND || IsSampleEntry(projectList, index))
        return;
    // Takes the sample entries off the list index: with 2 samples, list index 3 removes
    // userProjects[1].
    userProjects.RemoveAt(static_cast<size_t>(index - sampleCount));
    projectList->Delete(static_cast<unsigned>(index));
    // The edits go with the project, so no later AskSave may offer to save them.
    canvas->SetModified(false);
    // The following entry has moved up to this index and is opened. If the last of 4 entries,
    // index 3, was deleted, the count is 3 and index 2 is opened instead; if nothing is left, the
    // project state is emptied.
    if (index < static_cast<int>(projectList->GetCount())) {
        projectList->SetSelection(index);
        OpenProject();
    } else if (index == 0) {
        projectRoot.reset();
        currentPage = nullptr;
        pageCount = 0;
        projectName.clear();
        projectFolder.clear();
        pageTable->Clear();
        canvas->Clear();
    } else {
        projectList->SetSelection(index - 1);
        OpenProject();
    }
    if (!RemoveFolderTree(folder))
        wxMessageBox(_("Failed to remove directory"), _("Error"), wxOK, this);
}

// --- saving and closing ---

void ZKScrapBook::StoreCanvas()
{
    // Writes the canvas into the page's node in memory and not to disk. It has to run before
    // currentPage changes, or the edits of the page being left are lost.
    if (currentPage && canvas->IsEditable())
        canvas->SavePage(currentPage);
}

bool ZKScrapBook::Save()
{
    // Samples are read-only, and a file that does not read is never replaced.
    if (projectName.IsEmpty() || !projectRoot || !currentPage || projectUnreadable || projectIsSample)
        return true;
    StoreCanvas();
    // The save is given the owning pointer itself and may exchange the tree, so the page is
    // remembered by name and looked up again afterwards.
    const wxString pageName = currentPage->GetName();
    if (!SaveScrapBookProject(projectFolder, imagesFolder, projectRoot)) {
        wxMessageBox(Fill(_("The Scrapbook %s could not be saved."), projectName), _("Error"),
            wxOK | wxICON_ERROR, this);
        // The modified flag stays set, so the next AskSave offers to save again.
        return false;
    }
    currentPage = XmlFindChild(projectRoot.get(), pageName);
    canvas->SetModified(false);
    return true;
}

void ZKScrapBook::OnSave(wxCommandEvent&) { Save(); }

bool ZKScrapBook::AskSave()
{
    // An unmodified canvas needs no question. Answering No returns true with the modified flag
    // still set; OpenProject clears it when the next project is loaded.
    if (!canvas->IsModified())
        return true;
    const int answer
        = wxMessageBox(_("The Scrapbook was modified. Save?"), _("Save"), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxCANCEL)
        return false;
    // A failed save keeps the window and the work: the user may free space and save again.
    return answer != wxYES || Save();
}

void ZKScrapBook::OnCloseButton(wxCommandEvent&) { Close(); }

void ZKScrapBook::OnClose(wxCloseEvent& event)
{
    // When the close cannot be vetoed, no question is asked and unsaved edits are dropped.
    if (event.CanVeto() && !AskSave()) {
        event.Veto();
        return;
    }
    Destroy();
}

// --- pages ---

void ZKScrapBook::UpdatePageButtons()
{
    // Both buttons look disabled without a current page; otherwise the page's place among the
    // element nodes decides.
    SetDisabledLook(ID_NEXT_PAGE, !currentPage || !NextElement(currentPage));
    SetDisabledLook(ID_PREVIOUS_PAGE, !currentPage || FirstElement(projectRoot.get()) == currentPage);
}

void ZKScrapBook::LoadCurrentPage(bool withImagesFolder)
{
    if (!currentPage)
        return;
    canvas->LoadPage(currentPage, withImagesFolder ? &imagesFolder : nullptr, true, true);
}

void ZKScrapBook::AddPage()
{
    // A file that does not read is never replaced: no page joins it.
    if (projectUnreadable || projectIsSample || projectName.IsEmpty())
        return;
    // A project whose folder gave no tree gets an empty one here, so a first page can be added to
    // it.
    if (!projectRoot)
        projectRoot.reset(new wxXmlNode(wxXML_ELEMENT_NODE, wxT("ScrapBook")));
    StoreCanvas();
    ++pageCount;
    auto* page = new wxXmlNode(wxXML_ELEMENT_NODE, PageName(pageCount));
    // The new page goes after the highest numbered one, wherever the user is: with 3 pages and
    // Page1 shown, Page4 is inserted after Page3. The tree owns the node from then on.
    wxXmlNode* previous = pageCount > 1 ? XmlFindChild(projectRoot.get(), PageName(pageCount - 1)) : nullptr;
    if (previous)
        projectRoot->InsertChildAfter(page, previous);
    else
        projectRoot->AddChild(page);
    currentPage = page;
    canvas->SetImagesFolder(imagesFolder);
    canvas->NewPage(paperSize);
    // Gives the new node the content of the blank page at once, so it is complete even if the user
    // never edits it.
    canvas->SavePage(currentPage);
    canvas->SetModified(true);
    AddPageTile(pageCount, page->GetName());
    pageTable->SelectItem(pageTable->GetCount() - 1);
    if (patternTable)
        patternTable->FindItem(JoinPath(patternsFolder, NO_PATTERN));
    if (frameTable)
        frameTable->FindItem(JoinPath(framesFolder, NO_FRAME));
    EnableTextTools(false);
    // The new page is the last, so there is no next one, and a previous one exists unless it is
    // the only page.
    SetDisabledLook(ID_NEXT_PAGE, true);
    SetDisabledLook(ID_PREVIOUS_PAGE, pageCount == 1);
}

void ZKScrapBook::OnAddPage(wxCommandEvent&) { AddPage(); }

void ZKScrapBook::DeletePage()
{
    if (!projectRoot || !currentPage || projectIsSample)
        return;
    if (pageCount > 1) {
        if (wxMessageBox(
                _("Do you really want to delete the page?"), _("Delete Page"), wxYES_NO | wxICON_QUESTION, this)
            != wxYES)
            return;
        // The last tile goes whichever page is deleted, since tiles show only numbers and the
        // pages are renumbered. Deleting Page2 of 3 removes tile 3, and the old Page3 becomes
        // Page2.
        pageTable->RemoveItem(pageTable->GetCount() - 1);
        // The neighbour must be found while the page is still linked to its siblings. With more
        // than one page, the following page is taken or, at the end, the one before.
        wxXmlNode* next = NextElement(currentPage);
        if (!next)
            next = PreviousElement(projectRoot.get(), currentPage);
        // RemoveChild only detaches the node, so it must be deleted here.
        projectRoot->RemoveChild(currentPage);
        delete currentPage;
        currentPage = next;
        // Counts the pages afresh while renaming them in order, which keeps the names without gaps
        // for the count in OpenProject.
        pageCount = 0;
        for (wxXmlNode* child = FirstElement(projectRoot.get()); child; child = NextElement(child))
            child->SetName(PageName(++pageCount));
        pageTable->FindItem(currentPage->GetName());
        LoadCurrentPage(true);
        canvas->SetModified(true);
        UpdatePageButtons();
        return;
    }
    const wxString question = Fill(
        _("This is the last page of project %s.\n Do you want to delete this project?"), projectName);
    if (wxMessageBox(question, _("Delete Project"), wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;
    // A project is not left without pages: deleting the last one deletes the project and returns
    // to the project list.
    DeleteCurrentProject();
    ShowStep(1, ID_TAB_PROJECTS);
}

void ZKScrapBook::OnDeletePage(wxCommandEvent&) { DeletePage(); }

void ZKScrapBook::NextPage()
{
    // Storing comes first because it writes through currentPage. At the last page, or with no
    // page, the method ends here with the canvas unchanged.
    StoreCanvas();
    wxXmlNode* next = NextElement(currentPage);
    if (!next)
        return;
    currentPage = next;
    LoadCurrentPage(false);
    SyncDesignTables();
    pageTable->FindItem(currentPage->GetName());
    SetDisabledLook(ID_NEXT_PAGE, !NextElement(currentPage));
    SetDisabledLook(ID_PREVIOUS_PAGE, false);
}

void ZKScrapBook::PreviousPage()
{
    StoreCanvas();
    wxXmlNode* previous = currentPage ? PreviousElement(projectRoot.get(), currentPage) : nullptr;
    if (!previous)
        return;
    currentPage = previous;
    LoadCurrentPage(false);
    SyncDesignTables();
    pageTable->FindItem(currentPage->GetName());
    SetDisabledLook(ID_PREVIOUS_PAGE, !PreviousElement(projectRoot.get(), currentPage));
    SetDisabledLook(ID_NEXT_PAGE, false);
}

void ZKScrapBook::OnNextPage(wxCommandEvent&) { NextPage(); }
void ZKScrapBook::OnPreviousPage(wxCommandEvent&) { PreviousPage(); }

void ZKScrapBook::GoToPage(const wxString& name)
{
    // A name that is not in the tree keeps the current page; the buttons and design tables are
    // brought up to date either way.
    if (!projectRoot)
        return;
    StoreCanvas();
    wxXmlNode* page = XmlFindChild(projectRoot.get(), name);
    if (page) {
        currentPage = page;
        LoadCurrentPage(true);
    }
    UpdatePageButtons();
    SyncDesignTables();
}

void ZKScrapBook::SyncDesignTables()
{
    // A page without a frame or pattern has an empty name, which is mapped to the placeholder
    // image so that the tables look up that entry instead.
    const wxString frame = canvas->GetFrameName().IsEmpty() ? wxString(NO_FRAME) : canvas->GetFrameName();
    const wxString pattern = canvas->GetPatternName().IsEmpty() ? wxString(NO_PATTERN) : canvas->GetPatternName();
    if (frameTable)
        frameTable->FindItem(JoinPath(framesFolder, frame));
    if (patternTable)
        patternTable->FindItem(JoinPath(patternsFolder, pattern));
    EnableTextTools(false);
}

void ZKScrapBook::OnLanguageChanged(wxCommandEvent& event)
{
    if (logo) {
        const wxString path
            = GetAppResources() ? GetAppResources()->FindGraphicsFile(wxT("logo_scrapbook.png")) : wxString();
        wxBitmap bitmap;
        // Keeps a missing logo file from being reported; the load then fails and the old logo
        // stays.
        wxLogNull quiet;
        if (bitmap.LoadFile(path, wxBITMAP_TYPE_ANY))
            logo->SetBitmap(bitmap);
    }
    PlaceLanguagePlaceholders();
    if (frameTable)
        frameTable->LoadFolder(framesFolder);
    if (patternTable)
        patternTable->LoadFolder(patternsFolder);
    // The tables were reloaded, so the entries of the current page have to be looked up again.
    SyncDesignTables();
    Refresh();
    // Lets other handlers of this event run as well.
    event.Skip();
}
