// The videos page: the thumbnail grid with its small player, the single video view and the details
// list over one content list, the one media control they share, and the page's commands (views,
// snapshot, movie maker, delete, uploads). Leaving the page or losing the drive of the playing video
// pauses it.
#pragma once
#include <functional>

#include "ui/content/EnvelopeBase.h"
#include "views/VideoPlaybackContext.h"

class DetailsVideoControl;
class SingleVideoControl;
class ThumbnailVideoControl;
class wxMediaCtrl;

class VideoEnvelope : public EnvelopeBase
{
public:
    VideoEnvelope(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0,
                  const wxString& name = wxT("VideoEnvelope"));
    ~VideoEnvelope() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0,
                const wxString& name = wxT("VideoEnvelope")) override;
    void ShowNodeContent(ContentItemList* list) override;
    // The movie maker lives above the pages: it registers how its window opens over a page.
    using MovieMakerOpener = std::function<void(wxWindow* page)>;
    static void SetMovieMakerOpener(MovieMakerOpener opener);
    void Activate() override;
    void Deactivate() override;
    void UpdateMenus() override;

    // The media control's state: 0 stopped, 1 paused, 2 playing; 0 without a control.
    int GetPlayerState() const;

    ThumbnailVideoControl* GetThumbnailView() const { return thumbnails; }
    SingleVideoControl* GetSingleView() const { return single; }
    DetailsVideoControl* GetDetailsView() const { return details; }
    wxMediaCtrl* GetMediaControl() const { return playback.media; }
    const VideoPlaybackContext& GetPlayback() const { return playback; }

    // The page's commands, as their tools and menu items run them.
    void ShowView(int viewId);
    void TakeSnapshot();
    void DeleteVideos();
    void PauseCurrentView();

private:
    void LayOutViews(const wxSize& size);
    void ShowViewSelected(int viewId);
    void SendCommandWord(const wxString& word);

    void OnSize(wxSizeEvent& event);
    void OnContentActivated(wxCommandEvent& event);
    void OnViewCommand(wxCommandEvent& event);
    void OnSnapshot(wxCommandEvent& event);
    void OnMovieMaker(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnUpload(wxCommandEvent& event);
    void OnPlayerMenu(wxCommandEvent& event);
    void OnVideoNotify(wxCommandEvent& event);
    void OnVideoCommand(wxCommandEvent& event);
    void OnMediaFocus(wxFocusEvent& event);
    void OnUpdatePlay(wxUpdateUIEvent& event);
    void OnUpdatePause(wxUpdateUIEvent& event);
    void OnUpdateDelete(wxUpdateUIEvent& event);
    void OnUpdateSnapshot(wxUpdateUIEvent& event);

    ThumbnailVideoControl* thumbnails = nullptr;
    SingleVideoControl* single = nullptr;
    DetailsVideoControl* details = nullptr;
    VideoPlaybackContext playback;
    wxRect viewRect;
};
