// The row of thumbnails along a photo wizard frame showing the wizard's items. It keeps the
// selection and current item of the list, lets the user drop more items on it and remove the
// selected ones, and tells its wizard when the items changed.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

class ContentItemList;

class ThumbnailStrip : public wxPanel
{
public:
    ThumbnailStrip(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0,
                   const wxString& name = wxT("ThumbnailStrip"));

    // The list is not owned; acceptedType 0 any, 1 photos only, 2 videos only.
    void SetItemList(ContentItemList* list, int acceptedType);
    ContentItemList* GetItemList() const { return list; }
    int GetAcceptedType() const { return acceptedType; }
    void Lock() { locked = true; }
    bool IsLocked() const { return locked; }

    int GetToolbarHeight() const { return 0; }
    int GetThumbnailAreaHeight() const;
    void LoadInstructionBitmap();
    void SetSelection(long index);
    size_t CountSelected() const;
    void ShowLast(int count);
    long GetFirstShown() const { return firstShown; }

    // Appends dropped items of the accepted kind that the list lacks; false when none came.
    bool AddDroppedItems(ContentItemList* items);
    void RemoveSelectedItems();
    void RemoveAllItems();
    // The list index under a point of the strip, -1 for none.
    long HitTest(const wxPoint& point) const;

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void NotifyItemsChanged();
    void NotifyParent(wxEventType type, long index);
    bool Accepts(const class ContentItem* item) const;
    int CellWidth() const;
    int CellHeight() const;

    ContentItemList* list;
    int acceptedType;
    bool locked;
    wxString section;
    wxBitmap normalFrame;
    wxBitmap selectedFrame;
    wxBitmap focusedFrame;
    wxBitmap instruction;
    wxString instructionFile;
    int gap;
    long firstShown;
};
