/*
 * Shows a list of photos as a scrolling grid of tiles that can be selected, dragged, rotated and
 * filtered. Cells go by position in the grid and photos by index in the list; a filter maps one to
 * the other, and without one they are equal. A paint first plans its visible cells, comparing each
 * with the tile composed for it earlier, then blits the tiles that still match, composes a few new
 * ones and leaves the rest to a follow-up paint. When content changes or thumbnails arrive, the
 * record of the last paint tells which cells to repaint.
 */
#include "views/ThumbnailControl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dnd.h>
#include <wx/intl.h>
#include <wx/settings.h>

#include "app/common/ImageUtils.h"
#include "app/common/ProgramEvents.h"
#include "app/common/UnreadablePhotos.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynContentDataObject.h"
#include "library/VynNode.h"
#include "ui/ExposedRegion.h"
#include "ui/SkinDocument.h"
#include "ui/ToolItem.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKSlider.h"
#include "ui/ZKSliderEvent.h"
#include "ui/content/RotateSelectedPhotos.h"
#include "views/NearestRegionSurface.h"
#include "views/TimeLineFilterControl.h"

namespace {

// A missing, empty or partly numeric attribute gives 0: "12" reads as 12, "12px" as 0.
int ReadNumber(const wxXmlNode* element, const wxString& name)
{
    long value = 0;
    if (!element->GetAttribute(name, wxString()).ToLong(&value))
        return 0;
    return static_cast<int>(value);
}

// Leaves the frame as it was when the skin has no such entry.
void ReadFrame(const SkinDocument& skin, const wxString& section, const wxString& key, BitmapFrame& frame)
{
    GraphicSet set;
    if (skin.ReadGraphicSet(section, key, set))
        LoadBitmapFrame(set, frame);
}

}  // namespace

ThumbnailControl::ThumbnailControl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                   const wxSize& size, long style, const wxString& name)
    : OpaqueWindow(static_cast<const wxScrolledWindow&>(*this)),
      normalBackground(250, 250, 250), focusedBackground(161, 161, 161), selectedBackground(209, 209, 209),
      showTitles(false), titleFont(nullptr), titleOnTop(false), titleLeft(0), titleTop(0), filter(nullptr),
      dragEnabled(true), dragArmed(false), plainClick(false), rotateLeftTool(nullptr), rotateRightTool(nullptr),
      sizeSlider(nullptr)
{
    // With this style the toolkit does not clear the window before a paint, so DrawCells has to
    // cover each exposed pixel itself, gaps between and below the cells included.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    notifyItems.Add(new NotifyEventItem(wxID_ANY, EVT_ITEM_IMAGE_LOADED,
                                        wxCommandEventHandler(ThumbnailControl::OnItemImageLoaded)));
    notifyItems.Add(new NotifyEventItem(kThumbnailSizeSliderId, EVT_ZKSLIDER_TRACK,
                                        ZKSliderEventHandler(ThumbnailControl::OnSizeSlider)));
    notifyItems.Add(new NotifyEventItem(kThumbnailSizeSliderId, EVT_ZKSLIDER_SET,
                                        ZKSliderEventHandler(ThumbnailControl::OnSizeSlider)));
    notifyItems.Add(new NotifyEventItem(kRotateLeftId, wxEVT_BUTTON,
                                        wxCommandEventHandler(ThumbnailControl::OnRotateLeft)));
    notifyItems.Add(new NotifyEventItem(kRotateRightId, wxEVT_BUTTON,
                                        wxCommandEventHandler(ThumbnailControl::OnRotateRight)));
    notifyItems.Add(new NotifyEventItem(wxID_ANY, EVT_NODE_CONTENT_CHANGED,
                                        wxCommandEventHandler(ThumbnailControl::OnNodeContentChanged)));
    // Two-step creation: when the window cannot be made, the constructor stops before the skin is
    // read and the handlers are bound. wxWANTS_CHARS lets the arrow keys and Return reach
    // OnKeyDown instead of moving the focus within a dialog.
    if (!Create(parent, id, position, size, style | wxWANTS_CHARS, name))
        return;
    AttachWindow(this);
    ReadSkin(name);

    Bind(wxEVT_PAINT, &ThumbnailControl::OnPaint, this);
    Bind(wxEVT_SIZE, &ThumbnailControl::OnSize, this);
    // The scroll bars' width comes from the theme.
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        // A new theme can change the bars' width without changing any value that ViewClientSize
        // compares, so the kept size has to be dropped by hand.
        clientSizeKnown = false;
        event.Skip();
    });
    // Swallows the erase, as a cleared background before each paint would flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_LEFT_DOWN, &ThumbnailControl::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &ThumbnailControl::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &ThumbnailControl::OnDoubleClick, this);
    Bind(wxEVT_RIGHT_DOWN, &ThumbnailControl::OnRightDown, this);
    Bind(wxEVT_MOTION, &ThumbnailControl::OnMotion, this);
    Bind(wxEVT_KEY_DOWN, &ThumbnailControl::OnKeyDown, this);
}

ThumbnailControl::~ThumbnailControl()
{
    // The font is made in ReadSkin and owned here; it is null when the skin gave none, which
    // delete accepts.
    delete titleFont;
}

void ThumbnailControl::ReadSkin(const wxString& section)
{
    const SkinDocument* skin = GetSkinDocument();
    if (!skin)
        return;
    ReadFrame(*skin, section, wxT("BitmapFrame"), normalFrame);
    ReadFrame(*skin, section, wxT("FocusedFrame"), focusedFrame);
    ReadFrame(*skin, section, wxT("SelectedFrame"), selectedFrame);
    // Replaces a colour only when the skin has the entry, so the constructor's defaults stand for
    // the missing ones.
    const auto colour = [&](const wxChar* key, wxColour& target) {
        if (skin->FindElement(section, key))
            target = skin->GetColour(section, key);
    };
    colour(wxT("NormalBackground"), normalBackground);
    colour(wxT("FocusedBackground"), focusedBackground);
    colour(wxT("SelectedBackground"), selectedBackground);
    // When the element is there, all three sizes are taken from it, and an attribute it lacks
    // becomes 0 instead of keeping the geometry's default.
    if (const wxXmlNode* sizes = skin->FindElement(section, wxT("Sizes"))) {
        geometry.thumbnailSize = ReadNumber(sizes, wxT("ThumbSize"));
        geometry.betweenThumbsMargin = ReadNumber(sizes, wxT("BetweenThumbsMargin"));
        geometry.imageToFrameMargin = ReadNumber(sizes, wxT("ImageToFrameMargin"));
    }
    // Titles need both this element and a readable font. showTitles is set together with
    // titleFont, and ComposeCell relies on that when it uses the font without a test.
    if (const wxXmlNode* title = skin->FindElement(section, wxT("ShowTitle"))) {
        titleOnTop = title->GetAttribute(wxT("Position"), wxString()).Upper() == wxT("TOP");
        titleLeft = ReadNumber(title, wxT("Left"));
        titleTop = ReadNumber(title, wxT("Top"));
        SkinFontSpec spec;
        if (skin->ReadFont(skin->FindElement(section), wxT("TitleFont"), spec)) {
            titleFont = new wxFont(spec.MakeFont());
            titleColour = spec.textColour1;
            showTitles = true;
        }
    }
}

// Gives the size of one cell plus a scroll bar, not the window's real client area: a cell of 140
// and a bar of 16 make 156 by 140. It hides the toolkit's method of the same name, so code here
// that needs the real area has to write wxWindow::GetClientSize.
wxSize ThumbnailControl::GetClientSize() const
{
    int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    // The toolkit answers -1 for a metric it does not know.
    if (scrollBar < 0)
        scrollBar = 0;
    return wxSize(geometry.CellSize() + scrollBar, geometry.CellSize());
}

wxSize ThumbnailControl::DoGetBestSize() const
{
    return GetClientSize();
}

int ThumbnailControl::ClientWidth() const
{
    return wxWindow::GetClientSize().GetWidth();
}

void ThumbnailControl::SetContentNode(ContentItemList* list)
{
    // The record of drawn cells holds items of the old list. RefreshChangedCells compares item
    // pointers with it, so it must not outlive a change of list.
    if (list != contentList)
        shown.Clear();
    ControlBase::SetContentNode(list);
    PublishStatus();
}

// Brings the view up to date after the list's content changed. The filter is rebuilt first because
// the count of visible cells comes from it, then the scroll range that depends on the count, and
// last the cells that differ from what is on the screen.
void ThumbnailControl::OnContentNodeChanged()
{
    if (!active)
        return;
    if (filter) {
        filter->SetOutOfDate(true);
        filter->Rebuild(contentList);
    }
    Recompute();
    PublishStatus();
    RefreshChangedCells();
}

void ThumbnailControl::CreateTools(Toolbar* top, Toolbar* bottom, wxWindow* sink, wxObjectEventFunction handler)
{
    // The base class goes first, since the look-ups below search topTools and bottomTools.
    ControlBase::CreateTools(top, bottom, sink, handler);
    rotateLeftTool = FindToolControlIn(topTools, bottomTools, kRotateLeftId);
    rotateRightTool = FindToolControlIn(topTools, bottomTools, kRotateRightId);
    // Null when no tool has the id or the tool is of another class; later uses of the slider test
    // for that.
    sizeSlider = wxDynamicCast(FindToolControlIn(topTools, bottomTools, kThumbnailSizeSliderId), ZKSlider);
    if (sizeSlider)
        sizeSlider->SetValue(geometry.thumbnailSize);
}

void ThumbnailControl::InstallContextMenus()
{
    ControlBase::InstallContextMenus();
    // A tool that is absent or of another class casts to null and is passed over.
    for (wxWindow* tool : {rotateLeftTool, rotateRightTool})
        if (ZKBitmapButton* button = wxDynamicCast(tool, ZKBitmapButton))
            button->RefreshTranslation();
    if (sizeSlider)
        sizeSlider->RefreshTranslation();
    // The status text holds translated words, so it is built again too.
    PublishStatus();
}

void ThumbnailControl::RefreshView()
{
    Refresh();
}

// Null takes the filter away, and positions are list indexes again. The control keeps the pointer
// without owning it. The scroll range is worked out before the repaint because another filter
// means another number of cells.
void ThumbnailControl::SetFilter(TimeLineFilterControl* newFilter)
{
    filter = newFilter;
    Recompute();
    PublishStatus();
    Refresh();
}

// Makes room above the grid for the filter's time line. With a time line of 80, a rectangle at y
// 40 and 600 high puts the grid at y 120 with a height of 520; a height below 80 leaves 0.
void ThumbnailControl::SetViewRect(int x, int y, int width, int height)
{
    if (filter) {
        const int timeline = filter->GetTotalHeight();
        y += timeline;
        height = std::max(0, height - timeline);
    }
    SetSize(x, y, width, height);
}

long ThumbnailControl::GetVisibleCount() const
{
    if (filter)
        return filter->GetAcceptedCount();
    return contentList ? static_cast<long>(contentList->GetCount()) : 0;
}

// Turns a place in the grid into an index in the list. With a filter that lets through the photos
// at 2, 5 and 9, position 1 stands for index 5. Without one, a position outside the list gives -1.
long ThumbnailControl::PositionToIndex(long position) const
{
    if (filter)
        return filter->PositionToIndex(position);
    return position >= 0 && position < GetVisibleCount() ? position : -1;
}

// An index with no position, such as -1 or that of a photo the filter hides, gives 0. Callers
// cannot tell it from the first cell, so a Shift range or an arrow key then starts there.
long ThumbnailControl::IndexToPosition(long index) const
{
    const long position = filter ? filter->IndexToPosition(index) : index;
    return position < 0 ? 0 : position;
}

wxRect ThumbnailControl::GetCellRect(long position) const
{
    return geometry.CellRect(position, ClientWidth());
}

// The toolkit counts the view's start in scroll units; this turns it into pixels. Without scroll
// bars the unit is 0 and so is the result.
wxPoint ThumbnailControl::ViewStartPixels() const
{
    int unitX = 0;
    int unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    const wxPoint start = GetViewStart();
    return wxPoint(start.x * unitX, start.y * unitY);
}

// Takes a point in window coordinates and adds the scroll itself. Callers treat a negative result
// as a click beside the cells.
long ThumbnailControl::HitTest(const wxPoint& point) const
{
    return geometry.HitTest(point, ViewStartPixels().y, GetVisibleCount(), ClientWidth());
}

// Sets the scroll range for the present number of cells and width. An empty grid, or one lower
// than the window, gets no scroll bars, which also puts the view back at the top.
void ThumbnailControl::Recompute()
{
    // Done before anything is counted, as GetVisibleCount asks the filter.
    if (filter && filter->IsOutOfDate() && contentList)
        filter->CollectAccepted(contentList);
    const long visible = GetVisibleCount();
    if (!contentList || visible == 0) {
        SetScrollbars(0, 0, 0, 0);
        return;
    }
    const int clientWidth = ClientWidth();
    const int contentHeight = geometry.ContentHeight(visible, clientWidth);
    if (contentHeight < wxWindow::GetClientSize().GetHeight()) {
        SetScrollbars(0, 0, 0, 0);
        return;
    }
    // Both values are read before SetScrollbars changes them; the new start is worked out from
    // them so that the view keeps its place.
    const int oldStart = GetViewStart().y;
    const int oldVirtualHeight = GetVirtualSize().GetHeight();
    const int unit = ThumbnailGridGeometry::kPixelsPerScrollUnit;
    // Whole units that reach the bottom of the last row.
    const int units = (contentHeight + unit - 1) / unit;
    // The toolkit repaints the whole grid when the scroll unit is first set; only a move of the view needs
    // that, the rest are cells that come and go (RefreshChangedCells).
    const wxPoint before = ViewStartPixels();
    const int start = ThumbnailGridGeometry::KeptScrollStart(oldStart, oldVirtualHeight, contentHeight);
    // The last argument keeps the toolkit from repainting by itself; the Refresh below does it
    // when the view really moved.
    SetScrollbars(0, unit, 0, units, 0, start, true);
    if (ViewStartPixels() != before)
        Refresh();
}

// Builds a line such as "Trips - Rome, 12 photos for May Current: /photos/a.jpg". The album
// prefix, the filter's words and the current photo each appear only when there is one, and without
// a list the old text stays.
void ThumbnailControl::PublishStatus()
{
    if (!contentList)
        return;
    wxString text;
    const wxString prefix = contentList->albumList ? contentList->name + wxT(" - ") : wxString();
    if (VynNode* node = contentList->GetOwnerNode()) {
        text = wxString::Format(wxT("%s%s, %ld %s"), prefix, wxGetTranslation(node->GetName()),
                                GetVisibleCount(), _("photos"));
        if (filter) {
            const wxString description = filter->Describe();
            if (!description.empty())
                text += wxT(" for ") + description;
        }
    }
    if (const ContentItem* current = contentList->GetItem(contentList->GetCurrentIndex()))
        text += wxT(" ") + _("Current:") + wxT(" ") + current->path;
    PostStatusText(text);
}

// Gathers all that a cell's look depends on without drawing. The paint uses it to decide whether a
// composed tile still holds, and RefreshChangedCells to decide whether a cell needs a repaint, so
// the two cannot disagree.
ThumbnailControl::CellState ThumbnailControl::StateOf(const ContentItem* item, long index, const wxImage* picture,
                                                      const ComposedCell* composed) const
{
    CellState state;
    state.picture = picture;
    const int box = geometry.PictureBox();
    // The source must hold data because IsSameAs compares the shared data pointers: two images
    // without any would count as the same, and a picture with no pixels would pass for a loaded
    // one.
    if (picture && composed && composed->fittedBox == box && composed->source.GetRefData() &&
        picture->IsSameAs(composed->source)) {
        // The picture the cell was composed from: its pixels (and so its size) are shared, not copied, so
        // the size fitted then still holds, and the picture's own data need not be read.
        state.loaded = true;
        state.fitted = composed->fitted;
    } else {
        state.loaded = picture && picture->IsOk();
        if (state.loaded)
            state.fitted = FitSize(picture->GetWidth(), picture->GetHeight(), box, box, false);
    }
    // A picture too thin to keep a pixel across shows its empty frame; the cells after it still show.
    state.hasThumbnail = state.loaded && state.fitted.x >= 1 && state.fitted.y >= 1;
    // The path is looked up last, for photos that have no picture and are marked as failed; for
    // the others the tests before it already settle the answer.
    state.unreadable = !state.loaded && item->thumbnailFailed && IsUnreadablePhoto(item->path);
    // 2 is the current photo, 1 a selected one, 0 any other; the current one shows as current even
    // when it is selected too. The same numbers pick the frame, the fill and the kept empty cell.
    state.look = index == contentList->GetCurrentIndex() ? 2 : item->selected ? 1 : 0;
    // Background and title are pointers, not copies, so a state is good only while the control and
    // the item live and are unchanged.
    state.background = backgroundColour.IsOk() ? &backgroundColour : wxWHITE;
    static const wxString noTitle;
    // Without a picture no title is drawn, so the state has an empty one; a new title then does
    // not make an empty cell be composed again.
    state.title = state.hasThumbnail && showTitles ? &item->title : &noTitle;
    return state;
}

// True when the tile was composed from just these values and can be blitted as it is. A cell
// without a thumbnail matches only a tile kept with an empty source. Anything new that changes a
// cell's look has to be compared here and stored in DrawPlannedCell, or old tiles stay on the
// screen.
bool ThumbnailControl::IsComposedFrom(const ComposedCell& composed, const CellState& state, const wxSize& cell) const
{
    return composed.size == cell && composed.IsOk() && composed.look == state.look &&
           composed.thumbnailSize == geometry.thumbnailSize && composed.background == *state.background &&
           composed.title == *state.title && composed.unreadable == state.unreadable &&
           (state.hasThumbnail ? composed.source.GetRefData() && composed.source.IsSameAs(*state.picture)
                               : !composed.source.GetRefData());
}

// Taken once per paint, so that all its cells are placed by the same scroll, size and count.
ThumbnailControl::PaintView ThumbnailControl::CurrentView() const
{
    return PaintView{ViewStartPixels(), ViewClientSize(), GetVisibleCount()};
}

// Keeps the toolkit's answer and asks again only when the window's size or a scroll bar's range or
// thumb differs from the last time. A bar that comes or goes changes the client width, and its
// range and thumb show that. OnSize and a change of theme drop the kept answer.
wxSize ThumbnailControl::ViewClientSize() const
{
    const ClientSizeSource source{GetSize(),
                                  {GetScrollRange(wxVERTICAL), GetScrollThumb(wxVERTICAL),
                                   GetScrollRange(wxHORIZONTAL), GetScrollThumb(wxHORIZONTAL)}};
    if (!clientSizeKnown || !(source == clientSizeSource)) {
        clientSizeKnown = true;
        clientSizeSource = source;
        keptClientSize = wxWindow::GetClientSize();
    }
    return keptClientSize;
}

// Fills in where a cell is and which item it shows. False means the cell is out of view, past the
// end or without an item; the plan may then be half filled and must not be counted.
bool ThumbnailControl::PlaceCell(long position, const PaintView& view, ContentItem* const* items, size_t count,
                                 CellPlan& plan)
{
    plan.cell = geometry.CellRect(position, view.client.x);
    if (!ThumbnailGridGeometry::IsVisible(plan.cell, view.start, view.client))
        return false;
    if (position < 0 || position >= view.visible)
        return false;
    plan.position = position;
    plan.index = filter ? filter->PositionToIndex(position) : position;
    // The index comes from the filter, so it is checked against the array handed in before it is
    // used.
    plan.item = plan.index >= 0 && static_cast<size_t>(plan.index) < count ? items[plan.index] : nullptr;
    if (!plan.item)
        return false;
    // From grid to window coordinates: with the view scrolled to 300, a cell at 420 is at 120 on
    // the screen.
    plan.onScreen = wxRect(plan.cell.GetPosition() - view.start, plan.cell.GetSize());
    // A paint of a few cells leaves the others as they are on the screen (and keeps what they show).
    plan.kept = !paintRegion.IsEmpty() && paintRegion.Contains(plan.onScreen) == wxOutRegion;
    // The item's fields are read next, for every cell: fetched now, all at once.
    const char* fields = reinterpret_cast<const char*>(plan.item);
    // One fetch for every 64 bytes, the usual cache line. These are hints to the processor and
    // change no result.
    for (size_t offset = 0; offset < sizeof(ContentItem); offset += 64)
        __builtin_prefetch(fields + offset);
    return true;
}

// Prepares up to the given number of cells from the first position on and returns how many. It
// stops at the first cell that cannot be placed, so the planned ones follow each other without a
// gap. The work is split into passes over all cells, so that the memory one pass needs is already
// on its way from the pass before.
size_t ThumbnailControl::PlanCells(long first, const PaintView& view, size_t most)
{
    size_t planned = 0;
    contentList->VisitItems([&](ContentItem* const* items, size_t count) {
        for (long position = first; planned < most; ++position, ++planned) {
            // The plans are reused from paint to paint and grow to the largest one, so a field
            // read later must be set again in this call.
            if (planned == plans.size())
                plans.emplace_back();
            if (!PlaceCell(position, view, items, count, plans[planned]))
                break;
        }
    });
    // The thumbnails first, each behind a locked flag that waits for every read before it: after the
    // fetches above those flags are at hand, and the look-ups of kept cells that follow overlap freely.
    // The pictures and kept cells the comparisons read are fetched for all the cells at once too.
    for (size_t i = 0; i < planned; ++i) {
        CellPlan& plan = plans[i];
        plan.state.picture = plan.kept ? nullptr : plan.item->ThumbnailForPaint();
        __builtin_prefetch(plan.state.picture);
    }
    for (size_t i = 0; i < planned; ++i) {
        CellPlan& plan = plans[i];
        // The addresses are held until the cells are drawn, so a later look-up must not move an
        // entry given out earlier.
        plan.composed = &cells.Use(plan.item);
        const char* fields = reinterpret_cast<const char*>(plan.composed);
        for (size_t offset = 0; offset < sizeof(ComposedCell); offset += 64)
            __builtin_prefetch(fields + offset);
    }
    for (size_t i = 0; i < planned; ++i) {
        CellPlan& plan = plans[i];
        // A kept cell's state and its same flag stay as an earlier paint left them, so whoever
        // reads a plan has to test kept first.
        if (plan.kept)
            continue;
        // Noted for cells that will be deferred as well: their tiles fail the comparison in
        // RefreshChangedCells, so they still count as changed.
        shown.Drew(plan.position, plan.item);
        plan.state = StateOf(plan.item, plan.index, plan.state.picture, plan.composed);
        // DrawCells resets the priorities before this and resumes loading after it, so the photos
        // in view are the ones put forward.
        if (!plan.state.loaded)
            contentList->RaiseLoadPriority(plan.item);
        plan.same = IsComposedFrom(*plan.composed, plan.state, plan.cell.GetSize());
    }
    // A paint composes a few new cells at most; the rest show what they showed until the next paints.
    int composing = 0;
    size_t used = 0;
    for (size_t i = 0; i < planned; ++i) {
        CellPlan& plan = plans[i];
        // The counter moves only for cells that need composing, as the tests before it cut the
        // rest off. With a limit of 4 and 10 such cells, the first 4 are composed now and 6 wait.
        plan.deferred = !plan.kept && !plan.same && composing++ >= kMaxCellsComposedPerPaint;
        // Must test the same as the marking loop below: it hands out exactly as many stamps as are
        // counted here.
        used += !plan.kept && !plan.deferred && plan.state.loaded ? 1 : 0;
    }
    // Marked used before the blits, in the order they show, with one locked instruction for them all:
    // between blits each mark would wait for the stores of the blit before it and for the item's fields
    // the blits pushed out of the cache.
    uint64_t stamp = ContentItem::TakeUseStamps(used);
    // The stamp is raised before each use, so the first item gets one more than the number
    // returned.
    for (size_t i = 0; i < planned; ++i) {
        const CellPlan& plan = plans[i];
        if (!plan.kept && !plan.deferred && plan.state.loaded)
            plan.item->TouchWith(++stamp);
    }
    return planned;
}

void ThumbnailControl::DrawPlannedCells(wxDC& dc, cairo_t* context, size_t count)
{
    // One save and restore for them all: a cell changes nothing of the context but its source.
    if (context)
        cairo_save(context);
    for (size_t i = 0; i < count; ++i)
        DrawPlannedCell(dc, context, plans[i]);
    if (context)
        cairo_restore(context);
}

void ThumbnailControl::DrawPlannedCell(wxDC& dc, cairo_t* context, const CellPlan& plan)
{
    if (plan.kept)
        return;
    const wxRect& cell = plan.cell;
    const CellState& state = plan.state;
    ComposedCell& composed = *plan.composed;
    // Until its turn comes the cell shows its old tile, though out of date, if that has the right
    // size, and otherwise an empty frame. Its area is added to what the follow-up paint covers.
    if (plan.deferred) {
        cellsDeferred = true;
        deferredArea.Union(plan.onScreen);
        if (composed.IsOk() && composed.size == cell.GetSize())
            DrawComposed(dc, context, composed, cell.GetPosition() - drawShift);
        else
            dc.DrawBitmap(EmptyCell(state.look, cell.GetSize()), cell.x - drawShift.x, cell.y - drawShift.y);
        return;
    }
    if (!plan.same) {
        ++composedThisPaint;
        wxBitmap bitmap(cell.width, cell.height);
        // From here the tile's description is renewed; these are the values IsComposedFrom
        // compares at the next paint.
        composed.look = state.look;
        composed.thumbnailSize = geometry.thumbnailSize;
        composed.size = cell.GetSize();
        composed.background = *state.background;
        composed.title = *state.title;
        // The copy shares the pixels by reference count, so it costs little. It also keeps the
        // data alive, so no other picture can get the same address and be taken for this one.
        composed.source = state.hasThumbnail ? *state.picture : wxImage();
        composed.fitted = state.fitted;
        composed.fittedBox = geometry.PictureBox();
        composed.unreadable = state.unreadable;
        ComposeCell(bitmap, plan.item, state.hasThumbnail ? state.picture : nullptr, state.look, state.fitted,
                    state.unreadable);
        Keep(composed, bitmap);
    }
    ++cellsBlitted;
    DrawComposed(dc, context, composed, cell.GetPosition() - drawShift);
}

// Stores a new tile as a surface from the arena or, when there is no surface or the bitmap offers
// no cairo context, as the bitmap itself. One of the two is set afterwards, and DrawComposed
// chooses by the surface.
void ThumbnailControl::Keep(ComposedCell& composed, wxBitmap& bitmap)
{
    // Both old forms are given up before a new surface is asked for, so the two are not held at
    // once.
    composed.surface.Reset();
    composed.bitmap = wxBitmap();
    CellSurface surface = arena.Acquire(bitmap.GetSize());
    cairo_t* source = nullptr;
    wxMemoryDC memory;
    if (surface) {
        memory.SelectObject(bitmap);
        source = CairoContextOf(memory);
    }
    if (!source) {
        composed.bitmap = bitmap;
        return;
    }
    cairo_t* target = cairo_create(surface.Get());
    cairo_set_source_surface(target, cairo_get_target(source), 0, 0);
    // Replaces the target's pixels instead of blending over them, so nothing the surface held
    // before shows through.
    cairo_set_operator(target, CAIRO_OPERATOR_SOURCE);
    cairo_paint(target);
    cairo_destroy(target);
    // Cairo asks for a flush before a surface's pixels are read directly, as DrawComposed may do.
    cairo_surface_flush(surface.Get());
    composed.surface = std::move(surface);
}

// Draws a tile by the quickest way it allows: a plain bitmap as it is, a surface straight through
// cairo when there is a context, and otherwise a surface turned into a bitmap first.
void ThumbnailControl::DrawComposed(wxDC& dc, cairo_t* context, ComposedCell& composed, const wxPoint& at)
{
    if (!composed.surface) {
        dc.DrawBitmap(composed.bitmap, at.x, at.y);
        return;
    }
    if (context) {
        // Only the source changes, and the caller's one save and restore around all the cells puts it back.
        cairo_set_source(context, composed.surface.PatternAt(at));
        cairo_paint(context);
        return;
    }
    // A DC that scales, or draws through something else: the pixels as a bitmap.
    cairo_surface_t* surface = composed.surface.Get();
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // A row may take more bytes than its pixels need, so rows are found by the stride and not by
    // the width.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    // Not cleared, as the loop writes every byte.
    wxImage image(width, height, false);
    unsigned char* out = image.GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, out += 3) {
            uint32_t word;
            // Each pixel is a 32-bit word in the machine's own byte order with red, green and blue
            // below an unused top byte. Reading it as a word makes the shifts right on any
            // machine: 0x00C82828 gives 200, 40, 40.
            std::memcpy(&word, pixels + static_cast<size_t>(y) * stride + 4 * x, 4);
            out[0] = static_cast<unsigned char>(word >> 16);
            out[1] = static_cast<unsigned char>(word >> 8);
            out[2] = static_cast<unsigned char>(word);
        }
    dc.DrawBitmap(wxBitmap(image), at.x, at.y);
}

// Paints a tile in layers: the empty frame, then the mark for a photo that cannot be read, or the
// fitted picture in the middle with its title.
void ThumbnailControl::ComposeCell(wxBitmap& target, const ContentItem* item, const wxImage* picture, int look,
                                   const wxSize& fitted,
                                   bool unreadable)
{
    const wxSize cell = target.GetSize();
    wxMemoryDC memory(target);
    memory.DrawBitmap(EmptyCell(look, cell), 0, 0);
    const int margin = geometry.betweenThumbsMargin;
    if (unreadable)
        DrawUnreadableMark(memory, wxRect(margin, margin, geometry.thumbnailSize, geometry.thumbnailSize));
    if (picture && fitted.x >= 1 && fitted.y >= 1) {
        // In a cell of 140 a picture of 100 by 75 goes to x 20 and y 32, the odd pixel left over
        // at the bottom.
        const int x = (cell.x - fitted.x) / 2;
        const int y = (cell.y - fitted.y) / 2;
        memory.DrawBitmap(scaled.Get(item, *picture, fitted), x, y);
        if (showTitles && !item->title.empty()) {
            memory.SetFont(*titleFont);
            memory.SetTextForeground(titleColour);
            // A negative left offset lines the title up with the picture's own left edge.
            const int textX = titleLeft < 0 ? x : titleLeft;
            int textY = titleTop;
            // Below the picture the offset counts from its last row: y 32, height 75 and offset 4
            // give 110. Above it, an offset of 0 or more counts from the top of the cell, while a
            // negative one counts back from the picture: with -2 and letters 16 high the text
            // starts at 15 and ends just above 32.
            if (!titleOnTop)
                textY = titleTop + fitted.y + y - 1;
            else if (titleTop < 0)
                textY = titleTop + y - memory.GetCharHeight() + 1;
            memory.DrawText(item->title, textX, textY);
        }
    }
    // A bitmap can be selected into one memory DC at a time, and Keep selects this one next.
    memory.SelectObject(wxNullBitmap);
}

void ThumbnailControl::DrawCellFrame(wxDC& dc, const wxPoint& origin, const wxSize& cell, int look)
{
    ++cellFramesDrawn;
    FillRectangle(dc, backgroundColour.IsOk() ? backgroundColour : *wxWHITE, wxRect(origin, cell));
    const BitmapFrame& frame = look == 2 ? focusedFrame : look == 1 ? selectedFrame : normalFrame;
    const wxColour& fill = look == 2 ? focusedBackground : look == 1 ? selectedBackground : normalBackground;
    const int margin = geometry.betweenThumbsMargin;
    DrawBitmapFrame(dc, origin.x + margin, origin.y + margin, geometry.thumbnailSize, geometry.thumbnailSize, frame,
                    fill);
}

// Keeps one ready-drawn empty tile for each of the three looks, so the frame is not put together
// again for every cell. It is redrawn when the size, background, thumbnail size or margin changes.
// The skin's frames and colours are not compared, so reading another skin later would also need
// these tiles dropped.
const wxBitmap& ThumbnailControl::EmptyCell(int look, const wxSize& cell)
{
    EmptyCellLook& kept = emptyCells[std::clamp(look, 0, 2)];
    const wxColour background = backgroundColour.IsOk() ? backgroundColour : *wxWHITE;
    if (!kept.bitmap.IsOk() || kept.bitmap.GetSize() != cell || kept.background != background ||
        kept.thumbnailSize != geometry.thumbnailSize || kept.margin != geometry.betweenThumbsMargin) {
        kept.bitmap = wxBitmap(cell.x, cell.y);
        wxMemoryDC memory(kept.bitmap);
        DrawCellFrame(memory, wxPoint(0, 0), cell, look);
        memory.SelectObject(wxNullBitmap);
        kept.background = background;
        kept.thumbnailSize = geometry.thumbnailSize;
        kept.margin = geometry.betweenThumbsMargin;
    }
    return kept.bitmap;
}

void ThumbnailControl::DrawUnreadableMark(wxDC& dc, const wxRect& box) const
{
    // A broken picture: a crossed-out square and the word, so the tile is not taken for one still loading.
    const int side = std::max(8, box.width / 3);
    // The square is raised by half a line to leave room for the word. In a box of 120 at (10, 10),
    // with letters 16 high, it is 40 wide and starts at (50, 42), and the word follows at 85.
    const wxRect mark(box.x + (box.width - side) / 2, box.y + (box.height - side) / 2 - dc.GetCharHeight() / 2,
                      side, side);
    dc.SetPen(wxPen(wxColour(200, 40, 40), 3));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(mark);
    dc.DrawLine(mark.GetTopLeft(), mark.GetBottomRight());
    dc.DrawLine(mark.GetTopRight(), mark.GetBottomLeft());
    const wxString word = _("Unreadable");
    dc.SetFont(*wxNORMAL_FONT);
    dc.SetTextForeground(wxColour(160, 30, 30));
    const wxSize extent = dc.GetTextExtent(word);
    dc.DrawText(word, box.x + (box.width - extent.x) / 2, mark.GetBottom() + 4);
}

// Draws one cell at once, outside a paint. DoPrepareDC applies the scroll here, so the shift stays
// zero; applying both would move the cell twice. A cell out of view plans nothing and nothing is
// drawn.
void ThumbnailControl::RedrawCell(long position)
{
    wxClientDC dc(this);
    DoPrepareDC(dc);
    drawShift = wxPoint(0, 0);
    composedThisPaint = 0;
    if (PlanCells(position, CurrentView(), 1) == 1)
        DrawPlannedCells(dc, PixelCairoContextOf(dc), 1);
}

void ThumbnailControl::OnPaint(wxPaintEvent&)
{
    // PlaceCell reads the region to leave cells outside it alone. It is cleared after the paint
    // because an empty region means that every cell is wanted, which RedrawCell depends on.
    paintRegion = ExposedRegion(*this);
    wxPaintDC dc(this);
    DrawCells(dc);
    paintRegion.Clear();
}

// Paints the view: the strip beside the columns, the cells, then what the cells leave free. Each
// cell is drawn at its grid position less drawShift, or at the position itself when the DC has the
// scroll in its origin.
void ThumbnailControl::DrawCells(wxDC& dc)
{
    // The toolkit rebuilds the DC's whole transform for every origin or scale it is given (the ones it has
    // included): where a logical unit is a pixel, the DC is left as it is and the cells are drawn moved by
    // the scroll, which puts every pixel where DoPrepareDC's origin would.
    double userX = 0;
    double userY = 0;
    double logicalX = 0;
    double logicalY = 0;
    dc.GetUserScale(&userX, &userY);
    dc.GetLogicalScale(&logicalX, &logicalY);
    drawShift = wxPoint(0, 0);
    if (userX == 1 && userY == 1 && logicalX == 1 && logicalY == 1 && GetScaleX() == 1 && GetScaleY() == 1 &&
        GetLayoutDirection() != wxLayout_RightToLeft)
        drawShift = ViewStartPixels();
    else
        DoPrepareDC(dc);
    const PaintView view = CurrentView();
    const wxSize client = view.client;
    const wxColour background = backgroundColour.IsOk() ? backgroundColour : *wxWHITE;
    // Nothing under the grid is painted (it is an opaque window): without a list it is painted empty.
    if (!contentList) {
        FillRectangle(dc, background, wxRect(ViewStartPixels() - drawShift, client));
        return;
    }
    const long visible = GetVisibleCount();
    const int columns = geometry.Columns(client.x);
    const int cell = geometry.CellSize();
    const wxPoint start = view.start;
    // What GetVirtualSize gives, without its own ask of the client size.
    const int virtualBottom = std::max(m_virtualSize.y, client.y) + 10;

    // Opens a round that the two EndPaint calls and ResumeLoading close. A return added in between
    // would leave the load priorities reset and the loading not resumed.
    contentList->ResetLoadPriorities();
    shown.StartPaint(start, columns, client.y, cell);
    composedThisPaint = 0;
    cellsDeferred = false;
    deferredArea = wxRect();
    scaled.StartPaint();
    cells.StartPaint();
    // What the cells leave of the view, each pixel filled once and only within the view: the strip beside
    // the columns (first, while the canvas it shares rows with is not yet pushed out of the cache by the
    // cells), then the rest of a last row that ends early and the part below the last row.
    const wxRect viewArea(start, client);
    bool toolsSet = false;
    // Sets the pen and brush at the first gap that shows and relies on them for the later ones, so
    // drawing the cells in between must leave the DC's pen and brush as they are.
    const auto fillGap = [&](const wxRect& gap) {
        const wxRect shownGap = gap.Intersect(viewArea);
        if (shownGap.IsEmpty())
            return;
        if (!toolsSet) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(background));
            toolsSet = true;
        }
        dc.DrawRectangle(wxRect(shownGap.GetPosition() - drawShift, shownGap.GetSize()));
    };
    // A client width of 500 holds 3 columns of 140 and leaves a strip of 80 from x 420.
    fillGap(wxRect(columns * cell, 0, std::max(0, client.x - columns * cell), virtualBottom));
    // Rows above the view hold no visible cell: start with the first row that shows.
    const long first = static_cast<long>(start.y / cell) * columns;
    // With 3 columns of 140-pixel cells and the view scrolled to 300, row 2 is the first to show
    // and position 6 its first cell; of 20 photos at most 14 are then planned.
    const size_t planned = PlanCells(first, view, static_cast<size_t>(std::max<long>(0, visible - first)));
    const long drawnEnd = first + static_cast<long>(planned);
    // Asked once: the toolkit's answer goes through several of its calls.
    cairo_t* context = PixelCairoContextOf(dc);
    DrawPlannedCells(dc, context, planned);
    // Keep what this paint showed plus a screenful more, so scrolling back is cheap but memory stays bounded.
    const size_t shown = static_cast<size_t>(std::max<long>(0, drawnEnd - static_cast<long>(start.y / cell) * columns));
    // The name shown here is the local number of cells, not the record of the same name. With 12
    // cells in 3 columns the figure passed on is 27.
    scaled.EndPaint(2 * shown + static_cast<size_t>(columns));
    cells.EndPaint(2 * shown + static_cast<size_t>(columns));

    // When the last cell drawn is position 10 in 3 columns of 140, it is the second in its row, so
    // the first gap starts at x 280 and y 420, and the second covers all below 560. A full last
    // row gives a gap of no width, which is skipped.
    if (drawnEnd > 0 && visible > 0) {
        const long lastDrawn = drawnEnd - 1;
        const int rowBottom = static_cast<int>(lastDrawn / columns + 1) * cell;
        const int column = static_cast<int>(lastDrawn % columns) + 1;
        fillGap(wxRect(column * cell, rowBottom - cell, std::max(0, columns * cell - column * cell), cell));
        fillGap(wxRect(0, rowBottom, columns * cell, std::max(0, virtualBottom - rowBottom)));
    } else {
        // No cell was drawn: the columns' whole area is filled, while the strip beside them is
        // done already.
        fillGap(wxRect(start.x, start.y, std::min(client.x, columns * cell), client.y));
    }
    contentList->ResumeLoading();
    // The next paint, at once, covers only the cells still to compose: the others are on the screen.
    if (cellsDeferred)
        CallAfter([this, area = deferredArea] { RefreshRect(area, false); });
}

void ThumbnailControl::OnSize(wxSizeEvent& event)
{
    clientSizeKnown = false;
    Recompute();
    // Compared after Recompute, which may show or hide a scroll bar and so change the client area
    // once more.
    if (clientSize.Changed(wxWindow::GetClientSize()))
        Refresh();
    event.Skip();
}

// Goes through the visible positions, so a photo the filter hides keeps its mark. Callers make
// sure there is a list.
void ThumbnailControl::DeselectShown()
{
    const long visible = GetVisibleCount();
    for (long position = 0; position < visible; ++position)
        if (ContentItem* item = contentList->GetItem(PositionToIndex(position)))
            item->selected = false;
}

// Takes the ends in either order and includes both; it adds to the selection and clears nothing.
void ThumbnailControl::SelectPositions(long from, long to)
{
    for (long position = std::min(from, to); position <= std::max(from, to); ++position)
        if (ContentItem* item = contentList->GetItem(PositionToIndex(position)))
            item->selected = true;
}

void ThumbnailControl::SendCommand(wxEventType type, int value)
{
    wxCommandEvent command(type, GetId());
    command.SetInt(value);
    command.SetEventObject(this);
    // Handled before the call returns, so the handlers see the list as it is at this moment.
    GetEventHandler()->ProcessEvent(command);
}

// Makes the photo under the pointer current and changes the selection: Ctrl switches one photo,
// Shift adds a range, and a plain click on an unselected photo selects it alone.
void ThumbnailControl::OnLeftDown(wxMouseEvent& event)
{
    SetFocus();
    if (!contentList)
        return;
    const long position = HitTest(event.GetPosition());
    if (position < 0) {
        DeselectShown();
        contentList->SetCurrentIndex(-1);
        dragArmed = false;
        Refresh();
        return;
    }
    const long index = PositionToIndex(position);
    ContentItem* item = contentList->GetItem(index);
    // Read before the new index is set, as a Shift range starts from the old one.
    const long oldIndex = contentList->GetCurrentIndex();
    contentList->SetCurrentIndex(index);
    if (event.ControlDown()) {
        item->selected = !item->selected;
        if (!item->selected)
            contentList->SetCurrentIndex(-1);
    } else {
        // A plain click on a photo already selected leaves the others selected for now, so the
        // whole group can be dragged; OnLeftUp narrows it down if the mouse did not move.
        if (!event.ShiftDown())
            plainClick = true;
        if (!item->selected) {
            if (!event.ShiftDown())
                DeselectShown();
            item->selected = true;
        }
    }
    if (event.ShiftDown() && oldIndex >= 0)
        SelectPositions(position, IndexToPosition(oldIndex));
    SendCommand(EVT_CONTENT_SELECTION_CHANGED, static_cast<int>(position));
    // The drag itself waits for OnMotion, so that a mere click starts none.
    if (dragEnabled)
        dragArmed = true;
    Refresh();
    PublishStatus();
}

// Ends a plain click on one of several selected photos by leaving just the current one selected.
// Only the cells that lose their mark are redrawn.
void ThumbnailControl::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    if (!contentList || !plainClick)
        return;
    const long visible = GetVisibleCount();
    long selected = 0;
    for (long position = 0; position < visible; ++position)
        if (const ContentItem* item = contentList->GetItem(PositionToIndex(position)))
            selected += item->selected ? 1 : 0;
    if (selected > 1) {
        const long current = contentList->GetCurrentIndex();
        for (long position = 0; position < visible; ++position) {
            const long index = PositionToIndex(position);
            ContentItem* item = contentList->GetItem(index);
            if (item && item->selected && index != current) {
                item->selected = false;
                RedrawCell(position);
            }
        }
    }
    PublishStatus();
}

void ThumbnailControl::OnMotion(wxMouseEvent& event)
{
    // Once the mouse moves it is no plain click any more, and the release leaves a group selected.
    plainClick = false;
    if (!dragArmed || !event.Dragging() || !contentList)
        return;
    // Disarmed first, because DoDragDrop returns only when the drag is over and a motion event in
    // the meantime must not start another.
    dragArmed = false;
    VynContentDataObject* payload = MakeDragPayload();
    wxDropSource source(*payload, this);
    source.DoDragDrop(wxDrag_CopyOnly);
    // The drop source only refers to the payload, so it is freed here, after the drag has ended.
    delete payload;
}

// The caller owns the result. It collects over the whole list instead of the visible positions,
// and without a list it is empty.
VynContentDataObject* ThumbnailControl::MakeDragPayload() const
{
    VynContentDataObject* payload = new VynContentDataObject();
    for (size_t i = 0; contentList && i < contentList->GetCount(); ++i) {
        ContentItem* item = contentList->GetItem(static_cast<long>(i));
        if (item && item->selected)
            payload->AddItem(item);
    }
    return payload;
}

void ThumbnailControl::OnDoubleClick(wxMouseEvent& event)
{
    if (!contentList)
        return;
    const long position = HitTest(event.GetPosition());
    if (position < 0) {
        contentList->SetCurrentIndex(-1);
        return;
    }
    const long index = PositionToIndex(position);
    contentList->SetCurrentIndex(index);
    SendCommand(EVT_CONTENT_ACTIVATED, static_cast<int>(index));
}

// A right click inside the selection keeps it, so that a command can act on the whole group; one
// on an unselected photo selects that photo alone. The event is passed on only over a photo.
// Beside the cells, the current photo becomes the whole selection.
void ThumbnailControl::OnRightDown(wxMouseEvent& event)
{
    if (!contentList || contentList->GetCount() == 0)
        return;
    const long position = HitTest(event.GetPosition());
    if (position >= 0) {
        const long index = PositionToIndex(position);
        ContentItem* item = contentList->GetItem(index);
        if (!item->selected)
            DeselectShown();
        item->selected = true;
        contentList->SetCurrentIndex(index);
        Refresh();
        PublishStatus();
        event.Skip();
    } else if (ContentItem* current = contentList->GetItem(contentList->GetCurrentIndex())) {
        DeselectShown();
        current->selected = true;
        Refresh();
    }
}

// Moves the current photo by keyboard and brings it into view, with the same Ctrl and Shift rules
// as a click. A target outside the grid does nothing: in 3 columns, Up from position 1 asks for -2
// and is ignored.
void ThumbnailControl::MoveCurrent(long target, bool control, bool shift)
{
    const long visible = GetVisibleCount();
    if (target < 0 || target >= visible)
        return;
    const long oldIndex = contentList->GetCurrentIndex();
    // Worked out before the index changes, as the range that Shift selects starts here.
    const long oldPosition = IndexToPosition(oldIndex);
    const long index = PositionToIndex(target);
    ContentItem* item = contentList->GetItem(index);
    contentList->SetCurrentIndex(index);

    const wxRect cell = GetCellRect(target);
    const wxPoint start = ViewStartPixels();
    const wxSize client = wxWindow::GetClientSize();
    // A cell that reaches only a few pixels below the view counts as shown, so the grid does not
    // jump for a sliver.
    const bool hidden = !ThumbnailGridGeometry::IsVisible(cell, start, client) ||
                        cell.GetBottom() > start.y + client.y + 11;
    int unitX = 0;
    int unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    // The unit is 0 without scroll bars and must not be divided by. The division rounds down, so
    // the cell's top stays in view: with a unit of 10, a cell at 305 scrolls to 300.
    if (hidden && unitY > 0)
        Scroll(0, cell.y / unitY);

    if (control) {
        item->selected = !item->selected;
        if (!item->selected)
            contentList->SetCurrentIndex(-1);
    } else {
        if (!shift)
            plainClick = true;
        if (!shift && !item->selected)
            DeselectShown();
        item->selected = true;
        if (shift)
            SelectPositions(oldPosition, target);
    }
    SetFocus();
    Refresh();
    PublishStatus();
}

// Keys handled here are not passed on; all others are, so that the toolkit and the parents can
// still use them.
void ThumbnailControl::OnKeyDown(wxKeyEvent& event)
{
    if (!contentList) {
        event.Skip();
        return;
    }
    const int code = event.GetKeyCode();
    if (code == 'A' && event.ControlDown()) {
        contentList->SelectAll(true);
        Refresh();
        return;
    }
    switch (code) {
    case WXK_RETURN:
        if (contentList->GetCurrentIndex() >= 0 && contentList->GetItem(contentList->GetCurrentIndex()))
            SendCommand(EVT_CONTENT_ACTIVATED, static_cast<int>(contentList->GetCurrentIndex()));
        return;
    case WXK_DELETE:
        if (wxWindow* parent = GetParent()) {
            // The grid deletes nothing itself: the key becomes a menu command for the parent to
            // carry out.
            wxCommandEvent command(wxEVT_MENU, kDeletePhotosId);
            command.SetEventObject(this);
            parent->GetEventHandler()->ProcessEvent(command);
        }
        return;
    case WXK_LEFT:
    case WXK_UP:
    case WXK_RIGHT:
    case WXK_DOWN: {
        if (contentList->GetCurrentIndex() < 0)
            return;
        const long position = IndexToPosition(contentList->GetCurrentIndex());
        // This is 0 when the window is narrower than a cell. Up and Down then have no step and do
        // nothing.
        const long columns = ClientWidth() / geometry.CellSize();
        const long step = code == WXK_LEFT ? -1 : code == WXK_RIGHT ? 1 : code == WXK_UP ? -columns : columns;
        if (step != 0)
            MoveCurrent(position + step, event.ControlDown(), event.ShiftDown());
        return;
    }
    default:
        event.Skip();
    }
}

void ThumbnailControl::OnItemImageLoaded(wxCommandEvent& event)
{
    const ContentItemList* loaded = static_cast<const ContentItemList*>(event.GetClientData());
    // The owner nodes are compared and not the lists, so news from another list of the same node
    // counts as well.
    if (!loaded || !contentList || loaded->GetOwnerNode() != contentList->GetOwnerNode())
        return;
    RefreshChangedCells();
}

// Repaints the cells whose look differs from what the last paint left. It compares each visible
// position's item with the recorded one, then the item's present state with its composed tile.
void ThumbnailControl::RefreshChangedCells()
{
    const wxPoint start = ViewStartPixels();
    const wxSize client = wxWindow::GetClientSize();
    // The record holds for one scroll position, column count, height and cell size; after any of
    // them changed, all is repainted.
    if (!contentList || !shown.IsFor(start, geometry.Columns(client.x), client.y, geometry.CellSize())) {
        Refresh();
        return;
    }
    // Only the cells that would not show what they show now: a whole screenful for every few thumbnails or
    // every reload kept the window busy while a folder was imported, and the page and frame under the grid
    // were painted again with it.
    const long visible = GetVisibleCount();
    const long first = static_cast<long>(start.y / geometry.CellSize()) * geometry.Columns(client.x);
    // Goes on past the present count to the end of what was drawn: with 12 cells on the screen and
    // 9 photos left, positions 9 to 11 must be cleared.
    const long end = std::max(visible, shown.End());
    for (long position = first; position < end; ++position) {
        const wxRect cell = GetCellRect(position);
        // Cells come row by row from the top, so none after this one can be in view.
        if (cell.y >= start.y + client.y)
            break;
        if (!ThumbnailGridGeometry::IsVisible(cell, start, client))
            continue;
        const long index = PositionToIndex(position);
        const ContentItem* item = position < visible ? contentList->GetItem(index) : nullptr;
        // Two nulls are equal as well: a place that was empty and still is needs no repaint.
        bool current = item == shown.At(position);
        if (current && item) {
            const ComposedCell* composed = cells.Find(item);
            // Freed on this thread only, so it lasts the handler.
            current = composed && IsComposedFrom(*composed, StateOf(item, index, item->ThumbnailForPaint(), composed),
                                                 cell.GetSize());
        }
        if (!current)
            RefreshRect(wxRect(cell.GetPosition() - start, cell.GetSize()), false);
    }
}

void ThumbnailControl::OnSizeSlider(ZKSliderEvent& event)
{
    const int value = sizeSlider ? sizeSlider->GetValue() : event.GetValue();
    // The cell size grows out of this value and is divided by elsewhere, so values below 1 are
    // refused.
    if (value < 1)
        return;
    // Tiles composed at the old size no longer match, so the next paints compose them again, a few
    // at a time.
    geometry.thumbnailSize = value;
    Recompute();
    Refresh();
}

void ThumbnailControl::OnRotateLeft(wxCommandEvent&)
{
    if (contentList)
        RotateSelectedPhotos(*contentList, false);
    Refresh();
}

void ThumbnailControl::OnRotateRight(wxCommandEvent&)
{
    if (contentList)
        RotateSelectedPhotos(*contentList, true);
    Refresh();
}

void ThumbnailControl::OnNodeContentChanged(wxCommandEvent&)
{
    // Takes the same path as a change of the list itself, including the rebuild of the filter.
    OnContentNodeChanged();
}
