// The strip of a movie project's frames at the bottom of the movie maker: framed thumbnails of photos,
// clips and text slides with small transition slots between them. A click or the arrow keys select,
// dragging a photo, clip or slide moves it with its transition, and library items dropped on it become
// new frames.
#pragma once
#include <cstdint>
#include <vector>
#include <wx/bitmap.h>
#include <wx/dnd.h>
#include <wx/scrolwin.h>
#include "library/ContentDropTarget.h"
#include "library/ItemRef.h"
#include "movie/MMContentItems.h"

class MMContentItemBase;
class MMFrameList;
class MovieMakerThumbnailStrip;

wxDECLARE_EVENT(EVT_MOVIESTRIP_SELECTED, wxCommandEvent);
wxDECLARE_EVENT(EVT_MOVIESTRIP_CHANGED, wxCommandEvent);

// The internal drag's payload: a token naming the strip's own pending drag, never an address.
class MovieMakerThumbnailStripDataInternalObject : public wxCustomDataObject
{
public:
    explicit MovieMakerThumbnailStripDataInternalObject(uint64_t token = 0);
    uint64_t GetToken() const;
};

class MovieMakerThumbnailStripDropTargetInternal : public wxDropTarget
{
public:
    explicit MovieMakerThumbnailStripDropTargetInternal(MovieMakerThumbnailStrip* strip);
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult result) override;

private:
    MovieMakerThumbnailStrip* strip;
};

// Library items and files dropped on the strip arrive as copies.
class MovieMakerThumbnailStripDropTarget : public ContentDropTarget
{
public:
    explicit MovieMakerThumbnailStripDropTarget(MovieMakerThumbnailStrip* strip);
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult result) override;

private:
    MovieMakerThumbnailStrip* strip;
    wxPoint dropPoint;
};

class MovieMakerThumbnailStrip : public wxScrolledWindow
{
public:
    MovieMakerThumbnailStrip(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                             const wxString& name);

    void SetItems(MMFrameList* list);
    MMFrameList* GetItems() const { return frames; }
    void RefreshItems();
    void NotifyItemsChanged();

    // Window coordinates; -1 for none.
    int ItemAt(const wxPoint& point) const;
    // Where a drop at the point inserts: -1 for the end.
    int DropIndex(const wxPoint& point) const;
    wxRect SlotRect(int index) const;

    // The reorder of an internal drag; false when the token is not this strip's pending drag.
    bool DropInternal(uint64_t token, const wxPoint& point);
    // Library items (owned by the caller) at the drop point.
    bool DropMedia(ContentItemList* items, const wxPoint& point);
    // Starts the internal drag of the current element and its transition; false when there is none.
    bool BeginInternalDrag(uint64_t& token);
    void EndInternalDrag();

private:
    void OnPaint(wxPaintEvent& event);
    void OnErase(wxEraseEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnSize(wxSizeEvent& event);
    void UpdateScrollBars();
    void ScrollIntoView();
    void Post(wxEventType type, int id);
    void RunDrag();

    MMFrameList* frames = nullptr;
    int stripHeight = 0;
    int gap = 6;
    int frameTop = 6;
    wxSize frameSize{0, 0};
    wxSize transitionSize{50, 40};
    int marginLeft = 7, marginRight = 7, marginTop = 7, marginBottom = 5;
    int controlAreaHeight = 30;
    bool dragArmed = false;
    wxSize thumbnailBox{0, 0};
    wxBitmap normalFrame, selectedFrame, transitionNormal, transitionSelected, instruction, backLeft, backRight,
        backMiddle, playButton;
    // The pending internal drag: its token and the two elements it carries.
    uint64_t pendingToken = 0;
    std::vector<CountedRef<MMContentItemBase>> pendingPair;
};
