/*
 * Drives the grid control as a user would, with made-up key, mouse and grid events, and checks
 * what becomes of the selection, the cursor and the list. The selection exists twice, as the
 * grid's rows and as a flag in each item, and many tests compare both. The photos are not in name
 * order, so row numbers and list indices part as soon as a column is sorted, and code that mixes
 * them up fails. Key and Mouse drain the event queue before they return, so a test can check the
 * result right away. The other tests cover the skin, the stretching of the last column and the
 * sort arrow in the titles.
 */
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>

#include "GridTestSupport.h"
#include "library/VynContentDataObject.h"
#include "ui/content/DetailViewRenderer.h"

namespace {

// Sorted by name the indices run 3, 1, 4, 0, 2. The sizes grow in the same order, so sorting by
// name or by size gives the same rows.
const std::vector<PhotoSpec> kPhotos = {
    {"d.jpg", 400, "", 1, 1}, {"b.jpg", 200, "", 1, 1}, {"e.jpg", 500, "", 1, 1},
    {"a.jpg", 100, "", 1, 1}, {"c.jpg", 300, "", 1, 1},
};

class GridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        photos = AddPhotos(f.list, kPhotos);
        f.table = new DetailsTestTable(&f.list);
        f.grid->SetContentTable(f.table);
        // Gives the arrow keys a known start; the cursor is placed without selecting the row.
        f.grid->SetGridCursor(0, 1);
    }

    void Key(int code, bool ctrl = false, bool shift = false)
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.SetControlDown(ctrl);
        key.SetShiftDown(shift);
        key.SetEventObject(f.grid);
        // The event goes straight to the window's handler, so the test does not depend on the
        // frame having the keyboard focus.
        f.grid->GetEventHandler()->ProcessEvent(key);
        DrainEvents();
    }

    // A mouse event on the cell window at the middle of a row's file-name cell.
    void Mouse(wxEventType type, int row, bool ctrl = false)
    {
        wxWindow* cells = f.grid->GetGridWindow();
        const wxRect rect = f.grid->CellToRect(row, 1);
        // CellToRect answers in unscrolled grid coordinates, while a mouse event carries window
        // coordinates. With nothing scrolled, row 2 gives the point (124, 60): one column of 120
        // plus 4, and two rows of 24 plus 12.
        const wxPoint at = f.grid->CalcScrolledPosition(rect.GetPosition() + wxPoint(4, rect.height / 2));
        wxMouseEvent mouse(type);
        mouse.m_x = at.x;
        mouse.m_y = at.y;
        // Motion and release events carry no pressed button, so a move made with this helper
        // cannot pass for a drag.
        mouse.m_leftDown = type == wxEVT_LEFT_DOWN;
        mouse.SetControlDown(ctrl);
        mouse.SetEventObject(cells);
        cells->GetEventHandler()->ProcessEvent(mouse);
        DrainEvents();
    }

    std::vector<ContentItem*> Items(std::initializer_list<int> indices) const
    {
        std::vector<ContentItem*> items;
        for (int i : indices)
            items.push_back(photos[i]);
        return items;
    }

    // Reads the flags of the items, in list order, whereas SelectedRowItems asks the grid and
    // answers in row order. The two results can be compared directly just while the orders agree.
    std::vector<ContentItem*> SelectedInListOrder() const
    {
        std::vector<ContentItem*> items;
        for (CIPhoto* photo : photos)
            if (photo->selected)
                items.push_back(photo);
        return items;
    }

    GridFixture f;
    std::vector<CIPhoto*> photos;
};

TEST_F(GridTest, SkinSetsUpGridAndRenderer)
{
    EXPECT_EQ(0, f.grid->GetRowLabelSize());
    EXPECT_FALSE(f.grid->GridLinesEnabled());
    EXPECT_FALSE(f.grid->IsEditable());
    EXPECT_EQ(kColumnWidth, f.grid->GetDefaultColSize());
    // Three quarters of the column width, here 90 pixels.
    EXPECT_EQ(kColumnWidth * 3 / 4, f.grid->GetColMinimalAcceptableWidth());
    EXPECT_EQ(kRowHeight, f.grid->GetDefaultRowSize());
    EXPECT_EQ(20, f.grid->GetColLabelSize());
    EXPECT_EQ(wxColour(255, 255, 0), f.grid->GetSelectedTextColour());
    EXPECT_EQ(wxColour(40, 44, 52), f.grid->GetLabelTextColour());
    EXPECT_TRUE(f.grid->GetSortUpGraphic().IsOk());
    EXPECT_TRUE(f.grid->GetSortDownGraphic().IsOk());
    ASSERT_NE(nullptr, f.grid->GetRenderer());
    EXPECT_TRUE(f.grid->GetRenderer()->GetBackground().IsOk());
    // One renderer serves every type of cell.
    for (int col : {0, 1, 6}) {
        // These columns have the cell types image, string and animation, which would have
        // different renderers if each type were registered with its own.
        wxGridCellRenderer* renderer = f.grid->GetCellRenderer(0, col);
        EXPECT_EQ(f.grid->GetRenderer(), renderer) << col;
        // GetCellRenderer adds a reference for the caller.
        renderer->DecRef();
    }

    // Without a skin section the toolkit's defaults stay and the renderer has no graphics.
    ZKGridControl plain(f.frame, wxID_ANY, wxDefaultPosition, wxSize(200, 100), wxWANTS_CHARS,
                        wxT("NoSuchSection"));
    EXPECT_NE(kColumnWidth, plain.GetDefaultColSize());
    ASSERT_NE(nullptr, plain.GetRenderer());
    EXPECT_FALSE(plain.GetRenderer()->GetBackground().IsOk());
    EXPECT_EQ(*wxWHITE, plain.GetSelectedTextColour());
}

TEST_F(GridTest, SelectionStaysWithItemsAcrossSorts)
{
    // Nothing is sorted yet, so rows and list indices are still the same numbers.
    f.SelectRows({1, 3});  // b and a
    f.grid->SetGridCursor(3, 1);
    const std::vector<ContentItem*> chosen = Items({1, 3});
    for (int col : {1, 3, 1, 3, 7}) {
        SCOPED_TRACE(col);
        f.grid->SortByColumn(col, true);
        std::vector<ContentItem*> rows = f.SelectedRowItems();
        // The row order changes with the sort, so the chosen items are compared as a set, by
        // sorting the pointers on both sides.
        std::sort(rows.begin(), rows.end());
        std::vector<ContentItem*> wanted = chosen;
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(wanted, rows);
        EXPECT_EQ(chosen, SelectedInListOrder());
        // The cursor follows its item too.
        EXPECT_EQ(photos[3], f.table->GetRowItem(f.grid->GetGridCursorRow()));
    }

    // Delete then removes exactly the items the user chose.
    Key(WXK_DELETE);
    ASSERT_EQ(3u, f.list.GetCount());
    EXPECT_EQ(3, f.grid->GetNumberRows());
    for (int i : {0, 2, 4})
        EXPECT_GE(f.list.IndexOf(photos[i]), 0) << i;
    EXPECT_TRUE(f.SelectedRowItems().empty());
}

TEST_F(GridTest, ArrowKeysMoveAndSelectOneRow)
{
    Key(WXK_UP);  // first row: nothing
    EXPECT_EQ(0, f.grid->GetGridCursorRow());

    Key(WXK_DOWN);
    EXPECT_EQ(1, f.grid->GetGridCursorRow());
    EXPECT_EQ(Items({1}), f.SelectedRowItems());
    EXPECT_EQ(Items({1}), SelectedInListOrder());
    EXPECT_EQ(1, f.list.GetCurrentIndex());

    Key(WXK_UP);
    EXPECT_EQ(0, f.grid->GetGridCursorRow());
    EXPECT_EQ(Items({0}), SelectedInListOrder());

    f.grid->SetGridCursor(4, 1);
    Key(WXK_DOWN);  // last row: nothing
    EXPECT_EQ(4, f.grid->GetGridCursorRow());
    // Moving the cursor to row 4 from code did not select it, and Down on the last row changed
    // nothing, so the earlier selection is still in place.
    EXPECT_EQ(Items({0}), SelectedInListOrder());

    // Up and Down follow the rows as sorted, not the list.
    f.grid->SortByColumn(1, true);  // a b c d e
    f.grid->SetGridCursor(0, 1);
    Key(WXK_DOWN);
    // Row 1 after the sort is b, index 1. Following the list instead would lead from a, index 3,
    // to c, index 4.
    EXPECT_EQ(Items({1}), SelectedInListOrder());

    Key(WXK_RIGHT);
    EXPECT_EQ(1, f.grid->GetGridCursorRow());
}

TEST_F(GridTest, CtrlAEnterAndDoubleClick)
{
    Key('A', true);
    EXPECT_EQ(5u, SelectedInListOrder().size());
    EXPECT_EQ(5u, f.SelectedRowItems().size());

    f.grid->SortByColumn(3, true);  // a b c d e by size
    f.grid->SetGridCursor(2, 1);
    // Lets the cursor move settle before Return acts on the cursor's row.
    DrainEvents();
    Key(WXK_RETURN);
    ASSERT_EQ(1u, f.grid->activated.size());
    EXPECT_EQ(4, f.grid->activated[0]);  // c is the list's fifth item
    EXPECT_EQ(4, f.list.GetCurrentIndex());

    // Row 9 lies past the five rows. It is still reported as an activation, with -1 for no item,
    // and the list ends up without a current item.
    wxGridEvent past(f.grid->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, f.grid, 9, 1);
    f.grid->ProcessWindowEvent(past);
    ASSERT_EQ(2u, f.grid->activated.size());
    EXPECT_EQ(-1, f.grid->activated[1]);
    EXPECT_EQ(-1, f.list.GetCurrentIndex());
}

TEST_F(GridTest, RightClickKeepsMultipleSelectionOrSelectsRowAlone)
{
    f.SelectRows({0, 2, 3});
    wxGridEvent onSelected(f.grid->GetId(), wxEVT_GRID_CELL_RIGHT_CLICK, f.grid, 2, 1);
    f.grid->ProcessWindowEvent(onSelected);
    DrainEvents();
    EXPECT_EQ(Items({0, 2, 3}), f.SelectedRowItems());

    // Row 4 is not part of the selection, so the click replaces it. The cursor goes to column 0 of
    // that row although column 1 was clicked.
    wxGridEvent onOther(f.grid->GetId(), wxEVT_GRID_CELL_RIGHT_CLICK, f.grid, 4, 1);
    f.grid->ProcessWindowEvent(onOther);
    DrainEvents();
    EXPECT_EQ(Items({4}), f.SelectedRowItems());
    EXPECT_EQ(Items({4}), SelectedInListOrder());
    EXPECT_EQ(4, f.grid->GetGridCursorRow());
    EXPECT_EQ(0, f.grid->GetGridCursorCol());

    // A click outside the rows leaves the selection as it was.
    wxGridEvent nowhere(f.grid->GetId(), wxEVT_GRID_CELL_RIGHT_CLICK, f.grid, -1, 1);
    f.grid->ProcessWindowEvent(nowhere);
    EXPECT_EQ(Items({4}), SelectedInListOrder());
}

TEST_F(GridTest, PressOnSelectedRowKeepsSelectionForDrag)
{
    f.SelectRows({1, 2, 4});
    // After the mouse moved, a press on a selected row leaves the selection alone.
    Mouse(wxEVT_MOTION, 2);
    Mouse(wxEVT_LEFT_DOWN, 2);
    EXPECT_EQ(Items({1, 2, 4}), f.SelectedRowItems());
    Mouse(wxEVT_LEFT_UP, 2);
    EXPECT_EQ(Items({1, 2, 4}), f.SelectedRowItems());

    VynContentDataObject payload;
    ASSERT_TRUE(f.table->FillDragPayload(payload));
    // The payload holds the whole selection, not just the row that was pressed.
    EXPECT_EQ(3u, payload.GetRecords().size());

    // A press on an unselected row after a move ends with that row selected alone.
    Mouse(wxEVT_MOTION, 0);
    Mouse(wxEVT_LEFT_DOWN, 0);
    Mouse(wxEVT_LEFT_UP, 0);
    // The selection is checked after the release, so the test leaves open whether the press or the
    // release replaces it.
    EXPECT_EQ(Items({0}), f.SelectedRowItems());
    EXPECT_EQ(Items({0}), SelectedInListOrder());
}

TEST_F(GridTest, FitColumnsStretchesTheLastColumn)
{
    ContentListTable* narrow = new ContentListTable(&f.list, 1);
    narrow->SetColumns({COLUMN_FILE_NAME, COLUMN_SIZE, COLUMN_TYPE});
    f.grid->SetContentTable(narrow);
    f.table = nullptr;
    const int width = f.grid->GetClientSize().GetWidth();
    // Stretching needs spare room: the three columns take 360 pixels, and a narrower window would
    // make the widths below meaningless.
    ASSERT_GT(width, 3 * kColumnWidth);

    // Without fit columns the last column takes the whole width of the window.
    f.grid->FitColumns();
    // The other columns keep their widths, so the columns together are now wider than the window:
    // a client width of 600 gives 120 + 120 + 600.
    EXPECT_EQ(width, f.grid->GetColSize(2));
    EXPECT_EQ(kColumnWidth, f.grid->GetColSize(1));

    // Undoes the first stretch, since fitting starts from the widths the columns have.
    f.grid->SetColSize(2, kColumnWidth);
    f.grid->SetFitColumns(true);
    f.grid->FitColumns();
    // The last column gets just the space that is left: with a client width of 600 it grows to 120
    // + 600 - 360 = 360, and the three add up to 600.
    EXPECT_EQ(kColumnWidth + width - 3 * kColumnWidth, f.grid->GetColSize(2));
    // Already as wide as the window: nothing changes.
    f.grid->FitColumns();
    EXPECT_EQ(kColumnWidth + width - 3 * kColumnWidth, f.grid->GetColSize(2));
}

// The colour of the title bar right after a column's title text (where the sort arrow goes).
wxColour ArrowPixel(TestGrid& grid, int col)
{
    // GetRight is the last pixel inside the cell, so one is added to get a width. The bitmap spans
    // every column, including those beyond the window's edge.
    const wxRect last = grid.CellToRect(0, grid.GetNumberCols() - 1);
    const int width = last.GetRight() + 1;
    wxBitmap bitmap(width, grid.GetColLabelSize());
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    for (int c = 0; c < grid.GetNumberCols(); ++c)
        grid.DrawTitle(dc, c);
    // The text has to be measured in the font of the titles, and drawing may have left another one
    // in the DC.
    dc.SetFont(grid.GetLabelFont());
    // The probe lands 9 pixels beyond the text width from the column's left edge, where a
    // 9-pixel-wide arrow shows its solid colour. It has to follow any change to the layout of the
    // titles.
    const int x = grid.CellToRect(0, col).x + 5 + dc.GetTextExtent(grid.GetColLabelValue(col)).GetWidth() + 4;
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, 4), image.GetGreen(x, 4), image.GetBlue(x, 4));
}

TEST_F(GridTest, TitlesShowTheSortArrowOfTheSortColumn)
{
    // Before any sort this spot shows the bare title background, which also proves that the
    // title's text does not reach it.
    EXPECT_EQ(kTitleColour, ArrowPixel(*f.grid, 1));
    f.grid->SortByColumn(1, true);
    EXPECT_EQ(kSortUpColour, ArrowPixel(*f.grid, 1));
    EXPECT_EQ(kTitleColour, ArrowPixel(*f.grid, 3));
    f.grid->SortByColumn(1, true);
    EXPECT_EQ(kSortDownColour, ArrowPixel(*f.grid, 1));
    // Sorting by another column starts ascending there and takes the arrow away from the old
    // column.
    f.grid->SortByColumn(3, true);
    EXPECT_EQ(kTitleColour, ArrowPixel(*f.grid, 1));
    EXPECT_EQ(kSortUpColour, ArrowPixel(*f.grid, 3));
}

}  // namespace
