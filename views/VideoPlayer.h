// The panel that plays one local video: the picture above one row of skin tools (Play, Pause,
// position, fit, actual size, full screen, volume) with the elapsed and total time and the file name
// drawn in the row. It borrows the page's media control while its view is current.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "ui/ToolItem.h"
#include "views/VideoPlaybackContext.h"

class ContentItem;
class FullscreenVideoControl;
class ScrolledVideoPlayerControl;
class ZKBitmapButton;
class ZKSlider;
class ZKSliderEvent;
class wxBoxSizer;
class wxMediaEvent;
class wxSizerItem;

class VideoPlayer : public wxPanel
{
public:
    VideoPlayer(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS,
                const wxString& name = wxT("VideoPlayer"));
    ~VideoPlayer() override;

    // Once, by the page: the playback context the two players share.
    void BindPlayback(VideoPlaybackContext* context);
    // The view became current: the player takes the media control and shows the item.
    virtual void Attach(ContentItem* item);
    virtual void Detach();
    virtual void SetItem(ContentItem* item);
    // Pauses at once (the page's pause request).
    void RequestPause();

    bool IsFitMode() const { return fit; }
    bool IsFullScreen() const { return fullScreen; }
    bool IsAttached() const { return attached; }
    bool PlaysWhenLoaded() const { return playWhenLoaded; }
    bool IsPlayToolShown() const;
    const wxString& GetTitle() const { return title; }
    const wxString& GetDurationText() const { return durationText; }
    // The time text as the row shows it now.
    virtual wxString GetTimeText() const;
    ScrolledVideoPlayerControl* GetSurface() const { return surface; }
    ZKSlider* GetPositionSlider() const { return positionSlider; }
    ZKSlider* GetVolumeSlider() const { return volumeSlider; }
    wxWindow* GetTool(int id) const;
    VideoPlaybackContext* GetPlayback() const { return playback; }
    FullscreenVideoControl* GetFullscreenDialog() const { return fullscreenDialog; }
    const wxTimer& GetUpdateTimer() const { return updateTimer; }

protected:
    struct ThumbnailVariant {};
    VideoPlayer(ThumbnailVariant, wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                long style, const wxString& name);

    void Build(bool thumbnail);
    void Load();
    void ChooseViewMode();
    void ShowPlaying();
    void ShowStopped();
    void StartMedia();
    // The item's title, duration text and position; the volume slider from the control.
    void ShowItemTexts(ContentItem* item);
    int PositionPercent() const;
    long long MediaLength() const;
    void HookVideoWindow();
    void ConnectKeys(bool connect);
    void PostButton(int id);
    void RepaintTimeText();
    wxRect ToolsRowRect() const;
    wxRect TextArea() const;

    virtual void HandlePlay();
    virtual void HandleLoaded();
    virtual bool HasOwnKeys() const { return true; }

    void OnPlay(wxCommandEvent& event);
    void OnPause(wxCommandEvent& event);
    void OnFit(wxCommandEvent& event);
    void OnActualSize(wxCommandEvent& event);
    void OnFullScreen(wxCommandEvent& event);
    void OnSeek(ZKSliderEvent& event);
    void OnVolume(ZKSliderEvent& event);
    void OnMediaLoaded(wxMediaEvent& event);
    void OnMediaFinished(wxMediaEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnVideoWindowDoubleClick(wxCommandEvent& event);

    bool fit = true;
    bool fullScreen = false;
    bool playWhenLoaded = false;
    bool attached = false;
    bool thumbnail = false;
    ScrolledVideoPlayerControl* surface = nullptr;
    wxBoxSizer* toolsSizer = nullptr;
    wxSizerItem* textSpace = nullptr;
    ToolItemArray tools;
    ZKBitmapButton* playTool = nullptr;
    ZKBitmapButton* pauseTool = nullptr;
    ZKSlider* positionSlider = nullptr;
    ZKBitmapButton* fitTool = nullptr;
    ZKBitmapButton* actualSizeTool = nullptr;
    ZKBitmapButton* fullScreenTool = nullptr;
    ZKSlider* volumeSlider = nullptr;
    VideoPlaybackContext* playback = nullptr;
    wxFont timeFont;
    wxColour timeColour;
    wxBitmap frameLeft;
    wxBitmap frameRight;
    wxBitmap frameMid;
    wxBitmap frameSeparator;
    wxString title;
    wxString durationText;
    wxTimer updateTimer;
    FullscreenVideoControl* fullscreenDialog = nullptr;
    NotifyEventArray handlers;
};
