/*
 * Runs a full-screen show over its own list, from the first photo to the last, holding the photo
 * on the screen and at most one read ahead. ReadAhead asks the loader for a photo, OnSlideLoaded
 * takes the result, and ShowPrepared makes it the bitmap that OnPaint draws. The slide timer and
 * mouse clicks call Advance, which moves the index. With music, the start waits until it plays,
 * fails or takes too long. The started and ended flags let StartShow and End take effect once, and
 * late events are checked against them.
 */
#include "views/SlideShowPlayer.h"

#include <wx/dcbuffer.h>
#include <wx/mediactrl.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "app/common/ImageUtils.h"
#include "app/common/MarkedJpegImage.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/FullImageLoader.h"

namespace {

constexpr int kMusicWaitMilliseconds = 2000;
constexpr int kSlideLoadedId = 1;

// Null for a missing item and for one that is no photo; the cast rests on the media type.
CIPhoto* PhotoAt(const ContentItemList* list, long index)
{
    ContentItem* item = list->GetItem(index);
    return item && item->MediaType() == MEDIA_PHOTO ? static_cast<CIPhoto*>(item) : nullptr;
}

}  // namespace

SlideShowPlayer::SlideShowPlayer(ContentItemList* list, wxWindow* parent, wxWindow* showOwner, int seconds,
                                 const wxString& musicPath)
    : items(list ? list->Clone(false) : new ContentItemList()), index(0), interval(seconds), started(false),
      ended(false), media(nullptr), canvas(nullptr), keyPressed(false), owner(showOwner), preparedIndex(-1), repeats(0)
{
    // The list is told that it does not own its items, so destroying it with the player leaves
    // them alone.
    items->SetOwnsItems(false);
    loader = std::make_unique<FullImageLoader>(this, kSlideLoadedId);
    Bind(wxEVT_THREAD, &SlideShowPlayer::OnSlideLoaded, this, kSlideLoadedId);
    if (!Create(parent, 6013, wxString(), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, wxT("frame")))
        return;
    SetBackgroundColour(*wxBLACK);
    Bind(wxEVT_TIMER, &SlideShowPlayer::OnTimer, this);
    // A frame without a child that takes the focus gets no keys on GTK: the photos are drawn on a
    // window of their own that does.
    canvas = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE);
    canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(canvas, 1, wxEXPAND);
    SetSizer(sizer);
    canvas->Bind(wxEVT_PAINT, &SlideShowPlayer::OnPaint, this);
    // The first photo is read while the window opens and the music loads.
    ReadAhead();
    // Mouse and key events do not travel from a child to its parent, so frame and canvas both need
    // the handlers.
    for (wxWindow* target : {static_cast<wxWindow*>(this), canvas}) {
        target->Bind(wxEVT_LEFT_UP, &SlideShowPlayer::OnLeftUp, this);
        target->Bind(wxEVT_KEY_DOWN, &SlideShowPlayer::OnKeyDown, this);
        target->Bind(wxEVT_KEY_UP, &SlideShowPlayer::OnKeyUp, this);
    }
    if (!musicPath.empty()) {
        media = new wxMediaCtrl();
        if (media->Create(this, 6140, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxMEDIABACKEND_GSTREAMER,
                          wxDefaultValidator, wxT("mediaCtrl"))) {
            media->Hide();
            media->Bind(wxEVT_MEDIA_LOADED, &SlideShowPlayer::OnMediaLoaded, this);
            media->Bind(wxEVT_MEDIA_PLAY, &SlideShowPlayer::OnMediaPlay, this);
            media->Bind(wxEVT_MEDIA_FINISHED, &SlideShowPlayer::OnMediaFinished, this);
            if (media->Load(musicPath)) {
                // One timer serves two purposes, told apart by id: first the limit on waiting for
                // music, then the slide interval.
                timer.SetOwner(this, kMusicWaitTimerId);
                timer.StartOnce(kMusicWaitMilliseconds);
                return;
            }
        } else {
            delete media;
            media = nullptr;
        }
    }
    // Reached without music, or when the media control or the file could not be loaded.
    StartShow();
}

SlideShowPlayer::~SlideShowPlayer()
{
    timer.Stop();
    ReleaseShown();
}

// May be called by the constructor, the wait timer and the media events; whichever comes first
// starts the show.
void SlideShowPlayer::StartShow()
{
    if (started)
        return;
    started = true;
    SetBackgroundColour(*wxBLACK);
    ShowFullScreen(true, wxFULLSCREEN_ALL);
    Show();
    Layout();
    canvas->SetFocus();
    timer.SetOwner(this, kSlideTimerId);
    timer.Start(interval * 1000);
    if (!ShowPrepared()) {
        // StartShow can run inside the constructor, so the end is put off until the event loop
        // runs again.
        CallAfter([this] { End(); });
        return;
    }
    ReadAhead();
}

int SlideShowPlayer::CountLoadedImages() const
{
    int count = 0;
    for (size_t i = 0; i < items->GetCount(); ++i)
        if (const CIPhoto* photo = PhotoAt(items.get(), static_cast<long>(i)))
            count += photo->fullImage ? 1 : 0;
    return count;
}

int SlideShowPlayer::CountHeldSlides() const
{
    return (fitted.IsOk() ? 1 : 0) + (ahead.IsOk() ? 1 : 0);
}

// The loader is cancelled before the indexes and pictures are reset. A ticket of 0 means that no
// request is open.
void SlideShowPlayer::ReleaseShown()
{
    loader->Cancel();
    ticket = 0;
    requestedIndex = -1;
    preparedIndex = -1;
    fitted = wxBitmap();
    aheadIndex = -1;
    ahead = wxImage();
}

void SlideShowPlayer::ReadAhead()
{
    if (ended)
        return;
    const long count = static_cast<long>(items->GetCount());
    // Once the current photo shows, the one after it is wanted, otherwise the current one itself.
    // With 2 showing and 3 no photo, 4 is requested.
    long wanted = IsShowingSlide() ? index + 1 : index;
    while (wanted < count && !PhotoAt(items.get(), wanted))
        ++wanted;
    // Nothing is left to read, or the wanted photo is already held.
    if (wanted >= count || wanted == aheadIndex)
        return;
    if (wanted == requestedIndex && ticket != 0 && loader->Waiting() == ticket)
        return;
    // The screen the show fills; the canvas has its full size only once the frame is shown so.
    wxSize box = wxGetDisplaySize();
    const wxSize client = canvas->GetClientSize();
    if (started && client.x > 0 && client.y > 0)
        box = client;
    requestedIndex = wanted;
    // The box is captured by copy, so the function stays valid if the loader calls it after this
    // method has returned.
    const auto fit = [box](const wxSize& image) { return FitSize(image.x, image.y, box.x, box.y, true); };
    ticket = loader->Request(PhotoAt(items.get(), wanted), fit, false);
}

// True while a photo shows or is still to be read, false once the index has passed the end. If the
// photo at 3 turns out unreadable, the index goes to 4, which is not read yet, so the result is
// true and the caller's ReadAhead requests it.
bool SlideShowPlayer::ShowPrepared()
{
    const long count = static_cast<long>(items->GetCount());
    while (index < count && !IsShowingSlide()) {
        if (!PhotoAt(items.get(), index)) {
            ++index;
            continue;
        }
        if (aheadIndex != index)
            return true;  // still being read
        const bool readable = ahead.IsOk();
        if (readable) {
            // The shown bitmap is replaced only by a readable photo; until then OnPaint goes on
            // drawing the old one.
            fitted = wxBitmap(ahead);
            preparedIndex = index;
        }
        ahead = wxImage();
        aheadIndex = -1;
        if (!readable)
            ++index;
    }
    return index < count;
}

void SlideShowPlayer::OnSlideLoaded(wxThreadEvent&)
{
    // A result that does not belong to the current ticket yields no picture and is dropped.
    std::unique_ptr<FullImageLoader::Picture> picture = loader->Take(ticket);
    if (!picture || ended)
        return;
    ticket = 0;
    aheadIndex = requestedIndex;
    ahead = picture->fitted;
    picture.reset();
    // Noted before ShowPrepared to tell a photo the screen was waiting for from one merely read
    // ahead; just the first needs a repaint and a new interval.
    const bool wasShowing = IsShowingSlide();
    if (!ShowPrepared()) {
        // Every photo left failed to load: the show is over.
        End();
        return;
    }
    if (!wasShowing && IsShowingSlide()) {
        canvas->Refresh();
        // Each photo gets its full time from when it shows.
        if (started)
            timer.Start(interval * 1000);
    }
    ReadAhead();
}

void SlideShowPlayer::Advance()
{
    if (ended)
        return;
    // This also skips a photo that is still being read; ReadAhead below then asks for the one
    // after it.
    ++index;
    if (!ShowPrepared()) {
        End();
        return;
    }
    // Until the next photo is read the one before stays on the screen.
    if (IsShowingSlide())
        canvas->Refresh();
    ReadAhead();
}

void SlideShowPlayer::End()
{
    if (ended)
        return;
    // Set before anything is stopped, so events that follow from stopping find the show ended.
    ended = true;
    timer.Stop();
    if (media)
        media->Stop();
    ReleaseShown();
    // An owner is told by a queued event and destroys the player itself; without one the player
    // has to do it.
    if (owner) {
        wxCommandEvent* done = new wxCommandEvent(EVT_SLIDESHOW_PLAYER, 0);
        done->SetEventObject(this);
        wxQueueEvent(owner, done);
    } else {
        Destroy();
    }
}

void SlideShowPlayer::OnTimer(wxTimerEvent& event)
{
    // Slide ticks are ignored while the current photo is still being read; OnSlideLoaded restarts
    // the timer when it appears.
    if (event.GetId() == kMusicWaitTimerId)
        StartShow();
    else if (IsShowingSlide())
        Advance();
}

void SlideShowPlayer::OnPaint(wxPaintEvent&)
{
    // The buffered DC relies on the canvas having the paint background style. It is made and
    // cleared even with no photo to draw, which leaves the window black.
    wxAutoBufferedPaintDC dc(canvas);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (ended || !fitted.IsOk())
        return;
    const wxSize client = canvas->GetClientSize();
    // Centres the photo: 1440 wide on a 1920 screen starts at 240.
    dc.DrawBitmap(fitted, (client.x - fitted.GetWidth()) / 2, (client.y - fitted.GetHeight()) / 2);
}

void SlideShowPlayer::OnLeftUp(wxMouseEvent&)
{
    Advance();
    // The next photo gets a full interval and not the rest of the one before.
    if (!ended && started)
        timer.Start(interval * 1000);
}

void SlideShowPlayer::OnKeyDown(wxKeyEvent&)
{
    keyPressed = true;
}

void SlideShowPlayer::OnKeyUp(wxKeyEvent&)
{
    // A release counts only after a press seen here, so letting go of the key that started the
    // show does not end it.
    if (keyPressed)
        End();
}

void SlideShowPlayer::OnMediaLoaded(wxMediaEvent&)
{
    if (!media->Play()) {
        StartShow();
        return;
    }
    // Play was accepted but may not have begun, so the wait starts over; OnMediaPlay normally ends
    // it.
    if (!started)
        timer.StartOnce(kMusicWaitMilliseconds);
}

void SlideShowPlayer::OnMediaPlay(wxMediaEvent&)
{
    if (started)
        return;
    timer.Stop();
    StartShow();
}

void SlideShowPlayer::OnMediaFinished(wxMediaEvent&)
{
    if (ended)
        return;
    ++repeats;
    // Again once the toolkit is done with the end of the tune.
    CallAfter([this] {
        // Checked again, as the show can end between the queuing and this call.
        if (!ended && media)
            media->Play();
    });
}
