/*
 * Shows a list's current photo at the slider's zoom, with a worker decoding it in the background.
 * CurrentImage returns the decoded pixels or starts a read; KeepShown holds on to them, ApplyZoom
 * turns the slider's percentage into `zoom` and `scaledSize`, and DrawPicture paints just the
 * visible part. While a read is out, a thumbnail is drawn and zooms and turns are remembered until
 * OnPictureLoaded carries them out. The picture counts as ready when `scaledSource` equals
 * `shownSource`, so code that changes the source has to reset or rescale before the next paint.
 */
#include "views/SinglePhotoControl.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include "app/common/ImageUtils.h"
#include "app/common/MarkedJpegImage.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/FullImageLoader.h"
#include "library/VynNode.h"
#include "ui/SkinBitmap.h"
#include "ui/ToolItem.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKSlider.h"
#include "ui/ZKSliderEvent.h"
#include "ui/content/RotateSelectedPhotos.h"
#include "views/NearestRegionScale.h"
#include "views/SinglePhotoGeometry.h"
#include "views/ThumbnailControl.h"

namespace {

// Scroll positions and ranges are counted in these units, while drawing works in pixels, so values
// are converted where the two meet.
constexpr int kUnit = SinglePhotoGeometry::kPixelsPerScrollUnit;
constexpr int kPictureLoadedId = 1;

// Falls back to the stock hand cursor when either file cannot be read or the image gives no usable
// cursor.
wxCursor LoadCursor(const wxString& file, const wxString& maskFile)
{
    wxImage image;
    wxImage mask;
    {
        // Silences the toolkit's error messages for a missing graphic; the inner block ends the
        // silence as soon as both loads are done.
        wxLogNull quiet;
        if (!image.LoadFile(FindSkinGraphic(file), wxBITMAP_TYPE_ANY) ||
            !mask.LoadFile(FindSkinGraphic(maskFile), wxBITMAP_TYPE_ANY))
            return wxCursor(wxCURSOR_HAND);
    }
    // White pixels of the mask become transparent. The sizes have to match for the mask to be
    // applied, so otherwise the image is used without it.
    if (mask.GetSize() == image.GetSize())
        image.SetMaskFromImage(mask, 255, 255, 255);
    // The hot spot is read when the cursor is built from the image, so it has to be set before
    // that.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 5);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 5);
    wxCursor cursor(image);
    return cursor.IsOk() ? cursor : wxCursor(wxCURSOR_HAND);
}

}  // namespace

SinglePhotoControl::SinglePhotoControl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                       const wxSize& size, long style, const wxString& name)
    : zoom(1.0f), margin(0), shownSource(nullptr), scaledSource(nullptr), slider(nullptr), fallbackMin(1), fallbackMax(300),
      fallbackValue(100)
{
    // With this style the toolkit does not erase the window before a paint, so DrawPicture has to
    // fill the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    grabCursor = LoadCursor(wxT("cursor_grab.png"), wxT("cursor_grab_mask.png"));
    grabbingCursor = LoadCursor(wxT("cursor_grabbing.png"), wxT("cursor_grabbing_mask.png"));
    for (int tool : {kPreviousPhotoId, kNextPhotoId, kRotateLeftId, kRotateRightId, kZoomToFitId, kActualSizeId})
        notifyItems.Add(new NotifyEventItem(tool, wxEVT_BUTTON, wxCommandEventHandler(SinglePhotoControl::OnTool)));
    // The menu events cover stepping and zooming; the two rotate ids are handled as buttons only.
    for (int tool : {kPreviousPhotoId, kNextPhotoId, kZoomToFitId, kActualSizeId})
        notifyItems.Add(new NotifyEventItem(tool, wxEVT_MENU, wxCommandEventHandler(SinglePhotoControl::OnTool)));
    notifyItems.Add(new NotifyEventItem(kThumbnailSizeSliderId, EVT_ZKSLIDER_SET,
                                        ZKSliderEventHandler(SinglePhotoControl::OnSliderSet)));
    // wxWANTS_CHARS keeps the arrow keys coming to this window instead of being used for moving
    // between controls. If creation fails, no loader is made and no event is bound.
    if (!Create(parent, id, position, size, style | wxWANTS_CHARS, name))
        return;
    defaultCursor = GetCursor();
    AttachWindow(this);
    loader = std::make_unique<FullImageLoader>(this, kPictureLoadedId);
    Bind(wxEVT_THREAD, &SinglePhotoControl::OnPictureLoaded, this, kPictureLoadedId);
    Bind(wxEVT_PAINT, &SinglePhotoControl::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_SIZE, &SinglePhotoControl::OnSize, this);
    Bind(wxEVT_KEY_UP, &SinglePhotoControl::OnKeyUp, this);
    Bind(wxEVT_LEFT_DOWN, &SinglePhotoControl::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &SinglePhotoControl::OnMouse, this);
    Bind(wxEVT_MOTION, &SinglePhotoControl::OnMouse, this);
}

// Defined here because the header only declares FullImageLoader, and destroying the unique_ptr
// needs the complete type.
SinglePhotoControl::~SinglePhotoControl() = default;

// Returns a fixed nominal size, 320 x 320 with a margin of 0, and not the window's real area. Code
// here that needs the real area therefore calls wxWindow::GetClientSize() explicitly; dropping the
// qualifier would break fitting and scrolling.
wxSize SinglePhotoControl::GetClientSize() const
{
    return wxSize(320 + 2 * margin, 320 + 2 * margin);
}

wxSize SinglePhotoControl::DoGetBestSize() const
{
    return GetClientSize();
}

void SinglePhotoControl::CreateTools(Toolbar* top, Toolbar* bottom, wxWindow* sink, wxObjectEventFunction handler)
{
    ControlBase::CreateTools(top, bottom, sink, handler);
    // The base call above has to come first, as it is what creates the tools searched here.
    // Without a slider the pointer stays null and the fallback range and value take over.
    slider = wxDynamicCast(FindToolControlIn(topTools, bottomTools, kThumbnailSizeSliderId), ZKSlider);
    if (slider)
        slider->SetValue(1);
}

int SinglePhotoControl::SliderValue() const
{
    return slider ? slider->GetValue() : fallbackValue;
}

void SinglePhotoControl::SetSliderValue(int value)
{
    // With the initial fallback range of 1 to 300, a value of 400 is stored as 300.
    if (slider)
        slider->SetValue(value);
    else
        fallbackValue = std::clamp(value, fallbackMin, fallbackMax);
}

int SinglePhotoControl::SliderMin() const
{
    return slider ? slider->GetMin() : fallbackMin;
}

int SinglePhotoControl::SliderMax() const
{
    return slider ? slider->GetMax() : fallbackMax;
}

// Returns the decoded image or null, and may start a read as a side effect. It is called
// repeatedly for one display, so asking again must not start a second read.
wxImage* SinglePhotoControl::CurrentImage()
{
    CIPhoto* photo = nullptr;
    if (contentList && contentList->GetCount() > 0) {
        ContentItem* item = contentList->GetItem(contentList->GetCurrentIndex());
        if (item && item->MediaType() == MEDIA_PHOTO)
            photo = static_cast<CIPhoto*>(item);
    }
    if (!photo) {
        standIn = wxBitmap();
        ClearShown();
        return nullptr;
    }
    if (!photo->fullImage) {
        // A photo that failed is not asked for again while it stays the last one requested, and
        // one still being read keeps its ticket. Without these checks each status or scroll update
        // would start another read.
        const bool failed = requestFailed && requested.get() == photo;
        const bool waiting = requested.get() == photo && requestTicket != 0 && loader->Waiting() == requestTicket;
        if (!failed && !waiting)
            RequestPicture(*photo);
    }
    // Looked up again because RequestPicture may have loaded the photo directly when there was no
    // worker.
    wxImage* image = photo->fullImage ? photo->fullImage->GetImage() : nullptr;
    if (!image || !image->IsOk()) {
        ClearShown();
        return nullptr;
    }
    return image;
}

bool SinglePhotoControl::IsLoadingPicture() const
{
    return requestTicket != 0 && loader->Waiting() == requestTicket;
}

// A big photo takes a good part of a second to decode: a worker reads it while the window goes on.
void SinglePhotoControl::RequestPicture(CIPhoto& photo)
{
    // Remembered turns belong to the photo they were asked for, so a request for another one drops
    // them.
    if (requested.get() != &photo)
        pendingTurns = 0;
    requested = &photo;
    requestFailed = false;
    prefit = prefitOf = wxImage();
    const wxSize client = wxWindow::GetClientSize();
    const int sliderMin = SliderMin();
    const int sliderMax = SliderMax();
    // The window and slider values are captured as copies because the worker calls this, and
    // window objects belong to the main thread.
    requestTicket = loader->Request(&photo, [client, sliderMin, sliderMax](const wxSize& image) {
        const wxSize fitted = SinglePhotoGeometry::FittedSize(image, client, sliderMin, sliderMax);
        // Even the smallest slider value can leave a picture larger than the window. The empty
        // size is returned then, as such a picture is scaled part by part when painted.
        return fitted.x <= client.x && fitted.y <= client.y ? fitted : wxSize();
    });
    if (requestTicket != 0) {
        MakeStandIn(photo);
        return;
    }
    // Without a worker the photo is read here, as it was before there were any.
    wxBusyCursor busy;
    if (!photo.LoadFullImage())
        requestFailed = true;
}

void SinglePhotoControl::MakeStandIn(CIPhoto& photo)
{
    wxImage thumbnail;
    // Freed on this thread only, so it lasts the copy.
    if (const wxImage* shown = photo.ThumbnailForPaint(); shown && shown->IsOk())
        thumbnail = shown->Copy();
    // Without a thumbnail the picture shown before stays until the photo comes.
    if (!thumbnail.IsOk())
        return;
    const wxSize client = wxWindow::GetClientSize();
    // Where the photo will show once read, when its size is known.
    const bool sized = photo.width > 0 && photo.height > 0;
    // With known dimensions the same fitting as for the real photo is used, so the picture does
    // not jump when it arrives. Otherwise the thumbnail's own proportions decide.
    wxSize size = sized ? SinglePhotoGeometry::FittedSize(wxSize(photo.width, photo.height), client, SliderMin(),
                                                          SliderMax())
                        : FitSize(thumbnail.GetWidth(), thumbnail.GetHeight(), client.x, client.y, false);
    if (size.x > client.x || size.y > client.y)
        size = FitSize(size.x, size.y, client.x, client.y, false);
    // Scaling an image to a zero width or height is invalid, as with a window that has no area
    // yet.
    if (size.x <= 0 || size.y <= 0)
        return;
    standIn = wxBitmap(thumbnail.Scale(size.x, size.y, wxIMAGE_QUALITY_NORMAL));
}

void SinglePhotoControl::OnPictureLoaded(wxThreadEvent&)
{
    // When nothing is taken, the ticket and the remembered zoom and turns stay as they are for a
    // later event.
    std::unique_ptr<FullImageLoader::Picture> picture = loader->Take(requestTicket);
    if (!picture)
        return;
    requestTicket = 0;
    auto* photo = static_cast<CIPhoto*>(picture->item.get());
    ContentItem* current =
        contentList && contentList->GetCount() > 0 ? contentList->GetItem(contentList->GetCurrentIndex()) : nullptr;
    // The list may have moved on to another item while this one was being read; its picture is
    // then not adopted.
    if (!photo || current != photo)
        return;
    // Both are taken and reset before they are carried out, since ZoomToFit and ActualSize write
    // `zoomOnArrival` themselves.
    const ZoomOnArrival zoomAgain = std::exchange(zoomOnArrival, ZoomOnArrival::Keep);
    const int turns = std::exchange(pendingTurns, 0);
    if (!AdoptFullImage(*photo, *picture)) {
        // Has to be set before OnContentNodeChanged, which calls CurrentImage and would otherwise
        // request the same photo again.
        requestFailed = true;
        standIn = wxBitmap();
        if (IsShown())
            OnContentNodeChanged();
        return;
    }
    standIn = wxBitmap();
    if (picture->fitted.IsOk() && photo->fullImage->GetImage()) {
        prefit = picture->fitted;
        // Copying a wxImage shares its pixels, which lets ScaleShown recognise later, with
        // IsSameAs, that the fitted copy was made from the image on show.
        prefitOf = *photo->fullImage->GetImage();
    }
    if (!IsShown())
        return;
    switch (zoomAgain) {
    case ZoomOnArrival::Fit: ZoomToFit(); break;
    case ZoomOnArrival::ActualSize: ActualSize(); break;
    case ZoomOnArrival::Keep: OnContentNodeChanged(); break;
    }
    // Net quarter turns, each saved as if asked for now.
    const int clockwise = ((turns % 4) + 4) % 4;
    // One anticlockwise turn, -1, gives 3 and is made as a single turn back rather than three
    // forward. Five clockwise turns give 1, and four give none.
    if (clockwise == 3)
        Rotate(false);
    else
        for (int turn = 0; turn < clockwise; ++turn)
            Rotate(true);
}

// Works from `shownSource`, so a caller has to refresh that through KeepShown first; otherwise the
// answer is for the earlier photo.
int SinglePhotoControl::FitPercentage() const
{
    const wxImage* image = shownSource;
    if (!image || !image->IsOk())
        return SliderMin();
    return SinglePhotoGeometry::FitPercentage(image->GetSize(), wxWindow::GetClientSize(), SliderMin());
}

float SinglePhotoControl::ScaleFactor() const
{
    if (!shownSource || !shownSource->IsOk())
        return 1.0f;
    return SinglePhotoGeometry::SliderScale(shownSource->GetSize(), SliderMax());
}

void SinglePhotoControl::ApplyZoom(int percentage, bool force)
{
    if (!shownSource)
        return;
    const int fit = FitPercentage();
    // The fitting percentage becomes the lower end of the range before the value is set. A request
    // below it is replaced by the value the slider holds.
    if (fit != SliderMin()) {
        if (slider)
            slider->SetMin(fit);
        else
            fallbackMin = fit;
        if (percentage >= fit)
            SetSliderValue(percentage);
        else
            percentage = SliderValue();
    }
    percentage = std::max(percentage, 1);
    // The slider's percentage is relative: at 50 with a scale factor of 2 the zoom is 0.5 * 2 =
    // 1.0, the actual size.
    const float newZoom = static_cast<float>(percentage) / 100.0f * ScaleFactor();
    // The same zoom of the same source needs no new scaling. `force` overrides this for a photo
    // whose content may have changed.
    if (!force && newZoom == zoom && scaledSource == shownSource)
        return;
    zoom = newZoom;
    scaledSize = SinglePhotoGeometry::ScaledSize(shownSource->GetSize(), zoom);
    ScaleShown();
}

void SinglePhotoControl::ScaleShown()
{
    // Marked as scaled even when no whole copy is made below; RenderPart then scales regions
    // directly from the source.
    scaledSource = shownSource;
    shown = wxImage();
    // The last painted part was cut at the former zoom or from the former source, so ShiftPainted
    // must not reuse it.
    paintedBitmap = wxBitmap();
    const wxSize client = wxWindow::GetClientSize();
    // A picture larger than the window is never scaled whole (at the largest zoom of a big photo that
    // would hold hundreds of megabytes): each paint scales the part that shows.
    if (!shownSource || scaledSize.x > client.x || scaledSize.y > client.y)
        return;
    // The worker that read the photo scaled it to fit already.
    if (prefit.IsOk() && prefit.GetSize() == scaledSize && prefitOf.IsSameAs(*shownSource)) {
        shown = prefit;
        return;
    }
    wxImage scaled = shownSource->Scale(scaledSize.x, scaledSize.y, wxIMAGE_QUALITY_NORMAL);
    if (scaled.IsOk())
        shown = scaled;
}

// The photo's full image may be unloaded while it is shown (a print preview over the same list frees
// what it does not print): the view keeps its own reference to the pixels it paints from.
wxImage* SinglePhotoControl::KeepShown(const wxImage* image)
{
    if (!image) {
        keptSource = wxImage();
        return nullptr;
    }
    if (!keptSource.IsSameAs(*image)) {
        keptSource = *image;
        // The returned address is the same for every photo, so comparing pointers cannot reveal a
        // change of picture. Resetting this marks the scaled data as stale until ApplyZoom or
        // ScaleShown runs.
        scaledSource = nullptr;
    }
    return &keptSource;
}

void SinglePhotoControl::ClearShown()
{
    shown = wxImage();
    scaledSource = nullptr;
    paintedBitmap = wxBitmap();
}

// `part` has to lie inside the scaled picture, which DrawPicture ensures by intersecting. Returns
// an invalid image when no source has been scaled.
wxImage SinglePhotoControl::RenderPart(const wxRect& part) const
{
    if (shown.IsOk() && shown.GetSize() == scaledSize)
        return shown.GetSubImage(part);
    if (!shownSource || scaledSource != shownSource)
        return wxImage();
    return ScaleRegionNearest(*shownSource, scaledSize, part);
}

void SinglePhotoControl::UpdateScrollState(bool force)
{
    SetCursor(defaultCursor);
    // The source has to be current before ApplyZoom, which computes the fit and the scaled size
    // from it.
    shownSource = KeepShown(CurrentImage());
    if (!shownSource) {
        scrollRange = wxSize(0, 0);
        SetScrollbars(0, 0, 0, 0);
        return;
    }
    ApplyZoom(SliderValue(), force);
    const wxSize client = wxWindow::GetClientSize();
    if (scaledSize.x <= client.x && scaledSize.y <= client.y) {
        // A zero range also tells OnMouse that there is nothing to pan.
        scrollRange = wxSize(0, 0);
        SetScrollbars(0, 0, 0, 0);
        return;
    }
    scrollRange = SinglePhotoGeometry::ScrollRange(scaledSize, margin);
    SetCursor(grabCursor);
    // The view goes back to the top left corner whenever the range is set up again, so a zoom or
    // resize does not keep the panned position.
    SetScrollbars(kUnit, kUnit, scrollRange.x, scrollRange.y, 0, 0);
    SetFocus();
}

void SinglePhotoControl::OnContentNodeChanged()
{
    if (!IsShown())
        return;
    // Asking twice, here and in UpdateScrollState, starts one read at most. Scaling is forced when
    // there is a picture because the photo may have changed under the same zoom.
    if (CurrentImage())
        UpdateScrollState(true);
    else
        UpdateScrollState(false);
    PublishStatus();
    Refresh();
}

void SinglePhotoControl::InstallContextMenus()
{
    ControlBase::InstallContextMenus();
    if (slider)
        slider->RefreshTranslation();
    PublishStatus();
}

void SinglePhotoControl::RefreshView()
{
    shownSource = KeepShown(CurrentImage());
    if (!shownSource)
        return;
    // Scales to the existing `scaledSize`, leaving zoom, slider and scroll position alone.
    ScaleShown();
    Refresh();
}

wxString SinglePhotoControl::StatusLine()
{
    if (!contentList || contentList->GetCount() == 0)
        return wxString();
    ContentItem* item = contentList->GetItem(contentList->GetCurrentIndex());
    const wxImage* image = item ? CurrentImage() : nullptr;
    if (!image)
        return wxString();
    const int64_t bytes = item->GetFileSize();
    const wxString size = bytes < 0 ? wxString(_("Not available"))
                                    : wxFileName::GetHumanReadableSize(
                                          wxULongLong(static_cast<wxULongLong_t>(bytes)), wxString(), 1);
    const wxString source = item->ownerNode ? wxGetTranslation(item->ownerNode->GetName()) : wxString();
    // The percentage is the real zoom and not the slider's value: a slider at 50 with a scale
    // factor of 2 reads 100%.
    return wxString::Format(wxT("%s: %s, %dx%d, %s, %d%%"), source, item->path, image->GetWidth(),
                            image->GetHeight(), size, static_cast<int>(zoom * 100.0f));
}

void SinglePhotoControl::PublishStatus()
{
    if (active)
        PostStatusText(StatusLine());
}

void SinglePhotoControl::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    DrawPicture(dc);
}

void SinglePhotoControl::DrawPicture(wxDC& dc)
{
    const wxSize client = wxWindow::GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return;
    const wxColour background = backgroundColour.IsOk() ? backgroundColour : *wxWHITE;
    // The toolkit buffers the paint, so the background and the picture's visible part go straight to
    // the window: nothing larger than the window is composed.
    FillRectangle(dc, background, wxRect(client));
    // The thumbnail is drawn only while the read is out, so after a failure the plain background
    // remains.
    if (!shownSource || scaledSource != shownSource) {
        if (standIn.IsOk() && IsLoadingPicture())
            dc.DrawBitmap(standIn, (client.x - standIn.GetWidth()) / 2, (client.y - standIn.GetHeight()) / 2);
        return;
    }
    int unitX = 0;
    int unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    // View start is in scroll units. Without scroll bars the units are 0, which makes the start
    // (0, 0).
    const wxPoint start(GetViewStart().x * unitX, GetViewStart().y * unitY);
    const int x = scaledSize.x < client.x ? (client.x - scaledSize.x) / 2 : margin;
    const int y = scaledSize.y < client.y ? (client.y - scaledSize.y) / 2 : margin;
    // The window's area in the scaled picture's coordinates. For a 200 x 100 picture in a 400 x
    // 300 window, x and y are 100 and the area starts at (-100, -100); the intersection leaves (0,
    // 0, 200, 100), drawn at (100, 100).
    wxRect visible(start.x - x, start.y - y, client.x, client.y);
    visible.Intersect(wxRect(scaledSize));
    if (visible.IsEmpty())
        return;
    if (!paintedBitmap.IsOk() || paintedPart != visible) {
        if (!ShiftPainted(visible)) {
            const wxImage part = RenderPart(visible);
            paintedBitmap = part.IsOk() ? wxBitmap(part) : wxBitmap();
        }
        // Updated only after ShiftPainted, which needs the former part to work out the shift.
        paintedPart = visible;
        ++pictureConversions;
    }
    if (paintedBitmap.IsOk())
        dc.DrawBitmap(paintedBitmap, visible.x + x - start.x, visible.y + y - start.y);
}

bool SinglePhotoControl::ShiftPainted(const wxRect& visible)
{
    // A pan keeps most of the last part: that is drawn at its new place and only the uncovered bands are
    // scaled and converted (a nearest-pixel part is the same wherever it is cut).
    if (!paintedBitmap.IsOk() || paintedPart.GetSize() != visible.GetSize())
        return false;
    wxRect kept = paintedPart;
    kept.Intersect(visible);
    if (kept.IsEmpty())
        return false;
    wxBitmap next(visible.width, visible.height, 24);
    if (!next.IsOk())
        return false;
    {
        wxMemoryDC target(next);
        // Moving from x 100 to 130 in a 400 wide view draws the old bitmap at -30. The kept part
        // ends at 499, so the right band starts at 500 and is 529 - 499 = 30 wide.
        target.DrawBitmap(paintedBitmap, paintedPart.x - visible.x, paintedPart.y - visible.y);
        // The rows above or below the kept part, then the columns beside it.
        const wxRect bands[4] = {
            wxRect(visible.x, visible.y, visible.width, kept.y - visible.y),
            wxRect(visible.x, kept.GetBottom() + 1, visible.width, visible.GetBottom() - kept.GetBottom()),
            wxRect(visible.x, kept.y, kept.x - visible.x, kept.height),
            wxRect(kept.GetRight() + 1, kept.y, visible.GetRight() - kept.GetRight(), kept.height)};
        for (const wxRect& band : bands) {
            if (band.IsEmpty())
                continue;
            const wxImage part = RenderPart(band);
            // `paintedBitmap` is still untouched here, and the caller goes on to render the whole
            // part.
            if (!part.IsOk())
                return false;
            target.DrawBitmap(wxBitmap(part), band.x - visible.x, band.y - visible.y);
        }
    }
    paintedBitmap = next;
    return true;
}

void SinglePhotoControl::OnSize(wxSizeEvent& event)
{
    // Not forced: an unchanged zoom keeps its scaled data, while the fitting percentage, centring
    // and scroll range follow the new window size.
    if (IsShown() && contentList) {
        UpdateScrollState(false);
        Refresh();
        PublishStatus();
    }
    event.Skip();
}

void SinglePhotoControl::OnMouse(wxMouseEvent& event)
{
    event.Skip();
    if (scrollRange.x <= 0 && scrollRange.y <= 0)
        return;
    if (event.LeftDown()) {
        lastPoint = event.GetPosition();
        SetCursor(grabbingCursor);
    } else if (event.Dragging()) {
        const wxPoint start = GetViewStart();
        const wxPoint moved =
            SinglePhotoGeometry::PanStart(start, lastPoint, event.GetPosition(), scrollRange);
        // Whole units only. With a unit of 10, a drag of 4 pixels gives 0 and leaves `lastPoint`
        // alone, so 7 more pixels add up to 11 and move one unit.
        const int dx = (lastPoint.x - event.GetPosition().x) / kUnit;
        const int dy = (lastPoint.y - event.GetPosition().y) / kUnit;
        if (dx == 0 && dy == 0)
            return;
        // The last argument suppresses the toolkit's own refresh; the Refresh(false) below asks
        // for the repaint.
        SetScrollbars(kUnit, kUnit, scrollRange.x, scrollRange.y, moved.x, moved.y, true);
        lastPoint = event.GetPosition();
        Refresh(false);
    } else if (event.LeftUp()) {
        SetCursor(grabCursor);
    }
}

void SinglePhotoControl::OnKeyUp(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_DELETE: {
        // Sent as a menu command, so deleting is left to whatever handles that id rather than done
        // in this view.
        wxCommandEvent command(wxEVT_MENU, kDeletePhotosId);
        command.SetEventObject(this);
        GetEventHandler()->ProcessEvent(command);
        return;
    }
    case WXK_LEFT:
        ShowPrevious();
        return;
    case WXK_RIGHT:
        ShowNext();
        return;
    case WXK_UP:
    case WXK_DOWN:
        if (!slider) {
            event.Skip();
            return;
        }
        // Moves by about one pixel of slider travel, and by at least 1 even when a pixel is worth
        // less.
        slider->SetValue(slider->GetValue() +
                         (event.GetKeyCode() == WXK_UP ? 1 : -1) * std::max(1, slider->GetValuePerPixel()));
        zoomOnArrival = ZoomOnArrival::Keep;
        OnContentNodeChanged();
        return;
    default:
        event.Skip();
    }
}

void SinglePhotoControl::OnSliderSet(ZKSliderEvent&)
{
    // A value set by hand replaces a fit or actual size still waiting for the photo to arrive.
    zoomOnArrival = ZoomOnArrival::Keep;
    OnContentNodeChanged();
    SelectLook(kZoomToFitId, false);
    SelectLook(kActualSizeId, false);
}

void SinglePhotoControl::OnTool(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case kPreviousPhotoId: ShowPrevious(); break;
    case kNextPhotoId: ShowNext(); break;
    case kRotateLeftId: Rotate(false); break;
    case kRotateRightId: Rotate(true); break;
    case kZoomToFitId: ZoomToFit(); break;
    case kActualSizeId: ActualSize(); break;
    default: event.Skip();
    }
}

void SinglePhotoControl::SelectLook(int id, bool selected)
{
    if (ZKBitmapButton* button = wxDynamicCast(FindToolControlIn(topTools, bottomTools, id), ZKBitmapButton))
        button->SetSelected(selected);
}

void SinglePhotoControl::Step(int direction)
{
    if (!contentList || contentList->GetCount() == 0)
        return;
    const long count = static_cast<long>(contentList->GetCount());
    long index = NextInOrder(contentList->GetCurrentIndex(), direction, count);
    contentList->SetCurrentIndex(index);
    contentList->SelectAll(false);
    if (ContentItem* item = contentList->GetItem(index))
        item->selected = true;
    // The view's own references, `prefitOf` among them, are dropped before the list unloads its
    // images. Pixels are shared, so a reference left here would keep the former photo in memory.
    shownSource = KeepShown(nullptr);
    ClearShown();
    prefit = prefitOf = wxImage();
    contentList->UnloadFullImages();
    ZoomToFit();
}

long SinglePhotoControl::NextInOrder(long current, int direction, long count) const
{
    // The given order is used only for the list it was made for and while all its indexes are in
    // range. After items are removed, an index past the end makes stepping fall back to the list's
    // own order.
    const bool ordered = stepOrderList == contentList && !stepOrder.empty() &&
                         std::all_of(stepOrder.begin(), stepOrder.end(),
                                     [count](long index) { return index >= 0 && index < count; });
    if (!ordered) {
        const long index = current + direction;
        return index < 0 ? count - 1 : index >= count ? 0 : index;
    }
    const long places = static_cast<long>(stepOrder.size());
    const auto found = std::find(stepOrder.begin(), stepOrder.end(), current);
    // A current photo that is not in the order enters it at the first place going forward and at
    // the last going back.
    if (found == stepOrder.end())
        return stepOrder[direction < 0 ? places - 1 : 0];
    const long place = static_cast<long>(found - stepOrder.begin()) + direction;
    // Wraps at both ends: with the order 3, 0, 2, going forward from 2 gives 3, and going back
    // from 3 gives 2.
    return stepOrder[place < 0 ? places - 1 : place >= places ? 0 : place];
}

void SinglePhotoControl::SetStepOrder(const ContentItemList* list, std::vector<long> order)
{
    // The pointer serves only for comparison with the current list and is not dereferenced.
    stepOrderList = list;
    stepOrder = std::move(order);
}

void SinglePhotoControl::ShowPrevious()
{
    Step(-1);
}

void SinglePhotoControl::ShowNext()
{
    Step(1);
}

void SinglePhotoControl::ZoomToFit()
{
    SelectLook(kZoomToFitId, false);
    SelectLook(kActualSizeId, false);
    shownSource = KeepShown(CurrentImage());
    // With no picture yet, the fit below can only use the slider's minimum, so the request is
    // noted and made again on arrival.
    zoomOnArrival = shownSource ? ZoomOnArrival::Keep : ZoomOnArrival::Fit;
    const int fit = FitPercentage();
    // The slider has to hold the value before OnContentNodeChanged, which applies the zoom from
    // the slider again.
    SetSliderValue(fit);
    ApplyZoom(fit, false);
    SelectLook(kZoomToFitId, true);
    OnContentNodeChanged();
}

void SinglePhotoControl::ActualSize()
{
    SelectLook(kZoomToFitId, false);
    SelectLook(kActualSizeId, false);
    shownSource = KeepShown(CurrentImage());
    zoomOnArrival = shownSource ? ZoomOnArrival::Keep : ZoomOnArrival::ActualSize;
    // Inverts the scale factor: a factor of 2 gives 50. The fraction is cut off, so a factor of
    // 1.5 gives 66 and a zoom of 0.99.
    const int percentage = static_cast<int>(100.0f / ScaleFactor());
    SetSliderValue(percentage);
    ApplyZoom(percentage, false);
    SelectLook(kActualSizeId, true);
    OnContentNodeChanged();
}

void SinglePhotoControl::Rotate(bool clockwise)
{
    if (!CurrentImage()) {
        // A turn asked for while the photo is read is made once it is there.
        if (IsLoadingPicture())
            pendingTurns += clockwise ? 1 : -1;
        return;
    }
    // The cast holds because CurrentImage returns an image only when the current item is a photo.
    CIPhoto* photo = static_cast<CIPhoto*>(contentList->GetItem(contentList->GetCurrentIndex()));
    // Turning and saving a big photo takes a second or more: the worker does it while the window shows
    // the photo as it is on disk; it shows the turn once saved. A photo that cannot be saved stays as
    // it is, and the save names the file.
    RotatePhotosOnWorker({photo}, clockwise);
    // Lets go of the unturned pixels, then OnContentNodeChanged asks CurrentImage afresh and sets
    // up the display again.
    shownSource = KeepShown(nullptr);
    ClearShown();
    OnContentNodeChanged();
}
