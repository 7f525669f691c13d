/*
 * Keeps the rows as a tree under a hidden root, level 0, with sources and group labels at level 1
 * and albums at level 2. Changes to rows, margins or bitmaps go through Relayout, which recomputes
 * the content height, the scroll offset and the scroll bar. Painting, hit testing and snapping
 * share one walk over the rows, so what is drawn and what is clicked use the same row tops. Mouse
 * input and drops are turned into events that the parent handles before the call returns. Row
 * pointers handed out stay valid only until the row, its parent row or the whole list is deleted.
 */
#include "library/VynTreeCtl.h"

#include <algorithm>
#include <wx/dcbuffer.h>
#include <wx/intl.h>

#include "library/ContentItemList.h"
#include "library/VynContentDataObject.h"
#include "ui/SkinBitmap.h"

wxDEFINE_EVENT(EVT_TREE_ITEM_SELECTED, VynTreeCtlEvent);
wxDEFINE_EVENT(EVT_TREE_STATUS_CLICKED, VynTreeCtlEvent);
wxDEFINE_EVENT(EVT_TREE_ITEMS_DROPPED, VynTreeCtlEvent);

namespace {

// Frames come in pairs, normal then selected: three expander states, one background and four
// status states. GetExpanderFrame and GetStatusFrame compute indices into this layout, so the
// counts and those methods must change together.
constexpr int kExpanderFrames = 6;
constexpr int kBackgroundFrames = 2;
constexpr int kStatusFrames = 8;

// Cuts a strip into its equal frames side by side; empty when the strip is narrower than the count.
std::vector<wxBitmap> CutFrames(const wxBitmap& strip, int count)
{
    std::vector<wxBitmap> frames;
    // Integer division drops the leftover pixels on the right: a strip 100 wide cut into 6 gives
    // frames of 16 and leaves 4 unused.
    const int width = strip.GetWidth() / count;
    if (width <= 0)
        return frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(strip.GetSubBitmap(wxRect(i * width, 0, width, strip.GetHeight())));
    return frames;
}

// Labels are stored untranslated and looked up at each paint. Empty text skips the lookup, because
// gettext catalogues keep their header under the empty message.
wxString Translated(const wxString& text)
{
    return text.empty() ? text : wxString(wxGetTranslation(text));
}

}  // namespace

// The level is derived once from the parent and never changes, so a row can't be moved to another
// depth. Transfer target starts true for level 1 and false for albums; it reads level, which is
// declared before it and therefore already set.
VynTreeItem::VynTreeItem(const wxString& text, VynTreeItem* parentItem)
    : label(text), level(parentItem ? parentItem->level + 1 : 0), transferTarget(level == 1),
      parent(parentItem)
{
}

// Deletes the whole subtree but not the siblings; those belong to the parent. The next pointer is
// read before the child is deleted, as it is gone afterwards.
VynTreeItem::~VynTreeItem()
{
    VynTreeItem* child = firstChild;
    while (child) {
        VynTreeItem* following = child->next;
        delete child;
        child = following;
    }
}

int VynTreeItem::CountChildren() const
{
    int count = 0;
    for (const VynTreeItem* child = firstChild; child; child = child->next)
        ++count;
    return count;
}

// ---------------------------------------------------------------------------------------------------

VynTreeDropTarget::VynTreeDropTarget(VynTreeCtl* control) : wxDropTarget(new VynContentDataObject), tree(control) {}

// The cast holds because the constructor hands the base class a VynContentDataObject, and the base
// class owns it.
VynContentDataObject* VynTreeDropTarget::GetPayload() const
{
    return static_cast<VynContentDataObject*>(GetDataObject());
}

wxDragResult VynTreeDropTarget::OnDragOver(wxCoord, wxCoord y, wxDragResult suggested)
{
    tree->HoverRowAt(y);
    return suggested;
}

void VynTreeDropTarget::OnLeave() { tree->ClearHover(); }

// The row is checked before GetData, so a drop on a group label or below the last row is refused
// without fetching the data. Only then does Deliver read the payload.
wxDragResult VynTreeDropTarget::OnData(wxCoord, wxCoord y, wxDragResult suggested)
{
    tree->HoverRowAt(y);
    VynTreeItem* row = tree->HitTest(y);
    if (!row || row->IsLabel() || !GetData()) {
        tree->ClearHover();
        return wxDragNone;
    }
    return Deliver(y, suggested);
}

// Finds the row again from y, so it can be called without OnData once the payload is filled. An
// empty or missing item list ends as wxDragNone and sends no event.
wxDragResult VynTreeDropTarget::Deliver(wxCoord y, wxDragResult suggested)
{
    tree->HoverRowAt(y);
    VynTreeItem* row = tree->HitTest(y);
    ContentItemList* items = row && !row->IsLabel() ? GetPayload()->GetItems(true, true) : nullptr;
    if (!items || items->GetCount() == 0) {
        tree->ClearHover();
        return wxDragNone;
    }
    // A drop on an album row passes the album's name along with the items; a drop on a source row
    // sets no album here.
    if (row->GetLevel() == 2)
        items->SetTargetAlbum(row->GetLabel());
    VynTreeCtlEvent event(EVT_TREE_ITEMS_DROPPED, tree->GetId(), row, items);
    event.SetEventObject(tree);
    if (wxWindow* parent = tree->GetParent())
        parent->GetEventHandler()->SafelyProcessEvent(event);
    // The handler may have changed the tree, so row is not used after the event; ClearHover starts
    // again from the root.
    tree->ClearHover();
    return suggested;
}

// ---------------------------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(VynTreeCtl, wxWindow)
    EVT_PAINT(VynTreeCtl::OnPaint)
    EVT_SIZE(VynTreeCtl::OnSize)
    EVT_SCROLLWIN(VynTreeCtl::OnScroll)
    EVT_MOUSE_EVENTS(VynTreeCtl::OnMouse)
    EVT_TIMER(VynTreeCtl::kHoverTimerId, VynTreeCtl::OnHoverTimer)
wxEND_EVENT_TABLE()

VynTreeCtl::VynTreeCtl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : root(new VynTreeItem(wxString(), nullptr)), hoverTimer(this, kHoverTimerId)
{
    root->expanded = true;
    root->transferTarget = false;
    // wxAutoBufferedPaintDC, used in OnPaint, requires this style. It also means that nothing
    // erases the window first, so Draw has to cover the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, position, size, wxVSCROLL | wxBORDER_NONE, wxT("VynTreeCtl"));
    SetBackgroundColour(background);
    sourceFont = albumFont = labelFont = GetFont();
    albumRowHeight = GetCharHeight() + 3;
    // The window takes ownership of the drop target, so the control never deletes it.
    SetDropTarget(new VynTreeDropTarget(this));
    Relayout();
}

VynTreeCtl::~VynTreeCtl() { hoverTimer.Stop(); }

// Loads into local bitmaps first, so one failed file returns false and leaves the previous strips,
// frames and sizes as they were. The height of a source row comes from the middle strip alone.
bool VynTreeCtl::SetRowBitmaps(const wxString& leftFile, const wxString& midFile, const wxString& rightFile)
{
    wxBitmap left, mid, right;
    if (!LoadSkinBitmap(leftFile, left) || !LoadSkinBitmap(midFile, mid) || !LoadSkinBitmap(rightFile, right))
        return false;
    leftStrip = left;
    midStrip = mid;
    rightStrip = right;
    expanderFrames = CutFrames(leftStrip, kExpanderFrames);
    backgroundFrames = CutFrames(midStrip, kBackgroundFrames);
    statusFrames = CutFrames(rightStrip, kStatusFrames);
    expanderWidth = leftStrip.GetWidth() / kExpanderFrames;
    backgroundWidth = midStrip.GetWidth() / kBackgroundFrames;
    statusWidth = rightStrip.GetWidth() / kStatusFrames;
    sourceRowHeight = midStrip.GetHeight();
    const wxSize best = DoGetBestSize();
    SetInitialSize(best);
    SetMinSize(best);
    Relayout();
    return true;
}

// Unlike SetRowBitmaps, this drops the old pieces before loading. Without a middle piece the label
// height is 0, so a label row shrinks to its margin and PaintLabelRow draws no text.
void VynTreeCtl::SetLabelBitmaps(const wxString& leftFile, const wxString& middleFile, const wxString& rightFile)
{
    labelLeft = labelMiddle = labelRight = wxBitmap();
    LoadSkinBitmap(leftFile, labelLeft);
    LoadSkinBitmap(middleFile, labelMiddle);
    LoadSkinBitmap(rightFile, labelRight);
    labelBitmapHeight = labelMiddle.IsOk() ? labelMiddle.GetHeight() : 0;
    Relayout();
}

// Only a repaint is needed: the height of a source row comes from its bitmap, not from its font.
void VynTreeCtl::SetSourceFont(const SkinFontSpec& spec)
{
    sourceFont = spec.MakeFont();
    sourceText = spec.textColour1;
    sourceTextSelected = spec.textColour2;
    Refresh();
}

void VynTreeCtl::SetAlbumFont(const SkinFontSpec& spec)
{
    albumFont = spec.MakeFont();
    albumText = spec.textColour1;
    albumTextSelected = spec.textColour2;
    // Album rows are as high as their font plus 3 pixels, so the new font is measured here and the
    // list laid out again.
    wxClientDC dc(this);
    dc.SetFont(albumFont);
    albumRowHeight = dc.GetCharHeight() + 3;
    Relayout();
}

void VynTreeCtl::SetLabelFont(const SkinFontSpec& spec)
{
    labelFont = spec.MakeFont();
    labelText = spec.textColour1;
    labelShadow = spec.textColour2;
    Refresh();
}

void VynTreeCtl::SetBackground(const wxColour& colour)
{
    background = colour;
    SetBackgroundColour(colour);
    Refresh();
}

void VynTreeCtl::SetAlbumFocusColour(const wxColour& colour)
{
    albumFocus = colour;
    Refresh();
}

void VynTreeCtl::SetVerticalMargin(int margin)
{
    verticalMargin = margin;
    Relayout();
}

void VynTreeCtl::SetStaticMargin(int margin)
{
    staticMargin = margin;
    Relayout();
}

wxSize VynTreeCtl::DoGetBestSize() const
{
    if (!leftStrip.IsOk() || !midStrip.IsOk() || !rightStrip.IsOk())
        return wxSize(100, 200);
    return wxSize(statusWidth + 20 * backgroundWidth + expanderWidth, 4 * sourceRowHeight);
}

// ---------------------------------------------------------------------------------------------------
// Items

VynTreeItem* VynTreeCtl::AppendLabelItem(const wxString& text)
{
    VynTreeItem* item = AppendItem(text, nullptr, -1);
    if (item) {
        item->labelRow = true;
        item->transferTarget = false;
    }
    // AppendItem has already laid the row out as a source row. Now that it is marked as a label
    // its height differs, so the layout has to be repeated.
    Relayout();
    return item;
}

// A null parent means the root, and a negative position means the end. Position counts only rows
// that aren't labels: in label, A, B, position 1 passes the label, counts A and inserts between A
// and B. Position 0 goes before everything, even a leading label, and a position past the end
// appends.
VynTreeItem* VynTreeCtl::AppendItem(const wxString& text, VynTreeItem* parent, int position)
{
    if (!parent)
        parent = root.get();
    if (parent->level > 1)
        return nullptr;
    VynTreeItem* item = new VynTreeItem(text, parent);
    VynTreeItem* after = nullptr;
    if (position < 0) {
        for (VynTreeItem* child = parent->firstChild; child; child = child->next)
            after = child;
    } else {
        // After the position-th row that is not a group label.
        int seen = 0;
        for (VynTreeItem* child = parent->firstChild; child && seen < position; child = child->next) {
            after = child;
            if (!child->labelRow)
                ++seen;
        }
        if (position == 0)
            after = nullptr;
    }
    if (after) {
        item->next = after->next;
        after->next = item;
    } else {
        item->next = parent->firstChild;
        parent->firstChild = item;
    }
    Relayout();
    return item;
}

// Walks the links rather than the rows, so the first child needs no special case. The row's
// children go with it. Selection is a flag on the row, so deleting the selected row leaves nothing
// selected and sends no event.
void VynTreeCtl::DeleteItem(VynTreeItem* item)
{
    if (!item || item == root.get() || !item->parent)
        return;
    VynTreeItem** link = &item->parent->firstChild;
    while (*link && *link != item)
        link = &(*link)->next;
    if (!*link)
        return;
    *link = item->next;
    item->next = nullptr;
    delete item;
    Relayout();
}

// Replaces the root as well, so a pointer from GetRoot is invalid afterwards, like those to the
// rows.
void VynTreeCtl::DeleteAllItems()
{
    root.reset(new VynTreeItem(wxString(), nullptr));
    root->expanded = true;
    root->transferTarget = false;
    Relayout();
}

void VynTreeCtl::Expand(VynTreeItem* item)
{
    if (!item || item->level > 1)
        return;
    item->expanded = true;
    Relayout();
}

// Goes into collapsed rows too, so a hidden album can't stay selected.
void VynTreeCtl::ClearSelection(VynTreeItem* parent)
{
    for (VynTreeItem* child = parent->firstChild; child; child = child->next) {
        child->selected = false;
        ClearSelection(child);
    }
}

// Clearing the whole tree before setting the flag keeps at most one row selected. The event is
// sent last, so the handler already sees the new selection.
void VynTreeCtl::SelectItem(VynTreeItem* item)
{
    if (!item || item == root.get())
        return;
    const bool wasSelected = item->selected;
    ClearSelection(root.get());
    item->selected = true;
    Refresh();
    // A signed-out source selected again retries its sign-in.
    if (wasSelected && item->loggedIn)
        return;
    Send(EVT_TREE_ITEM_SELECTED, item);
}

bool VynTreeCtl::SetItemImage(VynTreeItem* item, const wxString& file)
{
    if (!item || item->level != 1)
        return false;
    item->icon = wxBitmap();
    const bool loaded = LoadSkinBitmap(file, item->icon);
    Refresh();
    return loaded;
}

void VynTreeCtl::SetItemBusy(VynTreeItem* item, bool flag)
{
    if (!item)
        return;
    item->busy = flag;
    Refresh();
}

void VynTreeCtl::SetItemLoggedIn(VynTreeItem* item, bool flag)
{
    if (!item)
        return;
    item->loggedIn = flag;
    Refresh();
}

void VynTreeCtl::SetItemDropTarget(VynTreeItem* item, bool flag)
{
    if (!item)
        return;
    item->transferTarget = flag;
    Refresh();
}

void VynTreeCtl::SetItemNode(VynTreeItem* item, VynNode* node)
{
    if (item)
        item->node = node;
}

// Searches depth first and regardless of expansion, so a selected album is found even while its
// source is collapsed.
VynTreeItem* VynTreeCtl::FindSelected(VynTreeItem* parent) const
{
    for (VynTreeItem* child = parent->firstChild; child; child = child->next) {
        if (child->selected)
            return child;
        if (VynTreeItem* found = FindSelected(child))
            return found;
    }
    return nullptr;
}

VynTreeItem* VynTreeCtl::GetSelectedItem() const { return FindSelected(root.get()); }

// Null stands for the root here, so a caller can start walking the top-level rows without holding
// the root.
VynTreeItem* VynTreeCtl::GetFirstChild(const VynTreeItem* item) const
{
    return item ? item->firstChild : root->firstChild;
}

VynTreeItem* VynTreeCtl::FindNodeItem(const VynNode* node) const
{
    // Rows with no source bound hold a null pointer, so a null search would otherwise match the
    // first of them.
    if (!node)
        return nullptr;
    for (VynTreeItem* row = root->firstChild; row; row = row->next)
        if (!row->labelRow && row->node == node)
            return row;
    return nullptr;
}

void VynTreeCtl::Send(wxEventType type, VynTreeItem* item, ContentItemList* items)
{
    VynTreeCtlEvent event(type, GetId(), item, items);
    event.SetEventObject(this);
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->SafelyProcessEvent(event);
}

// ---------------------------------------------------------------------------------------------------
// Geometry and scrolling

int VynTreeCtl::GetRowHeight(const VynTreeItem* item) const
{
    // The margin lies above the bitmap and is part of the row: with the default margin of 4 and a
    // strip 20 high, a source row takes 24 pixels. The paint methods draw the same margin at the
    // row's top.
    if (item->labelRow)
        return staticMargin + labelBitmapHeight;
    if (item->level == 1)
        return verticalMargin + sourceRowHeight;
    return albumRowHeight;
}

// Passes each row that no collapsed parent hides, with its top measured from the start of the
// content rather than the client area; rows scrolled out of view are included. The visitor returns
// false to stop. The heights must match those summed in Relayout.
template <typename Visit>
void VynTreeCtl::WalkVisible(Visit visit) const
{
    int top = 0;
    for (const VynTreeItem* row = root->firstChild; row; row = row->next) {
        const int height = GetRowHeight(row);
        if (!visit(row, top, height))
            return;
        top += height;
        if (!row->expanded)
            continue;
        for (const VynTreeItem* child = row->firstChild; child; child = child->next) {
            if (!visit(child, top, albumRowHeight))
                return;
            top += albumRowHeight;
        }
    }
}

// Must run after any change to the number of rows, their heights or their expansion, since
// contentHeight and the scroll bar are computed only here. It also repaints.
void VynTreeCtl::Relayout()
{
    int height = 0;
    for (const VynTreeItem* row = root->firstChild; row; row = row->next) {
        height += GetRowHeight(row);
        if (row->expanded)
            height += row->CountChildren() * albumRowHeight;
    }
    contentHeight = height;
    const int clientHeight = GetClientSize().GetHeight();
    if (clientHeight < contentHeight) {
        // Shrinking content can leave the old offset too far down, so it is limited first and then
        // snapped to a row.
        scrollOffset = SnapOffset(std::min(scrollOffset, contentHeight - clientHeight));
        SetScrollbar(wxVERTICAL, scrollOffset, clientHeight, contentHeight);
    } else {
        scrollOffset = 0;
        SetScrollbar(wxVERTICAL, 0, 0, 0);
    }
    Refresh();
}

// Every scroll moves by whole rows: the offset goes forward to the top of the next row, or back to the
// last row's top when no row starts at or after it (so the bottom of the list never scrolls out blank).
int VynTreeCtl::SnapOffset(int position) const
{
    // With row tops at 0, 24, 40 and 56, position 30 snaps to 40 and position 60 falls back to 56.
    // An empty list gives 0.
    int snapped = -1;
    int lastTop = 0;
    WalkVisible([&](const VynTreeItem*, int top, int) {
        lastTop = top;
        if (top >= position) {
            snapped = top;
            return false;
        }
        return true;
    });
    return snapped >= 0 ? snapped : lastTop;
}

void VynTreeCtl::ScrollTo(int position)
{
    const int clientHeight = GetClientSize().GetHeight();
    // The lower limit comes second: when the content is shorter than the client area this
    // difference is negative, and the next line brings it back to 0. Snapping forward may then
    // pass the upper limit, and Draw fills the strip left below the last row.
    position = std::min(position, contentHeight - clientHeight);
    position = std::max(position, 0);
    scrollOffset = SnapOffset(position);
    if (clientHeight < contentHeight)
        SetScrollPos(wxVERTICAL, scrollOffset);
    Refresh();
}

// Turns the client position into a content position by adding the scroll offset. The result is
// null below the last row and in an empty list, and it can be a group label, so callers check for
// both.
VynTreeItem* VynTreeCtl::HitTest(int y) const
{
    const int target = y + scrollOffset;
    const VynTreeItem* found = nullptr;
    WalkVisible([&](const VynTreeItem* row, int top, int height) {
        if (top + height >= target) {
            found = row;
            return false;
        }
        return true;
    });
    return const_cast<VynTreeItem*>(found);
}

int VynTreeCtl::GetExpanderFrame(const VynTreeItem* item) const
{
    if (!item || item->level != 1 || item->labelRow)
        return -1;
    // The pairs are collapsed at 0, expanded at 2 and childless at 4. An expanded, selected row
    // gives 2 + 1 = 3.
    const int base = !item->firstChild ? 4 : (item->expanded ? 2 : 0);
    return base + (item->selected ? 1 : 0);
}

int VynTreeCtl::GetStatusFrame(const VynTreeItem* item) const
{
    if (!item || item->level != 1 || item->labelRow)
        return -1;
    // Signed out (6) wins over everything else; busy (2) shows only on a transfer target, idle
    // targets use 0 and other rows 4. A busy, selected target gives 2 + 1 = 3.
    int base = 4;
    if (!item->loggedIn)
        base = 6;
    else if (item->transferTarget)
        base = item->busy ? 2 : 0;
    return base + (item->selected ? 1 : 0);
}

// With a client width of 200 and a status frame of 16, the right edge is 190 and x from 175 to 189
// counts as inside.
bool VynTreeCtl::InStatusIcon(int x) const
{
    const int right = GetClientSize().GetWidth() - kSideMargin;
    return x > right - statusWidth && x < right;
}

void VynTreeCtl::OnSize(wxSizeEvent& event)
{
    // The rows' places follow the client size only.
    if (clientSize.Changed(GetClientSize()))
        Relayout();
    event.Skip();
}

void VynTreeCtl::OnScroll(wxScrollWinEvent& event)
{
    const wxEventType type = event.GetEventType();
    const int sourceRow = verticalMargin + sourceRowHeight;
    // The offset is already a row top, so one pixel more is enough for SnapOffset to move on to
    // the next row.
    if (type == wxEVT_SCROLLWIN_LINEDOWN)
        ScrollTo(scrollOffset + 1);
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        ScrollTo(scrollOffset - sourceRow);
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        ScrollTo(scrollOffset + 3 * sourceRow);
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        ScrollTo(scrollOffset - 3 * sourceRow);
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
        ScrollTo(event.GetPosition());
}

// ---------------------------------------------------------------------------------------------------
// Hover, mouse and tooltips

void VynTreeCtl::ClearHoverFlags(VynTreeItem* parent)
{
    for (VynTreeItem* child = parent->firstChild; child; child = child->next) {
        child->hovered = false;
        ClearHoverFlags(child);
    }
}

// Clears all the flags first, so at most one row is highlighted. Over a group label or empty space
// none is. The drop target calls this for each drag movement.
void VynTreeCtl::HoverRowAt(int y)
{
    ClearHoverFlags(root.get());
    VynTreeItem* row = HitTest(y);
    if (row && !row->labelRow)
        row->hovered = true;
    Refresh();
}

void VynTreeCtl::ClearHover()
{
    ClearHoverFlags(root.get());
    Refresh();
}

void VynTreeCtl::ClearTip()
{
    UnsetToolTip();
    transferTipShown = false;
}

void VynTreeCtl::OnMouse(wxMouseEvent& event)
{
    // Any mouse event cancels the pending tip, so the login tip appears only after the pointer has
    // rested for kHoverDelayMs.
    hoverTimer.Stop();
    const int x = event.GetX();
    const int y = event.GetY();
    const int width = GetClientSize().GetWidth();
    VynTreeItem* row = HitTest(y);
    if (x < kSideMargin || x >= width - kSideMargin || !row || row->labelRow) {
        ClearTip();
        event.Skip();
        return;
    }
    // Only a signed-in source that is a transfer target has a clickable status icon. On other rows
    // a click there selects the row like a click on its text.
    const bool statusRow = row->level == 1 && row->transferTarget && row->loggedIn;
    if (event.LeftDown()) {
        // A row without children has nothing to expand, so a click on its expander falls through
        // and selects it.
        if (row->firstChild && x >= kSideMargin && x < kSideMargin + expanderWidth) {
            row->expanded = !row->expanded;
            Relayout();
        } else if (statusRow && InStatusIcon(x)) {
            Send(EVT_TREE_STATUS_CLICKED, row);
        } else {
            SelectItem(row);
        }
    } else if (event.Moving()) {
        if (statusRow) {
            if (InStatusIcon(x)) {
                // The flag keeps the tooltip from being set again on each movement within the
                // icon.
                if (!transferTipShown) {
                    SetToolTip(_("Click for Transfer Status"));
                    transferTipShown = true;
                }
            } else {
                ClearTip();
            }
        } else {
            // Stores the position rather than the row, so no pointer is left dangling if the row
            // is deleted before the timer fires.
            hoverY = y;
            hoverTimer.StartOnce(kHoverDelayMs);
            ClearTip();
        }
    }
    event.Skip();
}

void VynTreeCtl::OnHoverTimer(wxTimerEvent&)
{
    hoverTimer.Stop();
    // The list may have scrolled or changed during the delay, so the row is looked up afresh; the
    // tip is set only if it is signed out.
    VynTreeItem* row = HitTest(hoverY);
    if (row && !row->loggedIn)
        SetToolTip(_("Click to Login"));
}

// ---------------------------------------------------------------------------------------------------
// Painting

void VynTreeCtl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc, GetClientSize());
}

// The side margins are filled first, then each row paints its own strip and the rest below is
// filled last. An empty tree leaves bottom at 0, so the whole area gets the background.
void VynTreeCtl::Draw(wxDC& dc, const wxSize& client)
{
    const int width = client.GetWidth();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(0, 0, kSideMargin, client.GetHeight());
    dc.DrawRectangle(width - kSideMargin, 0, kSideMargin, client.GetHeight());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

    int bottom = 0;
    WalkVisible([&](const VynTreeItem* row, int top, int height) {
        // The scroll offset is a row top, so rows above it are skipped whole and the first one
        // drawn starts at y 0.
        if (top < scrollOffset)
            return true;
        const int y = top - scrollOffset;
        if (y >= client.GetHeight())
            return false;
        if (row->labelRow)
            PaintLabelRow(dc, row, y, width);
        else if (row->level == 1)
            PaintSourceRow(dc, row, y, width);
        else
            PaintAlbumRow(dc, row, y, width);
        bottom = y + height;
        return true;
    });
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    if (bottom < client.GetHeight())
        dc.DrawRectangle(0, bottom, width, client.GetHeight() - bottom);
}

void VynTreeCtl::PaintLabelRow(wxDC& dc, const VynTreeItem* item, int y, int width)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(0, y, width, staticMargin);
    const int top = y + staticMargin;
    int x = 0;
    if (labelLeft.IsOk()) {
        dc.DrawBitmap(labelLeft, 0, top, false);
        x = labelLeft.GetWidth();
    }
    // The middle piece is tiled past the right edge if need be, and the right piece is drawn
    // afterwards to cover the end of the tiling. The width check keeps the loop from running
    // forever.
    if (labelMiddle.IsOk() && labelMiddle.GetWidth() > 0)
        for (; x < width; x += labelMiddle.GetWidth())
            dc.DrawBitmap(labelMiddle, x, top, false);
    if (labelRight.IsOk())
        dc.DrawBitmap(labelRight, width - labelRight.GetWidth(), top, false);
    if (!labelMiddle.IsOk())
        return;
    const wxString text = Translated(item->label);
    dc.SetFont(labelFont);
    const wxSize extent = dc.GetTextExtent(text);
    const int tx = (width - extent.GetWidth()) / 2;
    const int ty = top + (labelBitmapHeight - extent.GetHeight()) / 2;
    // The shadow goes first, one pixel right and down, so the text itself lies on top of it.
    dc.SetTextForeground(labelShadow);
    dc.DrawText(text, tx + 1, ty + 1);
    dc.SetTextForeground(labelText);
    dc.DrawText(text, tx, ty);
}

void VynTreeCtl::PaintSourceRow(wxDC& dc, const VynTreeItem* item, int y, int width)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(0, y, width, verticalMargin);
    const int top = y + verticalMargin;
    // Draw sends only level 1 rows that aren't labels here, so neither frame index is -1. The size
    // checks cover strips that are missing or too narrow to cut.
    const int expanderFrame = GetExpanderFrame(item);
    if (expanderFrame < static_cast<int>(expanderFrames.size()))
        dc.DrawBitmap(expanderFrames[expanderFrame], kSideMargin, top, false);
    const int statusX = width - statusWidth - kSideMargin;
    const size_t backgroundFrame = item->selected ? 1 : 0;
    if (backgroundFrame < backgroundFrames.size() && backgroundWidth > 0) {
        const wxBitmap& piece = backgroundFrames[backgroundFrame];
        for (int x = kSideMargin + expanderWidth; x < statusX; x += backgroundWidth) {
            // The last tile is cut so that it ends where the status icon begins. With tiles of 50
            // from x 30 and the icon at 174, the third starts at 130 and is 44 wide.
            const int visible = std::min(backgroundWidth, statusX - x);
            if (visible == backgroundWidth)
                dc.DrawBitmap(piece, x, top, false);
            else
                dc.DrawBitmap(piece.GetSubBitmap(wxRect(0, 0, visible, piece.GetHeight())), x, top, false);
        }
    }
    const int statusFrame = GetStatusFrame(item);
    if (statusFrame < static_cast<int>(statusFrames.size()))
        dc.DrawBitmap(statusFrames[statusFrame], statusX, top, false);

    int textX = kSideMargin + expanderWidth;
    // The icon is centred vertically, and the text moves right by its width plus kSideMargin.
    // Without an icon the text begins right after the expander.
    if (item->icon.IsOk()) {
        dc.DrawBitmap(item->icon, textX, top + (sourceRowHeight - item->icon.GetHeight()) / 2, true);
        textX += item->icon.GetWidth() + kSideMargin;
    }
    const wxString text = Translated(item->label);
    dc.SetFont(sourceFont);
    // The hover colour wins over the selected one, so the row under a drag stands out even when it
    // is selected.
    dc.SetTextForeground(item->hovered ? hoverText : (item->selected ? sourceTextSelected : sourceText));
    dc.DrawText(text, textX, top + (sourceRowHeight - dc.GetCharHeight()) / 2);
}

void VynTreeCtl::PaintAlbumRow(wxDC& dc, const VynTreeItem* item, int y, int width)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(kSideMargin, y, width - 2 * kSideMargin, albumRowHeight);
    if (item->selected) {
        dc.SetBrush(wxBrush(albumFocus));
        // The selection bar is inset by another margin on each side: at width 200 the background
        // runs from 10 to 190 and the bar from 20 to 180.
        dc.DrawRectangle(2 * kSideMargin, y, width - 4 * kSideMargin, albumRowHeight);
    }
    // Album names are the user's own and are shown as stored.
    dc.SetFont(albumFont);
    dc.SetTextForeground(item->hovered ? hoverText : (item->selected ? albumTextSelected : albumText));
    // The name starts where a source without an icon starts its text, which lines the albums up
    // below it.
    dc.DrawText(item->label, kSideMargin + expanderWidth, y + (albumRowHeight - dc.GetCharHeight()) / 2);
}
