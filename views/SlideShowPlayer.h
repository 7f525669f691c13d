// The full-screen slide show: the photos one after another on black, fitted without enlarging, each
// for the chosen seconds or until a click; any key ends it. Music plays hidden and starts over
// whenever it ends. Each photo's full image is let go once the show moves past it.
#pragma once

#include <memory>
#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>

class ContentItemList;
class wxMediaCtrl;
class wxMediaEvent;

constexpr int kSlideTimerId = 1000;
constexpr int kMusicWaitTimerId = 1001;

class SlideShowPlayer : public wxFrame
{
public:
    // The player shows a copy of the list, so the settings window's strip may change meanwhile. Without
    // an owner it ends by closing itself.
    SlideShowPlayer(ContentItemList* items, wxWindow* parent, wxWindow* owner, int interval,
                    const wxString& musicPath);
    ~SlideShowPlayer() override;

    long GetIndex() const { return index; }
    bool IsStarted() const { return started; }
    bool HasEnded() const { return ended; }
    int GetInterval() const { return interval; }
    wxTimer& GetTimer() { return timer; }
    wxMediaCtrl* GetMedia() const { return media; }
    // What the photos are drawn on, and what has the focus and takes the keys and clicks.
    wxWindow* GetCanvas() const { return canvas; }
    int GetMusicRepeats() const { return repeats; }
    // How many photos' full images the show holds at this moment.
    int CountLoadedImages() const;

    void Advance();
    void End();

private:
    void StartShow();
    // Loads the photo at the index, moving on past any that cannot be loaded; false at the end.
    bool PrepareCurrent();
    void ReleaseShown();
    void OnTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnMediaLoaded(wxMediaEvent& event);
    void OnMediaPlay(wxMediaEvent& event);
    void OnMediaFinished(wxMediaEvent& event);

    std::unique_ptr<ContentItemList> items;
    long index;
    int interval;
    bool started;
    bool ended;
    wxMediaCtrl* media;
    wxWindow* canvas;
    // A key went down in the show: only its release ends it, not that of a key pressed before it opened.
    bool keyPressed;
    wxTimer timer;
    wxWindow* owner;
    long preparedIndex;
    bool loadedHere;
    wxBitmap fitted;
    int repeats;
};
