/*
 * Shows a movie's frame list as a scrolling row of thumbnails and lets the user select, reorder
 * and add frames with mouse, keyboard and drag and drop. SlotRect holds the geometry in unscrolled
 * coordinates, and painting, hit testing, drop positions and scrolling are all worked out from it.
 * The list given to SetItems is edited in place: a frame is inserted or moved together with the
 * transition after it, and the parent hears of changes through queued events. An internal drag
 * carries only a token, while the strip itself remembers the pair being moved, so the token is
 * valid only between BeginInternalDrag and EndInternalDrag.
 */
#include "movie/MovieMakerThumbnailStrip.h"

#include <random>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "app/common/ImageUtils.h"
#include "app/common/ProgramEvents.h"
#include "app/common/XmlUtilities.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "movie/MMContentItems.h"
#include "movie/MMProject.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinDocument.h"

wxDEFINE_EVENT(EVT_MOVIESTRIP_SELECTED, wxCommandEvent);
wxDEFINE_EVENT(EVT_MOVIESTRIP_CHANGED, wxCommandEvent);

namespace {

// Pixels per scroll step. GetViewStart and Scroll count in these steps, so positions are
// multiplied or divided by it.
constexpr int kScrollUnit = 20;
const wxChar* const kInternalFormat = wxT("MMDragInternal");

// A missing element, attribute or file name gives an invalid bitmap, not an error. The code that
// uses these bitmaps tests IsOk first.
wxBitmap LoadStripBitmap(const wxXmlNode* element, const wxString& attribute)
{
    wxString file;
    wxBitmap bitmap;
    if (element && element->GetAttribute(attribute, &file) && !file.empty())
        LoadSkinBitmap(FindSkinGraphic(file), bitmap);
    return bitmap;
}

// Zero is skipped because it means "no drag" in pendingToken and "no valid data" in GetToken.
uint64_t NewToken()
{
    static std::mt19937_64 generator(std::random_device{}());
    uint64_t token = 0;
    while (token == 0)
        token = generator();
    return token;
}

}  // namespace

// --- the internal drag ---

MovieMakerThumbnailStripDataInternalObject::MovieMakerThumbnailStripDataInternalObject(uint64_t token)
    : wxCustomDataObject(wxDataFormat(kInternalFormat))
{
    // The data object copies the bytes, so the address of the parameter is needed only during this
    // call.
    SetData(sizeof token, &token);
}

// Data of any other size gives 0, which DropInternal refuses.
uint64_t MovieMakerThumbnailStripDataInternalObject::GetToken() const
{
    uint64_t token = 0;
    if (GetSize() == sizeof token)
        memcpy(&token, GetData(), sizeof token);
    return token;
}

MovieMakerThumbnailStripDropTargetInternal::MovieMakerThumbnailStripDropTargetInternal(MovieMakerThumbnailStrip* owner)
    : wxDropTarget(new MovieMakerThumbnailStripDataInternalObject()), strip(owner)
{
}

// GetData has to come first: it fetches the dropped data into the data object, and the token is
// read from there. A drop that the strip refuses is reported as wxDragNone.
wxDragResult MovieMakerThumbnailStripDropTargetInternal::OnData(wxCoord x, wxCoord y, wxDragResult result)
{
    if (!GetData())
        return wxDragNone;
    const uint64_t token = static_cast<MovieMakerThumbnailStripDataInternalObject*>(GetDataObject())->GetToken();
    return strip->DropInternal(token, wxPoint(x, y)) ? result : wxDragNone;
}

// The lambda is only stored here and reads strip and dropPoint when it is called, so it does not
// matter that strip is set after the base class.
MovieMakerThumbnailStripDropTarget::MovieMakerThumbnailStripDropTarget(MovieMakerThumbnailStrip* owner)
    : ContentDropTarget(true, true, [this](ContentItemList* items) { return strip->DropMedia(items, dropPoint); }),
      strip(owner)
{
}

wxDragResult MovieMakerThumbnailStripDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult result)
{
    // Stored before the base class handles the drop, since its callback gets only the items and
    // takes the position from here.
    dropPoint = wxPoint(x, y);
    return ContentDropTarget::OnData(x, y, result);
}

// --- the strip ---

MovieMakerThumbnailStrip::MovieMakerThumbnailStrip(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                                   const wxSize& size, long style, const wxString& name)
{
    wxScrolledWindow::Create(parent, id, position, size, style, name);
    SetDropTarget(new MovieMakerThumbnailStripDropTarget(this));
    // The skin sections are looked up under the window's name, so a strip created with another
    // name needs sections of its own. A section that is not found leaves its members as they were.
    if (const SkinDocument* skin = GetSkinDocument()) {
        if (const wxXmlNode* bitmaps = skin->FindElement(name, wxT("ThumbnailBitmaps"))) {
            normalFrame = LoadStripBitmap(bitmaps, wxT("Normal"));
            selectedFrame = LoadStripBitmap(bitmaps, wxT("Selected"));
            instruction = LoadStripBitmap(bitmaps, wxT("Instruction"));
            playButton = LoadStripBitmap(bitmaps, wxT("PlayButton"));
        }
        if (const wxXmlNode* background = skin->FindElement(name, wxT("BkgdBitmaps"))) {
            backLeft = LoadStripBitmap(background, wxT("Left"));
            backRight = LoadStripBitmap(background, wxT("Right"));
            backMiddle = LoadStripBitmap(background, wxT("Middle"));
            SetBackgroundStyle(wxBG_STYLE_PAINT);
        }
        if (const wxXmlNode* margins = skin->FindElement(name, wxT("Margins"))) {
            gap = static_cast<int>(XmlGetIntProperty(margins, wxT("Thumbnails")));
            marginLeft = static_cast<int>(XmlGetIntProperty(margins, wxT("Left")));
            marginRight = static_cast<int>(XmlGetIntProperty(margins, wxT("Right")));
            marginTop = static_cast<int>(XmlGetIntProperty(margins, wxT("Top")));
            marginBottom = static_cast<int>(XmlGetIntProperty(margins, wxT("Bottom")));
            controlAreaHeight = static_cast<int>(XmlGetIntProperty(margins, wxT("ControlAreaHeight")));
        }
    }
    // The left background picture sets the height of the strip, and the frames are centred in it.
    // Without that picture the height is 0.
    stripHeight = backLeft.IsOk() ? backLeft.GetHeight() : 0;
    if (normalFrame.IsOk())
        frameSize = normalFrame.GetSize();
    frameTop = (stripHeight - frameSize.y) / 2;
    // The room for the picture itself: the frame without its margins and the control area.
    thumbnailBox = wxSize(frameSize.x - marginLeft - marginRight,
                          frameSize.y - controlAreaHeight - marginTop - marginBottom);
    transitionNormal = wxBitmap(transitionSize.x, transitionSize.y);
    transitionSelected = wxBitmap(transitionSize.x, transitionSize.y);
    wxSize best = size;
    // If either dimension is missing, both are replaced. The scroll bar's height is added so that
    // it does not take room from the frames.
    if (best.x < 1 || best.y < 1)
        best = wxSize(500, stripHeight + wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this));
    SetInitialSize(best);
    SetMinSize(best);

    Bind(wxEVT_PAINT, &MovieMakerThumbnailStrip::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &MovieMakerThumbnailStrip::OnErase, this);
    Bind(wxEVT_LEFT_DOWN, &MovieMakerThumbnailStrip::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &MovieMakerThumbnailStrip::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &MovieMakerThumbnailStrip::OnMouse, this);
    Bind(wxEVT_MOTION, &MovieMakerThumbnailStrip::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &MovieMakerThumbnailStrip::OnKey, this);
    Bind(wxEVT_SIZE, &MovieMakerThumbnailStrip::OnSize, this);
}

// Keeps the pointer and does not copy the list, so the list must outlive its use here or be
// replaced by another call. Null is accepted and shows an empty strip.
void MovieMakerThumbnailStrip::SetItems(MMFrameList* list)
{
    frames = list;
    UpdateScrollBars();
    Refresh();
}

void MovieMakerThumbnailStrip::RefreshItems()
{
    UpdateScrollBars();
    Refresh();
}

void MovieMakerThumbnailStrip::NotifyItemsChanged()
{
    Post(EVT_MOVIESTRIP_CHANGED, 0);
    ScrollIntoView();
    UpdateScrollBars();
    Refresh();
}

// The event is queued, so the parent handles it after the current change is complete and sees the
// list in its final state. wxQueueEvent takes ownership of the event.
void MovieMakerThumbnailStrip::Post(wxEventType type, int id)
{
    if (wxWindow* parent = GetParent()) {
        auto* event = new wxCommandEvent(type, id);
        event->SetEventObject(this);
        wxQueueEvent(parent->GetEventHandler(), event);
    }
}

// Adds up the widths of the slots before this one. The row starts one gap in, and two gaps
// separate neighbours: with a gap of 4, frames 100 wide and transitions 30 wide, the slots start
// at 4, 112 and 150. A missing list or an index out of range gives an empty rectangle.
wxRect MovieMakerThumbnailStrip::SlotRect(int index) const
{
    if (!frames || index < 0 || index >= frames->GetCount())
        return wxRect();
    int x = gap;
    for (int k = 0; k <= index; ++k) {
        const bool transition = frames->Item(k)->type == MM_TRANSITION;
        const wxSize size = transition ? transitionSize : frameSize;
        if (k == index) {
            // A transition is centred in the part above the control area, a frame in the whole
            // height.
            const int y = transition ? (stripHeight - controlAreaHeight - transitionSize.y) / 2 : frameTop;
            return wxRect(wxPoint(x, y), size);
        }
        x += size.x + 2 * gap;
    }
    return wxRect();
}

// Takes a point in window coordinates. A point between two slots belongs to neither and gives -1.
int MovieMakerThumbnailStrip::ItemAt(const wxPoint& point) const
{
    if (!frames)
        return -1;
    const wxPoint content = CalcUnscrolledPosition(point);
    for (int k = 0; k < frames->GetCount(); ++k)
        if (SlotRect(k).Contains(content))
            return k;
    return -1;
}

// Returns the index to insert at, or -1 to append. Only the horizontal position counts: from the
// point it looks to the right in steps of 5 until it meets a slot. With slots at 4, 112 and 150,
// where the second is a transition 30 wide, a drop at 120 gives 0, and one at 145, in the gap,
// gives 2.
int MovieMakerThumbnailStrip::DropIndex(const wxPoint& point) const
{
    if (!frames || frames->GetCount() == 0)
        return -1;
    const wxPoint content = CalcUnscrolledPosition(point);
    const wxRect last = SlotRect(frames->GetCount() - 1);
    if (content.x > last.GetRight())
        return -1;
    const wxPoint probe(content.x, stripHeight / 2);
    for (int x = probe.x; x <= last.GetRight(); x += 5) {
        for (int k = 0; k < frames->GetCount(); ++k) {
            if (!SlotRect(k).Contains(wxPoint(x, probe.y)))
                continue;
            // The pair goes in front of the photo or clip the point belongs to.
            return frames->Item(k)->type == MM_TRANSITION ? k - 1 : k;
        }
    }
    return -1;
}

bool MovieMakerThumbnailStrip::BeginInternalDrag(uint64_t& token)
{
    if (!frames)
        return false;
    const int current = frames->current;
    // Only a photo, clip or slide with its transition after it moves (rows may not alternate).
    if (current < 0 || current + 1 >= frames->GetCount() || frames->Item(current)->type == MM_TRANSITION)
        return false;
    // The pair is remembered by its objects, not by index, so DropInternal can find it again, or
    // notice that it has gone, if the list changes during the drag.
    pendingPair = {frames->Item(current), frames->Item(current + 1)};
    pendingToken = NewToken();
    token = pendingToken;
    return true;
}

void MovieMakerThumbnailStrip::EndInternalDrag()
{
    pendingToken = 0;
    pendingPair.clear();
}

// Moves the remembered pair in front of the drop index. It refuses a token that is not the current
// one, and a pair that has left the list or is no longer side by side.
bool MovieMakerThumbnailStrip::DropInternal(uint64_t token, const wxPoint& point)
{
    if (!frames || token == 0 || token != pendingToken || pendingPair.size() != 2)
        return false;
    int d = DropIndex(point);
    const int e = frames->IndexOf(pendingPair[0].get());
    if (e < 0 || frames->IndexOf(pendingPair[1].get()) != e + 1)
        return false;
    const int count = frames->GetCount();
    // Dropping the pair in front of itself, in front of its successor, or at the end when it is
    // already last would change nothing.
    if (d == e || d == e + 2 || (d == -1 && count == e + 2))
        return false;
    // The pair is inserted at its new place before the old entries are removed, so d and e both
    // count in the list as it was.
    frames->Insert(pendingPair[0].get(), d < 0 ? -1 : d);
    frames->Insert(pendingPair[1].get(), d < 0 ? -1 : d + 1);
    // Inserting ahead of the old entries pushes them up by two. With A a B b C c, moving C (e = 4)
    // to 0 gives C c A a B b C c, and the old pair is now at 6. Each is removed at the same index,
    // because the second slides into the place of the first.
    if (d >= 0 && d < e) {
        frames->RemoveAt(e + 2);
        frames->RemoveAt(e + 2);
    } else {
        frames->RemoveAt(e);
        frames->RemoveAt(e);
    }
    // Selects the moved frame. When it moved to the right, removing the old pair shifted it back
    // by two: A moved from 0 to 4 ends up at 2.
    if (d < 0)
        frames->current = frames->GetCount() - 2;
    else if (d > e)
        frames->current = d - 2;
    else
        frames->current = d;
    EndInternalDrag();
    NotifyItemsChanged();
    return true;
}

bool MovieMakerThumbnailStrip::DropMedia(ContentItemList* items, const wxPoint& point)
{
    if (!frames || !items || items->GetCount() == 0)
        return false;
    int d = DropIndex(point);
    int added = 0;
    for (size_t i = 0; i < items->GetCount(); ++i) {
        ContentItem* item = items->GetItem(static_cast<long>(i));
        if (!item)
            continue;
        MMContentItemBase* frame = nullptr;
        if (item->MediaType() == MEDIA_PHOTO) {
            // The strip works on a copy, so the dropped list keeps its own item.
            auto* photo = static_cast<CIPhoto*>(item->Clone());
            photo->LoadThumbnail(LIBRARY_THUMBNAIL_SIZE);
            frame = new MMCIPhoto(photo);
        } else if (item->MediaType() == MEDIA_VIDEO) {
            auto* video = static_cast<CIVideo*>(item->Clone());
            video->LoadThumbnail(LIBRARY_THUMBNAIL_SIZE);
            frame = new MMCIVideo(video);
        }
        if (!frame)
            continue;
        // Each item takes two places, so the dropped order is kept: with d = 2, two photos go to 2
        // and 4 and their transitions to 3 and 5.
        frames->Insert(frame, d < 0 ? -1 : d + 2 * added);
        frames->Insert(new MMCITransition(), d < 0 ? -1 : d + 2 * added + 1);
        ++added;
    }
    if (added == 0)
        return false;
    // Counted from what was added: items of other kinds add nothing.
    frames->current = d < 0 ? frames->GetCount() - 2 * added : d;
    NotifyItemsChanged();
    return true;
}

void MovieMakerThumbnailStrip::RunDrag()
{
    uint64_t token = 0;
    if (!BeginInternalDrag(token))
        return;
    MovieMakerThumbnailStripDataInternalObject data(token);
    // DoDragDrop returns only when the drag is over. Until then the strip accepts its own token in
    // place of media; afterwards the media target is put back. Setting a target deletes the one
    // before it.
    SetDropTarget(new MovieMakerThumbnailStripDropTargetInternal(this));
    wxDropSource source(data, this);
    source.DoDragDrop(wxDrag_DefaultMove);
    SetDropTarget(new MovieMakerThumbnailStripDropTarget(this));
    // Also needed when the drag was cancelled or dropped elsewhere, so that no old token stays
    // valid.
    EndInternalDrag();
}

void MovieMakerThumbnailStrip::OnMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        SetFocus();
        const int hit = ItemAt(event.GetPosition());
        if (hit >= 0 && frames) {
            // A transition can be selected but not dragged on its own.
            dragArmed = frames->Item(hit)->type != MM_TRANSITION;
            if (hit != frames->current) {
                frames->current = hit;
                Refresh();
                Post(EVT_MOVIESTRIP_SELECTED, 0);
            }
        }
    } else if (type == wxEVT_LEFT_UP) {
        SetFocus();
        dragArmed = false;
    } else if (type == wxEVT_LEFT_DCLICK) {
        SetFocus();
        if (ItemAt(event.GetPosition()) >= 0)
            Post(EVT_CONTENT_ACTIVATED, GetParent() ? GetParent()->GetId() : 0);
    } else if (type == wxEVT_MOTION && event.LeftIsDown() && dragArmed) {
        // Cleared before the drag starts, so that further mouse movement cannot start a second
        // one.
        dragArmed = false;
        RunDrag();
    }
    event.Skip();
}

// Keys that change nothing are skipped on to other handlers, including an arrow key at either end
// of the row. A key that moves the selection is not passed on.
void MovieMakerThumbnailStrip::OnKey(wxKeyEvent& event)
{
    if (!frames || frames->current < 0) {
        event.Skip();
        return;
    }
    const int code = event.GetKeyCode();
    if (code == WXK_RETURN || code == WXK_SPACE) {
        Post(EVT_CONTENT_ACTIVATED, GetParent() ? GetParent()->GetId() : 0);
        event.Skip();
        return;
    }
    int next = frames->current;
    if (code == WXK_LEFT && next > 0)
        --next;
    else if (code == WXK_RIGHT && next < frames->GetCount() - 1)
        ++next;
    if (next == frames->current) {
        event.Skip();
        return;
    }
    frames->current = next;
    Post(EVT_MOVIESTRIP_SELECTED, 0);
    ScrollIntoView();
    Refresh();
}

void MovieMakerThumbnailStrip::OnSize(wxSizeEvent& event)
{
    UpdateScrollBars();
    // A narrower strip (a settings panel opening beside it) keeps the selected element in view.
    ScrollIntoView();
    Refresh();
    event.Skip();
}

// When the row does not fit, the current scroll position is kept. Otherwise the range is still set
// beyond the window, which keeps the scroll bar in place: a width of 500 gives 30 steps, or 600
// pixels, with the view back at the start.
void MovieMakerThumbnailStrip::UpdateScrollBars()
{
    int total = 0;
    if (frames && frames->GetCount() > 0) {
        const wxRect last = SlotRect(frames->GetCount() - 1);
        total = last.x + last.width + 4 * gap - 1 + (instruction.IsOk() ? instruction.GetWidth() : 0);
    }
    const int clientWidth = GetClientSize().x;
    if (total >= clientWidth) {
        int x = 0, y = 0;
        GetViewStart(&x, &y);
        SetScrollbars(kScrollUnit, 0, total / kScrollUnit, 0, x, 0);
    } else {
        SetScrollbars(kScrollUnit, 0, (clientWidth + 100) / kScrollUnit, 0, 0, 0);
    }
}

void MovieMakerThumbnailStrip::ScrollIntoView()
{
    if (!frames || frames->current < 0)
        return;
    const wxRect slot = SlotRect(frames->current);
    int viewX = 0, viewY = 0;
    GetViewStart(&viewX, &viewY);
    const int visibleLeft = viewX * kScrollUnit;
    const int visibleWidth = GetClientSize().x;
    if (slot.x >= visibleLeft && slot.GetRight() <= visibleLeft + visibleWidth)
        return;
    int start;
    // Hidden on the left, the slot is brought to the left edge; otherwise to the right edge. The
    // extra 20 makes up for rounding down to whole steps: a slot from 600 to 699 in a view 500
    // wide gives 220, step 11, and shows 220 to 719.
    if (slot.GetRight() < visibleLeft + visibleWidth)
        start = slot.x - 5;
    else
        start = slot.x + slot.width - visibleWidth + 20;
    Scroll(std::max(0, start) / kScrollUnit, -1);
}

// OnPaint fills the whole area itself, so erasing first would only cause flicker.
void MovieMakerThumbnailStrip::OnErase(wxEraseEvent&) {}

void MovieMakerThumbnailStrip::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (backMiddle.IsOk() && backMiddle.GetWidth() > 0)
        for (int x = -2; x < client.x + 2; x += backMiddle.GetWidth())
            dc.DrawBitmap(backMiddle, x, 0, true);
    if (backLeft.IsOk())
        dc.DrawBitmap(backLeft, -2, 0, true);
    if (backRight.IsOk())
        dc.DrawBitmap(backRight, client.x + 2 - backRight.GetWidth() - 1, 0, true);
    // From here on drawing follows the scroll position. The background above is drawn before it
    // and so stays fixed to the window.
    DoPrepareDC(dc);
    const int count = frames ? frames->GetCount() : 0;
    const wxRect visible(CalcUnscrolledPosition(wxPoint(0, 0)), client);
    for (int k = 0; k < count; ++k) {
        const wxRect slot = SlotRect(k);
        // Frames out of view are passed over before their picture is prepared and scaled, which is
        // the costly part.
        if (!slot.Intersects(visible))
            continue;
        MMContentItemBase* item = frames->Item(k);
        const bool selected = k == frames->current;
        if (item->type == MM_TRANSITION) {
            // A slot in the strip's colours with a mark of the cut between two frames.
            dc.SetPen(wxPen(selected ? wxColour(47, 111, 208) : wxColour(154, 166, 184), selected ? 2 : 1));
            dc.SetBrush(wxBrush(selected ? wxColour(220, 231, 248) : wxColour(238, 241, 246)));
            dc.DrawRoundedRectangle(slot, 4);
            dc.DrawLine(slot.x + slot.width / 2, slot.y + 8, slot.x + slot.width / 2, slot.GetBottom() - 7);
            continue;
        }
        const wxBitmap& frame = selected && selectedFrame.IsOk() ? selectedFrame : normalFrame;
        if (frame.IsOk())
            dc.DrawBitmap(frame, slot.x, slot.y, true);
        if (item->type == MM_VIDEO && playButton.IsOk())
            dc.DrawBitmap(playButton, slot.x + (slot.width - playButton.GetWidth()) / 2,
                          slot.GetBottom() + 1 - marginBottom - 1 - playButton.GetHeight(), true);
        item->Prepare();
        wxImage* image = item->GetDisplayImage();
        if (!image || !image->IsOk())
            continue;
        const wxSize fitted = FitSize(image->GetWidth(), image->GetHeight(), thumbnailBox.x, thumbnailBox.y, true);
        if (fitted.x <= 0 || fitted.y <= 0)
            continue;
        const wxBitmap picture(fitted == image->GetSize() ? *image
                                                          : image->Scale(fitted.x, fitted.y, wxIMAGE_QUALITY_HIGH));
        dc.DrawBitmap(picture, slot.x + (slot.width - fitted.x) / 2,
                      slot.y + (slot.height - controlAreaHeight - fitted.y) / 2, true);
    }
    if (instruction.IsOk()) {
        // The hint follows the last slot, or stands at the left when the strip is empty.
        // UpdateScrollBars includes its width.
        const int x = count > 0 ? SlotRect(count - 1).GetRight() + 1 + 2 * gap : gap - 1;
        dc.DrawBitmap(instruction, x, frameTop, true);
    }
}
