/*
 * Runs the movie maker window: it opens, edits, saves and deletes projects and keeps list, frame
 * strip, settings panels and preview in step. One project is open at a time and owned here, while
 * player, renderer and strip only borrow its frames and must be cleared before it is deleted.
 * Selecting a frame fills the panels from it; control events then write edits back, mark the
 * project modified and show the frame again. The loading flag separates these two directions, so
 * filling a control is not taken for an edit. Later steps are often queued, so that they run after
 * the current handler has finished.
 */
#include "movie/MovieMaker.h"
#include "movie/MovieMakerClientData.h"

#include <set>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "app/common/AppResources.h"
#include "app/common/ProgramEvents.h"
#include "library/MediaDatabase.h"
#include "movie/MMContentItems.h"
#include "movie/MMProject.h"
#include "movie/MMProjectRendererMSW.h"
#include "movie/MMVideoPlayer.h"
#include "movie/MovieMakerThumbnailStrip.h"
#include "movie/MovieRenderThread.h"
#include "ui/ZKBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/ZKSlider.h"
#include "ui/wxTimeSpanCtrl.h"

namespace {

const wxChar* const kDefaultName = wxT("New Movie Maker Project");
// Projects open in a movie maker window of this process: a second window on one of them would
// overwrite the first one's frames when it saves.
std::set<int32_t> openProjects;

// The text is a copy, so trimming leaves the caller's string alone; a name made only of spaces
// counts as blank.
bool IsBlank(wxString text) { return text.Trim(true).empty(); }

// A stored number the list has no entry for shows no entry rather than another one.
void SelectEntry(wxChoice* choice, int value)
{
    // A frame without an effect entry in range thus shows an empty choice, and its stored number
    // stays as it is until the user picks one.
    if (choice)
        choice->SetSelection(value >= 0 && value < static_cast<int>(choice->GetCount()) ? value : wxNOT_FOUND);
}

}  // namespace

MovieMaker::MovieMaker(wxWindow* parent) : renderer(new MMProjectRendererMSW())
{
    // When the window cannot be created nothing more is built, which is why the destructor tests
    // table, player and strip before using them.
    if (!wxFrame::Create(parent, 0, _("Movie Maker"), wxDefaultPosition, wxSize(800, 600),
                         wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER,
                         wxT("MovieMaker")))
        return;
    if (AppResources* resources = GetAppResources())
        SetIcon(resources->GetIcon());
    // The parent hears of the window by a queued event sent under the parent's own id; the
    // destructor sends the matching closed event.
    if (parent) {
        auto* opened = new wxCommandEvent(EVT_WIZARD_OPENED, parent->GetId());
        opened->SetEventObject(this);
        wxQueueEvent(parent->GetEventHandler(), opened);
    }
    table = new DBProjectTable(MediaDatabase::Current());
    BuildLayout();
    CentreOnScreen(wxBOTH);
    AttachBitmapSizers(this);
    FillFontChoices();
    Bind(wxEVT_CLOSE_WINDOW, &MovieMaker::OnClose, this);
    Bind(wxEVT_BUTTON, &MovieMaker::OnCommand, this);
    Bind(wxEVT_CHECKBOX, &MovieMaker::OnCommand, this);
    Bind(wxEVT_CHOICE, &MovieMaker::OnCommand, this);
    Bind(wxEVT_LISTBOX, &MovieMaker::OnCommand, this);
    Bind(wxEVT_TEXT, &MovieMaker::OnCommand, this);
    Bind(wxEVT_SCROLL_THUMBTRACK, &MovieMaker::OnSlider, this);
    Bind(wxEVT_SCROLL_THUMBRELEASE, &MovieMaker::OnSlider, this);
    Bind(wxEVT_COLOURPICKER_CHANGED, &MovieMaker::OnColour, this);
    Bind(EVT_MOVIESTRIP_SELECTED, &MovieMaker::OnStripSelected, this);
    Bind(EVT_MOVIESTRIP_CHANGED, &MovieMaker::OnStripChanged, this);
    // Activating a frame sends the play command, which OnPlay turns into a pause when the movie is
    // already running.
    Bind(EVT_CONTENT_ACTIVATED, [this](wxCommandEvent&) {
        wxQueueEvent(player->GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, MM_PLAY_ID));
    });
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
    Bind(EVT_MOVIE_RENDER_PROGRESS, &MovieMaker::OnRenderProgress, this);
    Bind(EVT_MOVIE_RENDER_DONE, &MovieMaker::OnRenderDone, this);
    // The notify event cancels a running render.
    Bind(EVT_WIZARD_NOTIFY, [this](wxCommandEvent&) { CancelMovieRender(); });
    // Must stay last: it may open the first project at once, and that uses the controls, the font
    // lists and the handlers set up above.
    FillProjectList();
}

// Also has to cope with a window that OnClose has already emptied, where table and project are
// null. The order matters: the render stops first, borrowed pointers are cleared next, then the
// project goes, and the renderer last.
MovieMaker::~MovieMaker()
{
    StopMovieRender();
    renderer->Stop();
    if (table) {
        // Only a window destroyed without a completed OnClose still has its table here. There is
        // no way back at this point, so the result of saving is not looked at.
        if (project)
            SaveProject();
        delete table;
        table = nullptr;
    }
    // The player lets go of the frame it shows before the frame goes with the project.
    if (player) {
        ShowInPlayer(nullptr);
        // The player is a child window and outlives this body, so it must not keep a pointer to
        // the renderer deleted below.
        player->SetRenderer(nullptr);
    }
    if (strip)
        strip->SetItems(nullptr);
    if (project)
        openProjects.erase(project->id);
    delete project;
    project = nullptr;
    if (wxWindow* parent = GetParent()) {
        auto* closed = new wxCommandEvent(EVT_WIZARD_CLOSED, parent->GetId());
        closed->SetEventObject(this);
        wxQueueEvent(parent->GetEventHandler(), closed);
    }
    // Deleted only now because clearing the player above still calls it.
    delete renderer;
}

// --- projects ---

void MovieMaker::FillProjectList()
{
    ProjectNameMap names;
    if (!table || !table->GetProjects(names))
        return;
    wxListBox* list = projectListBox();
    list->Clear();
    // Each entry carries its project's id, so the list can be matched to projects without relying
    // on names, which may repeat.
    for (const auto& [id, name] : names)
        list->Append(name, new ProjectListData(id));
    if (list->GetCount() > 0) {
        // Setting the selection in code sends no list event, so the project is opened explicitly.
        list->SetSelection(0);
        OpenProject();
    }
}

// Opens the given project and takes ownership of it, or loads the one selected in the list when
// given is null. Returning false leaves the open project untouched, because nothing is released
// before the new one is at hand. The caller saves the old project first; its unsaved edits are
// dropped here.
bool MovieMaker::OpenProject(MMProject* given)
{
    if (!table)
        return false;
    MMProject* opened = given;
    const bool fromList = !given;
    if (!opened) {
        wxListBox* list = projectListBox();
        const int selection = list->GetSelection();
        if (selection == wxNOT_FOUND)
            return false;
        const int32_t id = static_cast<ProjectListData*>(list->GetClientObject(selection))->id;
        // The project this window already has open is in the set too, so it is let through and may
        // be loaded again.
        if (openProjects.count(id) && !(project && project->id == id)) {
            wxMessageBox(_("This project is open in another Movie Maker window."), _("Message"), wxOK | wxCENTRE, this);
            return false;
        }
        opened = table->LoadProject(id);
        if (!opened)
            return false;
    }
    // Renderer and player hold pointers into the old project's frames, so both are emptied before
    // it is deleted.
    renderer->SetPreviewItem(nullptr);
    ShowInPlayer(nullptr);
    if (project)
        openProjects.erase(project->id);
    delete project;
    project = opened;
    openProjects.insert(project->id);
    renderer->SetBackground(project->BGColor);
    // From here to the reset below, the controls are filled from the project; their handlers see
    // the flag and neither write back nor mark an edit.
    loading = true;
    // The first frame is made current before the strip gets the list and before the selected event
    // is queued.
    if (project->frames->GetCount() > 0)
        project->frames->current = 0;
    strip->SetItems(project->frames);
    auto* sizes = Control<wxChoice>(MM_MOVIE_SIZE_CHOICE_ID);
    int match = wxNOT_FOUND;
    // The first pass looks for the stored size. If the list lacks it, the project is changed to
    // 640 x 480 and the second pass finds that entry; a stored 1000 x 700 therefore takes both
    // passes. If even the default is not listed, the choice shows nothing.
    for (int pass = 0; pass < 2 && match == wxNOT_FOUND; ++pass) {
        for (unsigned i = 0; i < sizes->GetCount(); ++i) {
            auto* data = static_cast<MovieSizeData*>(sizes->GetClientObject(i));
            if (data->width == project->DimensionX && data->height == project->DimensionY)
                match = static_cast<int>(i);
        }
        if (match == wxNOT_FOUND && pass == 0) {
            // A translated text is never a format: the name goes in by replacement.
            wxString text = _("Video size specified in project settings (H x W) is not supported by this version of %s "
                              "and will be changed to default size (640 x 480).");
            text.Replace(wxT("%s"), wxTheApp ? wxTheApp->GetAppDisplayName() : wxString());
            wxMessageBox(text, _("Message"), wxOK | wxCENTRE, this);
            project->DimensionX = 640;
            project->DimensionY = 480;
            modified = true;
        }
    }
    // Remembers the size correction made above, because modified gets a new value below.
    const bool corrected = modified && fromList;
    sizes->SetSelection(match);
    LoadProjectSettings();
    UpdateCommandStates();
    // Queued, so LoadSelectedItem runs after this function has returned and the loading flag is
    // down again.
    if (project->frames->GetCount() > 0)
        wxQueueEvent(GetEventHandler(), new wxCommandEvent(EVT_MOVIESTRIP_SELECTED, 0));
    loading = false;
    // A project from the list starts unmodified unless its size was corrected. One passed in, as
    // by NewProject, starts modified, so that the next save writes it.
    modified = !fromList || corrected;
    if (project->frames->GetCount() == 0)
        ShowInPlayer(nullptr);
    strip->RefreshItems();
    player->SetMovieSize(project->DimensionX, project->DimensionY);
    return true;
}

// Returns true when there is nothing to write as well as after a successful save, so callers can
// treat false as "do not leave this project". Without a project or table it returns false.
bool MovieMaker::SaveProject()
{
    if (!project || !table)
        return false;
    if (!modified)
        return true;
    const bool saved = table->SaveProject(project);
    // While controls are being filled the flag stays set, and a later save writes the project once
    // more.
    if (saved && !loading)
        modified = false;
    return saved;
}

// Saves the open project first and stops if that fails, since opening the new one would drop its
// edits.
bool MovieMaker::NewProject()
{
    if (!table)
        return false;
    if (project && !SaveProject())
        return false;
    wxTextEntryDialog dialog(this, wxT("Enter Project Name"), wxT("Create New Movie Maker Project"), kDefaultName,
                             wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    auto* created = new MMProject();
    // A blank name falls back to the default; any other is taken exactly as typed, with its
    // spaces.
    created->Name = IsBlank(dialog.GetValue()) ? wxString(kDefaultName) : dialog.GetValue();
    // The insert comes before the list entry because the entry needs the id. On failure the
    // project is still owned here and is deleted.
    if (!table->InsertProject(created)) {
        wxMessageBox(wxT("Can't write new project to database"), wxT("Database Error"), wxOK, this);
        delete created;
        return false;
    }
    wxListBox* list = projectListBox();
    list->Append(created->Name, new ProjectListData(created->id));
    list->SetSelection(static_cast<int>(list->GetCount()) - 1);
    // Hands ownership to the window; OpenProject does not fail for a given project once the table
    // exists.
    OpenProject(created);
    return true;
}

void MovieMaker::OnProjectSelected()
{
    if (!project || !table)
        return;
    wxListBox* list = projectListBox();
    const int selection = list->GetSelection();
    // Selecting the project already open does nothing, so a repeated click does not reload it and
    // lose edits.
    if (selection == wxNOT_FOUND || static_cast<ProjectListData*>(list->GetClientObject(selection))->id == project->id)
        return;
    const bool saved = SaveProject();
    if (saved && OpenProject())
        return;
    // The old project could not be saved or the new one not opened. The selection goes back to the
    // project that is still open, so list and panels agree.
    for (unsigned i = 0; i < list->GetCount(); ++i)
        if (static_cast<ProjectListData*>(list->GetClientObject(i))->id == project->id)
            list->SetSelection(static_cast<int>(i));
}

void MovieMaker::OnRenameProject()
{
    wxListBox* list = projectListBox();
    if (!project || !table || list->GetSelection() == wxNOT_FOUND)
        return;
    wxTextEntryDialog dialog(this, wxT("Enter Project Name"), wxT("Rename Movie Maker Project"), project->Name,
                             wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK || IsBlank(dialog.GetValue()))
        return;
    // The list takes the text from the project after the table has accepted the new name; on
    // failure both keep the old one.
    if (table->RenameProject(project, dialog.GetValue()))
        list->SetString(static_cast<unsigned>(list->GetSelection()), project->Name);
}

void MovieMaker::OnDeleteProject()
{
    if (!project || !table)
        return;
    // Deleting cannot be undone.
    wxString question = _("Delete the movie project \"%s\"?");
    question.Replace(wxT("%s"), project->Name);
    if (wxMessageBox(question, _("Confirm Delete"),
                     wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;
    // The database goes first: if it refuses, the window still shows the intact project.
    if (!table->DeleteProject(project->id))
        return;
    // Everything that points into the frames is cleared before the project is deleted, the strip
    // included.
    renderer->SetPreviewItem(nullptr);
    ShowInPlayer(nullptr);
    openProjects.erase(project->id);
    strip->SetItems(nullptr);
    delete project;
    project = nullptr;
    // OpenProject below reads this flag to see whether it corrected the size, so a leftover true
    // would mark the next project as changed.
    modified = false;
    wxListBox* list = projectListBox();
    const int removed = list->GetSelection();
    if (removed != wxNOT_FOUND)
        list->Delete(static_cast<unsigned>(removed));
    const int remaining = static_cast<int>(list->GetCount());
    if (remaining > 0) {
        // The entry that moved up into the gap is selected, or the new last one. With three
        // projects, deleting index 2 leaves two entries and selects 1; deleting index 0 selects 0.
        list->SetSelection(removed >= remaining ? remaining - 1 : std::max(0, removed));
        OpenProject();
    } else {
        UpdateCommandStates();
    }
}

// Adds a slide at the end together with the transition that follows it, as each frame in the list
// has one after it.
void MovieMaker::OnAddTextSlide()
{
    if (!project)
        return;
    project->frames->Insert(new MMCIText(project->DimensionX, project->DimensionY), -1);
    project->frames->Insert(new MMCITransition(), -1);
    // The transition is last, so the slide is the one before it: a list of 4 entries grows to 6
    // and entry 4 becomes current.
    project->frames->current = project->frames->GetCount() - 2;
    strip->NotifyItemsChanged();
    if (!loading) {
        modified = true;
        ShowInPlayer(project->frames->GetCurrentItem());
    }
    // Switches to the footage tab, whose panel is chosen by the current frame's kind, here the new
    // slide.
    wxQueueEvent(GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, MM_TAB_FOOTAGE_ID));
}

// Removes the current frame and its transition. A transition cannot be removed alone, as that
// would break the pairing of the list.
void MovieMaker::OnRemoveFrame()
{
    if (!project || project->frames->GetCount() == 0 || !project->frames->GetCurrentItem() ||
        project->frames->GetCurrentKind() == MM_TRANSITION)
        return;
    if (wxMessageBox(_("Are you sure you want to Delete this Frame from project?"), _("Confirm Delete"),
                     wxYES_NO, this) != wxYES)
        return;
    MMFrameList* frames = project->frames;
    int c = frames->current;
    // The player may be showing this very frame, so it lets go before the frame is removed.
    ShowInPlayer(nullptr);
    frames->RemoveAt(c);
    // A row without its transition after it loads from a damaged project.
    if (c < frames->GetCount() && frames->Item(c)->type == MM_TRANSITION)
        frames->RemoveAt(c);
    // When the last pair went, the frame before it becomes current. Of 6 entries, removing 4 and 5
    // leaves 4, so c becomes 2. An emptied list gives -2, which the next line turns into -1 for
    // none.
    if (c >= frames->GetCount())
        c = frames->GetCount() - 2;
    frames->current = c < 0 ? -1 : c;
    strip->NotifyItemsChanged();
    if (!loading)
        ShowInPlayer(frames->GetCurrentItem());
    // With no frame left there is nothing to load, so only the controls are updated; otherwise the
    // queued event fills the panels.
    if (c < 0)
        UpdateItemControls();
    else
        wxQueueEvent(GetEventHandler(), new wxCommandEvent(EVT_MOVIESTRIP_SELECTED, 0));
}

// The one way by which this window gives the player an item or takes it away with null. It does
// nothing before the player exists.
void MovieMaker::ShowInPlayer(MMContentItemBase* item)
{
    if (!player)
        return;
    // A frame whose file cannot be read shows nothing instead of ending the program.
    try {
        player->SetItem(item);
    } catch (const MMProjectRenderer::MMProjectRendererException& error) {
        // Clearing replaces what the failed call left behind in the player. A second failure is
        // swallowed, and the message tells only the first.
        try {
            player->SetItem(nullptr);
        } catch (const MMProjectRenderer::MMProjectRendererException&) {
        }
        // Shown after the player is cleared, because the message box runs an event loop in which
        // the player may be repainted.
        wxMessageBox(error.GetMessage(), wxT("Error"), wxOK | wxCENTRE, this);
    }
}

void MovieMaker::ShowStub(const wxString& text) { wxMessageBox(text, wxT("Message"), wxOK | wxCENTRE, this); }

// Enables whatever needs an open project; called after a project is opened and after the last one
// is deleted.
void MovieMaker::UpdateCommandStates()
{
    const bool open = project != nullptr;
    for (int id : {static_cast<int>(wxID_SAVE), static_cast<int>(MM_SHARE_MOVIE_ID), static_cast<int>(MM_ADD_TEXT_ID),
                   static_cast<int>(MM_RENAME_ID), static_cast<int>(wxID_DELETE), static_cast<int>(MM_SAVE_MOVIE_ID),
                   static_cast<int>(MM_EMAIL_ID), static_cast<int>(MM_YOUTUBE_ID),
                   static_cast<int>(MM_TAB_SETTINGS_ID), static_cast<int>(MM_TAB_PROJECTS_ID)})
        if (wxWindow* window = Control<wxWindow>(id))
            window->Enable(open);
    // The bottom bar's "New Project" and "Save Project" share ids with the list's buttons.
    for (wxWindow* child : GetChildren())
        if (child->GetId() == wxID_SAVE)
            child->Enable(open);
    strip->Enable(open);
    UpdateItemControls();
}

// Enables the tools that need a frame. It must be called whenever the list may have become empty.
void MovieMaker::UpdateItemControls()
{
    const bool frames = project && project->frames->GetCount() > 0;
    for (int id : {MM_ROTATE_CCW_ID, MM_ROTATE_CW_ID, MM_MIRROR_ID, MM_REMOVE_FRAME_ID, MM_TAB_FOOTAGE_ID})
        if (wxWindow* window = Control<wxWindow>(id))
            window->Enable(frames);
    if (frames)
        return;
    // The footage tab has no panel to show without frames, so the window returns to the project
    // list. The command is queued and goes the same way as a click on the tab.
    if (footageMode)
        wxQueueEvent(GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, MM_TAB_PROJECTS_ID));
    ShowInPlayer(nullptr);
}

// --- panels ---

void MovieMaker::SetSlider(ZKSlider* slider, int value)
{
    if (!slider)
        return;
    slider->SetValue(value);
    // Setting the value in code raises no scroll event, so OnSlider is called directly to update
    // the number beside the slider. It would also store the value as an edit, so callers raise
    // loading first. The value is read back in case the slider has limited it.
    wxScrollEvent event(wxEVT_SCROLL_THUMBRELEASE, slider->GetId(), slider->GetValue());
    event.SetEventObject(slider);
    OnSlider(event);
}

void MovieMaker::SelectAlignButton(int first, int id)
{
    // Relies on the left, centre and right buttons having three consecutive ids from first on;
    // OnCommand relies on the same order.
    for (int k = first; k < first + 3; ++k)
        if (auto* button = Control<ZKBitmapButton>(k))
            button->SetSelected(k == id);
}

// Fills the settings panel from the open project. OpenProject calls it with loading set, which
// keeps the volume slider's handler from marking an edit.
void MovieMaker::LoadProjectSettings()
{
    Control<wxCheckBox>(MM_MUSIC_CHECK_ID)->SetValue(!project->MusicFile.empty());
    const bool music = !project->MusicFile.empty();
    for (int id : {MM_MUSIC_BROWSE_ID, MM_MUSIC_FILE_ID, MM_VOLUME_SLIDER_ID})
        if (wxWindow* window = Control<wxWindow>(id))
            window->Enable(music);
    // ChangeValue, unlike SetValue, sends no text event, so this does not look like typing.
    Control<wxTextCtrl>(MM_MUSIC_FILE_ID)->ChangeValue(music ? wxFileName(project->MusicFile).GetFullName() : wxString());
    SetSlider(Control<ZKSlider>(MM_VOLUME_SLIDER_ID), project->MusicVolume);
    Control<wxTextCtrl>(MM_OVERLAY_ID)->ChangeValue(project->OverlayText);
    // A size or face missing from the list leaves the choice as it was; the project keeps its own
    // font either way.
    auto select = [](wxChoice* choice, const wxString& text) {
        const int found = choice->FindString(text, true);
        if (found != wxNOT_FOUND)
            choice->SetSelection(found);
    };
    select(Control<wxChoice>(MM_FONT_SIZE_ID), wxString::Format(wxT("%i"), project->font.GetPointSize()));
    select(Control<wxChoice>(MM_FONT_FACE_ID), project->font.GetFaceName());
    Control<wxChoice>(MM_FONT_STYLE_ID)->SetSelection(project->GetFontStyle());
    Control<wxColourPickerCtrl>(MM_BG_COLOUR_ID)->SetColour(project->BGColor);
    Control<wxColourPickerCtrl>(MM_TEXT_COLOUR_ID)->SetColour(project->TextColor);
    // Any stored alignment other than 1 or 2 is shown as left. The stored number is not changed by
    // this.
    const int align = project->TextAligment == 1 || project->TextAligment == 2 ? project->TextAligment : 0;
    SelectAlignButton(MM_ALIGN_LEFT_ID, MM_ALIGN_LEFT_ID + align);
}

// Copies the current frame into the panel for its kind, then shows the frame in the player.
// Sliders go through SetSlider so that their labels follow, with loading keeping the frame itself
// unchanged.
void MovieMaker::LoadSelectedItem()
{
    if (!project || !project->frames->GetCurrentItem())
        return;
    loading = true;
    MMContentItemBase* item = project->frames->GetCurrentItem();
    if (wxWindow* remove = Control<wxWindow>(MM_REMOVE_FRAME_ID))
        remove->Enable(item->type != MM_TRANSITION);
    switch (item->type) {
    case MM_PHOTO: {
        auto* photo = static_cast<MMCIPhoto*>(item);
        Control<wxStaticText>(MM_PHOTO_FILE_ID)->SetLabel(wxFileName(photo->GetFilePath()).GetFullName());
        Control<wxCheckBox>(MM_PHOTO_FIT_ID)->SetValue(photo->ScaleToFit);
        SetSlider(Control<ZKSlider>(MM_PHOTO_SCALE_ID), photo->Scale);
        SetSlider(Control<ZKSlider>(MM_PHOTO_DURATION_ID), photo->GetDuration());
        SelectEntry(Control<wxChoice>(MM_PHOTO_EFFECT_ID), photo->Effect);
        break;
    }
    case MM_VIDEO: {
        auto* video = static_cast<MMCIVideo*>(item);
        // The clip length comes in seconds while In and Out are milliseconds.
        const int64_t length = static_cast<int64_t>(video->ClipLength()) * 1000;
        Control<wxStaticText>(MM_VIDEO_FILE_ID)->SetLabel(wxFileName(video->GetFilePath()).GetFullName());
        // Each end limits the other, so In cannot pass Out. For a 60 second clip with In 5000 and
        // Out 20000, the start ranges over 0 to 20000 and the end over 5000 to 60000.
        Control<wxTimeSpanCtrl>(MM_VIDEO_IN_ID)->SetRangeAndValue(video->In, 0, video->Out);
        Control<wxTimeSpanCtrl>(MM_VIDEO_OUT_ID)->SetRangeAndValue(video->Out, video->In, length);
        Control<wxCheckBox>(MM_VIDEO_FIT_ID)->SetValue(video->ScaleToFit);
        SetSlider(Control<ZKSlider>(MM_VIDEO_SCALE_ID), video->Scale);
        Control<wxCheckBox>(MM_VIDEO_KEEP_SOUND_ID)->SetValue(video->MKeepOriginal);
        SetSlider(Control<ZKSlider>(MM_VIDEO_VOLUME_ID), video->MVolume);
        SelectEntry(Control<wxChoice>(MM_VIDEO_EFFECT_ID), video->Effect);
        break;
    }
    case MM_TEXT: {
        auto* slide = static_cast<MMCIText*>(item);
        Control<wxTextCtrl>(MM_SLIDE_TEXT_ID)->ChangeValue(slide->text);
        slide->SetDirty();
        wxChoice* face = Control<wxChoice>(MM_SLIDE_FACE_ID);
        const int found = face->FindString(slide->font.GetFaceName(), true);
        if (found != wxNOT_FOUND)
            face->SetSelection(found);
        Control<wxChoice>(MM_SLIDE_STYLE_ID)->SetSelection(slide->GetFontStyle());
        wxChoice* size = Control<wxChoice>(MM_SLIDE_SIZE_ID);
        size->SetSelection(size->FindString(wxString::Format(wxT("%i"), slide->font.GetPointSize()), true));
        const int align = slide->alignment == 1 || slide->alignment == 2 ? slide->alignment : 0;
        SelectAlignButton(MM_SLIDE_ALIGN_LEFT_ID, MM_SLIDE_ALIGN_LEFT_ID + align);
        Control<wxColourPickerCtrl>(MM_SLIDE_BG_COLOUR_ID)->SetColour(slide->bgColour);
        Control<wxColourPickerCtrl>(MM_SLIDE_COLOUR_ID)->SetColour(slide->colour);
        SetSlider(Control<ZKSlider>(MM_SLIDE_DURATION_ID), slide->GetDuration());
        break;
    }
    case MM_TRANSITION: {
        auto* transition = static_cast<MMCITransition*>(item);
        SetSlider(Control<ZKSlider>(MM_TRANSITION_DURATION_ID), transition->GetDuration());
        // The type is used as a list index from 0 to 7; any other stored number selects nothing.
        Control<wxListBox>(MM_TRANSITION_TYPE_ID)->SetSelection(transition->TType >= 0 && transition->TType < 8
                                                                    ? transition->TType
                                                                    : wxNOT_FOUND);
        break;
    }
    default:
        break;
    }
    // On the other tabs the panels stay hidden; only the controls in them have been filled.
    if (footageMode) {
        ShowItemPanel(true);
        rightColumn->Layout();
        Layout();
    }
    // Lowered before the player gets the frame, because a failure there opens a message box, and
    // edits made after it must count again.
    loading = false;
    strip->RefreshItems();
    ShowInPlayer(item);
}

void MovieMaker::ShowItemPanel(bool show)
{
    // All four are hidden first, so a change of kind cannot leave two panels showing.
    for (int id : {MM_TRANSITION_PANEL_ID, MM_VIDEO_PANEL_ID, MM_PHOTO_PANEL_ID, MM_TEXT_PANEL_ID})
        controls[id]->Hide();
    // LoadSelectedItem reads this to swap the panel when another frame is selected.
    footageMode = show;
    if (!show || !project || !project->frames->GetCurrentItem())
        return;
    // Indexed by the frame's kind from 1 to 4, with entry 0 only filling the gap. The order has to
    // follow the values of the kind constants.
    const int panels[] = {0, MM_PHOTO_PANEL_ID, MM_VIDEO_PANEL_ID, MM_TEXT_PANEL_ID, MM_TRANSITION_PANEL_ID};
    const int kind = project->frames->GetCurrentKind();
    if (kind >= 1 && kind <= 4)
        controls[panels[kind]]->Show();
}

void MovieMaker::ShowTab(int id)
{
    if (id == MM_TAB_FOOTAGE_ID) {
        controls[MM_PROJECT_PANEL_ID]->Hide();
        controls[MM_GENERAL_PANEL_ID]->Hide();
        ShowItemPanel(true);
    } else {
        // Walks all ids from the project panel to the text panel, so they must stay consecutive.
        // Just the project list or the general settings panel ends up visible.
        for (int panel = MM_PROJECT_PANEL_ID; panel <= MM_TEXT_PANEL_ID; ++panel)
            controls[panel]->Show(panel == (id == MM_TAB_PROJECTS_ID ? MM_PROJECT_PANEL_ID : MM_GENERAL_PANEL_ID));
        footageMode = false;
    }
    for (int tab = MM_TAB_PROJECTS_ID; tab <= MM_TAB_FOOTAGE_ID; ++tab)
        if (auto* button = Control<ZKBitmapButton>(tab))
            button->SetSelected(tab == id);
    // The column arranges its changed panels first, then the window arranges the column.
    rightColumn->Layout();
    Layout();
}

// An edit of the selected frame: counted and previewed unless the window is filling its controls.
void MovieMaker::ItemChanged(bool refreshStrip)
{
    // Showing the frame again goes through the player's SetItem, so each edit stops playback and
    // returns to the start.
    if (!loading) {
        modified = true;
        ShowInPlayer(project->frames->GetCurrentItem());
    }
    // The strip is redrawn even while loading; callers ask for it when the edit changes how the
    // frame's thumbnail looks, as with slides.
    if (refreshStrip)
        strip->RefreshItems();
}

// The counterpart of ItemChanged for settings of the whole project. The current frame is shown
// again here too, and may be null in a project without frames.
void MovieMaker::ProjectChanged()
{
    if (!loading) {
        modified = true;
        ShowInPlayer(project->frames->GetCurrentItem());
    }
}


// Handles buttons, checks, choices, lists and text fields by id in two steps: first the commands
// that look after a missing project themselves, then the settings, which need one. Ids found in
// neither are skipped on to other handlers.
void MovieMaker::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    MMContentItemBase* item = project ? project->frames->GetCurrentItem() : nullptr;
    const int kind = item ? item->type : 0;
    // At most one of these pointers is set, and only if the current frame is of that kind. The
    // cases below test them, so an event from another kind's panel changes nothing.
    auto* slide = kind == MM_TEXT ? static_cast<MMCIText*>(item) : nullptr;
    auto* video = kind == MM_VIDEO ? static_cast<MMCIVideo*>(item) : nullptr;
    auto* photo = kind == MM_PHOTO ? static_cast<MMCIPhoto*>(item) : nullptr;
    const wxEventType type = event.GetEventType();
    // Only what the user changes is written: filling the panels from a frame leaves the frame as it is.
    const bool userEdit = !loading;
    switch (id) {
    case wxID_NEW:
        NewProject();
        return;
    case wxID_SAVE:
        if (project && table && modified && table->SaveProject(project) && !loading)
            modified = false;
        return;
    case wxID_CANCEL:
        // Asks for a normal close, so OnClose can still keep the window open when saving fails.
        Close(false);
        return;
    case MM_PROJECT_LIST_ID:
        if (type == wxEVT_LISTBOX)
            OnProjectSelected();
        return;
    case MM_RENAME_ID:
        OnRenameProject();
        return;
    case wxID_DELETE:
        OnDeleteProject();
        return;
    case MM_SAVE_MOVIE_ID:
        OnSaveMovie();
        return;
    case MM_EMAIL_ID:
        if (project)
            ShowStub(wxT("OnProjectEmail"));
        return;
    case MM_YOUTUBE_ID:
        if (project)
            ShowStub(wxT("OnProjectUploadYouTube"));
        return;
    case MM_SHARE_MOVIE_ID:
        ShowStub(wxT("OnShareMovieClick"));
        return;
    case MM_ADD_TEXT_ID:
        OnAddTextSlide();
        return;
    case MM_ROTATE_CCW_ID:
        if (project)
            ShowStub(wxT("OnRotateCCW "));
        return;
    case MM_ROTATE_CW_ID:
        if (project)
            ShowStub(wxT("OnRotateCW"));
        return;
    case MM_MIRROR_ID:
        if (project)
            ShowStub(wxT("OnMirrow "));
        return;
    case MM_REMOVE_FRAME_ID:
        OnRemoveFrame();
        return;
    case MM_TAB_PROJECTS_ID:
    case MM_TAB_SETTINGS_ID:
    case MM_TAB_FOOTAGE_ID:
        ShowTab(id);
        return;
    default:
        break;
    }
    // Everything below writes to the project.
    if (!project) {
        event.Skip();
        return;
    }
    switch (id) {
    case MM_MOVIE_SIZE_CHOICE_ID: {
        auto* sizes = Control<wxChoice>(MM_MOVIE_SIZE_CHOICE_ID);
        if (sizes->GetSelection() == wxNOT_FOUND)
            return;
        auto* data = static_cast<MovieSizeData*>(sizes->GetClientObject(static_cast<unsigned>(sizes->GetSelection())));
        project->DimensionX = data->width;
        project->DimensionY = data->height;
        ProjectChanged();
        player->SetMovieSize(data->width, data->height);
        return;
    }
    case MM_MUSIC_CHECK_ID: {
        const bool checked = Control<wxCheckBox>(MM_MUSIC_CHECK_ID)->GetValue();
        // Unticking removes the music from the project. Ticking only enables the controls, and the
        // file follows from the browse button.
        if (!checked) {
            project->MusicFile.clear();
            Control<wxTextCtrl>(MM_MUSIC_FILE_ID)->ChangeValue(wxString());
        }
        for (int control : {MM_MUSIC_BROWSE_ID, MM_MUSIC_FILE_ID, MM_VOLUME_SLIDER_ID})
            if (wxWindow* window = Control<wxWindow>(control))
                window->Enable(checked);
        ProjectChanged();
        return;
    }
    case MM_MUSIC_BROWSE_ID: {
        wxFileDialog dialog(this, wxT("Choose a music file to open"), project->MusicFile, wxEmptyString,
                            wxT("All files | *.*"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return;
        project->MusicFile = dialog.GetPath();
        Control<wxTextCtrl>(MM_MUSIC_FILE_ID)->ChangeValue(wxFileName(project->MusicFile).GetFullName());
        ProjectChanged();
        return;
    }
    case MM_OVERLAY_ID:
        if (type == wxEVT_TEXT && userEdit) {
            project->OverlayText = Control<wxTextCtrl>(MM_OVERLAY_ID)->GetValue();
            ProjectChanged();
        }
        return;
    case MM_FONT_FACE_ID:
        project->font.SetFaceName(Control<wxChoice>(id)->GetStringSelection());
        ProjectChanged();
        return;
    case MM_FONT_STYLE_ID:
        project->SetFontStyle(Control<wxChoice>(id)->GetSelection());
        ProjectChanged();
        return;
    case MM_FONT_SIZE_ID: {
        long size = 0;
        // Only a whole number above 0 is accepted; otherwise the font keeps its size.
        if (Control<wxChoice>(id)->GetStringSelection().ToLong(&size, 10) && size > 0)
            project->font.SetPointSize(static_cast<int>(size));
        ProjectChanged();
        return;
    }
    case MM_ALIGN_LEFT_ID:
    case MM_ALIGN_CENTRE_ID:
    case MM_ALIGN_RIGHT_ID:
        // The consecutive button ids give the stored number: 0 for left, 1 for centre, 2 for
        // right.
        project->TextAligment = id - MM_ALIGN_LEFT_ID;
        SelectAlignButton(MM_ALIGN_LEFT_ID, id);
        ProjectChanged();
        return;
    case MM_TRANSITION_TYPE_ID:
        // The type is stored only when the user picks it from the list while a transition is
        // current.
        if (kind == MM_TRANSITION && userEdit && type == wxEVT_LISTBOX) {
            static_cast<MMCITransition*>(item)->TType = Control<wxListBox>(id)->GetSelection();
            ItemChanged();
        }
        return;
    case MM_PHOTO_FIT_ID:
        if (photo && userEdit) {
            photo->ScaleToFit = Control<wxCheckBox>(id)->GetValue();
            ItemChanged();
        }
        return;
    case MM_PHOTO_EFFECT_ID:
        if (photo && userEdit) {
            photo->Effect = Control<wxChoice>(id)->GetSelection();
            ItemChanged();
        }
        return;
    case MM_VIDEO_FIT_ID:
        if (video && userEdit) {
            video->ScaleToFit = Control<wxCheckBox>(id)->GetValue();
            ItemChanged();
        }
        return;
    case MM_VIDEO_KEEP_SOUND_ID:
        if (video && userEdit) {
            video->MKeepOriginal = Control<wxCheckBox>(id)->GetValue();
            ItemChanged();
        }
        return;
    case MM_VIDEO_EFFECT_ID:
        if (video && userEdit) {
            video->Effect = Control<wxChoice>(id)->GetSelection();
            ItemChanged();
        }
        return;
    case MM_VIDEO_RESET_IN_ID:
    case MM_VIDEO_RESET_OUT_ID:
        if (video) {
            const int64_t length = static_cast<int64_t>(video->ClipLength()) * 1000;
            // Each reset moves one end and then renews both ranges. For a 60 second clip cut to
            // 5000 to 20000, resetting the start gives 0 to 20000 and lets the end go down to 0;
            // resetting the end gives 5000 to 60000 and lets the start go up to 60000.
            if (id == MM_VIDEO_RESET_IN_ID) {
                video->In = 0;
                Control<wxTimeSpanCtrl>(MM_VIDEO_IN_ID)->SetRangeAndValue(0, 0, video->Out);
                Control<wxTimeSpanCtrl>(MM_VIDEO_OUT_ID)->SetRangeAndValue(video->Out, 0, length);
            } else {
                video->Out = length;
                Control<wxTimeSpanCtrl>(MM_VIDEO_OUT_ID)->SetRangeAndValue(length, video->In, length);
                Control<wxTimeSpanCtrl>(MM_VIDEO_IN_ID)->SetRangeAndValue(video->In, 0, length);
            }
            ItemChanged();
        }
        return;
    case MM_SLIDE_TEXT_ID:
        if (slide && userEdit && type == wxEVT_TEXT) {
            slide->text = Control<wxTextCtrl>(id)->GetValue();
            slide->SetDirty();
            // True also redraws the strip, since the slide's own picture has changed.
            ItemChanged(true);
        }
        return;
    case MM_SLIDE_FACE_ID:
        if (slide && userEdit) {
            slide->font.SetFaceName(Control<wxChoice>(id)->GetStringSelection());
            slide->SetDirty();
            ItemChanged(true);
        }
        return;
    case MM_SLIDE_STYLE_ID:
        if (slide && userEdit) {
            slide->SetFontStyle(Control<wxChoice>(id)->GetSelection());
            ItemChanged(true);
        }
        return;
    case MM_SLIDE_SIZE_ID:
        if (slide && userEdit) {
            long size = 0;
            if (Control<wxChoice>(id)->GetStringSelection().ToLong(&size, 10) && size > 0)
                slide->font.SetPointSize(static_cast<int>(size));
            slide->SetDirty();
            ItemChanged(true);
        }
        return;
    case MM_SLIDE_ALIGN_LEFT_ID:
    case MM_SLIDE_ALIGN_CENTRE_ID:
    case MM_SLIDE_ALIGN_RIGHT_ID:
        if (slide) {
            slide->alignment = id - MM_SLIDE_ALIGN_LEFT_ID;
            slide->SetDirty();
            SelectAlignButton(MM_SLIDE_ALIGN_LEFT_ID, id);
            ItemChanged(true);
        }
        return;
    default:
        event.Skip();
    }
}

// Handles the sliders both while dragged and on release, and is also called by SetSlider. The
// label follows in either case; the value is stored only for a user's edit on a frame of the
// matching kind.
void MovieMaker::OnSlider(wxScrollEvent& event)
{
    const int id = event.GetId();
    auto* slider = Control<ZKSlider>(id);
    // The time fields send the same scroll events but are not sliders, so they are passed on to
    // OnTimeSpan.
    if (!slider) {
        OnTimeSpan(event);
        return;
    }
    const int value = slider->GetValue();
    MMContentItemBase* item = project ? project->frames->GetCurrentItem() : nullptr;
    const int kind = item ? item->type : 0;
    const bool userEdit = !loading;
    auto label = [&](int labelId, const wxString& text) {
        if (auto* window = Control<wxStaticText>(labelId)) {
            window->SetLabel(text);
            // A text of another width, such as "9 %" becoming "10 %", needs its panel laid out
            // again.
            if (window->GetParent())
                window->GetParent()->Layout();
        }
    };
    const wxString percent = wxString::Format(wxT("%i %%"), value);
    const wxString plain = wxString::Format(wxT("%i"), value);
    switch (id) {
    case MM_VOLUME_SLIDER_ID:
        label(MM_VOLUME_LABEL_ID, percent);
        // A value outside 0 to 100 appears in the label but is not stored.
        if (project && userEdit && value >= 0 && value <= 100) {
            project->MusicVolume = value;
            ProjectChanged();
        }
        return;
    case MM_TRANSITION_DURATION_ID:
        label(MM_TRANSITION_LABEL_ID, plain);
        if (kind == MM_TRANSITION && userEdit) {
            static_cast<MMCITransition*>(item)->Duration = value;
            ItemChanged();
        }
        return;
    case MM_PHOTO_DURATION_ID:
        label(MM_PHOTO_DURATION_LABEL_ID, plain);
        if (kind == MM_PHOTO && userEdit) {
            static_cast<MMCIPhoto*>(item)->Duration = value;
            ItemChanged();
        }
        return;
    case MM_PHOTO_SCALE_ID:
        label(MM_PHOTO_SCALE_LABEL_ID, percent);
        if (kind == MM_PHOTO && userEdit) {
            static_cast<MMCIPhoto*>(item)->Scale = value;
            ItemChanged();
        }
        return;
    case MM_VIDEO_SCALE_ID:
        label(MM_VIDEO_SCALE_LABEL_ID, percent);
        if (kind == MM_VIDEO && userEdit) {
            static_cast<MMCIVideo*>(item)->Scale = value;
            ItemChanged();
        }
        return;
    case MM_VIDEO_VOLUME_ID:
        label(MM_VIDEO_VOLUME_LABEL_ID, percent);
        if (kind == MM_VIDEO && userEdit) {
            static_cast<MMCIVideo*>(item)->MVolume = value;
            ItemChanged();
        }
        return;
    case MM_SLIDE_DURATION_ID:
        label(MM_SLIDE_DURATION_LABEL_ID, plain);
        if (kind == MM_TEXT && userEdit) {
            static_cast<MMCIText*>(item)->Duration = value;
            static_cast<MMCIText*>(item)->SetDirty();
            ItemChanged();
        }
        return;
    default:
        event.Skip();
    }
}

// Stores a changed start or end of the current video and adjusts the opposite field's limits, so
// that In stays at or below Out.
void MovieMaker::OnTimeSpan(wxScrollEvent& event)
{
    const int id = event.GetId();
    event.Skip();
    // Only the tracking event counts. Changes made while the panel is being filled, and events for
    // a frame that is not a video, are left alone.
    if (event.GetEventType() != wxEVT_SCROLL_THUMBTRACK || (id != MM_VIDEO_IN_ID && id != MM_VIDEO_OUT_ID) || !project ||
        project->frames->GetCurrentKind() != MM_VIDEO || loading)
        return;
    auto* video = static_cast<MMCIVideo*>(project->frames->GetCurrentItem());
    const int64_t length = static_cast<int64_t>(video->ClipLength()) * 1000;
    auto* in = Control<wxTimeSpanCtrl>(MM_VIDEO_IN_ID);
    auto* out = Control<wxTimeSpanCtrl>(MM_VIDEO_OUT_ID);
    if (id == MM_VIDEO_IN_ID) {
        video->In = in->GetTimeSpan().GetMilliseconds().GetValue();
        // The new start becomes the lowest end allowed: In moved to 8000 in a 60 second clip lets
        // Out range over 8000 to 60000.
        out->SetRangeAndValue(video->Out, video->In, length);
    } else {
        video->Out = out->GetTimeSpan().GetMilliseconds().GetValue();
        in->SetRangeAndValue(video->In, 0, video->Out);
    }
    ItemChanged();
}

void MovieMaker::OnColour(wxColourPickerEvent& event)
{
    if (!project)
        return;
    MMContentItemBase* item = project->frames->GetCurrentItem();
    // Null unless a text slide is current, which the two slide colour cases test.
    auto* slide = item && item->type == MM_TEXT ? static_cast<MMCIText*>(item) : nullptr;
    switch (event.GetId()) {
    case MM_BG_COLOUR_ID:
        project->SetBGColor(event.GetColour());
        // The renderer keeps its own background, so it is told before ProjectChanged shows the
        // frame again.
        renderer->SetBackground(project->BGColor);
        ProjectChanged();
        break;
    case MM_TEXT_COLOUR_ID:
        project->SetTextColor(event.GetColour());
        ProjectChanged();
        break;
    case MM_SLIDE_COLOUR_ID:
        if (slide) {
            slide->SetColor(event.GetColour());
            ItemChanged(true);
        }
        break;
    case MM_SLIDE_BG_COLOUR_ID:
        if (slide) {
            slide->SetBGColor(event.GetColour());
            ItemChanged(true);
        }
        break;
    default:
        break;
    }
}

void MovieMaker::OnStripSelected(wxCommandEvent&)
{
    // The event may have been queued before the frames were removed or the project closed, so both
    // are tested again.
    if (project && project->frames->GetCount() > 0)
        LoadSelectedItem();
}

// Follows changes the user makes to the strip's list. When it has become empty, UpdateItemControls
// clears the preview and there is no frame to load.
void MovieMaker::OnStripChanged(wxCommandEvent&)
{
    if (!project)
        return;
    if (!loading) {
        modified = true;
        ShowInPlayer(project->frames->GetCurrentItem());
    }
    UpdateItemControls();
    if (project->frames->GetCount() > 0)
        LoadSelectedItem();
}

// Saves and releases everything while the window still exists. Afterwards table and project are
// null, which tells the destructor that there is nothing left to save.
void MovieMaker::OnClose(wxCloseEvent& event)
{
    // Closing stops the movie being written; what was written of it goes.
    StopMovieRender();
    // If saving fails the user may choose to stay. Nothing has been released yet at this point, so
    // the project is still complete for another try.
    if (project && !SaveProject()) {
        if (wxMessageBox(wxT("Can't save project, exit without saving?"), wxT("Error"), wxYES_NO | wxICON_QUESTION,
                         this) != wxYES) {
            if (event.CanVeto())
                event.Veto();
            return;
        }
    }
    renderer->Stop();
    delete table;
    table = nullptr;
    if (project)
        openProjects.erase(project->id);
    // Player and strip let go of the frames before the project is deleted, since the window itself
    // is destroyed later.
    ShowInPlayer(nullptr);
    strip->SetItems(nullptr);
    delete project;
    project = nullptr;
    // Passes the event on to the default handler, which destroys the frame.
    event.Skip();
}
