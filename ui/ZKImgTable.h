// A scrolled table of named images in square cells, one of them selected; a click on a cell
// selects it and tells the parent window.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

// The table's scaled images, in table order; owns them.
typedef std::vector<wxImage> ZKBitmapList;

class ZKImgTable : public wxScrolledWindow
{
public:
    ZKImgTable();
    ZKImgTable(wxWindow* parent, const wxString& folder, wxWindowID id, int columns, int cellSize,
               const wxString& filePattern, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxVSCROLL);
    ~ZKImgTable() override;

    // Refills the table from the folder's image files; an empty pattern keeps the current one.
    void LoadFolder(const wxString& newFolder, const wxString& filePattern = wxString());
    void AddImageFile(const wxString& path);
    void AddBitmap(const wxBitmap& bitmap, const wxString& name);
    void AddImage(const wxImage& image, const wxString& name);
    void SelectItem(int index);
    // Selects the first cell named exactly so; -1 when there is none.
    int FindItem(const wxString& name);
    void RemoveItem(int index);
    void Clear();
    wxString GetSelectedName() const;

    int GetCount() const { return static_cast<int>(images.size()); }
    int GetSelectedIndex() const { return selectedIndex; }
    wxStaticBitmap* GetCell(int index) const;

private:
    void BuildLayout();
    void UpdateVirtualSize();
    wxBitmap ComposeCell(int index, bool selected);
    void Select(int index, wxStaticBitmap* cell);
    void OnClick(wxMouseEvent& event);

    wxString folder;
    int columns = 1;
    int cellSize = 80;
    wxColour backgroundColour = *wxWHITE;
    wxColour selectionColour = wxColour(180, 248, 248);
    wxString filePattern;
    wxGridSizer* grid = nullptr;
    wxStaticBitmap* selectedCell = nullptr;
    int selectedIndex = 0;
    ZKBitmapList images;
    wxString temporaryFile;
    wxBitmap lastCellBitmap;
};
