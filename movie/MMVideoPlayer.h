// The movie maker's preview panel: a video surface in which the renderer shows the selected item, and a
// skinned row of tools below it (play or pause, position, fit to window, movie size, full screen) with
// the item's file name and its time.
#pragma once
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>
#include "ui/ToolItem.h"

class MMContentItemBase;
class MMProjectRenderer;
class ZKBitmapButton;
class ZKSlider;
class wxBoxSizer;
class wxTimerEvent;

// Used both as window ids of the skinned tools and as ids of the commands the player queues to
// itself. The next number, 6276, is MM_PLAYBACK_FINISHED_ID, which the player also handles.
enum MMVideoPlayerId {
    MM_PLAY_ID = 6269,
    MM_PAUSE_ID = 6270,
    MM_POSITION_ID = 6271,
    MM_FIT_ID = 6272,
    MM_MOVIE_SIZE_ID = 6273,
    MM_FULL_SCREEN_ID = 6274,
    MM_SECOND_SLIDER_ID = 6275,
};

class MMVideoPlayer;

// The area above the tools. It gives the renderer its video size and paints the item's still
// picture itself, either stretched to the window or at the movie's size with scroll bars.
class ScrolledMMVideoPlayerControl : public wxScrolledWindow
{
public:
    ScrolledMMVideoPlayerControl(MMVideoPlayer* player, wxWindowID id, const wxString& name);

    void FitToWindow();
    void ShowMovieSize();
    // Stores the pointer without taking ownership or repainting; MMVideoPlayer::SetItem refreshes
    // afterwards.
    void SetItem(MMContentItemBase* shown) { item = shown; }
    bool IsFit() const { return fit; }
    void SetMovieSize(const wxSize& size) { movieSize = size; }

private:
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);

    // The renderer is asked for through the player at each use, so a changed or cleared one takes
    // effect at once.
    MMVideoPlayer* player;
    bool fit = true;
    wxSize movieSize{0, 0};
    MMContentItemBase* item = nullptr;
};

// Ties surface, tools and renderer together. Its owner sets the renderer first, then the items,
// and clears both before they go.
class MMVideoPlayer : public wxPanel
{
public:
    MMVideoPlayer(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                  const wxString& section);
    ~MMVideoPlayer() override;

    // Not owned. Null is allowed and turns the playing commands into changes of the tool row only.
    void SetRenderer(MMProjectRenderer* value) { renderer = value; }
    MMProjectRenderer* GetRenderer() const { return renderer; }
    ScrolledMMVideoPlayerControl* GetSurface() const { return surface; }
    // Renderer failures pass to the caller.
    void SetItem(MMContentItemBase* item);
    void SetMovieSize(int width, int height);
    void ShowControls(bool show);
    bool HasItem() const { return hasItem; }
    bool IsPlayShown() const;
    // Whole seconds, 0 without an item.
    int GetLength() const { return length; }
    const wxString& GetFileNameText() const { return fileNameText; }
    // Position and length as the row shows them ("00:00:45 / 00:01:30").
    wxString GetTimeText() const;
    ZKSlider* GetPositionSlider() const { return positionSlider; }

private:
    void OnPlay(wxCommandEvent& event);
    void OnPause(wxCommandEvent& event);
    void OnPositionChanged(wxCommandEvent& event);
    void OnFit(wxCommandEvent& event);
    void OnMovieSize(wxCommandEvent& event);
    void OnFullScreen(wxCommandEvent& event);
    void OnSecondSlider(wxCommandEvent& event);
    void OnFinished(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnPaint(wxPaintEvent& event);
    void ShowPlay(bool play);
    void SetViewLook(int latchedId);
    void RefreshTimeArea();
    wxRect TimeArea() const;
    void ConnectKeys(wxWindow* window);

    ScrolledMMVideoPlayerControl* surface = nullptr;
    MMProjectRenderer* renderer = nullptr;
    wxBoxSizer* toolsSizer = nullptr;
    ToolItemArray tools;
    // Each tool pointer is null when the skin does not define that tool.
    ZKBitmapButton* playTool = nullptr;
    ZKBitmapButton* pauseTool = nullptr;
    ZKBitmapButton* fitTool = nullptr;
    ZKBitmapButton* movieSizeTool = nullptr;
    ZKBitmapButton* fullScreenTool = nullptr;
    ZKSlider* secondSlider = nullptr;
    ZKSlider* positionSlider = nullptr;
    wxColour emptyColour = *wxWHITE;
    wxColour textColour{128, 128, 128};
    wxFont font;
    wxTimer timer;
    wxString fileNameText;
    // The second half of the time text with its " / ", made once per item because only the
    // position changes while playing.
    wxString lengthText;
    wxBitmap frameLeft, frameRight, frameMid, frameSeparator;
    // True until ShowControls says otherwise, so a new player draws its framed row.
    bool hasItem = true;
    int length = 0;
    wxSize movieSize{0, 0};
};
