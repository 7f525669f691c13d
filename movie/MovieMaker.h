// The movie maker window: the movie projects of the media database, the open project's frames in the
// strip, the selected frame in the preview, the settings panels of the project and its frames, and the
// movie written as an AVI file.
#pragma once
#include <map>
#include <memory>
#include <wx/frame.h>
#include "movie/DBProjectTable.h"

class MMContentItemBase;
class MMProject;
class MMProjectRenderer;
class MMVideoPlayer;
class MovieMakerThumbnailStrip;
class MovieRenderOutcome;
class MovieRenderThread;
class ProgressDialog;
class ZKBitmapButton;
class wxWindowDisabler;
class ZKSlider;
class wxBoxSizer;
class wxCheckBox;
class wxChoice;
class wxColourPickerCtrl;
class wxColourPickerEvent;
class wxListBox;
class wxPanel;
class wxScrollEvent;
class wxStaticText;
class wxTextCtrl;
class wxTimeSpanCtrl;

enum MovieMakerId {
    MM_SHARE_MOVIE_ID = 2,
    MM_ADD_TEXT_ID = 3,
    MM_ROTATE_CCW_ID = 4,
    MM_ROTATE_CW_ID = 5,
    MM_MIRROR_ID = 6,
    MM_REMOVE_FRAME_ID = 7,
    MM_PROJECT_PANEL_ID = 8,
    MM_GENERAL_PANEL_ID = 9,
    MM_TRANSITION_PANEL_ID = 10,
    MM_VIDEO_PANEL_ID = 11,
    MM_PHOTO_PANEL_ID = 12,
    MM_TEXT_PANEL_ID = 13,
    MM_TAB_PROJECTS_ID = 14,
    MM_TAB_SETTINGS_ID = 15,
    MM_TAB_FOOTAGE_ID = 16,
    MM_PROJECT_LIST_ID = 17,
    MM_RENAME_ID = 18,
    MM_SAVE_MOVIE_ID = 19,
    MM_EMAIL_ID = 20,
    MM_YOUTUBE_ID = 21,
    MM_MOVIE_SIZE_CHOICE_ID = 22,
    MM_MUSIC_FILE_ID = 23,
    MM_MUSIC_CHECK_ID = 24,
    MM_MUSIC_BROWSE_ID = 25,
    MM_BG_COLOUR_ID = 26,
    MM_TEXT_COLOUR_ID = 27,
    MM_VOLUME_LABEL_ID = 28,
    MM_VOLUME_SLIDER_ID = 29,
    MM_OVERLAY_ID = 30,
    MM_FONT_FACE_ID = 31,
    MM_FONT_STYLE_ID = 32,
    MM_FONT_SIZE_ID = 33,
    MM_ALIGN_LEFT_ID = 34,
    MM_ALIGN_CENTRE_ID = 35,
    MM_ALIGN_RIGHT_ID = 36,
    MM_TRANSITION_TYPE_ID = 37,
    MM_TRANSITION_LABEL_ID = 38,
    MM_TRANSITION_DURATION_ID = 39,
    MM_PHOTO_FILE_ID = 40,
    MM_PHOTO_DURATION_LABEL_ID = 41,
    MM_PHOTO_DURATION_ID = 42,
    MM_PHOTO_SCALE_LABEL_ID = 43,
    MM_PHOTO_FIT_ID = 44,
    MM_PHOTO_SCALE_ID = 45,
    MM_PHOTO_EFFECT_ID = 46,
    MM_VIDEO_FILE_ID = 47,
    MM_VIDEO_IN_ID = 48,
    MM_VIDEO_OUT_ID = 49,
    MM_VIDEO_RESET_IN_ID = 50,
    MM_VIDEO_RESET_OUT_ID = 51,
    MM_VIDEO_SCALE_LABEL_ID = 52,
    MM_VIDEO_FIT_ID = 53,
    MM_VIDEO_SCALE_ID = 54,
    MM_VIDEO_KEEP_SOUND_ID = 55,
    MM_VIDEO_VOLUME_LABEL_ID = 56,
    MM_VIDEO_VOLUME_ID = 57,
    MM_VIDEO_EFFECT_ID = 58,
    MM_SLIDE_TEXT_ID = 59,
    MM_SLIDE_FACE_ID = 60,
    MM_SLIDE_STYLE_ID = 61,
    MM_SLIDE_SIZE_ID = 62,
    MM_SLIDE_ALIGN_LEFT_ID = 63,
    MM_SLIDE_ALIGN_CENTRE_ID = 64,
    MM_SLIDE_ALIGN_RIGHT_ID = 65,
    MM_SLIDE_COLOUR_ID = 66,
    MM_SLIDE_BG_COLOUR_ID = 67,
    MM_SLIDE_DURATION_LABEL_ID = 68,
    MM_SLIDE_DURATION_ID = 69,
};

class MovieMaker : public wxFrame
{
public:
    // Opens the first listed project.
    explicit MovieMaker(wxWindow* parent);
    ~MovieMaker() override;

    bool OpenProject(MMProject* given = nullptr);
    bool SaveProject();
    bool NewProject();
    MMProject* GetProject() const { return project; }
    bool IsModified() const { return modified; }
    MovieMakerThumbnailStrip* GetStrip() const { return strip; }
    MMVideoPlayer* GetPlayer() const { return player; }
    wxListBox* GetProjectList() const { return projectListBox(); }
    // Saves the project, then writes it as a movie on a worker behind a progress window with Cancel (the
    // file chooser's answer is the path, given ".avi" as the file's true extension); false with a message
    // when the render cannot start. The finished movie joins the library.
    bool SaveMovieTo(const wxString& path);
    bool IsRenderingMovie() const { return renderThread != nullptr; }
    ProgressDialog* GetRenderProgress() const { return renderProgress; }
    // The file the last render wrote or was writing.
    const wxString& GetMoviePath() const { return moviePath; }
    // Stops a running render; its file is removed.
    void CancelMovieRender();
    // The movie's file name for the name chosen: the movies are AVI files, so a name without an extension
    // gets ".avi" and another video format's extension becomes ".avi".
    static wxString MovieFilePath(const wxString& chosen);

    struct ProjectListData;
    struct MovieSizeData;

private:
    void BuildLayout();
    wxPanel* MakePanel(int id);
    ZKSlider* AddSlider(wxPanel* panel, int id, int minimum, int maximum);
    wxStaticText* AddLabel(wxWindow* parent, wxSizer* sizer, const wxString& key, int flags, int border, int id = -1,
                           int proportion = 0);
    ZKBitmapButton* AddButton(wxWindow* parent, wxSizer* sizer, int id, const wxString& bitmap, int flags, int border,
                              const wxString& caption = wxString());
    void AddSeparator(wxPanel* panel);
    void FillFontChoices();
    void FillProjectList();
    void UpdateCommandStates();
    void UpdateItemControls();
    void LoadProjectSettings();
    void LoadSelectedItem();
    void ShowItemPanel(bool show);
    void ShowTab(int id);
    void ItemChanged(bool refreshStrip = false);
    void ProjectChanged();
    void SetSlider(ZKSlider* slider, int value);
    void SelectAlignButton(int first, int id);
    void OnClose(wxCloseEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnSlider(wxScrollEvent& event);
    void OnTimeSpan(wxScrollEvent& event);
    void OnColour(wxColourPickerEvent& event);
    void OnStripSelected(wxCommandEvent& event);
    void OnStripChanged(wxCommandEvent& event);
    void OnProjectSelected();
    void OnRenameProject();
    void OnDeleteProject();
    void OnSaveMovie();
    void OnRenderProgress(wxCommandEvent& event);
    void OnRenderDone(wxCommandEvent& event);
    // Cancels a running render and waits until its worker has ended.
    void StopMovieRender();
    // Lets go of the render's worker, outcome and progress window, and enables the windows again.
    void EndMovieRender();
    void OnAddTextSlide();
    void OnRemoveFrame();
    void ShowStub(const wxString& text);
    void ShowInPlayer(MMContentItemBase* item);
    wxListBox* projectListBox() const { return Control<wxListBox>(MM_PROJECT_LIST_ID); }

    MMProject* project = nullptr;
    DBProjectTable* table = nullptr;
    MovieMakerThumbnailStrip* strip = nullptr;
    MMVideoPlayer* player = nullptr;
    MMProjectRenderer* renderer = nullptr;
    wxBoxSizer* rightColumn = nullptr;
    std::map<int, wxWindow*> controls;
    bool modified = false;
    bool footageMode = false;
    bool loading = false;
    wxBitmap separator;
    // A running render: its worker (until it reports its end), what it leaves, and its progress window
    // with the other windows disabled meanwhile.
    MovieRenderThread* renderThread = nullptr;
    std::shared_ptr<MovieRenderOutcome> renderOutcome;
    ProgressDialog* renderProgress = nullptr;
    std::unique_ptr<wxWindowDisabler> renderDisabler;
    wxString moviePath;

    template <typename T>
    T* Control(int id) const
    {
        auto found = controls.find(id);
        return found == controls.end() ? nullptr : dynamic_cast<T*>(found->second);
    }
};
