// The video page's default view: a scrolling grid of framed video thumbnails with the file name and
// the duration, the selection and current item kept with mouse and keys, and the small player over
// the current cell that plays the video in place.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/scrolwin.h>

#include "ui/ZKBitmapSizer.h"
#include "ui/content/ControlBase.h"
#include "views/ScaledThumbnailCache.h"
#include "views/VideoGridGeometry.h"

class ContentItem;
class ThumbnailVideoPlayer;
class ZKSlider;
class ZKSliderEvent;

class ThumbnailVideoControl : public wxScrolledWindow, public ControlBase
{
public:
    ThumbnailVideoControl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                          const wxString& name);
    ~ThumbnailVideoControl() override;

    void CreateTools(Toolbar* topToolbar, Toolbar* bottomToolbar, wxWindow* notifySink,
                     wxObjectEventFunction sinkHandler) override;
    void SetContentNode(ContentItemList* list) override;
    void OnContentNodeChanged() override;
    void ShowTools() override;
    void HideTools() override;
    void InstallContextMenus() override;

    ThumbnailVideoPlayer* GetPlayer() const { return player; }
    const VideoGridGeometry& GetGeometry() const { return geometry; }
    void SetThumbnailSize(int size);
    // Places the small player over the current cell (or hides it) and gives it the current item.
    void UpdatePlayer();
    wxString StatusLine() const;
    // Draws the visible cells into a device context (the paint handler's work).
    void DrawCells(wxDC& dc);

protected:
    wxSize DoGetBestSize() const override;

private:
    bool IsCurrentViewOfPage() const;
    int ScrollY() const;
    long HitTest(const wxPoint& point) const;
    void DrawCell(wxDC& dc, long index, const wxRect& cell);
    // Frame, strip with the duration, picture and title of an item's cell; look 0 plain, 1 selected,
    // 2 current.
    void ComposeCell(wxDC& dc, const ContentItem* item, const wxRect& cell, int look, bool playerCovers,
                     const wxBitmap* thumbnail);
    const wxBitmap* ScaledThumbnailOf(ContentItem* item);
    void SetScrollBarsForContent();
    void RefreshCell(long index);
    void MoveCurrent(long newIndex, bool control, bool shift);
    void ConnectPlayerKeys(bool connect);
    void PostActivated(long index);
    void PostToPlayer(int id);

    void OnKeyDown(wxKeyEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnSizeSlider(ZKSliderEvent& event);
    void OnThumbnailLoaded(wxCommandEvent& event);
    void OnNodeContentChanged(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnPlayerCommand(wxCommandEvent& event);
    void OnScroll(wxScrollWinEvent& event);

    VideoGridGeometry geometry;
    ThumbnailVideoPlayer* player = nullptr;
    ZKSlider* sizeSlider = nullptr;
    bool dragArmed = false;
    bool plainClick = false;
    BitmapFrame normalFrame;
    BitmapFrame focusedFrame;
    BitmapFrame selectedFrame;
    wxBitmap normalStrip[3];
    wxBitmap selectedStrip[3];
    wxColour normalBackground;
    wxColour focusedBackground;
    wxColour selectedBackground;
    wxFont titleFont;
    wxColour titleColour;
    wxColour currentTitleColour;
    wxFont durationFont;
    wxColour durationColour;
    ScaledThumbnailCache scaled{wxIMAGE_QUALITY_BILINEAR};
    // Each shown cell as last composed and what it was composed from, so a repaint of unchanged
    // cells only blits them.
    struct ComposedCell
    {
        wxBitmap bitmap;
        wxBitmap thumbnail;
        wxString path;
        wxColour background;
        int32_t duration = 0;
        int look = -1;
        bool playerCovers = false;
    };
    PaintKeptMap<ComposedCell> cells;
};
