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

namespace {

constexpr int kMusicWaitMilliseconds = 2000;

CIPhoto* PhotoAt(const ContentItemList* list, long index)
{
    ContentItem* item = list->GetItem(index);
    return item && item->MediaType() == MEDIA_PHOTO ? static_cast<CIPhoto*>(item) : nullptr;
}

}  // namespace

SlideShowPlayer::SlideShowPlayer(ContentItemList* list, wxWindow* parent, wxWindow* showOwner, int seconds,
                                 const wxString& musicPath)
    : items(list ? list->Clone(false) : new ContentItemList()), index(0), interval(seconds), started(false),
      ended(false), media(nullptr), canvas(nullptr), keyPressed(false), owner(showOwner), preparedIndex(-1), loadedHere(false), repeats(0)
{
    items->SetOwnsItems(false);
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
                timer.SetOwner(this, kMusicWaitTimerId);
                timer.StartOnce(kMusicWaitMilliseconds);
                return;
            }
        } else {
            delete media;
            media = nullptr;
        }
    }
    StartShow();
}

SlideShowPlayer::~SlideShowPlayer()
{
    timer.Stop();
    ReleaseShown();
}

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
}

int SlideShowPlayer::CountLoadedImages() const
{
    int count = 0;
    for (size_t i = 0; i < items->GetCount(); ++i)
        if (const CIPhoto* photo = PhotoAt(items.get(), static_cast<long>(i)))
            count += photo->fullImage ? 1 : 0;
    return count;
}

void SlideShowPlayer::ReleaseShown()
{
    // Only what the show loaded itself goes: a photo the page holds stays held.
    if (loadedHere)
        if (CIPhoto* photo = PhotoAt(items.get(), preparedIndex))
            photo->UnloadFullImage();
    loadedHere = false;
    preparedIndex = -1;
    fitted = wxBitmap();
}

bool SlideShowPlayer::PrepareCurrent()
{
    const long count = static_cast<long>(items->GetCount());
    while (index < count) {
        if (index == preparedIndex && fitted.IsOk())
            return true;
        ReleaseShown();
        CIPhoto* photo = PhotoAt(items.get(), index);
        if (photo) {
            const bool held = photo->fullImage != nullptr;
            if (!held) {
                wxBusyCursor busy;
                const bool running = timer.IsRunning();
                timer.Stop();
                photo->LoadFullImage();
                if (running && started)
                    timer.Start(interval * 1000);
            }
            const wxImage* image = photo->fullImage ? photo->fullImage->GetImage() : nullptr;
            if (image && image->IsOk()) {
                preparedIndex = index;
                loadedHere = !held;
                const wxSize client = canvas->GetClientSize();
                const wxSize size = FitSize(image->GetWidth(), image->GetHeight(), client.x, client.y, true);
                if (size.x > 0 && size.y > 0) {
                    fitted = size == image->GetSize() ? wxBitmap(*image)
                                                      : wxBitmap(image->Scale(size.x, size.y, wxIMAGE_QUALITY_NORMAL));
                    return true;
                }
            }
            if (!held)
                photo->UnloadFullImage();
        }
        ++index;
    }
    return false;
}

void SlideShowPlayer::Advance()
{
    if (ended)
        return;
    ++index;
    if (index < static_cast<long>(items->GetCount()))
        canvas->Refresh();
    else
        End();
}

void SlideShowPlayer::End()
{
    if (ended)
        return;
    ended = true;
    timer.Stop();
    if (media)
        media->Stop();
    ReleaseShown();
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
    if (event.GetId() == kMusicWaitTimerId)
        StartShow();
    else
        Advance();
}

void SlideShowPlayer::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(canvas);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (ended || items->GetCount() == 0)
        return;
    if (!PrepareCurrent()) {
        // Every photo left failed to load: the show is over.
        CallAfter([this] { End(); });
        return;
    }
    const wxSize client = canvas->GetClientSize();
    dc.DrawBitmap(fitted, (client.x - fitted.GetWidth()) / 2, (client.y - fitted.GetHeight()) / 2);
}

void SlideShowPlayer::OnLeftUp(wxMouseEvent&)
{
    Advance();
    if (!ended && started)
        timer.Start(interval * 1000);
}

void SlideShowPlayer::OnKeyDown(wxKeyEvent&)
{
    keyPressed = true;
}

void SlideShowPlayer::OnKeyUp(wxKeyEvent&)
{
    if (keyPressed)
        End();
}

void SlideShowPlayer::OnMediaLoaded(wxMediaEvent&)
{
    if (!media->Play()) {
        StartShow();
        return;
    }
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
        if (!ended && media)
            media->Play();
    });
}
