// Shared pieces of the grid tests: a skin of their own (graphics drawn by the tests), a table with the
// columns a details view shows, and items made from real JPEG files.
#pragma once

#include <vector>

#include <wx/colour.h>
#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/string.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "ui/content/ContentListTable.h"
#include "ui/content/ZKGridControl.h"

// The skin section of the test grids, and the solid colours of the test graphics.
extern const wxChar* const kGridSection;
extern const wxColour kRowColour;
extern const wxColour kSelectedRowColour;
extern const wxColour kThumbBackColour;
extern const wxColour kPhotoIconColour;
extern const wxColour kVideoIconColour;
extern const wxColour kSortUpColour;
extern const wxColour kSortDownColour;
extern const wxColour kTitleColour;
constexpr int kRowHeight = 24;
constexpr int kThumbBoxWidth = 40;
constexpr int kThumbBoxHeight = 22;
constexpr int kIconSize = 12;
constexpr int kColumnWidth = 120;

// The folder the test graphics live in; its files may be removed and restored by a test.
wxString GridGraphicsFolder();

// Every column of the base plus what the details views supply: dimensions (width x height, sorted by
// pixel count) and the date taken as text (sorted by parsing the text).
class DetailsTestTable : public ContentListTable
{
public:
    explicit DetailsTestTable(ContentItemList* list, int32_t noThumbnails = 0);
    static const std::vector<int32_t>& AllColumns();

protected:
    wxString GetItemText(ContentItem* item, int32_t typeCode) override;
    double GetItemNumber(ContentItem* item, int32_t typeCode) override;
};

// A grid that records activations and lets the tests reach its drawing.
class TestGrid : public ZKGridControl
{
public:
    explicit TestGrid(wxWindow* parent);
    void OnItemActivated(long index) override;
    void DrawTitle(wxDC& dc, int col) { DrawColLabel(dc, col); }
    std::vector<long> activated;
};

struct PhotoSpec
{
    const char* fileName;  // empty name: a path ending in "/"
    long size;             // -1: unknown
    const char* date;      // empty: no date
    int width;
    int height;
};

// Writes one small JPEG per spec into a new folder and adds a photo item for it (sizes and dates are
// set from the spec, not read, so that ties and unknowns can be arranged).
std::vector<CIPhoto*> AddPhotos(ContentItemList& list, const std::vector<PhotoSpec>& specs);

// A shown frame holding a grid of the test skin over a table of every column.
struct GridFixture
{
    GridFixture();
    ~GridFixture();
    std::vector<ContentItem*> RowItems() const;
    std::vector<ContentItem*> SelectedRowItems() const;
    // The grid's selection as a user makes it, read into the items as the grid's events do.
    void SelectRows(std::initializer_list<int> rows);

    wxFrame* frame;
    TestGrid* grid;
    ContentItemList list;
    DetailsTestTable* table = nullptr;
};

void DrainEvents();
