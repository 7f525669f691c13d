// The photo grid: the items of a list as framed thumbnails, row by row, filled in by the list's
// loader. It keeps the list's selection and current item in step with mouse and keys, drags the
// selected items, rotates them, follows a size slider and can show only what a date filter accepts.
#pragma once
#include <array>
#include <vector>

#include <wx/region.h>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

#include "ui/KeptSize.h"
#include "ui/OpaqueWindow.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/content/ControlBase.h"
#include "views/CellSurfaceArena.h"
#include "views/ScaledThumbnailCache.h"
#include "views/ShownGridCells.h"
#include "views/ThumbnailGridGeometry.h"

class ContentItem;
class TimeLineFilterControl;
class VynContentDataObject;
class ZKSlider;
class ZKSliderEvent;

constexpr int kThumbnailSizeSliderId = 6128;
constexpr int kRotateLeftId = 6102;
constexpr int kRotateRightId = 6103;
constexpr int kDeletePhotosId = 6141;

class ThumbnailControl : public wxScrolledWindow, public ControlBase, public OpaqueWindow
{
public:
    ThumbnailControl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxVSCROLL | wxBORDER_NONE,
                     const wxString& name = wxT("ThumbnailControl"));
    ~ThumbnailControl() override;

    void SetContentNode(ContentItemList* list) override;
    void OnContentNodeChanged() override;
    void CreateTools(Toolbar* topToolbar, Toolbar* bottomToolbar, wxWindow* notifySink,
                     wxObjectEventFunction sinkHandler) override;
    void InstallContextMenus() override;
    void RefreshView() override;
    wxSize GetClientSize() const override;

    void SetFilter(TimeLineFilterControl* filter);
    TimeLineFilterControl* GetFilter() const { return filter; }
    void SetViewRect(int x, int y, int width, int height);
    long GetVisibleCount() const;
    long PositionToIndex(long position) const;
    long IndexToPosition(long index) const;
    void EnableDrag(bool enable) { dragEnabled = enable; }
    bool IsDragEnabled() const { return dragEnabled; }

    // The cell rectangle of a position in scrolled window coordinates.
    wxRect GetCellRect(long position) const;
    // The position under a client point, -1 for none.
    long HitTest(const wxPoint& point) const;
    const ThumbnailGridGeometry& GetGeometry() const { return geometry; }
    // Every selected item of the list, shown or not, as a drag payload (owned by the caller).
    VynContentDataObject* MakeDragPayload() const;
    void Recompute();
    void PublishStatus();
    // What a repaint draws: the cells that show at the scroll position, and the background around them.
    // A paint composes a few new cells at most (each costs some milliseconds): the others show their frame,
    // or what they showed before, until the next paints, which follow at once.
    void DrawCells(wxDC& dc);
    static constexpr int kMaxCellsComposedPerPaint = 12;
    int CellsComposedInLastPaint() const { return composedThisPaint; }
    // How often a skin frame has been tiled for a cell since the grid was made.
    long CellFramesDrawn() const { return cellFramesDrawn; }
    bool HasCellsLeftToCompose() const { return cellsDeferred; }
    // How many cells paints have drawn as they should show since the grid was made (cells left for a later
    // paint not counted).
    long CellsBlitted() const { return cellsBlitted; }
    // How many composed cells the grid keeps for the next paints, and the blocks of memory that hold them.
    size_t KeptCellSurfaces() const { return arena.LiveSurfaces(); }
    size_t KeptCellBlocks() const { return arena.BlockCount(); }

protected:
    wxSize DoGetBestSize() const override;

private:
    void ReadSkin(const wxString& section);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnItemImageLoaded(wxCommandEvent& event);
    void OnSizeSlider(ZKSliderEvent& event);
    void OnRotateLeft(wxCommandEvent& event);
    void OnRotateRight(wxCommandEvent& event);
    void OnNodeContentChanged(wxCommandEvent& event);

    // What a cell would show now: its picture, look and title.
    struct CellState
    {
        const wxImage* picture = nullptr;
        bool loaded = false;
        wxSize fitted;
        bool hasThumbnail = false;
        bool unreadable = false;
        int look = 0;
        // Pointing at the grid's or the item's own values: a paint asks for every shown cell, and copies
        // of the two cost more than the rest of the question.
        const wxColour* background = nullptr;
        const wxString* title = nullptr;
    };
    struct ComposedCell;
    // `composed`: what the grid keeps of the item's cell, if anything (its fitted size is taken when it is
    // of the same picture).
    CellState StateOf(const ContentItem* item, long index, const wxImage* picture, const ComposedCell* composed) const;
    bool IsComposedFrom(const ComposedCell& composed, const CellState& state, const wxSize& cell) const;
    // Repaints the cells that would not show what they show now (all of them after a scroll or resize).
    void RefreshChangedCells();
    // Where the view stands for a paint: asked of the toolkit once, not for every cell.
    struct PaintView
    {
        wxPoint start;
        wxSize client;
        long visible = 0;
    };
    PaintView CurrentView() const;
    // The toolkit's client size, asked again only when what it depends on changes (the window's size, its
    // scroll ranges and pages, a size event, the theme): until the window is laid out the toolkit works it
    // out from the theme's scroll bar sizes every time, through style look-ups that cost a paint of
    // unchanged cells about as much as all its planning.
    wxSize ViewClientSize() const;
    struct ClientSizeSource
    {
        wxSize size;
        std::array<int, 4> scrolls{};
        bool operator==(const ClientSizeSource& other) const { return size == other.size && scrolls == other.scrolls; }
    };
    mutable ClientSizeSource clientSizeSource;
    mutable wxSize keptClientSize;
    mutable bool clientSizeKnown = false;
    // A paint first looks up every cell it shows, then draws them: the look-ups read items and kept cells
    // the blits have pushed out of the cache, and done together their reads overlap instead of waiting
    // one by one between blits.
    struct CellPlan
    {
        ContentItem* item = nullptr;
        long position = -1;
        long index = -1;
        wxRect cell;
        wxRect onScreen;
        // Outside what the toolkit asked to paint: left as it is on the screen.
        bool kept = false;
        CellState state;
        ComposedCell* composed = nullptr;
        bool same = false;
        // To be composed by a later paint: this one has composed its share.
        bool deferred = false;
    };
    // False for a position that shows no cell (the cells after it show none either).
    bool PlaceCell(long position, const PaintView& view, ContentItem* const* items, size_t count, CellPlan& plan);
    // Plans the cells from `first` on that show, `most` of them at most, into `plans`; their count.
    size_t PlanCells(long first, const PaintView& view, size_t most);
    // `context` is the DC's own cairo context where it draws a logical unit to a pixel, else null.
    void DrawPlannedCell(wxDC& dc, cairo_t* context, const CellPlan& plan);
    // The first `count` plans, drawn.
    void DrawPlannedCells(wxDC& dc, cairo_t* context, size_t count);
    // The composed bitmap's pixels moved into the arena (kept as the bitmap where they cannot be).
    void Keep(ComposedCell& composed, wxBitmap& bitmap);
    void DrawComposed(wxDC& dc, cairo_t* context, ComposedCell& composed, const wxPoint& at);
    // Frame, picture and title of an item's cell; look 0 plain, 1 selected, 2 current.
    void ComposeCell(wxBitmap& target, const ContentItem* item, const wxImage* picture, int look,
                     const wxSize& fitted, bool unreadable);
    // The background and frame of a cell of that look, with its top left corner at the origin.
    void DrawCellFrame(wxDC& dc, const wxPoint& origin, const wxSize& cell, int look);
    // A cell of that look without picture, drawn once per look and geometry: the frame's edges are
    // tiled from many small pieces, far too many draws to repeat for every cell.
    const wxBitmap& EmptyCell(int look, const wxSize& cell);
    void DrawUnreadableMark(wxDC& dc, const wxRect& box) const;
    void RedrawCell(long position);
    void DeselectShown();
    void SelectPositions(long from, long to);
    void SendCommand(wxEventType type, int value);
    void MoveCurrent(long target, bool control, bool shift);
    wxPoint ViewStartPixels() const;
    int ClientWidth() const;

    ScaledThumbnailCache scaled{wxIMAGE_QUALITY_NORMAL};
    // Each shown cell as last composed and what it was composed from, so a repaint of unchanged
    // cells only blits them.
    struct ComposedCell
    {
        // Its pixels: in the arena, or, where the toolkit does not draw through cairo, a bitmap.
        CellSurface surface;
        wxBitmap bitmap;
        // The bitmap's size, kept beside it: asking the bitmap goes through the toolkit.
        wxSize size;
        // Null, or a picture that had pixels to show (so its data alone tells whether there is one).
        wxImage source;
        // The source's size fitted into a picture box of that side.
        wxSize fitted;
        int fittedBox = 0;
        wxString title;
        wxColour background;
        int look = -1;
        int thumbnailSize = 0;
        bool unreadable = false;
        bool IsOk() const { return surface || bitmap.IsOk(); }
    };
    // Outlives the cells whose pixels it holds.
    CellSurfaceArena arena;
    PaintKeptMap<ComposedCell> cells;
    // The cells of the paint under way, kept for its storage.
    std::vector<CellPlan> plans;
    ShownGridCells shown;
    long cellsBlitted = 0;
    int composedThisPaint = 0;
    bool cellsDeferred = false;
    // Where the cells left for later paints are (window coordinates): only they are painted again.
    wxRect deferredArea;
    struct EmptyCellLook
    {
        wxBitmap bitmap;
        wxColour background;
        int thumbnailSize = 0;
        int margin = 0;
    };
    EmptyCellLook emptyCells[3];
    long cellFramesDrawn = 0;
    KeptSize clientSize;
    // What the toolkit asked a paint to draw; empty outside a paint (then every cell is drawn).
    wxRegion paintRegion;
    // Taken from a cell's place in the scrolled area to draw it where the paint's DC has its origin left
    // at the view's corner; none where the DC's origin moves with the scroll instead.
    wxPoint drawShift;

    ThumbnailGridGeometry geometry;
    BitmapFrame normalFrame;
    BitmapFrame focusedFrame;
    BitmapFrame selectedFrame;
    wxColour normalBackground;
    wxColour focusedBackground;
    wxColour selectedBackground;
    bool showTitles;
    wxFont* titleFont;
    wxColour titleColour;
    bool titleOnTop;
    int titleLeft;
    int titleTop;

    TimeLineFilterControl* filter;
    bool dragEnabled;
    bool dragArmed;
    bool plainClick;
    wxWindow* rotateLeftTool;
    wxWindow* rotateRightTool;
    ZKSlider* sizeSlider;
};
