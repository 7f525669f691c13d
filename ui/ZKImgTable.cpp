/*
 * Shows images as a scrolled grid of static bitmaps, with a parallel list holding the scaled
 * images. An index means the same item in the grid and in the list, so both must change together.
 * LoadFolder empties the table, adds the sorted files through AddImageFile and AddImage, then
 * updates the scroll area and selects the first cell. ComposeCell draws a cell in its plain or
 * selected look, and Select uses it to redraw the old and the new selection. A click runs through
 * OnClick to SelectItem and then queues a notice to the parent.
 */
#include "ui/ZKImgTable.h"

#include <wx/dcmemory.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "app/common/FileOperations.h"
#include "app/common/ImageUtils.h"
#include "app/common/ProgramEvents.h"
#include "app/common/SpecialFolders.h"

// Leaves grid null, so AddImage, FindItem and GetCell do nothing useful on such a table.
ZKImgTable::ZKImgTable() = default;

ZKImgTable::ZKImgTable(wxWindow* parent, const wxString& folder, wxWindowID id, int columns, int cellSize,
                       const wxString& filePattern, const wxPoint& pos, const wxSize& size, long style)
    : folder(folder), columns(columns > 0 ? columns : 1), cellSize(cellSize), filePattern(filePattern)
{
    Create(parent, id, pos, size, style, wxT("panel"));
    // Must be set before BuildLayout, which may load the folder and compose cells through this
    // file.
    temporaryFile = JoinPath(GetUserDataFolder(), wxT("Temp.png"));
    SetBackgroundColour(*wxWHITE);
    BuildLayout();
    CentreOnParent();
    Bind(wxEVT_LEFT_DOWN, &ZKImgTable::OnClick, this);
}

ZKImgTable::~ZKImgTable() = default;

void ZKImgTable::BuildLayout()
{
    auto* box = new wxBoxSizer(wxVERTICAL);
    // Zero rows lets the grid grow downwards as cells are added to the fixed number of columns.
    grid = new wxGridSizer(0, columns, 3, 3);
    box->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizer(box);
    if (!folder.empty())
        LoadFolder(folder);
}

// Takes the scroll area from the sizer's minimum size, so it must run after cells are added or
// removed. AddImage and AddImageFile leave it to the caller, which lets LoadFolder do it once for
// a whole folder. One scroll unit is one pixel, and the view returns to the top.
void ZKImgTable::UpdateVirtualSize()
{
    if (!GetSizer())
        return;
    SetVirtualSize(GetSizer()->GetMinSize());
    SetScrollRate(1, 1);
    Layout();
    Scroll(0, 0);
}

void ZKImgTable::LoadFolder(const wxString& newFolder, const wxString& pattern)
{
    Clear();
    // Clear drops the selected cell but not its index, so the index is reset here.
    selectedIndex = 0;
    folder = newFolder;
    if (!pattern.empty())
        filePattern = pattern;
    if (folder.empty())
        return;
    wxArrayString names;
    wxDir dir(folder);
    // A folder that cannot be opened gives no names and leaves the table empty.
    if (dir.IsOpened()) {
        wxString name;
        for (bool more = dir.GetFirst(&name, filePattern, wxDIR_FILES); more; more = dir.GetNext(&name))
            names.Add(name);
    }
    // Directory listing order is not guaranteed; sorting gives the table a stable one.
    names.Sort();
    for (const wxString& name : names)
        AddImageFile(JoinPath(folder, name));
    UpdateVirtualSize();
    if (!images.empty())
        SelectItem(0);
}

void ZKImgTable::AddImageFile(const wxString& path)
{
    wxImage image;
    {
        // A file that is no image still gets its cell; the toolkit's complaint is not shown.
        wxLogNull quiet;
        image.LoadFile(path, wxBITMAP_TYPE_ANY);
    }
    AddImage(image, path);
}

void ZKImgTable::AddBitmap(const wxBitmap& bitmap, const wxString& name)
{
    AddImage(bitmap.IsOk() ? bitmap.ConvertToImage() : wxImage(), name);
    UpdateVirtualSize();
}

// An invalid image is stored as an empty one and still gets a cell, which keeps list and grid in
// step.
void ZKImgTable::AddImage(const wxImage& image, const wxString& name)
{
    if (!grid)
        return;
    wxImage scaled;
    if (image.IsOk()) {
        // The box is 6 pixels smaller than the cell: a cell of 80 gives 74, leaving 3 on each side
        // for an image that fills it.
        const wxSize fitted = FitSize(image.GetWidth(), image.GetHeight(), cellSize - 6, cellSize - 6, true);
        if (fitted.x > 0 && fitted.y > 0)
            scaled = image.Scale(fitted.x, fitted.y, wxIMAGE_QUALITY_NORMAL);
    }
    // Stored first because ComposeCell reads the image from the list by its index.
    images.push_back(scaled);
    const wxBitmap cellBitmap = ComposeCell(static_cast<int>(images.size()) - 1, false);
    if (!cellBitmap.IsOk())
        return;
    // The item's name lives in the window name, where FindItem and GetSelectedName read it. For
    // items loaded from files it is the path.
    auto* cell = new wxStaticBitmap(this, wxID_STATIC, cellBitmap, wxDefaultPosition, wxDefaultSize, 0, name);
    grid->Add(cell, 0, wxALIGN_CENTER | wxALL, 5);
    // Mouse events do not travel up from a child window, so the cell needs its own binding besides
    // the table's.
    cell->Bind(wxEVT_LEFT_DOWN, &ZKImgTable::OnClick, this);
}

// Returns an invalid bitmap for an index outside the list or a cell size of 0 or less; callers
// check for that.
wxBitmap ZKImgTable::ComposeCell(int index, bool selected)
{
    if (index < 0 || index >= static_cast<int>(images.size()) || cellSize <= 0)
        return wxBitmap();
    wxBitmap bitmap(cellSize, cellSize);
    {
        // The scope releases the bitmap from the device context before it is saved below.
        wxMemoryDC dc(bitmap);
        const wxColour fill = selected ? selectionColour : backgroundColour;
        dc.SetBackground(wxBrush(fill));
        dc.SetBrush(wxBrush(fill));
        dc.Clear();
        dc.SetPen(wxPen(*wxBLACK, 1));
        dc.DrawRectangle(0, 0, cellSize, cellSize);
        // The image is centred: in a cell of 80, one of 74 by 50 is drawn at 3, 15. An empty image
        // leaves just the bordered fill.
        const wxImage& image = images[index];
        if (image.IsOk())
            dc.DrawBitmap(wxBitmap(image), (cellSize - image.GetWidth()) / 2, (cellSize - image.GetHeight()) / 2, true);
    }
    lastCellBitmap = bitmap;
    // The shown cell is the one read back from the scratch file; without the file the
    // composed bitmap serves as it is.
    wxLogNull quiet;
    if (!temporaryFile.empty() && bitmap.SaveFile(temporaryFile, wxBITMAP_TYPE_PNG)) {
        wxBitmap readBack(temporaryFile, wxBITMAP_TYPE_PNG);
        if (readBack.IsOk())
            return readBack;
    }
    return bitmap;
}

// Gives null for an index outside the grid, which makes SelectItem and RemoveItem ignore it.
wxStaticBitmap* ZKImgTable::GetCell(int index) const
{
    if (!grid || index < 0 || index >= static_cast<int>(grid->GetItemCount()))
        return nullptr;
    return dynamic_cast<wxStaticBitmap*>(grid->GetItem(static_cast<size_t>(index))->GetWindow());
}

void ZKImgTable::Select(int index, wxStaticBitmap* cell)
{
    // The old cell is redrawn plain while selectedIndex still names its image, so this must
    // precede the assignments below. Selecting the same cell again ends with it marked.
    if (selectedCell) {
        const wxBitmap plain = ComposeCell(selectedIndex, false);
        if (plain.IsOk())
            selectedCell->SetBitmap(plain);
    }
    selectedIndex = index;
    selectedCell = cell;
    const wxBitmap marked = ComposeCell(index, true);
    if (marked.IsOk() && cell)
        cell->SetBitmap(marked);
}

void ZKImgTable::SelectItem(int index)
{
    wxStaticBitmap* cell = GetCell(index);
    if (cell)
        Select(index, cell);
}

int ZKImgTable::FindItem(const wxString& name)
{
    if (!grid)
        return -1;
    for (size_t i = 0; i < grid->GetItemCount(); ++i) {
        wxWindow* window = grid->GetItem(i)->GetWindow();
        if (window && window->GetName() == name) {
            SelectItem(static_cast<int>(i));
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ZKImgTable::RemoveItem(int index)
{
    wxStaticBitmap* cell = GetCell(index);
    if (!cell)
        return;
    // The pointer is cleared before the cell is destroyed, so a later Select cannot touch a dead
    // window. No cell is selected then, though the index reads 0; GetSelectedName returns an empty
    // string.
    if (index == selectedIndex) {
        selectedIndex = 0;
        selectedCell = nullptr;
    } else if (selectedCell && index < selectedIndex) {
        // The selected cell moves up one place; its index follows it.
        --selectedIndex;
    }
    // Detach just takes the cell out of the sizer, so the window is destroyed separately. Erasing
    // the image at the same index keeps the list matched to the grid.
    grid->Detach(cell);
    cell->Destroy();
    images.erase(images.begin() + index);
    UpdateVirtualSize();
}

void ZKImgTable::Clear()
{
    if (grid) {
        while (grid->GetItemCount() > 0) {
            // The window is fetched first because Detach discards the sizer item that holds it.
            // The cast picks the index overload of GetItem, as a plain 0 could also be a null
            // pointer.
            wxWindow* window = grid->GetItem(static_cast<size_t>(0))->GetWindow();
            grid->Detach(0);
            if (window)
                window->Destroy();
        }
    }
    images.clear();
    selectedCell = nullptr;
}

wxString ZKImgTable::GetSelectedName() const
{
    return selectedCell ? selectedCell->GetName() : wxString();
}

void ZKImgTable::OnClick(wxMouseEvent& event)
{
    // The handler is also bound to the table itself; a click between cells gives no static bitmap
    // here and is just passed on.
    auto* cell = dynamic_cast<wxStaticBitmap*>(event.GetEventObject());
    if (cell && grid) {
        for (size_t i = 0; i < grid->GetItemCount(); ++i) {
            if (grid->GetItem(i)->GetWindow() != cell)
                continue;
            SelectItem(static_cast<int>(i));
            if (GetParent()) {
                // Allocated on the heap because wxQueueEvent takes ownership and delivers it
                // later, after this handler has returned. The selection is made first so that the
                // notice carries the new name.
                auto* notice = new wxCommandEvent(EVT_ALBUM_SELECTED, GetId());
                notice->SetString(GetSelectedName());
                notice->SetEventObject(this);
                wxQueueEvent(GetParent()->GetEventHandler(), notice);
            }
            break;
        }
    }
    event.Skip();
}
