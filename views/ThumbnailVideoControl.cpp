/*
 * Shows a list of videos as a scrolling grid and lays a single player window over the current
 * cell. The selection lives in the items and the current index in the list; mouse and keys change
 * both, and UpdatePlayer then makes the player follow. Painting goes through two caches, scaled
 * thumbnails and composed cells, which are cleared when the list or the thumbnail size changes.
 * Play and pause reach the player as queued button events, so they run after the handler that
 * posted them.
 */
#include "views/ThumbnailVideoControl.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcbuffer.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/mediactrl.h>
#include <wx/settings.h>
#include <wx/xml/xml.h>

#include "app/common/ImageUtils.h"
#include "app/common/ProgramEvents.h"
#include "app/common/TextUtils.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynContentDataObject.h"
#include "library/VynNode.h"
#include "ui/EllipsizeText.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinDocument.h"
#include "ui/ZKSlider.h"
#include "ui/ZKSliderEvent.h"
#include "ui/content/EnvelopeBase.h"
#include "views/ThumbnailVideoPlayer.h"

namespace {

constexpr int kSizeSliderId = 6233;
constexpr int kCopyId = 6129;
constexpr int kDeleteId = 6141;

// A missing element, a missing attribute and text that is no whole number all end in the fallback,
// because ToLong fails on an empty string too.
int SizeAttribute(const wxXmlNode* sizes, const wxChar* name, int fallback)
{
    long value = fallback;
    if (sizes && sizes->GetAttribute(name).ToLong(&value))
        return static_cast<int>(value);
    return fallback;
}

// The strip's three pieces at the strip's height, scaled once when the skin is read.
void LoadStrip(const GraphicSet& set, wxBitmap* strip)
{
    const GraphicSlot slots[3] = {GS_LEFTPLAYER, GS_MIDPLAYER, GS_RIGHTPLAYER};
    const int height = VideoGridGeometry::kToolsRowHeight - VideoGridGeometry::kStripInset;
    for (int i = 0; i < 3; ++i) {
        wxBitmap piece;
        // A piece that is not named or does not load leaves its slot invalid, which is why
        // DrawStrip tests each piece before using it.
        if (set[slots[i]].empty() || !LoadSkinBitmap(FindSkinGraphic(set[slots[i]]), piece) || !piece.IsOk())
            continue;
        // Only the height is fitted; the piece keeps its own width, which DrawStrip and the click
        // area in OnLeftDown measure.
        strip[i] = piece.GetHeight() == height ? piece
                                                : wxBitmap(piece.ConvertToImage().Scale(piece.GetWidth(), height,
                                                                                        wxIMAGE_QUALITY_BILINEAR));
    }
}

// Tiles the middle first and draws the ends over it, so a last tile that runs too far disappears
// under the right end. For a strip 200 wide from x 0 with ends of 20 and 30 and a 16 wide middle,
// tiles start at 20, 36 and so on to 164; that one reaches 180 and the right end covers it from
// 170.
void DrawStrip(wxDC& dc, const wxRect& rect, const wxBitmap* strip)
{
    const int leftWidth = strip[0].IsOk() ? strip[0].GetWidth() : 0;
    const int rightWidth = strip[2].IsOk() ? strip[2].GetWidth() : 0;
    if (strip[1].IsOk() && strip[1].GetWidth() > 0)
        for (int x = rect.x + leftWidth; x < rect.GetRight() + 1 - rightWidth; x += strip[1].GetWidth())
            dc.DrawBitmap(strip[1], x, rect.y, true);
    if (strip[0].IsOk())
        dc.DrawBitmap(strip[0], rect.x, rect.y, true);
    if (strip[2].IsOk())
        dc.DrawBitmap(strip[2], rect.GetRight() + 1 - rightWidth, rect.y, true);
}

}  // namespace

ThumbnailVideoControl::ThumbnailVideoControl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                             const wxSize& size, long style, const wxString& name)
    : wxScrolledWindow(parent, id, position, size, style, name)
{
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    normalBackground = wxColour(250, 250, 250);
    focusedBackground = wxColour(161, 161, 161);
    selectedBackground = wxColour(209, 209, 209);
    titleFont = wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    titleColour = *wxWHITE;
    currentTitleColour = *wxWHITE;
    durationFont = wxFont(6, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    durationColour = wxColour(128, 128, 128);
    // The values set so far and those already in the geometry are defaults: each skin entry
    // replaces its own one only when it is present and valid.
    if (const SkinDocument* skin = GetSkinDocument()) {
        const wxXmlNode* sizes = skin->FindElement(name, wxT("Sizes"));
        geometry.thumbnailSize = SizeAttribute(sizes, wxT("ThumbSize"), geometry.thumbnailSize);
        geometry.betweenThumbsMargin = SizeAttribute(sizes, wxT("BetweenThumbsMargin"), geometry.betweenThumbsMargin);
        geometry.imageToFrameMargin = SizeAttribute(sizes, wxT("ImageToFrameMargin"), geometry.imageToFrameMargin);
        struct FrameLook { const wxChar* set; const wxChar* colour; BitmapFrame* frame; wxColour* background; };
        const FrameLook looks[] = {{wxT("BitmapFrame"), wxT("NormalBackground"), &normalFrame, &normalBackground},
                                   {wxT("FocusedFrame"), wxT("FocusedBackground"), &focusedFrame, &focusedBackground},
                                   {wxT("SelectedFrame"), wxT("SelectedBackground"), &selectedFrame,
                                    &selectedBackground}};
        for (const FrameLook& look : looks) {
            GraphicSet set;
            if (skin->ReadGraphicSet(name, look.set, set)) {
                LoadBitmapFrame(set, *look.frame);
                // The strip pieces come from the normal and selected sets only; the current cell
                // has a focused frame but is drawn with the selected strip.
                if (look.frame == &normalFrame)
                    LoadStrip(set, normalStrip);
                else if (look.frame == &selectedFrame)
                    LoadStrip(set, selectedStrip);
            }
            const wxColour colour = skin->GetColour(name, look.colour);
            if (colour.IsOk())
                *look.background = colour;
        }
        SkinFontSpec spec;
        if (skin->ReadFont(skin->FindElement(name), wxT("Font_Name"), spec)) {
            titleFont = spec.MakeFont();
            if (spec.textColour1.IsOk())
                titleColour = spec.textColour1;
            if (spec.textColour2.IsOk())
                currentTitleColour = spec.textColour2;
        }
        SkinFontSpec duration;
        if (skin->ReadFont(skin->FindElement(name), wxT("Font_Lenght"), duration)) {
            durationFont = duration.MakeFont();
            if (duration.textColour1.IsOk())
                durationColour = duration.textColour1;
        }
    }

    notifyItems.Add(new NotifyEventItem(wxID_ANY, EVT_ITEM_IMAGE_LOADED,
                                        wxCommandEventHandler(ThumbnailVideoControl::OnThumbnailLoaded)));
    notifyItems.Add(new NotifyEventItem(wxID_ANY, EVT_NODE_CONTENT_CHANGED,
                                        wxCommandEventHandler(ThumbnailVideoControl::OnNodeContentChanged)));
    AttachWindow(this);

    // With wxWANTS_CHARS, keys such as Enter and the arrows arrive as key events instead of being
    // used up by dialog navigation.
    player = new ThumbnailVideoPlayer(this, 0, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS,
                                      wxT("ThumbnailVideoPlayer"));
    player->SetFocusedBackground(focusedBackground);
    player->SetTimeFont(durationFont, durationColour);
    // UpdatePlayer resizes the very window that reports the change, so CallAfter holds it back
    // until the player's own code has returned.
    player->SetLayoutChanged([this] { CallAfter([this] { UpdatePlayer(); }); });
    player->Hide();

    Bind(wxEVT_KEY_DOWN, &ThumbnailVideoControl::OnKeyDown, this);
    Bind(wxEVT_PAINT, &ThumbnailVideoControl::OnPaint, this);
    Bind(wxEVT_SIZE, &ThumbnailVideoControl::OnSize, this);
    // DrawCells fills the whole client area itself, so erasing first would only add flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_LEFT_DCLICK, &ThumbnailVideoControl::OnLeftDoubleClick, this);
    Bind(wxEVT_LEFT_DOWN, &ThumbnailVideoControl::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &ThumbnailVideoControl::OnLeftUp, this);
    Bind(wxEVT_MOTION, &ThumbnailVideoControl::OnMotion, this);
    Bind(wxEVT_RIGHT_DOWN, &ThumbnailVideoControl::OnRightDown, this);
    Bind(EVT_ZKSLIDER_SET, &ThumbnailVideoControl::OnSizeSlider, this, kSizeSliderId);
    Bind(wxEVT_MENU, &ThumbnailVideoControl::OnCopy, this, kCopyId);
    // The two ids are the ends of a range: each menu command from kPlayId through kPauseId arrives
    // in OnPlayerCommand, which passes it to the player under the same id.
    Bind(wxEVT_MENU, &ThumbnailVideoControl::OnPlayerCommand, this, kPlayId, kPauseId);
    for (const wxEventTypeTag<wxScrollWinEvent>& type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &ThumbnailVideoControl::OnScroll, this);
}

// The player holds a callback into this object, so it goes while the members still exist; the base
// class would destroy its children only after they are gone.
ThumbnailVideoControl::~ThumbnailVideoControl()
{
    if (player) {
        player->Destroy();
        player = nullptr;
    }
}

wxSize ThumbnailVideoControl::DoGetBestSize() const
{
    // GetMetric returns -1 where the platform has no such metric, and the clamp keeps that from
    // shrinking the width.
    const int scrollBar = std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
    return wxSize(geometry.CellWidth() + scrollBar, geometry.CellHeight());
}

void ThumbnailVideoControl::CreateTools(Toolbar* top, Toolbar* bottom, wxWindow* sink, wxObjectEventFunction handler)
{
    ControlBase::CreateTools(top, bottom, sink, handler);
    // The base class has to create the tools before the slider can be looked up. The result is
    // null when neither toolbar holds a slider with this id, so each use of sizeSlider tests it.
    sizeSlider = wxDynamicCast(FindToolControlIn(topTools, bottomTools, kSizeSliderId), ZKSlider);
    if (sizeSlider) {
        sizeSlider->SetValue(geometry.thumbnailSize);
        // The slider lives in the page's toolbar: its notices come here through the page.
        sizeSlider->Bind(EVT_ZKSLIDER_SET, &ThumbnailVideoControl::OnSizeSlider, this);
    }
}

// Also false when the parent is not an EnvelopeBase, in which case list changes leave the player
// and the caches' owner view untouched.
bool ThumbnailVideoControl::IsCurrentViewOfPage() const
{
    const EnvelopeBase* page = wxDynamicCast(GetParent(), EnvelopeBase);
    return page && page->GetCurrentView() == this;
}

void ThumbnailVideoControl::SetContentNode(ContentItemList* list)
{
    ControlBase::SetContentNode(list);
    // Both caches are looked up by item, so entries made for the former list must not survive into
    // the new one.
    scaled.Clear();
    cells.Clear();
    if (IsCurrentViewOfPage() && player) {
        // UpdatePlayer returns at once when there is no list, so it could not take the old video
        // away; the player is emptied here first.
        player->SetItem(nullptr);
        UpdatePlayer();
    }
    PostStatusText(StatusLine());
}

void ThumbnailVideoControl::OnContentNodeChanged()
{
    if (IsCurrentViewOfPage()) {
        scaled.Clear();
        cells.Clear();
        // The scroll range comes before UpdatePlayer, which places the player by the scroll
        // position that this call may change.
        SetScrollBarsForContent();
        UpdatePlayer();
        Refresh();
    }
    PostStatusText(StatusLine());
}

void ThumbnailVideoControl::ShowTools()
{
    ControlBase::ShowTools();
    if (player) {
        // Without a list or a current item the player is attached with null. Its keys are
        // connected last, and HideTools disconnects them before it detaches the player.
        player->Attach(contentList ? contentList->GetItem(contentList->GetCurrentIndex()) : nullptr);
        UpdatePlayer();
        ConnectPlayerKeys(true);
    }
}

void ThumbnailVideoControl::HideTools()
{
    ControlBase::HideTools();
    if (player) {
        ConnectPlayerKeys(false);
        player->Detach();
    }
}

void ThumbnailVideoControl::InstallContextMenus()
{
    ControlBase::InstallContextMenus();
    if (sizeSlider)
        sizeSlider->RefreshTranslation();
    PostStatusText(StatusLine());
}

// Key events do not travel up to parent windows, so OnKeyDown is bound to the player and to each
// window below it. Callers make sure that the player exists.
void ThumbnailVideoControl::ConnectPlayerKeys(bool connect)
{
    std::vector<wxWindow*> windows{player};
    // The vector grows while it is walked, which gathers the whole tree level by level. An index
    // is needed here because push_back can invalidate iterators.
    for (size_t i = 0; i < windows.size(); ++i)
        for (wxWindow* child : windows[i]->GetChildren())
            windows.push_back(child);
    for (wxWindow* window : windows) {
        // Unbinding first keeps a second call with true from binding the handler twice, which
        // would move the current item two steps for one key press.
        window->Unbind(wxEVT_KEY_DOWN, &ThumbnailVideoControl::OnKeyDown, this);
        if (connect)
            window->Bind(wxEVT_KEY_DOWN, &ThumbnailVideoControl::OnKeyDown, this);
    }
}

// The view start is counted in scroll units: a start of 12 at 10 pixels a unit gives 120. Without
// scroll bars the unit is 0 and so is the result.
int ThumbnailVideoControl::ScrollY() const
{
    int x = 0;
    int y = 0;
    GetViewStart(&x, &y);
    int unitX = 0;
    int unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    return y * unitY;
}

// Takes a point in window coordinates and passes the scroll offset along; a missing list counts as
// empty.
long ThumbnailVideoControl::HitTest(const wxPoint& point) const
{
    const long count = contentList ? static_cast<long>(contentList->GetCount()) : 0;
    return geometry.HitTest(point, ScrollY(), count, wxWindow::GetClientSize().x);
}

void ThumbnailVideoControl::SetScrollBarsForContent()
{
    const long count = contentList ? static_cast<long>(contentList->GetCount()) : 0;
    const int height = geometry.ContentHeight(count, wxWindow::GetClientSize().x);
    if (count == 0 || height <= wxWindow::GetClientSize().y) {
        // Content that fits drops the scroll bars, which also takes the view back to the top.
        SetScrollbars(0, 0, 0, 0);
        return;
    }
    int x = 0;
    int y = 0;
    GetViewStart(&x, &y);
    const int unit = ThumbnailGridGeometry::kPixelsPerScrollUnit;
    // Rounding up keeps the last pixels reachable: with a unit of 10, a height of 1005 needs 101
    // units, not 100. The old start y is passed back in so that the view does not jump.
    SetScrollbars(0, unit, 0, (height + unit - 1) / unit, 0, y);
}

void ThumbnailVideoControl::SetThumbnailSize(int size)
{
    geometry.thumbnailSize = size;
    // Scaled thumbnails and composed cells are made for one cell size, so none of them fits after
    // the change.
    scaled.Clear();
    cells.Clear();
    SetScrollBarsForContent();
    UpdatePlayer();
    Refresh();
}

// Brings the player in line with the list: right item, right place, shown or hidden. Call it after
// anything that changes the current index, the scroll position, the client size or the cell size.
void ThumbnailVideoControl::UpdatePlayer()
{
    if (!player || !contentList)
        return;
    ContentItem* current = contentList->GetItem(contentList->GetCurrentIndex());
    if (!current || !IsActive()) {
        player->Hide();
        // An inactive view just hides the player and leaves its item alone; the item is taken away
        // only when the list has no current one.
        if (!current && player->GetPlayback() && player->GetPlayback()->currentVideo)
            player->SetItem(nullptr);
        return;
    }
    const VideoPlaybackContext* playback = player->GetPlayback();
    // The item is set only when it differs, so the many calls from scrolling, sizing and loaded
    // thumbnails do not set the same video again.
    if (playback && playback->currentVideo != current)
        player->SetItem(current);
    const wxRect cell = geometry.CellRect(contentList->GetCurrentIndex(), wxWindow::GetClientSize().x);
    player->SetSize(geometry.PlayerRect(cell, player->IsExpanded(), ScrollY()));
    player->Show();
    // Puts the focus on the grid itself, not on the player inside it. Each call that gets this far
    // therefore takes the keyboard focus.
    SetFocusIgnoringChildren();
}

const wxBitmap* ThumbnailVideoControl::ScaledThumbnailOf(ContentItem* item)
{
    // Freed on this thread only, so it lasts the paint.
    const wxImage* thumbnail = item->ThumbnailForPaint();
    if (!thumbnail || !thumbnail->IsOk())
        return nullptr;
    // The box is the player's width and video height, so changes to those sizes also change the
    // thumbnails.
    const wxSize fitted = FitSize(thumbnail->GetWidth(), thumbnail->GetHeight(), geometry.PlayerWidth(),
                                  geometry.PlayerVideoHeight(), false);
    const wxBitmap& bitmap = scaled.Get(item, *thumbnail, fitted);
    return bitmap.IsOk() ? &bitmap : nullptr;
}

// Draws a cell through an off-screen bitmap that is composed again only when something visible in
// it has changed; otherwise the paint is a single copy. The cell comes in window coordinates.
void ThumbnailVideoControl::DrawCell(wxDC& dc, long index, const wxRect& cell)
{
    ContentItem* item = contentList->GetItem(index);
    if (!item)
        return;
    const bool current = index == contentList->GetCurrentIndex();
    // Being current wins over being selected, so a selected current item gets look 2.
    const int look = current ? 2 : item->selected ? 1 : 0;
    const bool playerCovers = current && player && player->IsShown() && player->IsExpanded();
    const wxColour background = GetViewBackgroundColour().IsOk() ? GetViewBackgroundColour() : *wxWHITE;
    const CIVideo* video = dynamic_cast<const CIVideo*>(item);
    const int32_t duration = video ? video->duration : 0;
    const wxBitmap* thumbnail = ScaledThumbnailOf(item);
    // An item with an image is touched; one without is moved forward in loading, which gives the
    // cells on screen precedence.
    if (thumbnail)
        item->Touch();
    else
        contentList->RaiseLoadPriority(item);

    ComposedCell& composed = cells.Use(item);
    // This test has to cover whatever ComposeCell draws from that can change. A new input there
    // needs a field in ComposedCell and a comparison here, or old pictures stay on screen.
    // IsSameAs compares the shared bitmap data, not the pixels, so it is cheap.
    const bool same = composed.bitmap.IsOk() && composed.bitmap.GetSize() == cell.GetSize() &&
                      composed.look == look && composed.playerCovers == playerCovers &&
                      composed.background == background && composed.duration == duration &&
                      composed.path == item->path &&
                      (thumbnail ? composed.thumbnail.IsOk() && composed.thumbnail.IsSameAs(*thumbnail)
                                 : !composed.thumbnail.IsOk());
    if (!same) {
        composed.bitmap = wxBitmap(cell.width, cell.height);
        composed.look = look;
        composed.playerCovers = playerCovers;
        composed.background = background;
        composed.duration = duration;
        composed.path = item->path;
        // The copy shares its data with the cached thumbnail and keeps it alive, so a later
        // thumbnail cannot take the same address and pass for this one.
        composed.thumbnail = thumbnail ? *thumbnail : wxBitmap();
        wxMemoryDC memory(composed.bitmap);
        // The cell is composed at 0, 0, which lets the same bitmap serve at any scroll position.
        ComposeCell(memory, item, wxRect(cell.GetSize()), look, playerCovers, thumbnail);
        // The bitmap must leave the memory DC before it is drawn, since a bitmap still selected
        // into one DC may not be usable in another.
        memory.SelectObject(wxNullBitmap);
    }
    dc.DrawBitmap(composed.bitmap, cell.x, cell.y);
}

// Paints from back to front: background, frame, duration strip, thumbnail, title. The order
// matters because each layer may overlap the one before.
void ThumbnailVideoControl::ComposeCell(wxDC& dc, const ContentItem* item, const wxRect& cell, int look,
                                        bool playerCovers, const wxBitmap* thumbnail)
{
    const bool current = look == 2;
    const bool selected = look == 1;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetViewBackgroundColour().IsOk() ? GetViewBackgroundColour() : *wxWHITE));
    dc.DrawRectangle(cell);
    wxRect framed = cell;
    framed.Deflate(geometry.imageToFrameMargin);
    const BitmapFrame& frame = current ? focusedFrame : selected ? selectedFrame : normalFrame;
    DrawBitmapFrame(dc, framed.x, framed.y, framed.width, framed.height, frame,
                    current ? focusedBackground : selected ? selectedBackground : normalBackground);

    // An expanded player lies over the strip, so neither strip nor duration is drawn beneath it.
    if (!playerCovers) {
        const wxRect strip = geometry.StripRect(cell);
        DrawStrip(dc, strip, current ? selectedStrip : normalStrip);
        const CIVideo* video = dynamic_cast<const CIVideo*>(item);
        const wxString duration = FormatSecondsHMS(video ? video->duration : 0);
        dc.SetFont(durationFont);
        dc.SetTextForeground(durationColour);
        const wxSize extent = dc.GetTextExtent(duration);
        // GetRight is the last pixel inside the strip. In a strip 200 wide from x 0, a 40 wide
        // text starts at 199 - 1 - 40 = 158 and leaves two pixels free.
        dc.DrawText(duration, strip.GetRight() - 1 - extent.x, strip.y);
    }

    if (thumbnail) {
        const int x = cell.x + (cell.width - thumbnail->GetWidth()) / 2;
        // The thumbnail is centred in the cell less 50 pixels at the bottom: in a cell 200 high,
        // one of 90 gets (200 - 50 - 90) / 2 = 30 above it.
        const int y = cell.y + (cell.height - 50 - thumbnail->GetHeight()) / 2;
        dc.DrawBitmap(*thumbnail, x, y, false);
    }

    dc.SetFont(titleFont);
    dc.SetTextForeground(current ? currentTitleColour : titleColour);
    const wxRect title = geometry.TitleRect(cell);
    EllipsizeText(dc, title.x, title.y, title.width, title.height, wxFileName(item->path).GetFullName(), true,
                  false);
}

// Paints the visible cells and then the area around them. Loading priorities are reset before the
// cells are drawn, raised by DrawCell for cells without an image, and put to use by ResumeLoading
// at the end.
void ThumbnailVideoControl::DrawCells(wxDC& dc)
{
    const wxSize client = wxWindow::GetClientSize();
    const int scrollY = ScrollY();
    const wxColour background = GetViewBackgroundColour().IsOk() ? GetViewBackgroundColour() : *wxWHITE;
    const long count = contentList ? static_cast<long>(contentList->GetCount()) : 0;
    if (count == 0) {
        FillRectangle(dc, background, wxRect(client));
        return;
    }
    contentList->ResetLoadPriorities();
    scaled.StartPaint();
    cells.StartPaint();
    const int columns = geometry.Columns(client.x);
    // Starts at the first cell of the topmost visible row: scrolled by 450 with cells 200 high and
    // four columns, that is row 2, index 8. The max avoids a division by zero.
    const long first = static_cast<long>(scrollY / std::max(1, geometry.CellHeight())) * columns;
    const wxPoint origin(0, scrollY);
    size_t shown = 0;
    wxRect firstDrawn;
    wxRect lastDrawn;
    for (long index = first; index < count; ++index) {
        wxRect cell = geometry.CellRect(index, client.x);
        if (!ThumbnailGridGeometry::IsVisible(cell, origin, client)) {
            // Cells run row by row, so once one starts below the window no later one can be
            // visible; a cell hidden above it is merely skipped.
            if (cell.y > scrollY + client.y)
                break;
            continue;
        }
        // From here on the cell is in window coordinates; the visibility test above needs it in
        // content coordinates.
        cell.y -= scrollY;
        DrawCell(dc, index, cell);
        if (shown++ == 0)
            firstDrawn = cell;
        lastDrawn = cell;
    }
    // What this paint showed plus as much again and a row: scrolling back is cheap, memory bounded.
    scaled.EndPaint(2 * shown + static_cast<size_t>(std::max(columns, 0)));
    // Both caches get the same limit: twelve cells shown in four columns allow 2 * 12 + 4 = 28
    // entries.
    cells.EndPaint(2 * shown + static_cast<size_t>(std::max(columns, 0)));

    // The cells cover their rows: only what lies around them is filled, instead of clearing under them.
    if (shown == 0) {
        FillRectangle(dc, background, wxRect(client));
    } else {
        // Four areas remain: above the first cell, right of the columns, behind the last cell in
        // its row, and below that row. With rowsRight 600 and a last cell ending at pixel 299, the
        // third starts at 300 and is 300 wide. The clamps turn negative sizes into empty ones.
        const int rowsRight = columns * geometry.CellWidth();
        FillRectangle(dc, background, wxRect(0, 0, client.x, std::max(0, firstDrawn.y)));
        FillRectangle(dc, background, wxRect(rowsRight, 0, std::max(0, client.x - rowsRight), client.y));
        FillRectangle(dc, background,
                      wxRect(lastDrawn.GetRight() + 1, lastDrawn.y, std::max(0, rowsRight - lastDrawn.GetRight() - 1),
                             lastDrawn.height));
        FillRectangle(dc, background,
                      wxRect(0, lastDrawn.GetBottom() + 1, client.x, std::max(0, client.y - lastDrawn.GetBottom() - 1)));
    }
    contentList->ResumeLoading();
}

void ThumbnailVideoControl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    DrawCells(dc);
}

void ThumbnailVideoControl::OnSize(wxSizeEvent& event)
{
    SetScrollBarsForContent();
    UpdatePlayer();
    Refresh();
    event.Skip();
}

void ThumbnailVideoControl::OnScroll(wxScrollWinEvent& event)
{
    // Skip lets the scrolled window do the scrolling, and CallAfter waits for it; read right here,
    // ScrollY would still give the old position.
    event.Skip();
    CallAfter([this] {
        UpdatePlayer();
        Refresh();
    });
}

void ThumbnailVideoControl::RefreshCell(long index)
{
    // An index of -1, meaning no current item, is allowed, so callers can pass the old index
    // unchecked.
    if (index < 0)
        return;
    wxRect cell = geometry.CellRect(index, wxWindow::GetClientSize().x);
    cell.y -= ScrollY();
    RefreshRect(cell, false);
}

// The event is queued, so its receiver runs after the current mouse or key handler has finished.
// wxQueueEvent takes ownership of it.
void ThumbnailVideoControl::PostActivated(long index)
{
    wxCommandEvent* event = new wxCommandEvent(EVT_CONTENT_ACTIVATED, GetId());
    event->SetInt(static_cast<int>(index));
    event->SetEventObject(this);
    wxQueueEvent(GetEventHandler(), event);
}

void ThumbnailVideoControl::PostToPlayer(int id)
{
    if (player)
        wxQueueEvent(player->GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, id));
}

// Control toggles the new item, Shift selects everything from the old current item to the new one,
// and a plain move selects just the new item. Going from 2 to 5 with Shift selects 2 to 5 and
// makes 5 the start of the next range. With both keys the range wins over the toggle. The list
// must exist, and an index without an item changes nothing.
void ThumbnailVideoControl::MoveCurrent(long newIndex, bool control, bool shift)
{
    const long old = contentList->GetCurrentIndex();
    const long count = static_cast<long>(contentList->GetCount());
    ContentItem* item = contentList->GetItem(newIndex);
    if (!item)
        return;
    contentList->SetCurrentIndex(newIndex);
    if (control) {
        item->selected = !item->selected;
    } else {
        // A plain press on an item that is already selected leaves the others selected, so that
        // the whole group can be dragged; OnLeftUp clears them if no drag followed.
        if (!item->selected && !shift) {
            for (long i = 0; i < count; ++i)
                if (ContentItem* other = contentList->GetItem(i); other && other != item && other->selected) {
                    other->selected = false;
                    RefreshCell(i);
                }
        }
        item->selected = true;
    }
    if (shift && old >= 0) {
        for (long i = std::min(old, newIndex); i <= std::max(old, newIndex); ++i) {
            if (ContentItem* between = contentList->GetItem(i))
                between->selected = true;
            RefreshCell(i);
        }
    }
    RefreshCell(old);
    RefreshCell(newIndex);
    PostStatusText(StatusLine());
}

// Runs for keys pressed in the grid and, through ConnectPlayerKeys, in the player, so both respond
// alike. Keys not handled here are skipped on.
void ThumbnailVideoControl::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const long count = contentList ? static_cast<long>(contentList->GetCount()) : 0;
    const bool hasCurrent = contentList && contentList->GetItem(contentList->GetCurrentIndex());
    const VideoPlaybackContext* playback = player ? player->GetPlayback() : nullptr;
    const bool playing = playback && playback->media && playback->media->GetState() == wxMEDIASTATE_PLAYING;
    if (key == 'A' && event.ControlDown()) {
        if (contentList)
            contentList->SelectAll(true);
        Refresh();
        return;
    }
    switch (key) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // Enter works in two stages: it first starts the current video, and pressed again while
        // that plays it activates the item. Space switches between play and pause.
        if (hasCurrent) {
            if (playing)
                PostActivated(contentList->GetCurrentIndex());
            else
                PostToPlayer(kPlayId);
        }
        return;
    case WXK_SPACE:
        if (hasCurrent)
            PostToPlayer(playing ? kPauseId : kPlayId);
        return;
    case WXK_DELETE:
        // Nothing is deleted here; the key only queues the same menu command that a delete tool
        // with this id would send.
        wxQueueEvent(GetEventHandler(), new wxCommandEvent(wxEVT_MENU, kDeleteId));
        SetFocusIgnoringChildren();
        Refresh();
        return;
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_UP:
    case WXK_DOWN: {
        if (count == 0)
            return;
        const int columns = geometry.Columns(wxWindow::GetClientSize().x);
        const long current = contentList->GetCurrentIndex();
        // With no current item, any arrow key goes to the first one.
        long next = 0;
        if (current >= 0) {
            const long step = key == WXK_LEFT ? -1 : key == WXK_RIGHT ? 1 : key == WXK_UP ? -columns : columns;
            next = current + step;
        }
        // A step past either end is ignored, not clamped: with ten videos in four columns, Down
        // from index 7 would give 11 and does nothing.
        if (next < 0 || next >= count)
            return;
        plainClick = !event.ControlDown() && !event.ShiftDown();
        MoveCurrent(next, event.ControlDown(), event.ShiftDown());
        const wxRect cell = geometry.CellRect(next, wxWindow::GetClientSize().x);
        const int scrollY = ScrollY();
        if (cell.y < scrollY || cell.GetBottom() > scrollY + wxWindow::GetClientSize().y) {
            // The -1 leaves the horizontal position alone. The cell's row moves to the top of the
            // window whether it was above or below, rounded down to a whole scroll unit.
            Scroll(-1, cell.y / ThumbnailGridGeometry::kPixelsPerScrollUnit);
            Refresh();
        }
        UpdatePlayer();
        return;
    }
    default:
        event.Skip();
    }
}

void ThumbnailVideoControl::OnLeftDown(wxMouseEvent& event)
{
    SetFocusIgnoringChildren();
    if (!contentList)
        return;
    const long index = HitTest(event.GetPosition());
    // A click beside the cells clears the selection and the current item, which makes UpdatePlayer
    // hide the player, and it cannot start a drag.
    if (index < 0) {
        contentList->SelectAll(false);
        contentList->SetCurrentIndex(-1);
        UpdatePlayer();
        dragArmed = false;
        Refresh();
        PostStatusText(StatusLine());
        return;
    }
    plainClick = !event.ControlDown() && !event.ShiftDown();
    MoveCurrent(index, event.ControlDown(), event.ShiftDown());
    // A click on the left end of the duration strip starts the video in place.
    if (normalStrip[0].IsOk()) {
        wxRect strip = geometry.StripRect(geometry.CellRect(index, wxWindow::GetClientSize().x));
        strip.y -= ScrollY();
        // The click area is the left piece's width less 20 pixels: a piece 64 wide gives 44, and
        // one of 20 or less gives none.
        strip.width = std::max(0, normalStrip[0].GetWidth() - 20);
        // The command is queued, so the player gets it only after UpdatePlayer below has handed it
        // the clicked video.
        if (strip.width > 0 && strip.Contains(event.GetPosition()))
            PostToPlayer(kPlayId);
    }
    dragArmed = true;
    UpdatePlayer();
}

// Completes a plain click: on release without motion, everything but the current item is
// deselected. MoveCurrent could not do this on the press without breaking up a group about to be
// dragged.
void ThumbnailVideoControl::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    if (!plainClick || !contentList)
        return;
    plainClick = false;
    const long current = contentList->GetCurrentIndex();
    for (long i = 0; i < static_cast<long>(contentList->GetCount()); ++i)
        if (ContentItem* item = contentList->GetItem(i); item && i != current && item->selected) {
            item->selected = false;
            RefreshCell(i);
        }
}

void ThumbnailVideoControl::OnMotion(wxMouseEvent& event)
{
    // Any motion cancels the pending plain click, so releasing the button later keeps the
    // selection.
    plainClick = false;
    if (!event.LeftIsDown() || !dragArmed || !contentList)
        return;
    // Disarmed before the drag starts, so one press gives at most one drag; DoDragDrop returns
    // only when the drag is over.
    dragArmed = false;
    VynContentDataObject payload;
    for (long i = 0; i < static_cast<long>(contentList->GetCount()); ++i)
        if (ContentItem* item = contentList->GetItem(i); item && item->selected)
            payload.AddItem(item);
    wxDropSource source(payload, this);
    source.DoDragDrop(wxDrag_CopyOnly);
    Refresh();
    UpdatePlayer();
}

void ThumbnailVideoControl::OnLeftDoubleClick(wxMouseEvent& event)
{
    if (!contentList)
        return;
    const long index = HitTest(event.GetPosition());
    if (index >= 0) {
        // The selection needs no change here, because the first press of the double click has
        // already gone through OnLeftDown.
        contentList->SetCurrentIndex(index);
        PostActivated(index);
    } else {
        contentList->SetCurrentIndex(-1);
    }
    UpdatePlayer();
}

void ThumbnailVideoControl::OnRightDown(wxMouseEvent& event)
{
    SetFocusIgnoringChildren();
    if (!contentList)
        return;
    const long index = HitTest(event.GetPosition());
    if (index >= 0) {
        ContentItem* item = contentList->GetItem(index);
        // A right click inside the selection keeps the group, so a menu command can apply to all
        // of it; outside, the clicked item becomes the only one selected.
        if (!item->selected) {
            contentList->SelectAll(false);
            item->selected = true;
        }
        contentList->SetCurrentIndex(index);
        UpdatePlayer();
        Refresh();
        PostStatusText(StatusLine());
        event.Skip();
        return;
    }
    contentList->SelectAll(false);
    // Unlike a left click, a right click on empty space keeps the current item and selects it
    // alone.
    if (ContentItem* current = contentList->GetItem(contentList->GetCurrentIndex()))
        current->selected = true;
    UpdatePlayer();
    Refresh();
}

void ThumbnailVideoControl::OnSizeSlider(ZKSliderEvent& event)
{
    // The value is read from the slider and not from the event, so it makes no difference by which
    // of the two bindings the notice came.
    if (sizeSlider)
        SetThumbnailSize(sizeSlider->GetValue());
    (void)event;
}

void ThumbnailVideoControl::OnThumbnailLoaded(wxCommandEvent&)
{
    UpdatePlayer();
    // The whole window is refreshed, but DrawCell composes only the cells whose thumbnail has
    // changed and copies the rest from the cache.
    Refresh();
}

void ThumbnailVideoControl::OnNodeContentChanged(wxCommandEvent&)
{
    OnContentNodeChanged();
}

// Puts only the current item's file on the clipboard, however many are selected. After SetData the
// clipboard owns the data object, so it is not deleted here.
void ThumbnailVideoControl::OnCopy(wxCommandEvent&)
{
    ContentItem* item = contentList ? contentList->GetItem(contentList->GetCurrentIndex()) : nullptr;
    if (!item || !wxTheClipboard->Open())
        return;
    wxFileDataObject* files = new wxFileDataObject;
    files->AddFile(item->path);
    wxTheClipboard->SetData(files);
    wxTheClipboard->Close();
}

void ThumbnailVideoControl::OnPlayerCommand(wxCommandEvent& event)
{
    PostToPlayer(event.GetId());
}

// An album list named Trip from a node called Albums with three videos reads "Trip - Albums, 3
// videos", followed by the current item's path if there is one. Without a list the text is empty.
wxString ThumbnailVideoControl::StatusLine() const
{
    if (!contentList)
        return wxString();
    const VynNode* source = contentList->GetOwnerNode();
    const wxString album = contentList->albumList ? contentList->name + wxT(" - ") : wxString();
    wxString text = wxString::Format(wxT("%s%s, %d %s"), album,
                                     source ? wxString(wxGetTranslation(source->GetName())) : wxString(),
                                     static_cast<int>(contentList->GetCount()), wxString(_("videos")));
    if (ContentItem* current = contentList->GetItem(contentList->GetCurrentIndex()))
        text += wxT(" ") + _("Current:") + wxT(" ") + current->path;
    return text;
}
