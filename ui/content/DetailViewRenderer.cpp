/*
 * Paints the cells of a content grid from skin bitmaps, choosing the drawing by the type name the
 * table reports. Draw lays down the background, then an animation cell places a live child
 * control, an image cell draws a thumbnail or icon, and the rest get text. An animation cell whose
 * table value is false falls through to text as well. The image and animation paths look for a
 * ContentListTable behind the grid, while the text path works with any table.
 */
#include "ui/content/DetailViewRenderer.h"

#include <wx/dc.h>

#include "app/common/ImageUtils.h"
#include "ui/content/ContentListTable.h"
#include "ui/ZKAnimateCtl.h"
#include "ui/content/ZKGridControl.h"

namespace {

constexpr int kAnimationIndent = 5;

void TileBitmap(wxDC& dc, const wxBitmap& bitmap, const wxRect& rect)
{
    const int w = bitmap.GetWidth();
    const int h = bitmap.GetHeight();
    // An empty bitmap would make the loop steps zero and the loops endless.
    if (w < 1 || h < 1)
        return;
    wxDCClipper clip(dc, rect);
    // GetBottom and GetRight are the last pixels inside the rectangle, hence the + 1. A tile 40
    // wide in a cell from 0 to 99 is drawn at 0, 40 and 80, and the clipper cuts the last one at
    // the cell's edge.
    for (int y = rect.y; y < rect.GetBottom() + 1; y += h)
        for (int x = rect.x; x < rect.GetRight() + 1; x += w)
            dc.DrawBitmap(bitmap, x, y, true);
}

}  // namespace

void DetailViewRenderer::SetGraphics(const wxBitmap& newBackground,
                                     const wxBitmap& newSelectedBackground,
                                     const wxBitmap& newFocusedBackground,
                                     const wxBitmap& newThumbnailBackground)
{
    background = newBackground.IsOk() ? newBackground : wxBitmap();
    selectedBackground = newSelectedBackground.IsOk() ? newSelectedBackground : wxBitmap();
    focusedBackground = newFocusedBackground.IsOk() ? newFocusedBackground : wxBitmap();
    thumbnailBackground = newThumbnailBackground.IsOk() ? newThumbnailBackground : wxBitmap();
}

wxSize DetailViewRenderer::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int)
{
    // Cell content asks for no space, so sizing a row or column to its content gets nothing from
    // this renderer.
    return wxSize(0, 0);
}

wxGridCellRenderer* DetailViewRenderer::Clone() const
{
    DetailViewRenderer* copy = new DetailViewRenderer;
    copy->SetGraphics(background, selectedBackground, focusedBackground, thumbnailBackground);
    return copy;
}

void DetailViewRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect,
                              int row, int col, bool isSelected)
{
    // The base class fills the cell with its plain colour first, which stays visible where no skin
    // bitmap is set or the bitmap is transparent.
    wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    if (isSelected && selectedBackground.IsOk())
        TileBitmap(dc, selectedBackground, rect);
    else if (!isSelected && background.IsOk())
        TileBitmap(dc, background, rect);

    wxGridTableBase* table = grid.GetTable();
    const wxString typeName = table ? table->GetTypeName(row, col) : wxString();
    if (typeName == wxT("animation")) {
        DrawAnimationCell(grid, rect, row, col);
        if (table && table->GetValueAsBool(row, col))
            return;
    } else if (typeName == wxT("image")) {
        DrawImageCell(grid, dc, rect, row, col);
        return;
    }
    DrawTextCell(grid, attr, dc, rect, row, col, isSelected);
}

// The animation is a real window laid over the grid, not something painted through the device
// context. Painting its cell is therefore what moves, shows or hides it, according to the cell's
// bool value.
void DetailViewRenderer::DrawAnimationCell(wxGrid& grid, const wxRect& rect, int row, int col)
{
    ContentListTable* table = dynamic_cast<ContentListTable*>(grid.GetTable());
    ZKAnimateCtl* animation = table ? table->GetStatusAnimation() : nullptr;
    if (!animation)
        return;
    if (!table->GetValueAsBool(row, col)) {
        if (animation->IsShown())
            animation->Hide();
        return;
    }
    const wxSize size = animation->GetSize();
    const wxPoint logical(rect.x + kAnimationIndent, rect.y + (rect.height - size.GetHeight()) / 2);
    // Cell rectangles are in unscrolled grid coordinates, but a child window is placed relative to
    // the visible area.
    const wxPoint position = grid.CalcScrolledPosition(logical);
    // Moving only when needed: every move repaints the cell, which would call here again.
    if (animation->GetPosition() != position)
        animation->Move(position);
    if (!animation->IsShown())
        animation->Show();
}

void DetailViewRenderer::DrawImageCell(wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col)
{
    // Without a thumbnail background the picture may use the whole cell; with one it is fitted to
    // that bitmap, centred in the cell.
    wxRect box(rect);
    if (thumbnailBackground.IsOk()) {
        box.width = thumbnailBackground.GetWidth();
        box.height = thumbnailBackground.GetHeight();
        box.x = rect.x + (rect.width - box.width) / 2;
        box.y = rect.y + (rect.height - box.height) / 2;
        wxDCClipper clip(dc, rect);
        dc.DrawBitmap(thumbnailBackground, box.x, box.y, true);
    }

    ContentListTable* table = dynamic_cast<ContentListTable*>(grid.GetTable());
    wxGridTableBase* base = grid.GetTable();
    if (!base)
        return;
    wxImage picture;
    if (table)
        table->LockThumbnails();
    // The image still belongs to the item or the table, so what is needed from it is taken into
    // picture before the lock is released.
    const wxImage* value = static_cast<const wxImage*>(base->GetValueAsCustom(row, col, wxT("image")));
    const bool isThumbnail = value && base->GetValueAsBool(row, col);
    if (value && value->IsOk()) {
        if (isThumbnail) {
            const wxSize fitted =
                FitSize(value->GetWidth(), value->GetHeight(), box.width, box.height - 1, false);
            // wxImage cannot be scaled to a side below one pixel, so in a very small cell no
            // picture is drawn.
            if (fitted.GetWidth() >= 1 && fitted.GetHeight() >= 1)
                picture = value->Scale(fitted.GetWidth(), fitted.GetHeight(), wxIMAGE_QUALITY_NORMAL);
        } else {
            // A type icon keeps its own size, and the clipper below cuts it if it is larger than
            // the cell.
            picture = *value;
        }
    }
    if (table)
        table->UnlockThumbnails();
    if (!picture.IsOk())
        return;
    const wxBitmap bitmap(picture);
    wxDCClipper clip(dc, rect);
    dc.DrawBitmap(bitmap, rect.x + (rect.width - bitmap.GetWidth()) / 2,
                  rect.y + (rect.height - bitmap.GetHeight()) / 2, true);
}

void DetailViewRenderer::DrawTextCell(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc,
                                      const wxRect& rect, int row, int col, bool isSelected)
{
    SetTextColoursAndFont(grid, attr, dc, isSelected);
    // Has to follow SetTextColoursAndFont, which sets a text colour of its own.
    if (isSelected)
        if (ZKGridControl* skinned = dynamic_cast<ZKGridControl*>(&grid))
            dc.SetTextForeground(skinned->GetSelectedTextColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

    wxString text = grid.GetCellValue(row, col);
    int hAlign = wxALIGN_LEFT;
    int vAlign = wxALIGN_CENTRE_VERTICAL;
    attr.GetAlignment(&hAlign, &vAlign);

    wxRect textRect(rect);
    if (grid.IsVisible(row, col, true)) {
        text = ShortenToWidth(dc, text, rect.width);
    } else if (attr.GetOverflow()) {
        // A text that is cut by the window edge may run on over empty cells to its right.
        const int textWidth = dc.GetTextExtent(text).GetWidth();
        const int cols = grid.GetNumberCols();
        // Widens the rectangle column by column until the text fits or a filled cell stops it.
        // With a text of 200, a cell of 80 and empty neighbours of 50 and 100, the width grows to
        // 130 and then 230.
        for (int next = col + 1; next < cols && textRect.width < textWidth; ++next) {
            if (!grid.GetTable() || !grid.GetTable()->IsEmptyCell(row, next))
                break;
            textRect.width += grid.GetColSize(next);
        }
    }
    wxDCClipper clip(dc, textRect);
    grid.DrawTextRectangle(dc, text, textRect, hAlign, vAlign);
}

// Returns the text unchanged if it fits, else cuts characters from the end and adds dots.
wxString DetailViewRenderer::ShortenToWidth(wxDC& dc, const wxString& text, int width)
{
    int textWidth = dc.GetTextExtent(text).GetWidth();
    if (textWidth <= width)
        return text;
    wxString kept = text;
    wxString suffix = wxT("...");
    const int suffixWidth = dc.GetTextExtent(suffix).GetWidth();
    // Subtracts each removed character's width instead of measuring the rest again. Ten characters
    // of 10 pixels in a width of 80, with dots 12 wide, shrink to six: 60 + 12 fits, where 70 + 12
    // did not. One character is kept however narrow the cell is.
    while (textWidth + suffixWidth > width && kept.length() > 1) {
        textWidth -= dc.GetTextExtent(kept.Last()).GetWidth();
        kept.RemoveLast();
    }
    // If even that one character leaves too little room, the dots go one by one. The result can
    // still be wider than the cell, and the caller's clipper cuts it.
    while (!suffix.empty() && textWidth + dc.GetTextExtent(suffix).GetWidth() > width)
        suffix.RemoveLast();
    return kept + suffix;
}
