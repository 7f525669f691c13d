// Lays a list of photos out on pages of rows x columns cells and draws one page on any device context:
// the printer's when the toolkit's printer runs it, the preview's paint context otherwise.
#pragma once

#include <vector>
#include <wx/gdicmn.h>
#include <wx/print.h>

class CIPhoto;
class ContentItemList;
class wxDC;

// Where one photo of a page goes: its item index and its rectangle on the device context.
struct PrintCell
{
    long item;
    wxRect rect;
};

class PhotoPrintout : public wxPrintout
{
public:
    PhotoPrintout();
    ~PhotoPrintout() override;

    void SetItems(ContentItemList* list);
    ContentItemList* GetItems() const { return items; }
    void SetGrid(int columnCount, int rowCount);
    int GetColumns() const { return columns; }
    int GetRows() const { return rows; }
    // -1 draws every page; any other value is the one page drawn for whatever page the printer asks.
    void SetSinglePage(int page) { singlePage = page; }
    int GetSinglePage() const { return singlePage; }

    int GetPageCount() const;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* selectionFrom, int* selectionTo) override;
    bool OnPrintPage(int page) override;

    // Draws the photos of the page (counted from 1) inside the margins; photos are loaded as needed.
    void DrawPage(wxDC& dc, int page, int topMargin, int leftMargin);
    // The cells DrawPage fills for a page of the given size, from the photos' sizes as they are known now.
    std::vector<PrintCell> LayoutPage(const wxSize& pageSize, int page, int topMargin, int leftMargin) const;
    // The space kept free around a photo inside its cell: 7 screen pixels in printer pixels.
    wxSize GetInset() const;

    // Gives back the full images this printout loaded (a photo held by someone else stays held).
    void ReleaseImages();
    int CountImagesLoadedHere() const { return static_cast<int>(loadedHere.size()); }

private:
    CIPhoto* PhotoAt(long index) const;
    // Loads the photo's full image when nobody holds it; false when it cannot be read.
    bool Hold(CIPhoto* photo);
    void ReleaseAllBut(long first, long end);

    ContentItemList* items;
    int columns;
    int rows;
    int singlePage;
    std::vector<CIPhoto*> loadedHere;
};
