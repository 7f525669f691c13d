// The one cell renderer of the content list grids: skin cell backgrounds, thumbnails and type icons,
// the status animation, and texts shortened with "..." where they do not fit.
#pragma once

#include <wx/bitmap.h>
#include <wx/grid.h>

class DetailViewRenderer : public wxGridCellStringRenderer
{
public:
    DetailViewRenderer() = default;

    // A graphic that is not loaded (IsOk false) is simply not drawn.
    void SetGraphics(const wxBitmap& background, const wxBitmap& selectedBackground,
                     const wxBitmap& focusedBackground, const wxBitmap& thumbnailBackground);

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override;

    // The text cut at the end, followed by as much of "..." as fits; unchanged when it fits already.
    static wxString ShortenToWidth(wxDC& dc, const wxString& text, int width);

    const wxBitmap& GetBackground() const { return background; }
    const wxBitmap& GetSelectedBackground() const { return selectedBackground; }
    const wxBitmap& GetThumbnailBackground() const { return thumbnailBackground; }

private:
    void DrawImageCell(wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col);
    void DrawAnimationCell(wxGrid& grid, const wxRect& rect, int row, int col);
    void DrawTextCell(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                      int col, bool isSelected);

    wxBitmap selectedBackground;
    wxBitmap background;
    // Kept for the skin's sake; cells never draw it.
    wxBitmap focusedBackground;
    wxBitmap thumbnailBackground;
};
