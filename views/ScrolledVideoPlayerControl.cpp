/*
 * Lays out a media control inside a scrolled window in one of two modes, held in `fit`. SetFitMode
 * and SetActualSize choose the mode and size the control at once; a later resize goes through
 * OnSize to Relayout, which stretches a fitted control again or only re-centres one shown at its
 * own size. Positions come from CentredPosition, and scroll bars are decided separately by
 * SetScrollBarsFor. A null control is tolerated throughout.
 */
#include "views/ScrolledVideoPlayerControl.h"

#include <wx/mediactrl.h>

ScrolledVideoPlayerControl::ScrolledVideoPlayerControl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                                       const wxSize& size, long style, const wxString& name)
    : wxScrolledWindow(parent, id, position, size, style, name)
{
    SetBackgroundColour(*wxBLACK);
    Bind(wxEVT_SIZE, &ScrolledVideoPlayerControl::OnSize, this);
}

void ScrolledVideoPlayerControl::SetMedia(wxMediaCtrl* control)
{
    // No layout happens here, so a mode call or Relayout has to follow. The picture is redrawn
    // only when the parent really changed.
    media = control;
    if (media && media->GetParent() != this) {
        media->Reparent(this);
        RedrawStillPicture(media);
    }
}

void ScrolledVideoPlayerControl::RedrawStillPicture(wxMediaCtrl* media)
{
    // A paused picture is drawn once into the window it had: moved elsewhere it stays black until the
    // control renders it again, which a seek to where it stands does.
    if (media && media->GetState() != wxMEDIASTATE_PLAYING && media->Length() > 0)
        media->Seek(media->Tell());
}

wxSize ScrolledVideoPlayerControl::MediaBestSize() const
{
    return media ? media->GetBestSize() : wxSize(0, 0);
}

wxPoint ScrolledVideoPlayerControl::CentredPosition(const wxSize& picture, const wxSize& client)
{
    // A 320 x 240 picture in a 400 x 300 area goes to (40, 31); in a 400 x 200 area it goes to
    // (40, 1).
    return wxPoint(picture.x < client.x ? (client.x - picture.x) / 2 : 0,
                   picture.y < client.y ? (client.y - picture.y) / 2 + 1 : 1);
}

bool ScrolledVideoPlayerControl::NeedsFit(int width, int height) const
{
    if (!media)
        return true;
    if (width == 0 && height == 0) {
        const wxSize best = MediaBestSize();
        width = best.x;
        height = best.y;
    }
    const wxSize client = GetClientSize();
    // A width still 0 here means the size is unknown, which counts as needing the fit.
    return !(width != 0 && client.x >= width && client.y >= height);
}

void ScrolledVideoPlayerControl::Centre(const wxSize& picture)
{
    if (media)
        media->Move(CentredPosition(picture, GetClientSize()));
}

void ScrolledVideoPlayerControl::SetScrollBarsFor(const wxSize& picture)
{
    const wxSize client = GetClientSize();
    if (fit || (client.x >= picture.x && client.y >= picture.y)) {
        SetScrollbars(0, 0, 0, 0);
        return;
    }
    // One pixel per scroll unit makes the scrollable area exactly the picture's size.
    SetScrollbars(1, 1, picture.x, picture.y);
}

void ScrolledVideoPlayerControl::SetFitMode()
{
    fit = true;
    if (media) {
        media->Move(0, 0);
        media->SetSize(GetClientSize());
    }
    Relayout();
}

void ScrolledVideoPlayerControl::SetActualSize(int width, int height)
{
    fit = false;
    if (width == 0 && height != 0)
        return;
    if (width == 0 && height == 0) {
        const wxSize best = MediaBestSize();
        if (best.x == 0)
            return;
        width = best.x;
        height = best.y;
    }
    if (!media)
        return;
    media->SetSize(width, height);
    Centre(wxSize(width, height));
    SetScrollBarsFor(wxSize(width, height));
}

void ScrolledVideoPlayerControl::Relayout()
{
    if (media) {
        if (fit) {
            media->SetSize(GetClientSize());
            Centre(GetClientSize());
        } else {
            Centre(MediaBestSize());
        }
        SetScrollBarsFor(fit ? GetClientSize() : MediaBestSize());
    }
    Refresh();
}

void ScrolledVideoPlayerControl::OnSize(wxSizeEvent& event)
{
    Relayout();
    // Skipping lets the scrolled window's own size handling run too.
    event.Skip();
}
