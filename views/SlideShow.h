// The slide show's settings window: a photo wizard with the time each photo shows and a music file;
// Play starts the full-screen player, which reports its end back here.
#pragma once

#include "views/PhotoWizardBase.h"

class ContentItemList;
class SlideShowPlayer;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

constexpr int kSlideShowIntervalId = 10001;
constexpr int kSlideShowMusicId = 10003;
constexpr int kSlideShowBrowseId = 10004;
constexpr int kSlideShowAskId = 10005;
constexpr int kSlideShowCancelId = 5101;
constexpr int kSlideShowPlayId = 10007;

class SlideShow : public PhotoWizardBase
{
public:
    SlideShow(ContentItemList* list, wxWindow* parent, wxWindowID id, const wxString& caption,
              const wxString& title, const wxPoint& position, const wxSize& size, long style,
              const wxString& name);

    // The slide show of the list with its standard window (id, caption, size and style), handed to
    // DisposeWizardFrame; the window, or null when it was not made (also when the show started at once).
    static SlideShow* Open(ContentItemList* list, wxWindow* parent);

    void OnLanguageChanged() override;

    // Starts the player with the chosen interval and music; false with nothing to show.
    bool Play();
    // Puts a chosen music file into the field; false (and says so) for one that is no music.
    bool ChooseMusic(const wxString& path);

    SlideShowPlayer* GetPlayer() const { return player; }
    wxChoice* GetIntervalChoice() const { return interval; }
    wxTextCtrl* GetMusicField() const { return music; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void BuildLayout();
    void OnInterval(wxCommandEvent& event);
    void OnAsk(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnPlay(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnPlayerEnded(wxCommandEvent& event);
    void FillIntervals();

    wxChoice* interval;
    wxTextCtrl* music;
    wxCheckBox* ask;
    SlideShowPlayer* player;
};
