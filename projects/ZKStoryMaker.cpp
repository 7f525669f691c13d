/*
 * Runs the window in which books and diaries are written, illustrated and printed. The open
 * project and page are held as a name, a page id, a mode and a flag for the cover; the model keeps
 * the stored project, the canvas the picture and the fields the texts. Opening a page first saves
 * the one shown, then moves the page id, sets the template and lays the stored texts, picture and
 * colour over it. Saving goes the other way, collecting the values from canvas and fields into the
 * model. Several steps are driven by events the window sends to itself, so a handler may run
 * without a user's click.
 */
#include "projects/ZKStoryMaker.h"

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/paper.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/xml/xml.h>

#include "app/common/AppResources.h"
#include "app/common/ProgramEvents.h"
#include "app/common/FileOperations.h"
#include "projects/DlgCreateProject.h"
#include "projects/DlgDiaryDatePicker.h"
#include "projects/MakerFolders.h"
#include "projects/StoryPageFields.h"
#include "projects/StoryPanel.h"
#include "projects/StoryPrintout.h"
#include "projects/StoryProject.h"
#include "projects/StoryTextTools.h"
#include "projects/ZKTextFormatPanel.h"
#include "ui/DialogLayout.h"
#include "ui/SkinControlRows.h"
#include "ui/SkinDocument.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/ZKImgTable.h"
#include "ui/wxImgListCtrl.h"
#include "ui/wxTrnspStaticText.h"
#include "ui/WindowInFront.h"

namespace {

const wxChar* const WINDOW_NAME = wxT("StoryMaker");
const wxChar* const DIARY_ID_FORMAT = wxT("%b %d, %Y");

// Catalogue texts are filled by substitution, never used as a format.
wxString Fill(const wxString& text, const wxString& first, const wxString& second = wxString())
{
    // Each Replace changes only the first placeholder still there, so the texts go in from left to
    // right: "%s - %s" with "My Books" and "Summer" gives "My Books - Summer".
    wxString filled = text;
    filled.Replace(wxT("%s"), first, false);
    filled.Replace(wxT("%s"), second, false);
    return filled;
}

// A function and not a constant, because the text depends on the language loaded when it is
// called. It serves both as the row text and as the page id of the cover, so comparisons with a
// page id go through it.
wxString CoverLabel() { return _("Cover page"); }

}  // namespace

// The two project lists share one handler for click and double click, which tells them apart by
// event type and id. EVT_ALBUM_SELECTED is taken from any id, so OnImageChosen has to sort out
// which table sent it.
wxBEGIN_EVENT_TABLE(ZKStoryMaker, wxFrame)
    EVT_CLOSE(ZKStoryMaker::OnClose)
    EVT_BUTTON(ZKStoryMaker::ID_CLOSE, ZKStoryMaker::OnCloseButton)
    EVT_BUTTON(ZKStoryMaker::ID_SAVE, ZKStoryMaker::OnSave)
    EVT_BUTTON(ZKStoryMaker::ID_PRINT, ZKStoryMaker::OnPrint)
    EVT_BUTTON(ZKStoryMaker::ID_PRINT_ALL, ZKStoryMaker::OnPrint)
    EVT_BUTTON(ZKStoryMaker::ID_NEW_BOOK, ZKStoryMaker::OnNewProject)
    EVT_BUTTON(ZKStoryMaker::ID_NEW_DIARY, ZKStoryMaker::OnNewProject)
    EVT_BUTTON(ZKStoryMaker::ID_DELETE_PROJECT, ZKStoryMaker::OnDeleteProject)
    EVT_BUTTON(ZKStoryMaker::ID_NEW_PAGE, ZKStoryMaker::OnNewPage)
    EVT_BUTTON(ZKStoryMaker::ID_DELETE_PAGE, ZKStoryMaker::OnDeletePage)
    EVT_LIST_ITEM_SELECTED(ZKStoryMaker::ID_PAGE_LIST, ZKStoryMaker::OnPageSelected)
    EVT_LISTBOX(ZKStoryMaker::ID_BOOK_LIST, ZKStoryMaker::OnProjectSelected)
    EVT_LISTBOX(ZKStoryMaker::ID_DIARY_LIST, ZKStoryMaker::OnProjectSelected)
    EVT_LISTBOX_DCLICK(ZKStoryMaker::ID_BOOK_LIST, ZKStoryMaker::OnProjectSelected)
    EVT_LISTBOX_DCLICK(ZKStoryMaker::ID_DIARY_LIST, ZKStoryMaker::OnProjectSelected)
    EVT_BUTTON(ZKStoryMaker::ID_MY_BOOKS, ZKStoryMaker::OnShowList)
    EVT_BUTTON(ZKStoryMaker::ID_MY_DIARY, ZKStoryMaker::OnShowList)
    EVT_BUTTON(ZKStoryMaker::ID_TAB_PROJECTS, ZKStoryMaker::OnTab)
    EVT_BUTTON(ZKStoryMaker::ID_TAB_DESIGN, ZKStoryMaker::OnTab)
    EVT_BUTTON(ZKStoryMaker::ID_TAB_LAYOUT, ZKStoryMaker::OnTab)
    EVT_BUTTON(ZKStoryMaker::ID_TAB_FRAMES, ZKStoryMaker::OnTab)
    EVT_BUTTON(ZKStoryMaker::ID_TAB_PRINT, ZKStoryMaker::OnTab)
    EVT_BUTTON(ZKStoryMaker::ID_NEXT, ZKStoryMaker::OnNextOrPrevious)
    EVT_BUTTON(ZKStoryMaker::ID_PREVIOUS, ZKStoryMaker::OnNextOrPrevious)
    EVT_CHOICE(ZKStoryMaker::ID_TEMPLATE_FOLDER, ZKStoryMaker::OnTemplateFolder)
    EVT_BUTTON(ZKStoryMaker::ID_BACKGROUND_COLOUR, ZKStoryMaker::OnBackgroundColour)
    EVT_BUTTON(ZKStoryMaker::ID_SET_IMAGE, ZKStoryMaker::OnSetImage)
    EVT_COMMAND(wxID_ANY, EVT_ALBUM_SELECTED, ZKStoryMaker::OnImageChosen)
    EVT_CHOICE(ZKTextFormatPanel::ID_FACE, ZKStoryMaker::OnTextTool)
    EVT_BUTTON(ZKTextFormatPanel::ID_BOLD, ZKStoryMaker::OnTextTool)
    EVT_BUTTON(ZKTextFormatPanel::ID_ITALIC, ZKStoryMaker::OnTextTool)
    EVT_BUTTON(ZKTextFormatPanel::ID_UNDERLINE, ZKStoryMaker::OnTextTool)
    EVT_BUTTON(ZKTextFormatPanel::ID_SMALLER, ZKStoryMaker::OnTextTool)
    EVT_BUTTON(ZKTextFormatPanel::ID_BIGGER, ZKStoryMaker::OnTextTool)
    EVT_BUTTON(ZKTextFormatPanel::ID_COLOUR, ZKStoryMaker::OnTextTool)
    EVT_BUTTON(ZKTextFormatPanel::ID_ALIGN_LEFT, ZKStoryMaker::OnTextTool)
    EVT_BUTTON(ZKTextFormatPanel::ID_ALIGN_CENTRE, ZKStoryMaker::OnTextTool)
    EVT_BUTTON(ZKTextFormatPanel::ID_ALIGN_RIGHT, ZKStoryMaker::OnTextTool)
    EVT_COMMAND(wxID_ANY, EVT_LANGUAGE_CHANGED, ZKStoryMaker::OnLanguageChanged)
wxEND_EVENT_TABLE()

ZKStoryMaker* ZKStoryMaker::Open(wxWindow* parent, ContentItemList* photos, int mode)
{
    // An open window is found by its window name, since UpdateTitle replaces the title it was
    // created with. It is brought forward as it stands: photos and mode are used only when a new
    // window is made.
    const wxString name = wxGetTranslation(WINDOW_NAME);
    wxWindow* existing = wxWindow::FindWindowByName(name);
    if (!existing)
        existing = wxWindow::FindWindowByLabel(name);
    // Another kind of window may bear the same name or label; the cast then gives null and a new
    // maker is created.
    if (auto* open = dynamic_cast<ZKStoryMaker*>(existing)) {
        ShowInFront(open);
        return open;
    }
    // wxFRAME_FLOAT_ON_PARENT needs a parent, so a null one must not be passed in.
    auto* maker = new ZKStoryMaker(mode, parent, photos, 10000, name, wxDefaultPosition, wxSize(900, 680),
        wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT, name);
    ShowInFront(maker);
    return maker;
}

// The frame is created in two steps, so that the skin can be asked for the size before the window
// exists. The skin's size counts only when both sides are positive; otherwise the caller's size
// stays, and either one becomes the minimum size.
ZKStoryMaker::ZKStoryMaker(int startMode, wxWindow* parent, ContentItemList* photos, wxWindowID id,
    const wxString& title, const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : mode(startMode), model(new StoryProject())
{
    wxSize frameSize = size;
    if (SkinDocument* skin = GetSkinDocument()) {
        if (skin->FindElement(wxT("RovezEdedi"), wxT("Dialog"))) {
            const wxSize skinned = skin->GetSize(wxT("RovezEdedi"), wxT("Dialog"));
            if (skinned.x > 0 && skinned.y > 0)
                frameSize = skinned;
        }
    }
    Create(parent, id, title, pos, frameSize, style, name);
    SetMinSize(frameSize);
    if (SkinDocument* skin = GetSkinDocument()) {
        const wxColour background = skin->GetColour(wxT("ExtFrame"), wxT("BackgroundColor"));
        if (background.IsOk())
            SetBackgroundColour(background);
    }
    LoadFrames();
    BuildLayout(photos);
    // The fields work on the canvas, so the layout must be built before them. They must in turn
    // exist before the first event below, as the handlers use them without a null check.
    fields.reset(new StoryPageFields(*canvas, mode == MODE_DIARY));
    fields->CreateFields();
    fields->SetClickListener([this](wxRichTextCtrl* field) { OnFieldClicked(field); });
    // The folder choice is filled first because the thumbnails are loaded from the entry selected
    // in it.
    FillTemplateFolders();
    LoadTemplateThumbnails();
    LoadTemplateThumbnails();
    FillProjectLists();
    Centre(wxBOTH);
    Layout();
    AttachBitmapSizers(this);

    // Sent while no project is open, so OnTab only switches to the projects panel and opens no
    // page.
    wxCommandEvent projects(wxEVT_BUTTON, ID_TAB_PROJECTS);
    GetEventHandler()->ProcessEvent(projects);
    // The list of what the window was opened for: "Story Book..." shows the books.
    wxCommandEvent lists(wxEVT_BUTTON, mode == MODE_DIARY ? ID_MY_DIARY : ID_MY_BOOKS);
    // If the list has entries, this selects the first one and opens that project through
    // OnProjectSelected.
    GetEventHandler()->ProcessEvent(lists);
    SetFocus();

    // Closes the project that the list event may have opened, so the window starts with no
    // project, whichever row is selected in the list.
    ResetProject();
    printout.reset(new StoryPrintout(this, model.get(), wxT("Printout")));
    printData.SetOrientation(wxPORTRAIT);
    printDialogData.reset(new wxPrintDialogData(printData));
    printer.reset(new wxPrinter(printDialogData.get()));
    datePicker = new DlgDiaryDatePicker(this, model.get(), 10000, _("Create new diary entry"), wxDefaultPosition,
        wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
}

ZKStoryMaker::~ZKStoryMaker()
{
    model->ClearDates(false);
    if (datePicker)
        datePicker->Destroy();
}

// --- project state ---

void ZKStoryMaker::ResetProject()
{
    // Closes the project and drops the page without asking or saving; where edits may matter,
    // PromptedSave has to run before it, as OnProjectSelected and CreateProject do. The mode is
    // kept. The name is cleared before SetPageId, which passes it on to the fields.
    projectName.clear();
    templateName.clear();
    entryDate = wxInvalidDateTime;
    coverShown = false;
    SetPageId(wxString());
    canvas->ClearImage();
    canvas->SetTemplateName(wxString());
    canvas->SetBackgroundColour(*wxWHITE);
    canvas->Refresh();
    model->ClearDates(false);
    RefreshPageList();
    UpdateTitle();
    fields->HideFields();
    model->SetCurrent(wxString(), mode);
    UpdateTabStates();
}

void ZKStoryMaker::UpdateTitle()
{
    // The base follows the mode, not the list in view: a book named "Summer" gives "My Books -
    // Summer", and no project gives the base alone.
    const wxString base = mode == MODE_DIARY ? _("My Diary") : _("My Books");
    SetTitle(projectName.IsEmpty() ? base : Fill(_("%s - %s"), base, projectName));
}

void ZKStoryMaker::SetPageId(const wxString& id)
{
    // Only the label is translated or decorated; pageId keeps the id as stored, because chapters
    // are looked up by it. In a book, id "3" shows as "Chapter 3", while the cover's id shows
    // unchanged. projectName must already be set, as the fields get both together.
    pageId = id;
    fields->SetPage(projectName, pageId);
    wxString label = id;
    if (mode != MODE_DIARY && !id.IsEmpty() && id != CoverLabel())
        label = Fill(_("Chapter %s"), id);
    else if (mode == MODE_DIARY && ParseDiaryId(id).IsValid())
        label = FormatDiaryId(ParseDiaryId(id));
    pageLabel->SetLabel(label);
    Layout();
}

void ZKStoryMaker::ShowCover(bool cover)
{
    // For a page that is not the cover the id is left alone, so the caller sets it with SetPageId
    // itself, as NewChapter and NewDiaryEntry do.
    if (cover)
        SetPageId(CoverLabel());
    coverShown = cover;
    // The window relies on the order of the template folders: entry 0 holds the cover templates
    // and entry 1 those for pages.
    SelectTemplateFolder(cover ? 0 : 1);
}

void ZKStoryMaker::SelectTemplateFolder(int index)
{
    // An index past the end keeps the former selection, yet the thumbnails are still reloaded by
    // the event below.
    if (index < static_cast<int>(templateFolder->GetCount()))
        templateFolder->SetSelection(index);
    // SetSelection sends no event in wxWidgets, so one is made here to have OnTemplateFolder load
    // the thumbnails.
    wxCommandEvent chosen(wxEVT_CHOICE, ID_TEMPLATE_FOLDER);
    chosen.SetInt(templateFolder->GetSelection());
    GetEventHandler()->ProcessEvent(chosen);
}

void ZKStoryMaker::RefreshPageList()
{
    // pageIds runs parallel to the rows of the list, with the cover in row 0, so each AddImage
    // needs its push_back. In a diary the first date is therefore row 1, and its row text may
    // differ from its id; in a book the two are equal.
    pageList->ClearAll();
    pageIds.clear();
    const wxString cover = FindDialogGraphic(wxT("book_cover.png"));
    const wxString page = FindDialogGraphic(wxT("book_page.png"));
    bool filled = false;
    if (mode == MODE_DIARY && !projectName.IsEmpty() && model->LoadDates()) {
        pageList->AddImage(cover, CoverLabel());
        pageIds.push_back(CoverLabel());
        // Shown in the language of today, found by the id it was stored under.
        const std::vector<wxDateTime>& dates = model->GetDates();
        const std::vector<wxString>& ids = model->GetDateIds();
        for (size_t i = 0; i < dates.size(); ++i) {
            pageList->AddImage(page, FormatDiaryId(dates[i]));
            pageIds.push_back(ids[i]);
        }
        filled = true;
    } else if (mode != MODE_DIARY) {
        wxArrayString labels;
        if (model->ListPages(labels)) {
            for (size_t i = 0; i < labels.size(); ++i) {
                pageList->AddImage(i == 0 ? cover : page, labels[i]);
                pageIds.push_back(labels[i]);
            }
            filled = true;
        }
    }
    if (filled)
        pageList->Refresh();
    // Fewer than two rows means that there is at most the cover, and no page to delete.
    SetDisabledLook(ID_DELETE_PAGE, pageList->GetItemCount() < 2);
}

// --- saving ---

bool ZKStoryMaker::IsPageModified() const { return fields->IsPageModified(); }

bool ZKStoryMaker::CanSavePage() const
{
    // A page needs a project, an id and a template before it can be stored. The callers differ in
    // what they make of false: SaveIfModified takes it as nothing to do, SaveIfNeeded as a
    // failure.
    return !projectName.IsEmpty() && !pageId.IsEmpty() && !canvas->GetTemplateName().IsEmpty();
}

StoryPageValues ZKStoryMaker::CurrentPageValues() const
{
    StoryPageValues values;
    values.id = pageId;
    // A picture that comes with the template is stored as empty; only one set on the page itself
    // keeps its path.
    values.image = canvas->HasImage() && !canvas->IsTemplateImage() ? canvas->GetImagePath() : wxString();
    values.templateName = canvas->GetTemplateName();
    values.colour = StoryColourText(canvas->GetBackgroundColour());
    values.frame = canvas->GetFramePath();
    // These are the paths of the text files, not the texts; the texts themselves are written by
    // SaveFields.
    values.title = fields->FieldFilePath(wxT("title"));
    values.author = fields->FieldFilePath(wxT("author"));
    values.body = fields->FieldFilePath(wxT("body"));
    if (mode == MODE_DIARY)
        values.date = fields->FieldFilePath(wxT("date"));
    return values;
}

bool ZKStoryMaker::SaveChapter()
{
    // A chapter is stored inside its project, so the project must already be in the model. For a
    // new one, saving the cover through SaveProject puts it there.
    if (!model->FindProject(projectName))
        return false;
    wxXmlNode* chapter = model->FindChapter(pageId);
    if (!chapter)
        chapter = model->AddChapter(pageId);
    if (!chapter)
        return false;
    model->WritePageValues(chapter, CurrentPageValues());
    if (!model->Save())
        return false;
    // Only after a successful save does the day join the model's dates. entryDate must still be
    // that of the page being saved, which is why the methods that change it save the old page
    // first.
    if (mode == MODE_DIARY)
        model->AddDate(entryDate);
    return true;
}

bool ZKStoryMaker::SaveProject()
{
    // The first save of a new project finds no node and adds one; later saves write their values
    // into the same node.
    wxXmlNode* project = model->FindProject(projectName);
    if (!project)
        project = model->AddProject();
    if (!project)
        return false;
    model->WritePageValues(project, CurrentPageValues());
    return model->Save();
}

void ZKStoryMaker::SaveFields()
{
    for (int id : {STORY_FIELD_BODY, STORY_FIELD_TITLE, STORY_FIELD_AUTHOR, STORY_FIELD_DATE})
        fields->SaveField(id);
}

bool ZKStoryMaker::SavePage()
{
    // The project file comes before the texts. If it fails, the method leaves before the modified
    // mark is cleared, so the edits still count as unsaved and a second try will save them.
    if (!(coverShown ? SaveProject() : SaveChapter()))
        return false;
    SaveFields();
    fields->ClearModified();
    // A page saved for the first time gets its row in the list here.
    RefreshPageList();
    return true;
}

bool ZKStoryMaker::SavePageOrSay()
{
    // The one place that tells the user of a failed save; SaveIfModified, SaveIfNeeded and
    // PromptedSave all pass through it, so their callers need no message of their own.
    if (SavePage())
        return true;
    // The page keeps its edits: the user may try again, or close and decline saving.
    const wxString text = model->IsUnreadable()
        ? Fill(_("%s cannot be read, so %s could not be saved. The file is left as it is."),
              StoryProject::GetStoriesFile(), projectName)
        : Fill(_("The project %s could not be saved."), projectName);
    wxMessageBox(text, _("Error"), wxOK | wxICON_ERROR, this);
    return false;
}

bool ZKStoryMaker::SaveIfModified()
{
    // Saves without asking. True means that the caller may go on, also when nothing was changed or
    // the page cannot be stored yet; false comes only from a save that failed.
    if (!IsPageModified() || !CanSavePage())
        return true;
    return SavePageOrSay();
}

bool ZKStoryMaker::SaveIfNeeded(bool ask, bool force)
{
    // With force an unchanged page is written too, as the save button wants. Unlike
    // SaveIfModified, this returns false when the page lacks a project, an id or a template.
    if (!IsPageModified() && !force)
        return true;
    if (!CanSavePage())
        return false;
    if (ask
        && wxMessageBox(_("Do you want to save your project?"), projectName, wxYES_NO | wxICON_QUESTION, this) == wxNO) {
        // Declining drops the modified mark, so that the next change of page does not silently
        // save what the user refused.
        fields->ClearModified();
        return true;
    }
    return SavePageOrSay();
}

bool ZKStoryMaker::PromptedSave()
{
    // True means go on, not saved: it is also returned when there is nothing to save and when the
    // user declines. Only a failed save gives false, and the callers then stay where they are.
    if (!IsPageModified() || !CanSavePage())
        return true;
    if (wxMessageBox(_("Do you want to save your project?"), projectName, wxYES_NO | wxICON_QUESTION, this) == wxYES)
        return SavePageOrSay();
    fields->ClearModified();
    return true;
}

// --- projects ---

void ZKStoryMaker::FillProjectLists()
{
    for (int type : {MODE_BOOK, MODE_DIARY}) {
        wxListBox* list = type == MODE_DIARY ? diaryList : bookList;
        list->Clear();
        wxArrayString names;
        model->ListProjects(type, names);
        for (const wxString& name : names)
            list->Append(name);
        UpdateDeleteButton(type);
    }
}

void ZKStoryMaker::UpdateDeleteButton(int type)
{
    wxListBox* list = type == MODE_DIARY ? diaryList : bookList;
    if (XMLBitmapButton* button = type == MODE_DIARY ? diaryDelete : bookDelete)
        button->SetDisabledLook(list->IsEmpty());
}

void ZKStoryMaker::ShowList(bool diary)
{
    // Changes only what is seen. The mode and the open project stay as they are until
    // OnProjectSelected runs.
    SetSelectedLook(ID_MY_BOOKS, !diary);
    SetSelectedLook(ID_MY_DIARY, diary);
    bookListPanel->Show(!diary);
    diaryListPanel->Show(diary);
    projectsPanel->Layout();
    projectsPanel->Refresh();
    // wxTRANSLATE only marks a text for the catalogue, so the label is handed the untranslated
    // source text.
    chapterLabel->SetLabel(diary ? wxTRANSLATE("Select diary entry to edit") : wxTRANSLATE("Select chapter to edit"));
    chapterPanel->Layout();
}

void ZKStoryMaker::OnShowList(wxCommandEvent& event)
{
    const bool diary = event.GetId() == ID_MY_DIARY;
    ShowList(diary);
    wxListBox* list = diary ? diaryList : bookList;
    // With no project to select, the open page and the mode are left as they were.
    if (list->IsEmpty())
        return;
    if (list->GetSelection() == wxNOT_FOUND)
        list->SetSelection(0);
    // SetSelection sends no event, so the choice is passed on by hand. OnProjectSelected reads the
    // name from the event's string and the kind from its id, so both must be filled in.
    wxCommandEvent selected(wxEVT_LISTBOX, diary ? ID_DIARY_LIST : ID_BOOK_LIST);
    selected.SetEventObject(list);
    selected.SetInt(list->GetSelection());
    selected.SetString(list->GetStringSelection());
    GetEventHandler()->ProcessEvent(selected);
}

void ZKStoryMaker::OnProjectSelected(wxCommandEvent& event)
{
    const wxString name = event.GetString();
    if (name.IsEmpty())
        return;
    // Has to come before ResetProject, which throws the edits away. After a failed save the old
    // project stays open.
    if (!PromptedSave())
        return;
    ResetProject();
    // The list that sent the event decides the mode. Mode and name are both set before the title
    // and the model are updated from them.
    mode = event.GetId() == ID_DIARY_LIST ? MODE_DIARY : MODE_BOOK;
    fields->SetDiary(mode == MODE_DIARY);
    projectName = name;
    UpdateTitle();
    model->SetCurrent(projectName, mode);
    UpdateTabStates();
    // A single click stops at the cover; a double click also asks for a page and moves on to the
    // design tab.
    OpenProject(event.GetEventType() == wxEVT_LISTBOX_DCLICK);
}

bool ZKStoryMaker::OpenProject(bool openFirst)
{
    RefreshPageList();
    // Today's page is only prepared on the way: it is stored once the user writes something on it.
    if (openFirst && !OpenFirstPage(wxString())) {
        if (mode != MODE_DIARY || !NewDiaryEntry(wxDateTime::Today(), false))
            return false;
    }
    // Both ways end on the cover, even when a page has been opened or prepared just before.
    if (!OpenCover(wxString()))
        return false;
    if (openFirst) {
        wxCommandEvent design(wxEVT_BUTTON, ID_TAB_DESIGN);
        GetEventHandler()->ProcessEvent(design);
    }
    return true;
}

bool ZKStoryMaker::CreateProject(bool diary)
{
    DlgCreateProject dialog(this, diary ? _("Create new diary") : _("Create new book"),
        diary ? _("Enter diary name:") : _("Enter book name:"));
    // Cancelling leaves the open project untouched, as nothing has been changed yet.
    if (dialog.ShowModal() != DlgCreateProject::kOkId)
        return false;
    const wxString name = dialog.GetProjectName();
    // The page shown may hold edits: the user decides about them before the project changes.
    if (!PromptedSave())
        return false;
    mode = diary ? MODE_DIARY : MODE_BOOK;
    fields->SetDiary(diary);
    // From here the former project is closed, also when the new name turns out to be taken.
    ResetProject();
    model->SetCurrent(name, mode);
    if (model->FindProject(name)) {
        // Takes the refused name out of the model again, so that it agrees with the window, whose
        // projectName is empty after the reset.
        model->SetCurrent(wxString(), mode);
        wxMessageBox(_("A book with this name already exists. Click 'New' to create a new one or 'Open' to open the "
                       "exiting book"),
            GetTitle(), wxOK, this);
        SetFocus();
        return false;
    }
    // Each project's pages live in the folder of its name: a second project there would write over them.
    if (model->IsFolderInUse(name)) {
        model->SetCurrent(wxString(), mode);
        wxMessageBox(Fill(_("The name %s is already used by a book or a diary. Please choose another name."), name),
            GetTitle(), wxOK, this);
        SetFocus();
        return false;
    }
    ShowList(diary);
    projectName = name;
    UpdateTitle();
    // Needs projectName set, since the cover's page id is given to the fields together with it. It
    // also sets coverShown, from which ApplyDefaultTemplate picks a cover template.
    ShowCover(true);
    UpdateTabStates();
    // Puts the template's name on the canvas before the fields apply it; without a name there,
    // CanSavePage would refuse to store the new project.
    ApplyDefaultTemplate();
    fields->ApplyTemplate(true, true);
    wxCommandEvent layout(wxEVT_BUTTON, ID_TAB_LAYOUT);
    GetEventHandler()->ProcessEvent(layout);
    return true;
}

void ZKStoryMaker::OnNewProject(wxCommandEvent& event)
{
    const bool diary = event.GetId() == ID_NEW_DIARY;
    if (!CreateProject(diary))
        return;
    wxListBox* list = diary ? diaryList : bookList;
    list->Append(projectName);
    UpdateDeleteButton(diary ? MODE_DIARY : MODE_BOOK);
    SetDisabledLook(ID_DELETE_PAGE, true);
    // CreateProject itself stores nothing. The cover is written here if applying the template left
    // the page modified.
    SaveIfModified();
}

void ZKStoryMaker::OnDeleteProject(wxCommandEvent&)
{
    const int type = mode;
    wxListBox* list = type == MODE_DIARY ? diaryList : bookList;
    const int selection = list->GetSelection();
    if (selection == wxNOT_FOUND) {
        wxMessageBox(_("Please select a project from the list and try again"), wxT("Message"), wxOK, this);
        return;
    }
    if (wxMessageBox(_("Are you sure you want to delete the selected project?"), _("Delete Project"),
            wxYES_NO | wxICON_QUESTION, this)
        != wxYES)
        return;
    // The name is read before the row goes, and the row goes only once the model has deleted the
    // project, so a failed deletion leaves the list unchanged.
    const wxString name = list->GetString(static_cast<unsigned>(selection));
    if (!model->DeleteProject(name))
        return;
    list->Delete(static_cast<unsigned>(selection));
    UpdateDeleteButton(type);
    // The selected row need not be the open project; the page is closed only when the two names
    // match.
    if (name == projectName) {
        ResetProject();
        SelectTab(ID_TAB_PROJECTS, projectsPanel);
        canvas->Refresh();
    }
}

// --- pages ---

void ZKStoryMaker::OnPageSelected(wxListEvent& event)
{
    const long index = event.GetIndex();
    // Row 0 is the cover, which has no chapter of its own and cannot be deleted as a page.
    if (index == 0) {
        SetDisabledLook(ID_DELETE_PAGE, true);
        OpenCover(wxString());
        return;
    }
    SetDisabledLook(ID_DELETE_PAGE, false);
    const size_t row = static_cast<size_t>(index);
    // The id comes from pageIds because a diary's row text is written in the current language and
    // may not match the stored id. The row text is used only if the row has no entry there.
    OpenChapter(row < pageIds.size() ? pageIds[row] : pageList->GetItemText(index), wxString());
}

bool ZKStoryMaker::OpenCover(const wxString& templateOverride)
{
    // The shown page must be saved first: ShowCover changes pageId and coverShown, and those
    // decide where a save goes.
    if (!SaveIfModified())
        return false;
    ShowCover(true);
    // A project that has not been stored yet has no node; the result is then false, though the
    // window has already moved to the cover.
    wxXmlNode* project = model->FindProject(projectName);
    if (!project)
        return false;
    canvas->ClearImage();
    // An override replaces the stored template for this opening, which lets OnImageChosen show the
    // cover in a template just picked.
    templateName = templateOverride.IsEmpty() ? project->GetAttribute(wxT("template")) : templateOverride;
    canvas->SetTemplateName(templateName);
    // An empty colour, and one that names no colour, give a white cover.
    wxColour colour(project->GetAttribute(wxT("color")));
    if (!colour.IsOk())
        colour = *wxWHITE;
    // The template goes first, so that the stored texts, picture and colour are laid over what it
    // brings. A cover has no body text, so that field is not loaded.
    fields->ApplyTemplate(true, false);
    for (int id : {STORY_FIELD_TITLE, STORY_FIELD_AUTHOR, STORY_FIELD_DATE})
        fields->LoadField(id);
    const wxString image = project->GetAttribute(wxT("image"));
    if (!image.IsEmpty())
        canvas->SetImage(image, wxDefaultPosition, wxDefaultSize, false);
    fields->SetPageColour(colour);
    canvas->SetFrame(project->GetAttribute(wxT("frame")));
    // Loading is no edit: without this, just looking at a page could cause a save or a question on
    // leaving it.
    fields->ClearModified();
    canvas->Refresh();
    return true;
}

bool ZKStoryMaker::OpenChapter(const wxString& id, const wxString& templateOverride)
{
    // Comes before any change to pageId, coverShown or entryDate, because saving reads all three
    // and would otherwise file the old page under the new one.
    if (!SaveIfModified())
        return false;
    coverShown = false;
    SelectTemplateFolder(1);
    if (id != pageId)
        SetPageId(id);
    canvas->ClearImage();
    if (mode == MODE_DIARY) {
        const wxDateTime date = ParseDiaryId(id);
        if (date.IsValid()) {
            // Kept for SaveChapter, which adds this day to the model's dates when the page is
            // saved.
            entryDate = date;
            fields->SetEntryDate(date);
        }
    }
    wxXmlNode* chapter = model->FindChapter(id);
    if (!chapter)
        return false;
    templateName = templateOverride.IsEmpty() ? chapter->GetAttribute(wxT("template")) : templateOverride;
    canvas->SetTemplateName(templateName);
    const wxColour colour(chapter->GetAttribute(wxT("color")));
    canvas->SetFrame(chapter->GetAttribute(wxT("frame")));
    fields->ApplyTemplate(false, false);
    // This id is a field number and hides the chapter id of the parameter inside the loop.
    for (int id : {STORY_FIELD_TITLE, STORY_FIELD_AUTHOR, STORY_FIELD_DATE, STORY_FIELD_BODY})
        fields->LoadField(id);
    const wxString image = chapter->GetAttribute(wxT("image"));
    if (!image.IsEmpty())
        canvas->SetImage(image, wxDefaultPosition, wxDefaultSize, false);
    // A chapter has no white fallback as the cover does: a missing or unknown colour leaves the
    // one that is there.
    if (colour.IsOk())
        fields->SetPageColour(colour);
    fields->ClearModified();
    canvas->Refresh();
    return true;
}

bool ZKStoryMaker::OpenFirstPage(const wxString& templateOverride)
{
    // Which page counts as first depends on the mode: a diary opens the entry of today and fails
    // if there is none, while a book opens its last chapter.
    if (mode == MODE_DIARY) {
        const wxDateTime today = wxDateTime::Today();
        for (wxXmlNode* chapter = model->FindProject(projectName) ? model->FindProject(projectName)->GetChildren()
                                                                  : nullptr;
             chapter; chapter = chapter->GetNext()) {
            // A project node can have children other than chapters, so these are passed over.
            if (chapter->GetType() != wxXML_ELEMENT_NODE || chapter->GetName() != wxT("chapter"))
                continue;
            const wxString id = chapter->GetAttribute(wxT("id"));
            const wxDateTime date = ParseDiaryId(id);
            // The parsed dates are compared and not the id texts, which depend on the language
            // they were written in. IsSameDate ignores the time of day.
            if (date.IsValid() && date.IsSameDate(today))
                return OpenChapter(id, templateOverride);
        }
        return false;
    }
    const wxString last = model->GetLastChapterId();
    return !last.IsEmpty() && OpenChapter(last, templateOverride);
}

void ZKStoryMaker::OnNewPage(wxCommandEvent&)
{
    if (mode == MODE_DIARY) {
        datePicker->HighlightEntries();
        // Any result other than 5100 ends here, and no entry is made.
        if (datePicker->ShowModal() != 5100)
            return;
        const wxDateTime date = datePicker->GetSelectedDate();
        if (date.IsValid())
            NewDiaryEntry(date);
        return;
    }
    NewChapter(wxString());
}

bool ZKStoryMaker::NewChapter(const wxString& id)
{
    if (projectName.IsEmpty()) {
        wxMessageBox(_("Oops. No active project."), wxT("Message"), wxOK, this);
        return false;
    }
    // Saving precedes the count so that a page not yet stored is counted. With two chapters stored
    // and "3" still unsaved, the save makes the count 3 and the new id "4"; counting first would
    // give "3" again.
    if (!SaveIfModified())
        return false;
    wxString newId = id;
    if (newId.IsEmpty()) {
        const int count = model->GetChapterCount();
        // A negative count means that the model could give no number, so no id is made up from it.
        if (count < 0)
            return false;
        newId = wxString::Format(wxT("%d"), count + 1);
    }
    // The id is set here because ShowCover(false) does not touch it. ShowCover then has to run
    // before ApplyDefaultTemplate, which chooses by coverShown.
    SetPageId(newId);
    ShowCover(false);
    ApplyDefaultTemplate();
    fields->ApplyTemplate(false, true);
    SaveIfModified();
    return true;
}

bool ZKStoryMaker::NewDiaryEntry(const wxDateTime& date, bool storeAtOnce)
{
    if (projectName.IsEmpty()) {
        wxMessageBox(_("Oops. No active project."), wxT("Message"), wxOK, this);
        return false;
    }
    if (!SaveIfModified())
        return false;
    // Must stay after the save above: SaveChapter passes entryDate to the model, so setting it
    // earlier would record the old page under the new day.
    entryDate = date;
    fields->SetEntryDate(date);
    // A day that has an entry already keeps the id it was stored under, whatever the language then.
    SetPageId(model->GetDateId(date));
    ShowCover(false);
    ApplyDefaultTemplate();
    fields->ApplyTemplate(false, true);
    fields->ShowEntryDate();
    if (storeAtOnce)
        SaveIfModified();
    else
        fields->ClearModified();  // the template's own texts are no edit of the user's
    return true;
}

void ZKStoryMaker::OnDeletePage(wxCommandEvent&)
{
    if (!CanSavePage())
        return;
    if (wxMessageBox(_("Are you sure you want to delete this chapter?"), _("Delete Chapter"),
            wxYES_NO | wxICON_QUESTION, this)
        != wxYES)
        return;
    if (!model->DeleteChapter(pageId))
        return;
    OpenCover(wxString());
    RefreshPageList();
}

bool ZKStoryMaker::ApplyDefaultTemplate()
{
    // Reads coverShown, so ShowCover must have run. It only sets the name; the caller follows with
    // the fields' ApplyTemplate. When there is no default, the former template name stays.
    const wxString name = fields->GetDefaultTemplate(coverShown);
    if (name.IsEmpty())
        return false;
    templateName = name;
    canvas->SetTemplateName(name);
    return true;
}

void ZKStoryMaker::SetPageColour(const wxColour& colour) { fields->SetPageColour(colour); }

// --- templates ---

void ZKStoryMaker::FillTemplateFolders()
{
    wxArrayString names;
    ListStoryTemplateFolders(mode == MODE_DIARY, names);
    templateFolder->Set(names);
    if (!names.IsEmpty())
        templateFolder->SetSelection(0);
}

void ZKStoryMaker::LoadTemplateThumbnails()
{
    const int selection = templateFolder->GetSelection();
    // With nothing selected an empty entry is passed on instead of asking the choice for row -1.
    const wxString entry = selection == wxNOT_FOUND ? wxString() : templateFolder->GetString(static_cast<unsigned>(selection));
    templateTable->LoadFolder(StoryTemplateThumbnailFolder(mode == MODE_DIARY, entry), wxT("*.png"));
    if (templateTable->GetCount() > 0)
        templateTable->SelectItem(0);
}

void ZKStoryMaker::OnTemplateFolder(wxCommandEvent&) { LoadTemplateThumbnails(); }

void ZKStoryMaker::OnImageChosen(wxCommandEvent& event)
{
    const wxString path = event.GetString();
    if (event.GetId() == ID_FRAME_TABLE) {
        // This thumbnail stands for no frame, so an empty path is set in place of its own. The
        // name is compared without regard to case.
        if (wxFileName(path).GetFullName().CmpNoCase(wxT("A_noframe.png")) == 0)
            canvas->SetFrame(wxString());
        else
            canvas->SetFrame(path);
        return;
    }
    if (event.GetId() != ID_TEMPLATE_TABLE)
        return;
    const wxString name = StoryTemplateNameFromThumbnail(path);
    canvas->SetChanged(true);
    // Entry 0 holds cover templates. On the cover, the new name is set before saving so that it is
    // stored with the page. From another page, that page is saved with its own template, and then
    // the cover opens in the chosen one.
    if (templateFolder->GetSelection() == 0) {
        if (coverShown) {
            templateName = name;
            canvas->SetTemplateName(name);
            fields->ApplyTemplate(true, false);
        }
        if (SaveIfModified())
            OpenCover(name);
        return;
    }
    // A page template is applied to the page in place and saved later with its other changes.
    templateName = name;
    canvas->SetTemplateName(name);
    fields->ApplyTemplate(false, false);
}

// --- tabs that depend on the page ---

void ZKStoryMaker::OnTab(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_TAB_PROJECTS:
        SelectTab(ID_TAB_PROJECTS, projectsPanel);
        // Returning to the projects tab reloads the open page from the model; both calls save its
        // edits first. Without a project there is nothing to reload.
        if (!projectName.IsEmpty()) {
            if (coverShown)
                OpenCover(wxString());
            else
                OpenChapter(pageId, wxString());
        }
        break;
    case ID_TAB_LAYOUT:
        SelectTab(ID_TAB_LAYOUT, layoutPanel);
        Layout();
        // The user may have looked through another folder, so the one that fits the page shown is
        // chosen again.
        SelectTemplateFolder(coverShown ? 0 : 1);
        break;
    case ID_TAB_DESIGN:
        SelectTab(ID_TAB_DESIGN, designPanel);
        break;
    case ID_TAB_FRAMES:
        // A page without a frame, or with one that the table does not list, gets the table's first
        // entry selected.
        if (canvas->GetFramePath().IsEmpty() || frameTable->FindItem(canvas->GetFramePath()) < 0)
            frameTable->SelectItem(0);
        SelectTab(ID_TAB_FRAMES, framesPanel);
        break;
    case ID_TAB_PRINT:
        SelectTab(ID_TAB_PRINT, printPanel);
        break;
    default:
        break;
    }
}

// --- text tools ---

void ZKStoryMaker::OnTextTool(wxCommandEvent& event)
{
    // There may be no text field to work on, and the tool then does nothing.
    if (wxRichTextCtrl* field = fields->GetTextTarget())
        ApplyStoryTextTool(*field, event.GetId(), *textTools);
}

void ZKStoryMaker::OnFieldClicked(wxRichTextCtrl* field) { ShowStoryTextState(*textTools, *field); }

// --- saving, printing, closing ---

void ZKStoryMaker::OnSave(wxCommandEvent&) { SaveIfNeeded(false, true); }

void ZKStoryMaker::OnPrint(wxCommandEvent& event)
{
    // The printout reads the saved project: after a failed save it would print the page without the edits.
    if (!SaveIfModified())
        return;
    // The row number is used directly as an index into the paper database, so the choice must list
    // the papers in the database's order.
    const int paper = paperChoice->GetSelection();
    if (paper != wxNOT_FOUND && wxThePrintPaperDatabase) {
        if (wxPrintPaperType* type = wxThePrintPaperDatabase->Item(static_cast<size_t>(paper)))
            printData.SetPaperId(type->GetId());
    }
    printData.SetOrientation(wxPORTRAIT);
    // The printer holds its own copy of the print data from when it was made, so the paper chosen
    // now has to be handed over before each print.
    printer->GetPrintDialogData().SetPrintData(printData);
    printout->SetReferenceSize(canvas->GetSize(), 40, 40);
    // -1 stands for the whole project; otherwise the model turns the page id into the index to
    // print.
    printout->SetPageToPrint(event.GetId() == ID_PRINT_ALL ? -1 : model->GetChapterIndex(pageId));
    // The last argument shows the print dialog first. Print does not take over the printout, which
    // stays with this window for the next time.
    printer->Print(this, printout.get(), true);
}

// False leaves OnClose the right to veto, so a page that could not be saved can keep the window
// open.
void ZKStoryMaker::OnCloseButton(wxCommandEvent&) { Close(false); }

void ZKStoryMaker::OnClose(wxCloseEvent& event)
{
    // A page whose save failed keeps the window open with it.
    if (!PromptedSave() && event.CanVeto()) {
        event.Veto();
        return;
    }
    // Passes the event on to the default handling, which destroys the frame. This is also reached
    // after a failed save if the close cannot be vetoed.
    event.Skip();
}
