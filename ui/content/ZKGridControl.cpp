/*
 * Keeps the grid's selected rows and the selected flags of the items behind them in step, and
 * paints the grid from the skin. User changes flow from the grid to the items: selection events,
 * keys and right clicks end in the table's SyncSelection. The other way, SelectFromItems and
 * SelectRowsOfSelectedItems rebuild the grid selection under a SelectingFromItems guard, whose
 * counter makes the event handlers leave out that sync. Mouse presses pass a filter on the cell
 * window before the toolkit sees them.
 */
#include "ui/content/ZKGridControl.h"

#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/log.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynContentDataObject.h"
#include "ui/content/ContentListTable.h"
#include "ui/content/DetailViewRenderer.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinDocument.h"
#include "ui/ZKBitmapSizer.h"

namespace {

constexpr int kTitleTextIndent = 5;

int HorizontalPart(int flags)
{
    if ((flags & wxALIGN_CENTRE) == wxALIGN_CENTRE)
        return wxALIGN_CENTRE_HORIZONTAL;
    return flags & (wxALIGN_CENTRE_HORIZONTAL | wxALIGN_RIGHT);
}

}  // namespace

// Marks the grid's own selection changes, so that their events are not read back into the items.
class SelectingFromItems
{
public:
    // A counter instead of a flag lets guards nest: the grid counts as selecting until the last
    // one is gone.
    explicit SelectingFromItems(ZKGridControl& grid) : grid(grid) { ++grid.selectingFromItems; }
    ~SelectingFromItems() { --grid.selectingFromItems; }
    SelectingFromItems(const SelectingFromItems&) = delete;
    SelectingFromItems& operator=(const SelectingFromItems&) = delete;

private:
    ZKGridControl& grid;
};

ZKGridControl::ZKGridControl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             long style, const wxString& name)
    : wxGrid(parent, id, pos, size, style, name)
{
    ApplySkin();

    // Mouse events reach the inner cell window and do not propagate to the grid. Handlers added
    // with Bind run before that window's own event table, so what they do not Skip never gets to
    // the toolkit.
    wxWindow* cells = GetGridWindow();
    cells->Bind(wxEVT_LEFT_DOWN, &ZKGridControl::OnCellWindowMouse, this);
    cells->Bind(wxEVT_LEFT_UP, &ZKGridControl::OnCellWindowMouse, this);
    cells->Bind(wxEVT_MOTION, &ZKGridControl::OnCellWindowMouse, this);

    Bind(wxEVT_KEY_DOWN, &ZKGridControl::OnKeyDown, this);
    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &ZKGridControl::OnLabelLeftClick, this);
    Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &ZKGridControl::OnCellRightClickEvent, this);
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &ZKGridControl::OnCellDoubleClickEvent, this);
    Bind(wxEVT_GRID_SELECT_CELL, &ZKGridControl::OnSelectCell, this);
    Bind(wxEVT_GRID_RANGE_SELECTED, &ZKGridControl::OnRangeSelected, this);
    Bind(wxEVT_GRID_CELL_BEGIN_DRAG, &ZKGridControl::OnBeginDrag, this);
}

ZKGridControl::~ZKGridControl()
{
    if (renderer)
        renderer->DecRef();
}

// Items may already be selected before their table is shown, so the grid selection is built from
// them at once.
void ZKGridControl::SetContentTable(ContentListTable* table)
{
    SetTable(table, true, wxGridSelectRows);
    if (table)
        SelectFromItems();
}

ContentListTable* ZKGridControl::GetContentTable() const
{
    return dynamic_cast<ContentListTable*>(GetTable());
}

// Sets the fixed behaviour, then the look from the skin, then a new renderer. It can run again:
// the old renderer is released and the data types are registered anew.
void ZKGridControl::ApplySkin()
{
    SetRowLabelSize(0);
    EnableGridLines(false);
    EnableEditing(false);
    EnableDragRowSize(false);
    EnableDragGridSize(false);
    // The toolkit sends the begin-drag event that OnBeginDrag answers only while cell dragging is
    // enabled.
    EnableDragCell(true);
    SetMargins(0, 0);

    wxBitmap background;
    wxBitmap selectedBackground;
    wxBitmap focusedBackground;
    wxBitmap thumbnailBackground;
    SkinDocument* skin = GetSkinDocument();
    int titleFlags = 0;
    int cellFlags = 0;
    int columnWidth = 0;
    wxColour titleTextColour;
    wxColour cellTextColour;
    wxColour backgroundColour;
    if (skin && skin->ReadGridSkin(GetName(), titleFlags, cellFlags, columnWidth, &titleFont,
                                   &cellFont, titleTextColour, cellTextColour, selectedTextColour,
                                   backgroundColour, &titleBackground, &background,
                                   &selectedBackground, &focusedBackground,
                                   &thumbnailBackground)) {
        if (columnWidth > 0) {
            SetDefaultColSize(columnWidth, true);
            // A column can be narrowed to three quarters of the skin's width, so 100 allows 75.
            SetColMinimalAcceptableWidth(columnWidth * 3 / 4);
        }
        if (background.IsOk())
            SetDefaultRowSize(background.GetHeight(), true);
        if (titleBackground.IsOk())
            SetColLabelSize(titleBackground.GetHeight());

        titleAlignment = HorizontalPart(titleFlags) | wxALIGN_CENTRE_VERTICAL;
        if (titleFont.IsOk())
            SetLabelFont(titleFont);
        if (titleTextColour.IsOk())
            SetLabelTextColour(titleTextColour);
        SetColLabelAlignment(HorizontalPart(titleFlags), wxALIGN_CENTRE);
        if (cellFont.IsOk())
            SetDefaultCellFont(cellFont);
        if (cellTextColour.IsOk())
            SetDefaultCellTextColour(cellTextColour);
        if (!selectedTextColour.IsOk())
            selectedTextColour = *wxWHITE;
        SetDefaultCellAlignment(HorizontalPart(cellFlags), wxALIGN_CENTRE);
        if (backgroundColour.IsOk())
            SetDefaultCellBackgroundColour(backgroundColour);
    }

    // Only the member's own reference is dropped here; the old renderer lives on until the
    // registrations below replace it.
    if (renderer)
        renderer->DecRef();
    renderer = new DetailViewRenderer;
    renderer->SetGraphics(background, selectedBackground, focusedBackground, thumbnailBackground);
    // One renderer for every cell; each registration holds a reference of its own.
    static const wxChar* const typeNames[] = {wxT("string"), wxT("image"), wxT("animation")};
    for (const wxChar* typeName : typeNames) {
        renderer->IncRef();
        RegisterDataType(typeName, renderer, new wxGridCellTextEditor);
    }

    LoadSkinBitmap(FindSkinGraphic(wxT("sort_up.png")), sortUp);
    LoadSkinBitmap(FindSkinGraphic(wxT("sort_down.png")), sortDown);
    LoadSkinBitmap(FindSkinGraphic(wxT("labelbar_separator.png")), titleSeparator);
    ForceRefresh();
}

bool ZKGridControl::DeleteSelectedItems()
{
    if (ContentListTable* table = GetContentTable())
        table->RemoveSelected();
    return true;
}

// A column the table calls unsortable leaves the order as it is. The titles are a window of their
// own, refreshed separately so that the arrow moves.
void ZKGridControl::SortByColumn(int col, bool toggle)
{
    ContentListTable* table = GetContentTable();
    if (!table || !table->IsSortable(col))
        return;
    table->Sort(col, toggle);
    ForceRefresh();
    if (wxWindow* labels = GetGridColLabelWindow())
        labels->Refresh();
}

void ZKGridControl::OnItemActivated(long) {}

// A click on a selected row keeps the whole selection; on an unselected row it makes that row the
// only selected one. The guard holds back the events of the steps in between, and a single
// SyncSelection hands the finished state to the items.
void ZKGridControl::OnCellRightClick(wxGridEvent& event)
{
    const int row = event.GetRow();
    if (row < 0)
        return;
    if (IsRowItemSelected(row))
        return;
    const int previousRow = GetGridCursorRow();
    {
        SelectingFromItems guard(*this);
        ClearSelection();
        SelectRow(row);
        SetGridCursor(row, 0);
    }
    if (previousRow >= 0 && previousRow < GetNumberRows())
        RefreshRect(CellToRect(previousRow, 0), false);
    if (ContentListTable* table = GetContentTable())
        table->SyncSelection();
    event.Skip();
}

// The current index is set before OnItemActivated, so an override already finds the activated item
// as the current one.
void ZKGridControl::OnCellDoubleClick(wxGridEvent& event)
{
    ContentListTable* table = GetContentTable();
    if (!table)
        return;
    const long index = table->GetItemIndex(event.GetRow());
    if (ContentItemList* list = table->GetList())
        list->SetCurrentIndex(index);
    OnItemActivated(index);
}

// With fitting on, the last column takes the width left over: three columns of 100 in a window of
// 500 make the last one 300. Columns that together exceed the window are not shrunk. With fitting
// off, the last column alone gets the full window width.
void ZKGridControl::FitColumns()
{
    const int cols = GetNumberCols();
    if (cols < 2)
        return;
    const int width = GetClientSize().GetWidth();
    int sum = 0;
    for (int col = 0; col < cols; ++col)
        sum += GetColSize(col);
    if (!fitColumns) {
        SetColSize(cols - 1, width);
    } else if (sum < width) {
        SetColSize(cols - 1, GetColSize(cols - 1) + width - sum);
    }
    ForceRefresh();
}

void ZKGridControl::SetFitColumns(bool fit)
{
    fitColumns = fit;
    // The toolkit draws its scroll bars itself here, so hiding the horizontal one is asked for
    // directly instead of being refused when set.
    ShowScrollbars(fit ? wxSHOW_SB_NEVER : wxSHOW_SB_DEFAULT, wxSHOW_SB_DEFAULT);
}

// Collects neighbouring wanted rows into runs and selects each run as a block. With five rows of
// which 1, 2 and 4 are wanted, one block covers rows 1 to 2 and another row 4. A row with a
// negative item index is not wanted.
void ZKGridControl::SelectFromItems()
{
    ContentListTable* table = GetContentTable();
    if (!table)
        return;
    ContentItemList* list = table->GetList();
    const long current = list ? list->GetCurrentIndex() : -1;
    const int rows = GetNumberRows();
    const int cols = GetNumberCols();
    SelectingFromItems guard(*this);
    ClearSelection();
    if (cols < 1)
        return;
    // Runs of rows go in as one block each: selecting row by row is quadratic in the toolkit.
    int runStart = -1;
    // One pass beyond the last row, with wanted false, closes a run that reaches the end of the
    // grid.
    for (int row = 0; row <= rows; ++row) {
        bool wanted = false;
        if (row < rows) {
            const long index = table->GetItemIndex(row);
            ContentItem* item = index < 0 ? nullptr : list->GetItem(index);
            wanted = item && (item->selected || index == current);
        }
        if (wanted && runStart < 0)
            runStart = row;
        if (!wanted && runStart >= 0) {
            // The last argument adds the block to the selection; without it a block would replace
            // the runs before it.
            SelectBlock(runStart, 0, row - 1, cols - 1, true);
            runStart = -1;
        }
    }
}

void ZKGridControl::SelectRowsOfSelectedItems()
{
    ContentListTable* table = GetContentTable();
    if (!table)
        return;
    const int rows = GetNumberRows();
    const int cols = GetNumberCols();
    SelectingFromItems guard(*this);
    ClearSelection();
    if (cols < 1)
        return;
    int runStart = -1;
    for (int row = 0; row <= rows; ++row) {
        const bool wanted = row < rows && IsRowItemSelected(row);
        if (wanted && runStart < 0)
            runStart = row;
        if (!wanted && runStart >= 0) {
            SelectBlock(runStart, 0, row - 1, cols - 1, true);
            runStart = -1;
        }
    }
}

bool ZKGridControl::IsRowItemSelected(int row) const
{
    ContentListTable* table = GetContentTable();
    ContentItem* item = table ? table->GetRowItem(row) : nullptr;
    return item && item->selected;
}

// The row is checked against the list's count, and the item leaves the list first so that the grid
// is adjusted to the shortened list.
bool ZKGridControl::RemoveRow(int row)
{
    ContentListTable* table = GetContentTable();
    ContentItemList* list = table ? table->GetList() : nullptr;
    if (!list || row < 0 || static_cast<size_t>(row) >= list->GetCount())
        return false;
    list->RemoveAt(table->GetItemIndex(row));
    table->SyncGridSize();
    return true;
}

void ZKGridControl::DrawCellHighlight(wxDC&, const wxGridCellAttr*) {}

void ZKGridControl::DrawColLabels(wxDC& dc, const wxArrayInt& cols)
{
    if (!GetGridColLabelWindow())
        return;
    for (size_t i = 0; i < cols.size(); ++i)
        DrawColLabel(dc, cols[i]);
}

void ZKGridControl::DrawColLabel(wxDC& dc, int col)
{
    if (col < 0 || col >= GetNumberCols())
        return;
    const int x = GetColLeft(col);
    const int width = GetColSize(col);
    const int height = GetColLabelSize();

    if (titleBackground.IsOk() && titleBackground.GetWidth() > 0) {
        const int tile = titleBackground.GetWidth();
        // Tiles are drawn whole and the clip cuts off the last one: in a column of 100, tiles of
        // 40 start at 0, 40 and 80. The clip ends with this block, so the separator below can
        // reach outside the column.
        wxDCClipper clip(dc, wxRect(x, 0, width, height));
        for (int tx = x; tx < x + width; tx += tile)
            dc.DrawBitmap(titleBackground, tx, 0, true);
    }
    // The separator starts its own width before the column and so lies over the end of the
    // previous title; the column at x 0 has no neighbour and gets none.
    if (titleBackground.IsOk() && x != 0 && titleSeparator.IsOk()) {
        BitmapFrame frame;
        frame.pieces[BitmapFrame::LEFT] = titleSeparator;
        const int start = x - titleSeparator.GetWidth();
        DrawBitmapFrame(dc, start, 0, width + titleSeparator.GetWidth(), height, frame, wxNullColour);
    }

    dc.SetFont(GetLabelFont());
    dc.SetTextForeground(GetLabelTextColour());
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxString text = GetColLabelValue(col);
    dc.DrawLabel(text, wxRect(x + kTitleTextIndent, 0, width, height), titleAlignment);

    ContentListTable* table = GetContentTable();
    if (table && table->GetSortColumn() == col) {
        const wxBitmap& arrow = table->IsAscending() ? sortUp : sortDown;
        if (arrow.IsOk())
            dc.DrawBitmap(arrow, x + kTitleTextIndent + dc.GetTextExtent(text).GetWidth(), 0, true);
    }
}

// Decides which presses, moves and releases the toolkit gets; an event that is not skipped stops
// here. The first plain press after a move sets clickArmed and a move over the rows clears it, so
// a release is passed on only when no such move came since. A further press without a move
// between, or one with Ctrl or Shift, goes straight through. Events below the last row are
// dropped.
void ZKGridControl::OnCellWindowMouse(wxMouseEvent& event)
{
    const wxPoint position = CalcUnscrolledPosition(event.GetPosition());
    const int row = YToRow(position.y);
    if (row < 0)
        return;
    if (event.GetEventType() == wxEVT_LEFT_UP) {
        if (clickArmed)
            event.Skip();
        return;
    }
    if (event.GetEventType() == wxEVT_MOTION) {
        clickArmed = false;
        event.Skip();
        return;
    }
    if (!event.ControlDown() && !event.ShiftDown() && !clickArmed) {
        clickArmed = true;
        // A press on a selected row keeps the multiple selection, so that it can be dragged.
        if (IsRowItemSelected(row))
            return;
        // For an unselected row the selection shrinks to the cursor row before the toolkit handles
        // the press. The guard ends inside this handler, so the change the toolkit then makes is
        // read back into the items.
        const int cursorRow = GetGridCursorRow();
        {
            SelectingFromItems guard(*this);
            ClearSelection();
            if (cursorRow >= 0 && cursorRow < GetNumberRows())
                SelectRow(cursorRow);
        }
        event.Skip();
        return;
    }
    event.Skip();
}

void ZKGridControl::MoveCursorToRow(int row)
{
    const int col = std::max(GetGridCursorCol(), 0);
    {
        SelectingFromItems guard(*this);
        ClearSelection();
        SetGridCursor(row, col);
        MakeCellVisible(row, col);
        SelectRow(row);
    }
    if (ContentListTable* table = GetContentTable())
        table->SyncSelection();
}

// A case that returns without Skip keeps the toolkit from acting on the key as well; one that
// breaks out of the switch passes the key on.
void ZKGridControl::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const int row = GetGridCursorRow();
    if (event.ControlDown() && (key == 'A' || key == 'a')) {
        const int rows = GetNumberRows();
        const int cols = GetNumberCols();
        if (rows > 0 && cols > 0)
            SelectBlock(0, 0, rows - 1, cols - 1, true);
        if (ContentListTable* table = GetContentTable())
            table->SyncSelection();
        ForceRefresh();
        return;
    }
    switch (key) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: {
        // Enter becomes a double-click event for the cursor cell, so both ways of opening share
        // OnCellDoubleClick and its overrides.
        wxGridEvent open(GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, this, row, GetGridCursorCol());
        ProcessWindowEvent(open);
        return;
    }
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
        OnDeleteKey();
        return;
    case WXK_LEFT:
        if (row >= 0)
            MakeCellVisible(row, 0);
        return;
    case WXK_RIGHT:
        return;
    case WXK_UP:
        // With Shift the toolkit extends the selection itself, and OnRangeSelected reads the
        // result back.
        if (event.ShiftDown())
            break;
        if (row > 0)
            MoveCursorToRow(row - 1);
        return;
    case WXK_DOWN:
        if (event.ShiftDown())
            break;
        if (row >= 0 && row < GetNumberRows() - 1)
            MoveCursorToRow(row + 1);
        return;
    default:
        break;
    }
    event.Skip();
}

void ZKGridControl::OnLabelLeftClick(wxGridEvent& event)
{
    if (event.GetCol() >= 0)
        SortByColumn(event.GetCol(), true);
    event.Skip();
}

void ZKGridControl::OnCellRightClickEvent(wxGridEvent& event) { OnCellRightClick(event); }

void ZKGridControl::OnCellDoubleClickEvent(wxGridEvent& event) { OnCellDoubleClick(event); }

void ZKGridControl::OnSelectCell(wxGridEvent& event)
{
    // The guard is tested now because it will be gone when the deferred call runs. The table is
    // fetched again there, as it may have been replaced in the meantime.
    if (!IsSelectingFromItems() && GetContentTable())
        CallAfter([this]() {
            // The grid changes its selection after announcing the new cell.
            if (ContentListTable* current = GetContentTable())
                current->SyncSelection();
        });
    event.Skip();
}

void ZKGridControl::OnRangeSelected(wxGridRangeSelectEvent& event)
{
    if (!IsSelectingFromItems())
        if (ContentListTable* table = GetContentTable())
            table->SyncSelection();
    event.Skip();
}

// The payload can live on the stack because DoDragDrop returns only when the drag is over.
// Offering copy only means that a drop target cannot ask for a move, so the items stay in the
// list.
void ZKGridControl::OnBeginDrag(wxGridEvent& event)
{
    ContentListTable* table = GetContentTable();
    if (!table)
        return;
    VynContentDataObject payload;
    if (!table->FillDragPayload(payload))
        return;
    wxDropSource source(payload, this);
    source.DoDragDrop(wxDrag_CopyOnly);
    event.Skip(false);
}
