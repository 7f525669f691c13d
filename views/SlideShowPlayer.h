// The full-screen slide show: the photos one after another on black, fitted without enlarging, each
// for the chosen seconds or until a click; any key ends it. Music plays hidden and starts over
// whenever it ends. A worker reads each photo and fits it to the screen while the one before shows, so
// the show holds two screen-sized pictures at most and no full image.
#pragma once

#include <cstdint>
#include <memory>
#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/timer.h>

class ContentItemList;
class FullImageLoader;
class wxMediaCtrl;
class wxMediaEvent;
class wxThreadEvent;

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
    // How many fitted pictures it holds: the one shown and the one read ahead.
    int CountHeldSlides() const;
    // The photo at the index is on the screen (until it is, the timer's ticks wait).
    bool IsShowingSlide() const { return fitted.IsOk() && preparedIndex == index; }

    void Advance();
    void End();

private:
    void StartShow();
    // Asks the worker for the photo at the index or, once that shows, for the next one.
    void ReadAhead();
    // The picture read ahead goes on the screen when it is the index's; photos that cannot be read are
    // passed over. False when nothing is left to show.
    bool ShowPrepared();
    void ReleaseShown();
    void OnSlideLoaded(wxThreadEvent& event);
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
    // The photo on the screen.
    long preparedIndex;
    wxBitmap fitted;
    // The photo read ahead: its picture, or none when it could not be read.
    long aheadIndex = -1;
    wxImage ahead;
    std::unique_ptr<FullImageLoader> loader;
    uint64_t ticket = 0;
    long requestedIndex = -1;
    int repeats;
};
