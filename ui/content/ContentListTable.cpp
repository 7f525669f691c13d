/*
 * Presents a list of content items to a wxGrid, one item per row and one type code per column,
 * with cells computed from the item on request. rowMap leads from a grid row to a list index, and
 * rowItems remembers the item behind each row, so that a sorted order survives changes to the
 * list. After items are added or removed, SyncGridSize has to bring the map and the grid's counts
 * in line. The selection is kept in the items: SyncSelection reads it from the grid before rows
 * move, and the grid selects its rows again afterwards.
 */
#include "ui/content/ContentListTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynContentDataObject.h"
#include "ui/SkinBitmap.h"
#include "ui/content/ZKGridControl.h"

namespace {

constexpr int kAnimationFrameSize = 16;
constexpr int kAnimationInterval = 50;

// Leaves image untouched unless a picture was loaded, so that users of the icon can test it with
// IsOk.
bool LoadIcon(const wxString& name, wxImage& image)
{
    const wxString path = FindSkinGraphic(name);
    if (path.empty() || !wxFileName::FileExists(path))
        return false;
    // A damaged picture should not raise a log message; the table just goes without the icon.
    wxLogNull quiet;
    wxImage loaded;
    if (!loaded.LoadFile(path, wxBITMAP_TYPE_ANY) || !loaded.IsOk())
        return false;
    image = loaded;
    return true;
}

// Sorts the row numbers by one key per item, computed before the sort. Descending reverses the
// comparison rather than the result, so that equal items keep their list order in both directions.
template <typename Key, typename Less>
void StableSortByKeys(std::vector<int32_t>& order, const std::vector<Key>& keys, bool ascending, Less less)
{
    if (ascending)
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return less(keys[a], keys[b]); });
    else
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return less(keys[b], keys[a]); });
}

// A number as an integer of the same order, so that the sort compares integers, whose compare is
// cheaper on the path of every mispredicted branch: a non-negative double's bits already rise with
// it, a negative one's with its magnitude, so those have all but the sign flipped. -0 is made +0 so
// that the two still tie.
int64_t NumberSortKey(double value)
{
    if (value == 0)
        value = 0;
    int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // -1.0 is 0xBFF0000000000000 and becomes 0xC00FFFFFFFFFFFFF; -2.0 is 0xC000000000000000 and
    // becomes 0xBFFFFFFFFFFFFFFF, which is the lower of the two as a signed integer, as it should
    // be.
    return bits < 0 ? bits ^ INT64_MAX : bits;
}

}  // namespace

ContentListTable::ContentListTable(ContentItemList* items, int32_t noThumbnails)
    : list(nullptr), noThumbnailLoading(noThumbnails)
{
    SetContent(items, false);
    LoadTypeIcons();
}

ContentListTable::~ContentListTable()
{
    if (statusAnimation)
        statusAnimation->Destroy();
}

void ContentListTable::LoadTypeIcons()
{
    LoadIcon(wxT("icon_photo.png"), photoIcon);
    LoadIcon(wxT("icon_video.png"), videoIcon);
}

void ContentListTable::SetupColumns() {}

// Null without a view and also for a plain wxGrid, so callers have to test it.
ZKGridControl* ContentListTable::GetGrid() const { return dynamic_cast<ZKGridControl*>(GetView()); }

int ContentListTable::GetNumberRows() { return list ? static_cast<int>(list->GetCount()) : 0; }

int ContentListTable::GetNumberCols() { return columnCount; }

int32_t ContentListTable::GetColumnType(int col) const
{
    if (col < 0 || col >= columnCount || static_cast<size_t>(col) >= columnTypes.size())
        return -1;
    return columnTypes[col];
}

long ContentListTable::GetItemIndex(int row) const
{
    if (!list || row < 0)
        return -1;
    const long count = static_cast<long>(list->GetCount());
    if (row >= count)
        return -1;
    // An entry at or past the count is left from before items were removed and is not used.
    if (static_cast<size_t>(row) < rowMap.size() && rowMap[row] < count)
        return rowMap[row];
    // Items appended since the map was last brought in line show in list order.
    return row;
}

ContentItem* ContentListTable::GetRowItem(int row) const
{
    const long index = GetItemIndex(row);
    return index < 0 ? nullptr : list->GetItem(index);
}

// Inverse of GetItemIndex by linear search. Going through that method rather than rowMap also
// finds rows the map does not cover yet.
int ContentListTable::GetItemRow(long index) const
{
    if (!list || index < 0 || index >= static_cast<long>(list->GetCount()))
        return -1;
    const int rows = static_cast<int>(list->GetCount());
    for (int row = 0; row < rows; ++row)
        if (GetItemIndex(row) == index)
            return row;
    return -1;
}

wxString ContentListTable::GetItemText(ContentItem* item, int32_t typeCode)
{
    switch (typeCode) {
    case COLUMN_FILE_NAME:
        return wxFileName(item->path).GetFullName();
    case COLUMN_SIZE: {
        const int64_t size = item->GetFileSize();
        if (size < 0)
            return _("NOT AVAILABLE");
        // wxWidgets returns the second argument for a size of 0, so an empty file shows that text
        // instead of a number. The last argument asks for one decimal place.
        return wxFileName::GetHumanReadableSize(wxULongLong(static_cast<wxULongLong_t>(size)),
                                                _("Not available"), 1);
    }
    case COLUMN_TYPE:
        return wxFileName(item->path).GetExt();
    case COLUMN_STATUS:
        return _("Waiting");
    case COLUMN_SOURCE:
        return item->path;
    default:
        return wxString();
    }
}

double ContentListTable::GetItemNumber(ContentItem* item, int32_t typeCode)
{
    if (typeCode == COLUMN_SIZE)
        return static_cast<double>(item->GetFileSize());
    return 0;
}

wxDateTime ContentListTable::GetItemDate(ContentItem* item, int32_t typeCode)
{
    wxDateTime date;
    // Reads the date back from the displayed text. Text that does not parse gives an invalid date,
    // which Sort treats as missing; characters after a parsed date are accepted.
    const wxString text = GetItemText(item, typeCode);
    wxString::const_iterator end;
    if (text.empty() || !date.ParseDateTime(text, &end))
        return wxDateTime();
    return date;
}

bool ContentListTable::IsEmptyCell(int row, int col)
{
    if (row < 0 || row >= GetNumberRows() || GetColumnType(col) < 0)
        return true;
    return GetValue(row, col).empty();
}

wxString ContentListTable::GetValue(int row, int col)
{
    ContentItem* item = GetRowItem(row);
    const int32_t code = GetColumnType(col);
    if (!item || code < 0)
        return wxString();
    return GetItemText(item, code);
}

// The cells are computed from the items, so an edit is dropped.
void ContentListTable::SetValue(int, int, const wxString&) {}

void ContentListTable::SetColLabelValue(int, const wxString&) {}

// The name selects the renderer and editor registered with the grid for that data type, so image
// and animation need a registration there; string is built into wxGrid.
wxString ContentListTable::GetTypeName(int, int col)
{
    switch (GetColumnType(col)) {
    case COLUMN_THUMBNAIL:
        return wxT("image");
    case COLUMN_STATUS:
        return wxT("animation");
    default:
        return wxT("string");
    }
}

long ContentListTable::GetValueAsLong(int row, int col)
{
    ContentItem* item = GetRowItem(row);
    if (!item || GetColumnType(col) != COLUMN_SIZE)
        return 0;
    return static_cast<long>(item->GetFileSize());
}

double ContentListTable::GetValueAsDouble(int row, int col)
{
    if (columnCount == 0)
        return -1;
    ContentItem* item = GetRowItem(row);
    const int32_t code = GetColumnType(col);
    if (!item || code < 0)
        return 0;
    return GetItemNumber(item, code);
}

bool ContentListTable::GetValueAsBool(int row, int col)
{
    ContentItem* item = GetRowItem(row);
    const wxImage* picture = item && GetColumnType(col) == COLUMN_THUMBNAIL ? item->ThumbnailForPaint() : nullptr;
    return picture && picture->IsOk();
}

// Returns the wxImage to paint, which stays with the item or this table, or null outside the
// thumbnail column. If no thumbnail is ready, it raises the item's load priority, gets loading to
// resume and falls back to the type icon, so painting a cell is what calls for its thumbnail. With
// noThumbnailLoading set, only the fallback remains.
void* ContentListTable::GetValueAsCustom(int row, int col, const wxString&)
{
    ContentItem* item = GetRowItem(row);
    if (!item || GetColumnType(col) != COLUMN_THUMBNAIL)
        return nullptr;
    // Freed on the GUI thread only, so it lasts the paint that asked.
    if (wxImage* picture = item->ThumbnailForPaint(); picture && picture->IsOk()) {
        if (!noThumbnailLoading)
            item->Touch();
        return picture;
    }
    if (!noThumbnailLoading) {
        list->RaiseLoadPriority(item);
        // Starting a loader may wait for a running one to stop: not in the middle of a paint.
        if (thumbnailLockDepth > 0)
            resumePending = true;
        else
            list->ResumeLoading();
    }
    wxImage* icon = item->MediaType() == MEDIA_VIDEO ? &videoIcon : &photoIcon;
    return icon->IsOk() ? icon : nullptr;
}

// Locks nest, and the paints between them lead to one resume at most. With two locks held, a paint
// that wants a thumbnail sets resumePending; the first unlock lowers the depth to 1 and returns,
// the second reaches 0 and calls ResumeLoading.
void ContentListTable::LockThumbnails()
{
    if (!list)
        return;
    ++thumbnailLockDepth;
}

void ContentListTable::UnlockThumbnails()
{
    if (!list || thumbnailLockDepth == 0)
        return;
    if (--thumbnailLockDepth > 0)
        return;
    if (resumePending) {
        resumePending = false;
        list->ResumeLoading();
    }
}

wxString ContentListTable::GetColLabelValue(int col)
{
    // Translated at each call, so the headers follow a change of language when next drawn. A
    // thumbnail column has no text.
    switch (GetColumnType(col)) {
    case COLUMN_FILE_NAME:
        return _("File name");
    case COLUMN_DIMENSIONS:
        return _("Dimensions");
    case COLUMN_SIZE:
        return _("Size");
    case COLUMN_TYPE:
        return _("Type");
    case COLUMN_DATE_TAKEN:
        return _("Date taken");
    case COLUMN_STATUS:
        return _("Status");
    case COLUMN_SOURCE:
        return _("Source");
    default:
        return wxString();
    }
}

SortComparison ContentListTable::GetSortFunction() const
{
    switch (GetColumnType(sortColumn)) {
    case COLUMN_FILE_NAME:
    case COLUMN_TYPE:
    case COLUMN_SOURCE:
        return SORT_TEXT;
    case COLUMN_DIMENSIONS:
    case COLUMN_SIZE:
        return SORT_NUMBER;
    case COLUMN_DATE_TAKEN:
        return SORT_DATE;
    default:
        // Sort then keeps list order, or reverses it when descending.
        return SORT_NONE;
    }
}

bool ContentListTable::IsSortable(int col) const
{
    const int32_t code = GetColumnType(col);
    // Relies on the numeric order of the codes: a new code placed between these two becomes
    // sortable by that alone.
    return (code >= COLUMN_FILE_NAME && code <= COLUMN_DATE_TAKEN) || code == COLUMN_SOURCE;
}

void ContentListTable::ResetRowMap()
{
    const size_t count = list ? list->GetCount() : 0;
    rowMap.resize(count);
    rowItems.resize(count);
    for (size_t i = 0; i < count; ++i) {
        rowMap[i] = static_cast<int32_t>(i);
        rowItems[i] = list->GetItem(static_cast<long>(i));
    }
}

// Keeps the shown order when the list has changed. If the rows held C, A, B and the list is now A,
// C, D, the walk over rowItems yields the indices 1 and 0, skips B, and the last loop appends D,
// giving 1, 0, 2. The old pointers serve only as lookup keys and are not followed, because a
// removed item may no longer exist.
void ContentListTable::ReconcileRowMap()
{
    const size_t count = list ? list->GetCount() : 0;
    std::vector<ContentItem*> items(count);
    std::unordered_map<ContentItem*, int32_t> indexOf;
    indexOf.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        items[i] = list->GetItem(static_cast<long>(i));
        indexOf.emplace(items[i], static_cast<int32_t>(i));
    }
    // Makes the result a permutation: no list index is used twice, and those not placed are
    // appended.
    std::vector<bool> placed(count, false);
    std::vector<int32_t> newMap;
    newMap.reserve(count);
    for (ContentItem* item : rowItems) {
        const auto found = indexOf.find(item);
        if (found == indexOf.end() || placed[found->second])
            continue;
        placed[found->second] = true;
        newMap.push_back(found->second);
    }
    for (size_t i = 0; i < count; ++i)
        if (!placed[i])
            newMap.push_back(static_cast<int32_t>(i));
    rowMap.swap(newMap);
    rowItems.resize(count);
    for (size_t row = 0; row < count; ++row)
        rowItems[row] = items[rowMap[row]];
}

void ContentListTable::SetContent(ContentItemList* newList, bool syncGrid)
{
    list = newList;
    if (syncGrid)
        SyncGridSize();
    // Only after SyncGridSize, which reconciles against the previous rows. New content starts in
    // list order, whatever the sort column.
    ResetRowMap();
    if (ZKGridControl* grid = GetGrid())
        grid->SelectFromItems();
}

void ContentListTable::SetColumns(const int32_t* typeCodes, int32_t count)
{
    columnTypes.assign(typeCodes, typeCodes + std::max<int32_t>(count, 0));
    columnCount = static_cast<int32_t>(columnTypes.size());
    if (sortColumn != -1) {
        // Sorting the same column without toggle keeps the direction; it starts ascending here.
        ascending = true;
        // The sort belongs to the position, not to the type that stood there. If the new set has
        // no such column, its type is -1 and the rows return to list order.
        const int col = sortColumn;
        sortColumn = -1;
        Sort(col, false);
    }
}

void ContentListTable::SetColumns(const std::vector<int32_t>& typeCodes)
{
    SetColumns(typeCodes.data(), static_cast<int32_t>(typeCodes.size()));
}

// A new column starts ascending; the same column flips only with toggle and is otherwise sorted
// again in its direction. Selection and cursor are first tied to items, the order is computed on a
// snapshot, rowMap and rowItems are replaced together, and only then does the grid get selection
// and cursor back.
void ContentListTable::Sort(int col, bool toggle)
{
    if (col != sortColumn)
        ascending = true;
    else if (toggle)
        ascending = !ascending;
    sortColumn = col;
    if (!list)
        return;

    ZKGridControl* grid = GetGrid();
    // The selection belongs to the items: read it from the rows before they move.
    if (grid)
        SyncSelection();
    ContentItem* cursorItem = grid ? GetRowItem(grid->GetGridCursorRow()) : nullptr;
    const int cursorCol = grid ? grid->GetGridCursorCol() : -1;

    // Only a shown grid needs the hourglass.
    std::unique_ptr<wxBusyCursor> busy;
    if (grid)
        busy = std::make_unique<wxBusyCursor>();
    // The items as they are now, under one hold of the list's lock.
    std::vector<ContentItem*>& items = sortBuffers.items;
    list->VisitItems([&items](ContentItem* const* all, size_t n) { items.assign(all, all + n); });
    const size_t count = items.size();
    std::vector<int32_t>& order = sortBuffers.order;
    order.resize(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = static_cast<int32_t>(i);

    const SortComparison comparison = GetSortFunction();
    const int32_t code = GetColumnType(sortColumn);
    if (comparison == SORT_TEXT && code >= 0) {
        // Empty texts after the others. The lowered texts lie side by side in one buffer: a string
        // of its own per item costs an allocation each.
        std::wstring& texts = sortBuffers.texts;
        std::vector<size_t>& ends = sortBuffers.textEnds;
        texts.clear();
        ends.resize(count);
        for (size_t i = 0; i < count; ++i) {
            if (items[i]) {
                wxString text = GetItemText(items[i], code);
                text.MakeLower();
                texts.append(text.wc_str(), text.length());
            }
            // The end offsets cut the buffer: b.png, an empty text and a.png give 5, 5 and 10, so
            // the views run from 0 to 5, 5 to 5 and 5 to 10. A null item counts as an empty text.
            ends[i] = texts.size();
        }
        // Views of wchar_t compare code unit by code unit, then by length, as wxString does.
        std::vector<std::wstring_view>& keys = sortBuffers.textKeys;
        // The views are made once all texts are in, because appending may move the buffer.
        keys.resize(count);
        for (size_t i = 0, start = 0; i < count; start = ends[i++])
            keys[i] = std::wstring_view(texts.data() + start, ends[i] - start);
        StableSortByKeys(order, keys, ascending, [](std::wstring_view x, std::wstring_view y) {
            // Descending swaps the arguments, so empty texts then come first.
            if (x.empty() != y.empty())
                return !x.empty();
            return x.compare(y) < 0;
        });
    } else if (comparison == SORT_NUMBER && code >= 0) {
        std::vector<int64_t>& keys = sortBuffers.numbers;
        keys.assign(count, NumberSortKey(0.0));
        for (size_t i = 0; i < count; ++i)
            if (items[i])
                keys[i] = NumberSortKey(GetItemNumber(items[i], code));
        StableSortByKeys(order, keys, ascending, [](int64_t x, int64_t y) { return x < y; });
    } else if (comparison == SORT_DATE && code >= 0) {
        // A missing date takes the lowest value, which no valid date has: before every date.
        std::vector<int64_t>& keys = sortBuffers.numbers;
        keys.assign(count, INT64_MIN);
        for (size_t i = 0; i < count; ++i) {
            if (!items[i])
                continue;
            const wxDateTime date = GetItemDate(items[i], code);
            if (date.IsValid())
                keys[i] = date.GetValue().GetValue();
        }
        StableSortByKeys(order, keys, ascending, [](int64_t x, int64_t y) { return x < y; });
    } else if (!ascending) {
        // There is no comparison for this column: descending shows the list backwards, ascending
        // leaves it as it is.
        std::reverse(order.begin(), order.end());
    }

    // The old map's memory stays behind as the next sort's order.
    rowMap.swap(order);
    // rowItems must match the new map row for row, or the next ReconcileRowMap would bring back
    // the old order.
    rowItems.resize(count);
    for (size_t row = 0; row < count; ++row)
        rowItems[row] = items[rowMap[row]];
    // The snapshot keeps its memory for the next sort, but no item pointer that could outlive the item.
    items.clear();

    if (grid) {
        grid->SelectRowsOfSelectedItems();
        if (cursorItem) {
            const int row = GetItemRow(list->IndexOf(cursorItem));
            if (row >= 0 && cursorCol >= 0)
                grid->SetGridCursor(row, cursorCol);
        }
        grid->ForceRefresh();
    }
}

bool ContentListTable::SyncGridSize()
{
    // Done even without a grid, because the row lookups depend on the map.
    ReconcileRowMap();
    wxGrid* grid = GetView();
    if (!grid)
        return false;
    bool sent = false;
    const int rows = GetNumberRows();
    const int gridRows = grid->GetNumberRows();
    // Only the count matters to the grid, since the table supplies the cells: with 10 grid rows
    // and 13 items, 3 are inserted at row 0. Equal counts send nothing.
    if (rows > gridRows) {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_INSERTED, 0, rows - gridRows);
        grid->ProcessTableMessage(message);
        sent = true;
    } else if (rows < gridRows) {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, 0, gridRows - rows);
        grid->ProcessTableMessage(message);
        sent = true;
    }
    const int cols = GetNumberCols();
    const int gridCols = grid->GetNumberCols();
    if (cols > gridCols) {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_COLS_INSERTED, 0, cols - gridCols);
        grid->ProcessTableMessage(message);
        sent = true;
    } else if (cols < gridCols) {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_COLS_DELETED, 0, gridCols - cols);
        grid->ProcessTableMessage(message);
        sent = true;
    }
    // Inserting or deleting at row 0 shifts the grid's selection by row numbers; the items know
    // which of them were selected.
    if (sent)
        if (ZKGridControl* skinned = GetGrid())
            skinned->SelectRowsOfSelectedItems();
    return sent;
}

void ContentListTable::SyncSelection()
{
    wxGrid* grid = GetView();
    if (!grid || !list)
        return;
    // The grid may not have heard of added or removed rows yet, so only rows within both counts
    // are read.
    const int rows = std::min(grid->GetNumberRows(), GetNumberRows());
    for (int row = 0; row < rows; ++row) {
        const long index = GetItemIndex(row);
        ContentItem* item = index < 0 ? nullptr : list->GetItem(index);
        if (!item)
            continue;
        item->selected = grid->IsInSelection(row, 0);
        // The last selected row sets the current index; with nothing selected it stays as it was.
        if (item->selected)
            list->SetCurrentIndex(index);
    }
}

void ContentListTable::RemoveSelected()
{
    if (!list)
        return;
    // The current item goes even if it is not flagged as selected. The flags decide the rest, not
    // the grid, so they must be up to date on entry.
    const long current = list->GetCurrentIndex();
    if (ContentItem* item = current >= 0 ? list->GetItem(current) : nullptr)
        list->Remove(item);
    // Backwards, so that a removal does not shift the indices still to be visited.
    for (long index = static_cast<long>(list->GetCount()) - 1; index >= 0; --index) {
        ContentItem* item = list->GetItem(index);
        if (item && item->selected)
            list->Remove(item);
    }
    SyncGridSize();
    SyncSelection();
}

// Adds the selected items and the current one, in list order rather than row order. Returns true
// even when nothing was added.
bool ContentListTable::FillDragPayload(VynContentDataObject& payload)
{
    SyncSelection();
    if (!list)
        return true;
    const long current = list->GetCurrentIndex();
    const long count = static_cast<long>(list->GetCount());
    for (long index = 0; index < count; ++index) {
        ContentItem* item = list->GetItem(index);
        if (item && (item->selected || index == current))
            payload.AddItem(item);
    }
    return true;
}

void ContentListTable::SetBusy(bool show, bool play)
{
    if (!statusAnimation)
        return;
    if (play)
        statusAnimation->Play(kAnimationInterval);
    else
        statusAnimation->Stop();
    statusAnimation->Show(show);
}

void ContentListTable::CreateStatusAnimation(const wxString& graphicName, bool show, bool play)
{
    wxGrid* grid = GetView();
    if (statusAnimation || !grid)
        return;
    const wxString path = FindSkinGraphic(graphicName);
    // The strip holds its frames one below the other.
    int frames = 1;
    {
        // A missing, unreadable or too low strip counts as one frame. Otherwise a strip 130 pixels
        // high gives 130 / 16 = 8 frames and the rest is ignored.
        wxLogNull quiet;
        wxImage strip;
        if (!path.empty() && wxFileName::FileExists(path) && strip.LoadFile(path, wxBITMAP_TYPE_ANY) &&
            strip.GetHeight() >= kAnimationFrameSize)
            frames = strip.GetHeight() / kAnimationFrameSize;
    }
    ZKAnimateCtl* animation = new ZKAnimateCtl(grid->GetGridWindow(), wxID_ANY, path, frames);
    if (!animation->GetParent()) {
        // No strip: the control made no window.
        delete animation;
        return;
    }
    // Set before SetBusy, which works on this member.
    statusAnimation = animation;
    SetBusy(show, play);
}

wxSize ContentListTable::GetIconSize() const
{
    // The photo icon's size stands for both icons.
    if (!photoIcon.IsOk())
        return wxSize(0, 0);
    return wxSize(photoIcon.GetWidth(), photoIcon.GetHeight());
}
