// The row of thumbnails along a photo wizard frame showing the wizard's items a page at a time. It
// keeps the selection and current item of the list, lets the user drop, add or remove items, choose
// an album and rotate the selected photos, and tells its wizard when the items changed.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "views/ThumbnailStripGeometry.h"

class ContentItem;
class ContentItemList;
class Toolbar;
class ToolItemArray;

constexpr int kStripScrollLeftId = 6126;
constexpr int kStripScrollRightId = 6127;
constexpr int kStripRemoveSelectedId = 6141;
constexpr int kStripChooseAlbumId = 6163;
constexpr int kStripAddFileId = 6165;
constexpr int kStripRemoveAllId = 6169;

class ThumbnailStrip : public wxPanel
{
public:
    ThumbnailStrip(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0,
                   const wxString& name = wxT("ThumbnailStrip"));
    ~ThumbnailStrip() override;

    // The list is not owned; acceptedType 0 any, 1 photos only, 2 videos only.
    void SetItemList(ContentItemList* list, int acceptedType);
    ContentItemList* GetItemList() const { return list; }
    int GetAcceptedType() const { return acceptedType; }
    void Lock() { locked = true; }
    bool IsLocked() const { return locked; }

    int GetToolbarHeight() const;
    int GetThumbnailAreaHeight() const;
    void LoadInstructionBitmap();
    void SetSelection(long index);
    void SelectCurrentItem();
    size_t CountSelected() const;
    void ShowLast(int count);
    long GetFirstShown() const { return firstShown; }
    long GetShownCount() const { return geometry.shownCount; }
    const ThumbnailStripGeometry& GetGeometry() const { return geometry; }
    Toolbar* GetToolbar() const { return toolbar; }

    // Appends dropped items of the accepted kind that the list lacks; false when none came.
    bool AddDroppedItems(ContentItemList* items);
    // What the add-file tool does with the chosen file.
    void AddFile(const wxString& path);
    void RemoveSelectedItems();
    void RemoveAllItems();
    void ScrollLeft();
    void ScrollRight();
    // The list index under a point of the strip, -1 for none.
    long HitTest(const wxPoint& point) const;

protected:
    wxSize DoGetBestSize() const override;

private:
    void ReadSkin();
    void CreateToolbar();
    void UpdateScrollTools();
    void PaintBackground(wxDC& dc);
    void DrawThumbnail(wxDC& dc, ContentItem* item, int x, int y);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnRotate(wxCommandEvent& event);
    void OnChooseAlbum(wxCommandEvent& event);
    void OnAddFile(wxCommandEvent& event);
    void OnUpdateUnlocked(wxUpdateUIEvent& event);
    void RemoveItemAt(long index);
    void NotifyItemsChanged();
    void NotifyParent(wxEventType type, long index);
    bool Accepts(const ContentItem* item) const;

    ContentItemList* list;
    int acceptedType;
    bool locked;
    wxString section;
    wxBitmap normalFrame;
    wxBitmap selectedFrame;
    wxBitmap focusedFrame;
    wxBitmap instruction;
    wxString instructionFile;
    wxBitmap backgroundLeft;
    wxBitmap backgroundMiddle;
    wxBitmap backgroundRight;
    int marginLeft;
    int marginRight;
    int marginTop;
    int marginBottom;
    wxSize largestPicture;
    int stripHeight;
    ThumbnailStripGeometry geometry;
    long firstShown;
    ToolItemArray* tools;
    ToolItemArray* toolbarTools;
    Toolbar* toolbar;
    wxWindow* scrollLeftTool;
    wxWindow* scrollRightTool;
};
