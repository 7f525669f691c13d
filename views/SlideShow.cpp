#include "views/SlideShow.h"

#include "ui/SkinControlRows.h"

#include <algorithm>
#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"

SlideShow::SlideShow(ContentItemList* list, wxWindow* parent, wxWindowID id,
                     const wxString& caption, const wxString& title, const wxPoint& position,
                     const wxSize& size, long style, const wxString& name)
    : picture(nullptr), timer(this), shownIndex(-1)
{
    // The frame's title is the caption translated; the translated title names nothing else here.
    (void)title;
    ResetState();
    SetItems(list, 1, false);
    if (!Create(parent, id, caption, position, size, style, name))
        return;
    picture = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(320, 240), wxWANTS_CHARS);
    picture->SetBackgroundStyle(wxBG_STYLE_PAINT);
    picture->SetBackgroundColour(*wxBLACK);
    sizer->Add(picture, 1, wxEXPAND, 0);
    Layout();
    picture->Bind(wxEVT_PAINT, &SlideShow::OnPaintPicture, this);
    picture->Bind(wxEVT_KEY_DOWN, &SlideShow::OnKey, this);
    Bind(wxEVT_TIMER, &SlideShow::OnTimer, this);
    const long current = itemList->GetCurrentIndex();
    ShowPhoto(PhotoIndex(current >= 0 ? current - 1 : -1, 1));
    Play(true);
}

long SlideShow::CountPhotos() const
{
    long count = 0;
    for (size_t i = 0; itemList && i < itemList->GetCount(); ++i)
        if (itemList->GetItem(static_cast<long>(i))->MediaType() == MEDIA_PHOTO)
            ++count;
    return count;
}

long SlideShow::PhotoIndex(long from, int step) const
{
    const long count = itemList ? static_cast<long>(itemList->GetCount()) : 0;
    if (count == 0)
        return -1;
    long index = from;
    for (long tried = 0; tried < count; ++tried) {
        index = ((index + step) % count + count) % count;
        if (itemList->GetItem(index)->MediaType() == MEDIA_PHOTO)
            return index;
    }
    return -1;
}

void SlideShow::ShowPhoto(long index)
{
    shownIndex = index;
    shown = wxBitmap();
    if (index >= 0) {
        const ContentItem* item = itemList->GetItem(index);
        const wxString file = item->localCopyPath.empty() ? item->path : item->localCopyPath;
        wxImage image;
        wxLogNull quiet;
        if (image.LoadFile(file))
            shown = wxBitmap(image);
    }
    if (picture)
        picture->Refresh();
}

void SlideShow::ShowNext()
{
    ShowPhoto(PhotoIndex(shownIndex, 1));
}

void SlideShow::ShowPrevious()
{
    ShowPhoto(PhotoIndex(shownIndex < 0 ? 0 : shownIndex, -1));
}

void SlideShow::Play(bool play)
{
    if (play && CountPhotos() > 1)
        timer.Start(kStepMilliseconds);
    else
        timer.Stop();
}

SlideShow* SlideShow::Open(ContentItemList* list, wxWindow* parent)
{
    auto* show = new SlideShow(list, parent, 6012, wxT("Slideshow"), _("Slideshow"), wxDefaultPosition,
                               wxSize(640, 480), wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT,
                               wxT("SlideShow"));
    const bool made = show->GetHandle() != nullptr;
    DisposeWizardFrame(show);
    return made ? show : nullptr;
}

void SlideShow::UpdateTitle()
{
    PhotoWizardBase::UpdateTitle();
    // The strip may have taken the photo away.
    if (shownIndex >= static_cast<long>(itemList->GetCount()) ||
        (shownIndex < 0 && CountPhotos() > 0))
        ShowPhoto(PhotoIndex(-1, 1));
    else
        ShowPhoto(shownIndex >= 0 ? PhotoIndex(shownIndex - 1, 1) : -1);
    Play(IsPlaying());
}

void SlideShow::OnTimer(wxTimerEvent&)
{
    ShowNext();
}

void SlideShow::OnKey(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_RIGHT:
    case WXK_SPACE:
        ShowNext();
        break;
    case WXK_LEFT:
        ShowPrevious();
        break;
    case WXK_ESCAPE:
        Close();
        break;
    default:
        event.Skip();
    }
}

void SlideShow::OnPaintPicture(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(picture);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (!shown.IsOk())
        return;
    const wxSize area = picture->GetClientSize();
    const double scale = std::min({1.0, double(area.GetWidth()) / shown.GetWidth(),
                                   double(area.GetHeight()) / shown.GetHeight()});
    const int width = std::max(1, int(shown.GetWidth() * scale));
    const int height = std::max(1, int(shown.GetHeight() * scale));
    wxBitmap fitted = shown;
    if (width != shown.GetWidth() || height != shown.GetHeight())
        fitted = wxBitmap(shown.ConvertToImage().Scale(width, height, wxIMAGE_QUALITY_HIGH));
    dc.DrawBitmap(fitted, (area.GetWidth() - width) / 2, (area.GetHeight() - height) / 2);
}
