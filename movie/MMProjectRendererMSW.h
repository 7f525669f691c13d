// The movie renderer over the timeline layer: a timeline of one item for the preview, shown in a video
// window inside the owner and clocked on the GUI thread, and a timeline of the whole project rendered to
// an AVI file with the "Microsoft Video 1" and "WMAudio Encoder DMO" compressors.
#pragma once
#include <memory>
#include <vector>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>
#include "movie/MMProjectRenderer.h"

class CIPhoto;
class CIVideo;
class MMCIPhoto;
class MMCIText;
class MMCIVideo;
class wxFrame;
class wxPaintEvent;

namespace qntimeline {
class PreviewEngine;
class Timeline;
struct StillPicture;
struct TimelineGroup;
}

// Window id of the command posted to the owner when playback has reached the end.
constexpr int MM_PLAYBACK_FINISHED_ID = 6276;
// The movie's frame rate and sound format (the project gives the frame size).
constexpr int MM_MOVIE_FRAME_RATE = 25;
constexpr int MM_MOVIE_SAMPLE_RATE = 44100;
constexpr int MM_MOVIE_CHANNELS = 2;

// One content item while it is put into a timeline.
class MMRenderItem
{
public:
    // position: the frame's number in the movie from 1, for messages (0 when not known).
    explicit MMRenderItem(MMContentItemBase* item, int position = 0) : item(item), position(position) {}

    // Photo and video: the library file; text slide: its JPEG, written first when it changed.
    wxString GetFilePath();
    // A text slide's picture as drawn, without a file; none for other kinds.
    std::shared_ptr<const qntimeline::StillPicture> GetDrawnPicture();
    // The frame as a message names it: its file, else its number.
    wxString Describe();
    // Milliseconds.
    int64_t GetDuration();
    int64_t GetStart();
    int64_t GetStop();
    int GetType() const;

private:
    MMCIVideo* AsVideo();
    MMCIPhoto* AsPhoto();
    MMCIText* AsText();

    MMContentItemBase* item;
    int position;
    wxString filePath;
    bool pathKnown = false;
};

class MMProjectRendererMSW : public MMProjectRenderer, public wxEvtHandler
{
public:
    MMProjectRendererMSW();
    ~MMProjectRendererMSW() override;

    std::unique_ptr<MMRenderJob> PrepareRender(MMProject* project) override;
    void Play() override;
    void Stop() override;
    void Pause() override;
    int GetState() override;
    void SetPosition(int64_t milliseconds) override;
    int64_t GetPosition() override;
    void SetOwner(wxWindow* window) override;
    void SetVideoSize(const wxSize& size) override;
    wxSize GetVideoSize() override;
    bool IsFullScreen() override;
    void SetFullScreen(bool on) override;
    void SetPreviewItem(MMContentItemBase* item) override;
    // Paints of the preview window that showed a picture.
    long PreviewPicturesShown() const;
    // The picture the last of those showed, packed RGB.
    bool LatestPreviewPicture(std::vector<uint8_t>& rgb) const;

    // Places the item at the running time (milliseconds) in the two groups; photos stand upright as their
    // Exif Orientation says. drawnSlides: a text slide shows its picture as drawn instead of its file (the
    // preview's way, which writes nothing).
    static void AddItemToTimeline(qntimeline::TimelineGroup& video, qntimeline::TimelineGroup& audio,
                                  MMRenderItem& item, int64_t runningTime, bool drawnSlides = false);

private:
    class VideoWindow;

    void AttachVideoWindow(wxWindow* window);
    void ReleasePreview();
    void OnClock(wxTimerEvent& event);

    // Shared with the worker that makes its pictures, which may end with the last of them.
    std::shared_ptr<qntimeline::PreviewEngine> preview;
    // Goes with the owner when the owner is destroyed first.
    wxWeakRef<wxWindow> videoWindow;
    wxFrame* fullScreenFrame = nullptr;
    wxTimer clock;
    // The end of this run has been told to the owner.
    bool endTold = false;
};
