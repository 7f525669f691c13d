// A read-only grid of media items that takes its look from the skin, draws its own column titles
// with sort arrows, sorts on a title click and drags the selected items out as content payloads.
#pragma once

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/grid.h>

class ContentListTable;
class DetailViewRenderer;

class ZKGridControl : public wxGrid
{
public:
    // The window name is the skin section the grid reads its look from.
    ZKGridControl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS,
                  const wxString& name = wxGridNameStr);
    ~ZKGridControl() override;

    // The table becomes the grid's (owned by it) with whole rows as the unit of selection.
    void SetContentTable(ContentListTable* table);
    ContentListTable* GetContentTable() const;

    virtual bool DeleteSelectedItems();
    // The Delete key; a grid whose window has a Delete button of its own goes that way instead.
    virtual void OnDeleteKey() { DeleteSelectedItems(); }
    virtual void ApplySkin();
    virtual void SortByColumn(int col, bool toggle);
    virtual void OnItemActivated(long itemIndex);
    virtual void OnCellRightClick(wxGridEvent& event);
    virtual void OnCellDoubleClick(wxGridEvent& event);

    void FitColumns();
    // Stretches the last column to the window instead of offering a horizontal scroll bar.
    void SetFitColumns(bool fit);
    bool GetFitColumns() const { return fitColumns; }
    // Grid selection := rows whose item is selected or is the list's current item.
    void SelectFromItems();
    // Grid selection := rows whose item is selected.
    void SelectRowsOfSelectedItems();
    bool IsRowItemSelected(int row) const;
    // For tables that are never sorted: removes the row's item from the list.
    bool RemoveRow(int row);
    wxColour GetSelectedTextColour() const { return selectedTextColour; }
    DetailViewRenderer* GetRenderer() const { return renderer; }
    // True while the grid changes its own selection from the items; selection events are then not
    // read back into the items.
    bool IsSelectingFromItems() const { return selectingFromItems > 0; }

    const wxBitmap& GetSortUpGraphic() const { return sortUp; }
    const wxBitmap& GetSortDownGraphic() const { return sortDown; }
    const wxBitmap& GetTitleBackground() const { return titleBackground; }

protected:
    void DrawCellHighlight(wxDC& dc, const wxGridCellAttr* attr) override;
    void DrawColLabels(wxDC& dc, const wxArrayInt& cols) override;
    void DrawColLabel(wxDC& dc, int col) override;

    // The mouse filter of the cell window; runs before the grid sees the event.
    void OnCellWindowMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnLabelLeftClick(wxGridEvent& event);
    void OnCellRightClickEvent(wxGridEvent& event);
    void OnCellDoubleClickEvent(wxGridEvent& event);
    void OnSelectCell(wxGridEvent& event);
    void OnRangeSelected(wxGridRangeSelectEvent& event);
    void OnBeginDrag(wxGridEvent& event);

    // Moves the cursor to the row (the column stays) and makes that row the only selected one.
    void MoveCursorToRow(int row);

    DetailViewRenderer* renderer = nullptr;
    wxBitmap sortUp;
    wxBitmap sortDown;
    wxBitmap titleBackground;
    wxBitmap titleSeparator;
    wxFont titleFont;
    wxFont cellFont;
    wxColour selectedTextColour = *wxWHITE;
    bool clickArmed = true;
    bool fitColumns = false;
    int titleAlignment = wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL;
    int selectingFromItems = 0;

    friend class SelectingFromItems;
};
