// Prints the sticker design onto a label sheet: the sticker on every label of the range, the labels laid out
// by the design's label stock, the sheet placed at the stock's margins plus the user's adjustments.
#pragma once

#include <cstdint>

#include <wx/image.h>
#include <wx/print.h>

#include "projects/StickerTemplate.h"

class StickersPage;

// The sheet of labels as composed at 1000 pixels per inch and scaled by nearest neighbour to width x height,
// made directly at that size (the 1000 ppi sheet is never held): rows first of the result, so a band of rows
// [firstRow, firstRow + rows) can be made on its own. White between and around labels and outside [from, to].
wxImage ComposeStickerSheet(const wxImage& sticker, const StickerTemplate& stock, int from, int to, int width,
                            int height, int firstRow, int rows);
// The plain way, for comparison: the whole 1000 ppi sheet, then the toolkit's scaling.
wxImage ComposeStickerSheetReference(const wxImage& sticker, const StickerTemplate& stock, int from, int to,
                                     int width, int height);
// The sheet's size at 1000 pixels per inch; 0 by 0 for a stock that has no labels.
wxSize StickerSheetSize(const StickerTemplate& stock);

class StickersPrintout : public wxPrintout
{
public:
    StickersPrintout(StickersPage* page, const wxString& title);

    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool OnPrintPage(int page) override;

    // Why the last page was not printed (empty after a printed page).
    const wxString& GetFailure() const { return failure; }

    int32_t From = 1;
    int32_t To = 1;
    int32_t LeftAdjust = 0;
    int32_t TopAdjust = 0;

private:
    StickersPage* page;
    wxString failure;
};
