/*
 * Collects the interval and the music for a slide show and starts the full-screen player with
 * them. The constructor either starts a player at once and makes no window, or builds the controls
 * and binds their events. The interval and the choice to show this window are kept in the
 * program's config, which the next construction reads. Play passes this window to the player as
 * its owner; the player's end comes back as a queued event, on which OnPlayerEnded destroys the
 * player and so allows another Play.
 */
#include "views/SlideShow.h"

#include <algorithm>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/common/FileTypes.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItemList.h"
#include "ui/DialogLayout.h"
#include "ui/SkinControlRows.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/wxTrnspStaticText.h"
#include "views/SlideShowPlayer.h"
#include "views/ThumbnailStrip.h"

namespace {

// Only marked for translation here; FillIntervals translates them, so a language change can fill
// the list anew. The position plus one is the number of seconds.
const char* const kIntervals[7] = {wxTRANSLATE("One Second"), wxTRANSLATE("Two Seconds"), wxTRANSLATE("Three Seconds"),
    wxTRANSLATE("Four Seconds"), wxTRANSLATE("Five Seconds"), wxTRANSLATE("Six Seconds"), wxTRANSLATE("Seven Seconds")};
// A position in the list, so 4 selects "Five Seconds". The constant below is in seconds, as the
// player takes it.
constexpr int kDefaultEntry = 4;
constexpr int kImmediateInterval = 4;

}  // namespace

// On either early return there is no window and the control pointers stay null, so later code must
// test them or the window handle first.
SlideShow::SlideShow(ContentItemList* list, wxWindow* parent, wxWindowID id, const wxString& caption,
                     const wxString& title, const wxPoint& position, const wxSize& size, long style,
                     const wxString& name)
    : interval(nullptr), music(nullptr), ask(nullptr), player(nullptr)
{
    (void)title;
    ResetState();
    SetItems(list, 1, false);
    bool showSettings = true;
    if (wxConfigBase* config = wxConfigBase::Get())
        config->Read(wxT("/Slideshow/ShowDlg"), &showSettings, true);
    // With an empty list the settings window opens even when the config says to skip it, and Play
    // then reports that there are no photos.
    if (!showSettings && itemList && itemList->GetCount() > 0) {
        // Straight to the show: the player lives on its own, as there is no settings window to tell.
        SlideShowPlayer* direct = new SlideShowPlayer(itemList, parent, nullptr, kImmediateInterval, wxString());
        (void)direct;
        return;
    }
    if (!Create(parent, id, caption, position, size, style, name))
        return;
    BuildLayout();
    // The config holds seconds, not the list position: 5 selects position 4, and 12 is cut to 7
    // and selects position 6. A missing, zero or negative value leaves the default from
    // FillIntervals.
    long stored = 0;
    if (wxConfigBase* config = wxConfigBase::Get())
        if (config->Read(wxT("/Slideshow/Interval"), &stored) && stored > 0)
            // A value beyond the seven choices selects the longest rather than nothing.
            interval->SetSelection(static_cast<int>(std::min<long>(stored, 7)) - 1);
    AttachBitmapSizers(this);

    Bind(wxEVT_CHOICE, &SlideShow::OnInterval, this, kSlideShowIntervalId);
    Bind(wxEVT_CHECKBOX, &SlideShow::OnAsk, this, kSlideShowAskId);
    Bind(wxEVT_BUTTON, &SlideShow::OnBrowse, this, kSlideShowBrowseId);
    Bind(wxEVT_BUTTON, &SlideShow::OnPlay, this, kSlideShowPlayId);
    Bind(wxEVT_BUTTON, &SlideShow::OnCancel, this, kSlideShowCancelId);
    Bind(EVT_SLIDESHOW_PLAYER, &SlideShow::OnPlayerEnded, this);
}

// Clearing the choice loses its selection, so it is saved first and put back after the refill. On
// the first fill there is none and the default entry is taken.
void SlideShow::FillIntervals()
{
    const int selected = interval->GetSelection();
    interval->Clear();
    for (const char* entry : kIntervals)
        interval->Append(wxGetTranslation(wxString::FromUTF8(entry)));
    interval->SetSelection(selected == wxNOT_FOUND ? kDefaultEntry : selected);
}

void SlideShow::BuildLayout()
{
    auto* outer = new ZKBitmapSizer(wxVERTICAL, this, wxT("EmailWizard"));
    const wxString heading = wxTRANSLATE("Set slide show parameters");
    outer->Add(new wxTrnspStaticText(this, wxID_STATIC, heading, wxGetTranslation(heading), wxT("DialogsTitle")), 0,
               wxLEFT | wxTOP, 20);

    auto* panel = new ZKBitmapSizer(wxHORIZONTAL, this, wxT("PhotoWizard"));
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    // The field column takes the spare width, while the labels keep their own.
    grid->AddGrowableCol(1, 1);
    const wxString timeLabel = wxTRANSLATE("Time for each photo");
    grid->Add(new wxTrnspStaticText(this, wxID_STATIC, timeLabel, wxGetTranslation(timeLabel)), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    interval = new wxChoice(this, kSlideShowIntervalId, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                            wxDefaultValidator, wxT("choice"));
    // Needs the choice made just above, and sets the default that the constructor may replace with
    // the stored interval.
    FillIntervals();
    grid->Add(interval, 0, wxALIGN_CENTER_VERTICAL);
    const wxString musicLabel = wxTRANSLATE("Background music");
    grid->Add(new wxTrnspStaticText(this, wxID_STATIC, musicLabel, wxGetTranslation(musicLabel)), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    auto* musicRow = new wxBoxSizer(wxHORIZONTAL);
    music = new wxTextCtrl(this, kSlideShowMusicId, wxString(), wxDefaultPosition, wxSize(260, -1), 0,
                           wxDefaultValidator, wxT("text"));
    musicRow->Add(music, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    AddDialogButton(musicRow,
                    new XMLBitmapButton(this, kSlideShowBrowseId, FindDialogGraphic(wxT("wiz_btn_body_half.png")),
                                        wxT("Browse"), _("Browse"), wxT("Dialogs")),
                    wxALIGN_CENTER_VERTICAL, 0);
    grid->Add(musicRow, 1, wxEXPAND);
    panel->Add(grid, 1, wxEXPAND | wxALL, 10);
    outer->Add(panel, 0, wxEXPAND | wxALL, 18);

    ask = new wxCheckBox(this, kSlideShowAskId, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                         wxT("check"));
    ask->SetValue(true);
    ask->Hide();
    outer->Add(ask, 0);
    // Takes up the spare height, which keeps the buttons at the bottom edge.
    outer->AddStretchSpacer(1);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const wxString bottom = FindDialogGraphic(wxT("dlg_btn_bottom.png"));
    AddDialogButton(buttons, new XMLBitmapButton(this, kSlideShowCancelId, bottom, wxT("Cancel"), _("Cancel"),
                                                 wxT("Dialogs")),
                    wxRIGHT, 5);
    AddDialogButton(buttons,
                    new XMLBitmapButton(this, kSlideShowPlayId, bottom, wxT("Play"), _("Play"), wxT("Dialogs")),
                    wxRIGHT, 10);
    outer->Add(buttons, 0, wxALIGN_RIGHT | wxBOTTOM, 10);
    sizer->Add(outer, 1, wxEXPAND);
    Layout();
}

// With a strip the height follows its thumbnails: an area 120 high gives 420. Without one the base
// class decides.
wxSize SlideShow::DoGetBestSize() const
{
    if (!strip)
        return PhotoWizardBase::DoGetBestSize();
    return wxSize(640, static_cast<int>(3.5 * strip->GetThumbnailAreaHeight()));
}

SlideShow* SlideShow::Open(ContentItemList* list, wxWindow* parent)
{
    auto* show = new SlideShow(list, parent, 6012, wxT("Slideshow"), _("Slideshow"), wxDefaultPosition,
                               wxSize(640, 480),
                               wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN,
                               wxT("SlideShow"));
    // The handle is read before DisposeWizardFrame gets the object, and the object is not touched
    // afterwards. It is null when Create failed or when the show started without a settings
    // window.
    const bool made = show->GetHandle() != nullptr;
    DisposeWizardFrame(show);
    return made ? show : nullptr;
}

void SlideShow::OnLanguageChanged()
{
    PhotoWizardBase::OnLanguageChanged();
    // Null when the constructor returned before BuildLayout.
    if (interval)
        FillIntervals();
}

// Stores seconds, the form the constructor reads back: position 1, "Two Seconds", is written as 2.
void SlideShow::OnInterval(wxCommandEvent&)
{
    if (wxConfigBase* config = wxConfigBase::Get())
        config->Write(wxT("/Slideshow/Interval"), static_cast<long>(interval->GetSelection() + 1));
}

// The constructor reads this value next time and, when it is false and there are photos, goes
// straight to the show.
void SlideShow::OnAsk(wxCommandEvent&)
{
    if (wxConfigBase* config = wxConfigBase::Get())
        config->Write(wxT("/Slideshow/ShowDlg"), ask->GetValue());
}

// A rejected file leaves the field as it was, so an earlier choice survives.
bool SlideShow::ChooseMusic(const wxString& path)
{
    if (IsAudioFile(path)) {
        music->SetValue(path);
        return true;
    }
    wxMessageBox(_("Invalid music file"), _("Slide Show"), wxOK | wxICON_EXCLAMATION, this);
    return false;
}

void SlideShow::OnBrowse(wxCommandEvent&)
{
    wxFileDialog dialog(this, _("Select a file"), wxString(), wxString(),
                        _("MP3 files|*.mp3;*.MP3|WMA file|*.wma;*.WMA|WAV files|*.wav;*.WAV"), wxFD_OPEN);
    if (dialog.ShowModal() == wxID_OK)
        ChooseMusic(dialog.GetPath());
}

// Also false while a player from an earlier call is still held, so one window runs one show at a
// time.
bool SlideShow::Play()
{
    if (!itemList || itemList->GetCount() == 0) {
        wxMessageBox(_("There are no photos to display"), _("Slideshow"), wxOK, this);
        return false;
    }
    if (player)
        return false;
    // The field can be typed into, so the path is tested again here. One that is no audio file or
    // does not exist is dropped and the show runs without music.
    wxString path = music->GetValue();
    if (!IsAudioFile(path) || !wxFileName::FileExists(path))
        path.clear();
    // This window is both parent and owner: as owner it gets the event that ends the show. The
    // direct start in the constructor passes no owner, and that player destroys itself.
    player = new SlideShowPlayer(itemList, this, this, interval->GetSelection() + 1, path);
    return true;
}

void SlideShow::OnPlay(wxCommandEvent&)
{
    Play();
}

void SlideShow::OnCancel(wxCommandEvent&)
{
    Close();
}

void SlideShow::OnPlayerEnded(wxCommandEvent&)
{
    // An end event that arrives when no player is held is ignored.
    if (!player)
        return;
    player->ShowFullScreen(false);
    player->Close(true);
    player->Destroy();
    // Clearing the pointer is what lets Play start the next show.
    player = nullptr;
}
