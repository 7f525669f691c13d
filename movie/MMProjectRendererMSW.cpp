/*
 * Turns project frames into timelines for the qntimeline engines, which write a project as an AVI
 * or play one item in a window. MMRenderItem reads path and times from a frame, and
 * AddItemToTimeline makes a source of them for both uses. PrepareRender hands the finished
 * timeline to a job that can run without the project. SetPreviewItem builds the preview engine
 * that the playback methods drive; without an engine they do nothing. While it plays, a timer
 * feeds sound, repaints the video window and tells the owner when the end is reached. The window
 * paints pictures that a worker makes.
 */
#include "movie/MMProjectRendererMSW.h"

#include <wx/dcbuffer.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "app/common/ExifOrientation.h"
#include "app/common/ImageUtils.h"
#include "library/ContentItem.h"
#include "movie/MMContentItems.h"
#include "movie/MMProject.h"
#include "movie/PreviewPictureWorker.h"
#include "platform/timeline/Compressors.h"
#include "platform/timeline/PreviewEngine.h"
#include "platform/timeline/RenderEngine.h"
#include "platform/timeline/Timeline.h"

using qntimeline::Failure;
using qntimeline::MediaKind;
using qntimeline::TimelineError;

namespace {

using RendererException = MMProjectRenderer::MMProjectRendererException;

// Repaints of a running preview.
constexpr int kClockMilliseconds = 40;

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

wxString RenderFailureText(Failure failure)
{
    switch (failure) {
    case Failure::MediaUnreadable:
        return wxT("Could not get information about a media file");
    case Failure::OutputFile:
        return wxT("Could not create output filter");
    case Failure::CompressorMissing:
        return wxT("Compressor is not found");
    case Failure::Encoding:
    case Failure::Cancelled:  // a stop is not shown: Run returns false before it asks for a text
        break;
    }
    return wxT("The events object has returned an error");
}

// Turns the timeline's own error into RendererException, the one type callers of the renderer have
// to catch.
qntimeline::Compressor FindCompressor(MediaKind category, const char* name)
{
    try {
        return qntimeline::FindCompressorByName(category, name);
    } catch (const TimelineError&) {
        throw RendererException(wxT("Compressor is not found"));
    }
}

// An invalid colour leaves the default values of Rgb in place.
qntimeline::Rgb TimelineColour(const wxColour& colour)
{
    qntimeline::Rgb rgb;
    if (colour.IsOk()) {
        rgb.red = colour.Red();
        rgb.green = colour.Green();
        rgb.blue = colour.Blue();
    }
    return rgb;
}

// A project's timeline and the output it is written to, made on the GUI thread; Run touches no item.
class TimelineRenderJob : public MMRenderJob
{
public:
    TimelineRenderJob(qntimeline::Timeline timeline, const qntimeline::OutputFormat& format,
                      const qntimeline::Compressor& video, const qntimeline::Compressor& audio)
        : timeline(std::move(timeline)), format(format), video(video), audio(audio)
    {
    }

    bool Run(const wxString& path, const Progress& progress) override
    {
        try {
            qntimeline::RenderToAvi(timeline, format, Utf8(path), video, audio, progress);
            return true;
        } catch (const TimelineError& error) {
            // A stop asked for by progress arrives as an error too; it becomes a plain false, and
            // the other failures become an exception with a text.
            if (error.failure == Failure::Cancelled)
                return false;
            throw RendererException(RenderFailureText(error.failure));
        }
    }

private:
    qntimeline::Timeline timeline;
    qntimeline::OutputFormat format;
    qntimeline::Compressor video;
    qntimeline::Compressor audio;
};

}  // namespace

// --- MMRenderItem ---

MMCIVideo* MMRenderItem::AsVideo() { return item->type == MM_VIDEO ? static_cast<MMCIVideo*>(item) : nullptr; }
MMCIPhoto* MMRenderItem::AsPhoto() { return item->type == MM_PHOTO ? static_cast<MMCIPhoto*>(item) : nullptr; }
MMCIText* MMRenderItem::AsText() { return item->type == MM_TEXT ? static_cast<MMCIText*>(item) : nullptr; }

int MMRenderItem::GetType() const { return item->type; }

// The path is worked out once per record, and an empty result is remembered as well. For a text
// slide this may render and write its JPEG first, so that the file matches the slide's present
// text.
wxString MMRenderItem::GetFilePath()
{
    if (pathKnown)
        return filePath;
    if (MMCIPhoto* photo = AsPhoto())
        filePath = photo->GetFilePath();
    else if (MMCIVideo* video = AsVideo())
        filePath = video->GetFilePath();
    else if (MMCIText* text = AsText()) {
        if (text->saveNeeded)
            text->SaveImageFile();
        filePath = text->fileName;
    }
    pathKnown = true;
    return filePath;
}

// None unless the item is a text slide with a valid image. The pixels are copied, so later changes
// to the slide do not reach a timeline that holds the picture.
std::shared_ptr<const qntimeline::StillPicture> MMRenderItem::GetDrawnPicture()
{
    MMCIText* text = AsText();
    wxImage* drawn = text ? text->GetDisplayImage() : nullptr;
    if (!drawn || !drawn->IsOk())
        return nullptr;
    auto picture = std::make_shared<qntimeline::StillPicture>();
    picture->width = drawn->GetWidth();
    picture->height = drawn->GetHeight();
    const unsigned char* data = drawn->GetData();
    // Three bytes a pixel: a 640 by 480 slide copies 921600 bytes.
    picture->rgb.assign(data, data + static_cast<size_t>(picture->width) * picture->height * 3);
    return picture;
}

wxString MMRenderItem::Describe()
{
    const wxString path = GetFilePath();
    if (!path.empty())
        return path;
    // PrepareRender numbers its frames from 1, so a position above 0 can be shown to the user.
    if (position > 0) {
        wxString text = _("Frame %d has no file: its photo or video is no longer in the library.");
        // Replaced as text rather than used as a format, so a translation without %d merely shows
        // no number.
        text.Replace(wxT("%d"), wxString::Format(wxT("%d"), position));
        return text;
    }
    return _("A frame has no file: its photo or video is no longer in the library.");
}

// Milliseconds: a photo of 5 seconds gives 5000. For a video it is the length of the whole clip,
// not of the part between In and Out, and 0 when the library item is gone.
int64_t MMRenderItem::GetDuration()
{
    if (MMCIPhoto* photo = AsPhoto())
        return static_cast<int64_t>(photo->Duration) * 1000;
    if (MMCIText* text = AsText())
        return static_cast<int64_t>(text->Duration) * 1000;
    if (MMCIVideo* video = AsVideo())
        return video->mediaItem ? static_cast<int64_t>(video->mediaItem->duration) * 1000 : 0;
    return 0;
}

int64_t MMRenderItem::GetStart()
{
    MMCIVideo* video = AsVideo();
    return video ? video->In : 0;
}

// With GetStart this gives the part to play: In to Out for a video, 0 to the full duration for the
// others.
int64_t MMRenderItem::GetStop()
{
    MMCIVideo* video = AsVideo();
    return video ? video->Out : GetDuration();
}

// --- the video window ---

class MMProjectRendererMSW::VideoWindow : public wxWindow
{
public:
    // The worker's callback only queues the repaint with CallAfter, because windows may be touched
    // on the GUI thread alone.
    VideoWindow(wxWindow* parent, MMProjectRendererMSW* renderer)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
          renderer(renderer),
          pictures([this] { CallAfter([this] { Refresh(false); }); })
    {
        // wxAutoBufferedPaintDC requires this style; the background is then cleared in OnPaint
        // itself.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &VideoWindow::OnPaint, this);
        // Like a video window draining its messages to the owner: a key or click leaves full screen.
        Bind(wxEVT_KEY_DOWN, &VideoWindow::OnLeave, this);
        Bind(wxEVT_LEFT_DOWN, &VideoWindow::OnLeave, this);
    }

    long PicturesShown() const { return picturesShown; }
    const std::vector<uint8_t>& LastShown() const { return pixels; }

private:
    // The latest picture made is shown, and the one of the clock's position asked for.
    void OnPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        const std::shared_ptr<qntimeline::PreviewEngine>& engine = renderer->preview;
        if (!engine)
            return;
        const wxSize size = GetClientSize();
        // Asking does not wait for the picture. What is drawn below may belong to a slightly
        // earlier position, and the worker's callback brings another paint when the new one is
        // ready.
        pictures.Request(engine, engine->GetPosition(), size.x, size.y);
        int width = 0;
        int height = 0;
        if (pictures.Latest(engine.get(), width, height, pixels)) {
            // The last argument makes the image borrow the buffer of pixels instead of freeing it;
            // the bitmap made from it has its own copy.
            wxImage image(width, height, pixels.data(), true);
            dc.DrawBitmap(wxBitmap(image), 0, 0);
            ++picturesShown;
        }
    }
    void OnLeave(wxEvent& event)
    {
        // Outside full screen the event is skipped, so that normal key and mouse handling goes on.
        if (renderer->IsFullScreen())
            renderer->SetFullScreen(false);
        else
            event.Skip();
    }

    MMProjectRendererMSW* renderer;
    std::vector<uint8_t> pixels;
    long picturesShown = 0;
    // Last, so that its thread has ended before anything it calls back into goes.
    PreviewPictureWorker pictures;
};

long MMProjectRendererMSW::PreviewPicturesShown() const
{
    return videoWindow ? static_cast<const VideoWindow*>(videoWindow.get())->PicturesShown() : 0;
}

bool MMProjectRendererMSW::LatestPreviewPicture(std::vector<uint8_t>& rgb) const
{
    // This also covers a missing window, for which the count is 0, so the pointer below is valid.
    if (PreviewPicturesShown() == 0)
        return false;
    rgb = static_cast<const VideoWindow*>(videoWindow.get())->LastShown();
    return true;
}

// --- MMProjectRendererMSW ---

MMProjectRendererMSW::MMProjectRendererMSW() : clock(this)
{
    Bind(wxEVT_TIMER, &MMProjectRendererMSW::OnClock, this, clock.GetId());
}

MMProjectRendererMSW::~MMProjectRendererMSW()
{
    clock.Stop();
    ReleasePreview();
}

// Adds the item as a source that starts at runningTime milliseconds. With drawnSlides a text slide
// goes in as its pixels and needs no file; otherwise its JPEG is written if needed and probed like
// other media. Throws RendererException naming the file, or the frame without one, when the media
// cannot be read.
void MMProjectRendererMSW::AddItemToTimeline(qntimeline::TimelineGroup& video, qntimeline::TimelineGroup& audio,
                                             MMRenderItem& item, int64_t runningTime, bool drawnSlides)
{
    std::shared_ptr<const qntimeline::StillPicture> drawn;
    if (drawnSlides && item.GetType() == MM_TEXT)
        drawn = item.GetDrawnPicture();
    const wxString path = drawn ? wxString() : item.GetFilePath();
    qntimeline::MediaInfo info;
    // A photo needs only to be one: its header says so without the decode that probing it would cost the
    // window (the render decodes it on its worker). What the header does not tell is probed.
    wxSize pictureSize;
    // info stays unfilled for such a photo and for a drawn slide; below it is read only for
    // videos.
    const bool picture = item.GetType() == MM_PHOTO && ReadPictureFileSize(path, pictureSize);
    if (!drawn && !picture) {
        try {
            info = qntimeline::DetectMedia(Utf8(path));
        } catch (const TimelineError&) {
            throw RendererException(wxT("Could not get information about a media file") + wxString(wxT("\n")) +
                                    item.Describe());
        }
    }
    // A video's stream count decides its tracks: with one it gets a video track, with two also an
    // audio track. Stills have one.
    const int streams = item.GetType() == MM_VIDEO ? info.outputStreams : 1;
    // Whole seconds, as the clip's In and Out are edited.
    double start = static_cast<int32_t>(item.GetStart()) / 1000;
    // The integer division drops the fraction: In 2700 and Out 7900 give 2 and 7, so five seconds
    // are played.
    double stop = static_cast<int32_t>(item.GetStop()) / 1000;
    if (item.GetType() == MM_VIDEO) {
        // Keeps the part inside the real stream: with a length of 6.5 a stop of 7 becomes 6.5.
        if (start > info.streamLength)
            start = info.streamLength;
        if (stop > info.streamLength)
            stop = info.streamLength;
    }
    // An inverted range becomes an empty one, so the source never gets a negative length.
    if (stop < start)
        start = stop;
    const double timelineStart = static_cast<int32_t>(runningTime) / 1000;
    auto source = std::make_shared<qntimeline::TimelineSource>();
    source->mediaName = Utf8(path);
    source->timelineStart = timelineStart;
    source->timelineStop = timelineStart + (stop - start);
    source->mediaStart = start;
    source->mediaStop = stop;
    source->still = drawn;
    // Read here because the timeline gets only the path and this number, not the photo item.
    if (item.GetType() == MM_PHOTO)
        source->orientation = static_cast<int>(ReadPhotoOrientation(path));
    if (streams >= 1)
        video.InsertTrack().sources.push_back(source);
    // Picture and sound share one source object, so both tracks have the same times.
    if (streams >= 2)
        audio.InsertTrack().sources.push_back(source);
}

// The groups are added in a fixed order, video as 0 and audio as 1, which the calls of
// AddItemToTimeline rely on. Throws RendererException when a file cannot be read or a compressor
// is not found, before any output is begun.
std::unique_ptr<MMRenderJob> MMProjectRendererMSW::PrepareRender(MMProject* project)
{
    if (!project)
        return nullptr;
    qntimeline::Timeline timeline;
    timeline.AddGroup(MediaKind::Video);
    timeline.AddGroup(MediaKind::Audio);
    timeline.background = TimelineColour(project->BGColor);
    int64_t runningTime = 0;
    int position = 0;
    for (int i = 0; i < project->frames->GetCount(); ++i) {
        MMContentItemBase* item = project->frames->Item(i);
        if (!item || item->type == MM_TRANSITION)
            continue;
        // Transitions are not counted: in photo, transition, photo the second photo is frame 2.
        MMRenderItem record(item, ++position);
        AddItemToTimeline(timeline.groups[0], timeline.groups[1], record, runningTime);
        // Added up in milliseconds; AddItemToTimeline cuts the sum to whole seconds when it places
        // the next source.
        runningTime += record.GetStop() - record.GetStart();
    }
    const qntimeline::Compressor video = FindCompressor(MediaKind::Video, "Microsoft Video 1");
    const qntimeline::Compressor audio = FindCompressor(MediaKind::Audio, "WMAudio Encoder DMO");
    qntimeline::OutputFormat format;
    format.width = project->DimensionX;
    format.height = project->DimensionY;
    format.frameRate = MM_MOVIE_FRAME_RATE;
    format.sampleRate = MM_MOVIE_SAMPLE_RATE;
    format.channels = MM_MOVIE_CHANNELS;
    return std::make_unique<TimelineRenderJob>(std::move(timeline), format, video, audio);
}

void MMProjectRendererMSW::Play()
{
    if (!preview)
        return;
    preview->Run();
    // Lets OnClock report the end once more for this run.
    endTold = false;
    clock.Start(kClockMilliseconds);
}

// Goes back to the start, whereas Pause keeps the position. The clock no longer ticks afterwards,
// so the window is repainted by hand.
void MMProjectRendererMSW::Stop()
{
    if (!preview)
        return;
    preview->Stop();
    preview->SetPosition(0);
    clock.Stop();
    if (videoWindow)
        videoWindow->Refresh();
}

void MMProjectRendererMSW::Pause()
{
    if (!preview)
        return;
    preview->Pause();
    clock.Stop();
    if (videoWindow)
        videoWindow->Refresh();
}

// The engine's state is passed on as a number, and SetPosition compares it with Running, so both
// enumerations must use the same values.
int MMProjectRendererMSW::GetState() { return preview ? static_cast<int>(preview->GetState()) : Stopped; }

// The engine takes seconds: 2500 becomes 2.5. It is stopped for the move and run again only if it
// was running, so a paused preview does not start to play.
void MMProjectRendererMSW::SetPosition(int64_t milliseconds)
{
    if (!preview)
        return;
    const int state = GetState();
    preview->Stop();
    preview->SetPosition(static_cast<double>(milliseconds) / 1000.0);
    if (state == Running) {
        preview->Run();
        endTold = false;
    }
    if (videoWindow)
        videoWindow->Refresh();
}

int64_t MMProjectRendererMSW::GetPosition()
{
    return preview ? static_cast<int64_t>(preview->GetPosition() * 1000.0) : 0;
}

void MMProjectRendererMSW::SetOwner(wxWindow* window)
{
    MMProjectRenderer::SetOwner(window);
    AttachVideoWindow(window);
}

// Needs both an owner and a preview; SetOwner and SetPreviewItem each call it, so the order in
// which they come does not matter.
void MMProjectRendererMSW::AttachVideoWindow(wxWindow* window)
{
    if (!window || !preview)
        return;
    // Full screen is left first, since SetVideoSize below does nothing while the full screen frame
    // exists.
    if (fullScreenFrame)
        SetFullScreen(false);
    if (!videoWindow)
        videoWindow = new VideoWindow(window, this);
    else if (videoWindow->GetParent() != window)
        videoWindow->Reparent(window);
    videoWindow->Show();
    SetVideoSize(window->GetSize());
}

void MMProjectRendererMSW::SetVideoSize(const wxSize& size)
{
    // In full screen the window fills its frame, and a resize of the owner must not shrink it.
    if (!videoWindow || fullScreenFrame)
        return;
    videoWindow->SetSize(0, 0, size.x, size.y);
    videoWindow->Refresh();
}

wxSize MMProjectRendererMSW::GetVideoSize() { return videoWindow ? videoWindow->GetSize() : wxSize(0, 0); }

bool MMProjectRendererMSW::IsFullScreen() { return videoWindow && fullScreenFrame; }

void MMProjectRendererMSW::SetFullScreen(bool on)
{
    // Asking for the state already in force does nothing, so past this point the frame exists
    // exactly when on is false.
    if (!videoWindow || on == (fullScreenFrame != nullptr))
        return;
    if (on) {
        fullScreenFrame = new wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxFRAME_NO_TASKBAR | wxBORDER_NONE);
        fullScreenFrame->SetBackgroundColour(*wxBLACK);
        videoWindow->Reparent(fullScreenFrame);
        fullScreenFrame->ShowFullScreen(true);
        videoWindow->SetSize(fullScreenFrame->GetClientSize());
        // Without the focus the window would get no key events, and a key could not end full
        // screen.
        videoWindow->SetFocus();
    } else {
        wxFrame* frame = fullScreenFrame;
        // Cleared before SetVideoSize, which would otherwise return without fitting the window to
        // its owner.
        fullScreenFrame = nullptr;
        if (GetOwner()) {
            videoWindow->Reparent(GetOwner());
            SetVideoSize(GetOwner()->GetSize());
        }
        // Only after the window has moved back to the owner, because a frame destroys its children
        // with it.
        frame->Destroy();
    }
    videoWindow->Refresh();
}

// Order matters: the clock stops first, then full screen ends, then the window goes together with
// its picture worker, and the engine they draw from is dropped last.
void MMProjectRendererMSW::ReleasePreview()
{
    clock.Stop();
    if (fullScreenFrame)
        SetFullScreen(false);
    if (videoWindow) {
        wxWindow* window = videoWindow;
        videoWindow = nullptr;
        window->Destroy();
    }
    preview.reset();
}

// None releases the preview. A transition is remembered as the item, but the engine already there
// stays, stopped at its start. For the others a new engine with a timeline of this one item
// replaces it.
void MMProjectRendererMSW::SetPreviewItem(MMContentItemBase* item)
{
    if (!item) {
        ReleasePreview();
        return;
    }
    MMProjectRenderer::SetPreviewItem(item);
    Stop();
    if (item->type == MM_TRANSITION)
        return;
    MMRenderItem record(item);
    qntimeline::Timeline timeline;
    timeline.AddGroup(MediaKind::Video);
    timeline.AddGroup(MediaKind::Audio);
    timeline.background = TimelineColour(GetBackground());
    // May throw; preview is replaced only afterwards, so an unreadable file leaves the earlier
    // engine in place.
    AddItemToTimeline(timeline.groups[0], timeline.groups[1], record, 0, true);
    clock.Stop();
    preview = std::make_shared<qntimeline::PreviewEngine>(std::move(timeline));
    AttachVideoWindow(GetOwner());
}

void MMProjectRendererMSW::OnClock(wxTimerEvent&)
{
    if (!preview)
        return;
    preview->FeedSound();
    if (videoWindow)
        videoWindow->Refresh();
    // Checked after the repaint is requested, so the last position is still painted. endTold keeps
    // the message to one for each run.
    if (preview->Finished() && !endTold) {
        endTold = true;
        clock.Stop();
        // Queued rather than sent, so the owner handles it after this tick has returned and may
        // then release the preview.
        if (wxWindow* window = GetOwner())
            wxQueueEvent(window->GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, MM_PLAYBACK_FINISHED_ID));
    }
}
