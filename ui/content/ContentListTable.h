// The table behind a content list grid: one row per item of a ContentItemList, one column per item
// property. Rows reach items through a row map, so sorting never reorders the list itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <wx/datetime.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/weakref.h>

#include "ui/ZKAnimateCtl.h"

class ContentItem;
class ContentItemList;
class VynContentDataObject;
class ZKGridControl;

// Column type codes.
enum ContentColumnType : int32_t
{
    COLUMN_THUMBNAIL = 0,
    COLUMN_FILE_NAME = 1,
    COLUMN_DIMENSIONS = 2,
    COLUMN_SIZE = 3,
    COLUMN_TYPE = 4,
    COLUMN_DATE_TAKEN = 5,
    COLUMN_STATUS = 6,
    COLUMN_SOURCE = 7,
};

// How a column's rows are ordered.
enum SortComparison
{
    SORT_NONE,    // list order
    SORT_TEXT,    // without regard to case, empty texts last
    SORT_NUMBER,  // ascending numbers
    SORT_DATE,    // ascending dates, texts that are no date first
};

class ContentListTable : public wxGridTableBase
{
public:
    // noThumbnailLoading 1: cells never ask the loader for thumbnails (the transfer table).
    ContentListTable(ContentItemList* list, int32_t noThumbnailLoading);
    ~ContentListTable() override;

    // Toolkit table operations.
    int GetNumberRows() override;
    int GetNumberCols() override;
    bool IsEmptyCell(int row, int col) override;
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override;
    wxString GetTypeName(int row, int col) override;
    long GetValueAsLong(int row, int col) override;
    double GetValueAsDouble(int row, int col) override;
    bool GetValueAsBool(int row, int col) override;
    // An image column's picture: the loaded thumbnail, else the type icon, else null. The image stays
    // owned by the item or the table.
    void* GetValueAsCustom(int row, int col, const wxString& typeName) override;
    wxString GetColLabelValue(int col) override;
    void SetColLabelValue(int col, const wxString& label) override;

    virtual void LoadTypeIcons();
    // Nothing here; a derived table calls SetColumns with its column list.
    virtual void SetupColumns();
    // The comparison of the current sort column.
    virtual SortComparison GetSortFunction() const;
    virtual bool IsSortable(int col) const;

    void SetContent(ContentItemList* newList, bool syncGrid);
    void SetColumns(const int32_t* typeCodes, int32_t count);
    void SetColumns(const std::vector<int32_t>& typeCodes);
    // A new column sorts ascending; the same column again reverses the direction when toggle is set.
    void Sort(int col, bool toggle);
    // Tells the grid about rows and columns added or removed since; true when something was sent.
    bool SyncGridSize();
    // Grid selection -> item selected flags; the last selected row's item becomes the current item.
    void SyncSelection();
    void RemoveSelected();
    bool FillDragPayload(VynContentDataObject& payload);

    void SetBusy(bool show, bool play);
    void CreateStatusAnimation(const wxString& graphicName, bool show, bool play);
    ZKAnimateCtl* GetStatusAnimation() const { return statusAnimation; }
    wxSize GetIconSize() const;

    // Row -> index of its item in the list, -1 for a row past the table.
    long GetItemIndex(int row) const;
    ContentItem* GetRowItem(int row) const;
    // Item index -> its row, -1 when the item has no row.
    int GetItemRow(long index) const;
    int32_t GetColumnType(int col) const;
    ContentItemList* GetList() const { return list; }
    int GetSortColumn() const { return sortColumn; }
    bool IsAscending() const { return ascending; }

    // Around the renderer's reads of thumbnails: a loader the reads ask for starts after them.
    void LockThumbnails();
    void UnlockThumbnails();

protected:
    // The text of one property of an item. The base fills codes 1, 3, 4, 6 and 7; derived tables
    // supply the dimensions and the date taken.
    virtual wxString GetItemText(ContentItem* item, int32_t typeCode);
    // What a Number column sorts by: the file size for code 3, 0 otherwise.
    virtual double GetItemNumber(ContentItem* item, int32_t typeCode);
    // What a Date column sorts by: the cell text read by the free-form date parser; invalid when it
    // does not parse.
    virtual wxDateTime GetItemDate(ContentItem* item, int32_t typeCode);

    ZKGridControl* GetGrid() const;

private:
    // Brings the row map in line with the list after items were added or removed: rows keep the
    // order they had, items that left lose their row, new items get rows at the end.
    void ReconcileRowMap();
    void ResetRowMap();

    ContentItemList* list;
    std::vector<int32_t> rowMap;
    // The item each row showed when the map was last built; lets the map follow list changes.
    std::vector<ContentItem*> rowItems;
    std::vector<int32_t> columnTypes;
    int32_t columnCount = 0;
    int32_t sortColumn = -1;
    bool ascending = true;
    // A child of the grid's cell window: gone with the grid even while the table lives on.
    wxWeakRef<ZKAnimateCtl> statusAnimation;
    wxImage photoIcon;
    wxImage videoIcon;
    int32_t noThumbnailLoading;

    // What a sort works in, kept from one sort to the next so that a large table sorted again reuses
    // the memory instead of having it mapped anew.
    struct SortBuffers
    {
        std::vector<ContentItem*> items;
        std::vector<int32_t> order;
        std::vector<int64_t> numbers;
        // The lowered texts one after the other, where each ends, and views of them.
        std::wstring texts;
        std::vector<size_t> textEnds;
        std::vector<std::wstring_view> textKeys;
    };
    SortBuffers sortBuffers;

    int thumbnailLockDepth = 0;
    bool resumePending = false;
};
