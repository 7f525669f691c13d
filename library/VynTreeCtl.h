// The owner-drawn navigation tree on the left of the main window: source rows with their albums below
// and static group labels between them. It draws everything from skin bitmaps, fonts and colours,
// scrolls by whole rows, accepts dropped media items and reports what the user does to its parent.
// It knows a source only as the pointer bound to its row; the controller fills it.
#pragma once
#include <memory>
#include <vector>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dnd.h>
#include <wx/event.h>
#include <wx/font.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "ui/KeptSize.h"
#include "ui/SkinDocument.h"

class ContentItemList;
class VynContentDataObject;
class VynNode;
class VynTreeCtl;
class wxDC;

// One row of the tree, owned by the control.
class VynTreeItem {
public:
    VynTreeItem(const wxString& text, VynTreeItem* parentItem);
    ~VynTreeItem();
    VynTreeItem(const VynTreeItem&) = delete;
    VynTreeItem& operator=(const VynTreeItem&) = delete;

    const wxString& GetLabel() const { return label; }
    int GetLevel() const { return level; }
    bool IsLabel() const { return labelRow; }
    bool IsSelected() const { return selected; }
    bool IsTransferTarget() const { return transferTarget; }
    bool IsBusy() const { return busy; }
    bool IsLoggedIn() const { return loggedIn; }
    bool IsExpanded() const { return expanded; }
    bool IsHovered() const { return hovered; }
    const wxBitmap& GetIcon() const { return icon; }
    VynNode* GetNode() const { return node; }
    VynTreeItem* GetParent() const { return parent; }
    VynTreeItem* GetFirstChild() const { return firstChild; }
    VynTreeItem* GetNext() const { return next; }
    int CountChildren() const;

private:
    friend class VynTreeCtl;

    wxString label;
    int level;
    bool labelRow = false;
    bool selected = false;
    bool transferTarget;
    bool busy = false;
    bool loggedIn = true;
    bool expanded = false;
    bool hovered = false;
    wxBitmap icon;
    VynTreeItem* parent;
    VynTreeItem* firstChild = nullptr;
    VynTreeItem* next = nullptr;
    VynNode* node = nullptr;
};

// Sent synchronously to the control's parent; the event object is the control, the id its id.
class VynTreeCtlEvent : public wxNotifyEvent {
public:
    VynTreeCtlEvent(wxEventType type = wxEVT_NULL, int id = 0, VynTreeItem* row = nullptr,
                    ContentItemList* dropped = nullptr)
        : wxNotifyEvent(type, id), item(row), items(dropped)
    {
    }
    wxEvent* Clone() const override { return new VynTreeCtlEvent(*this); }

    VynTreeItem* GetItem() const { return item; }
    // The dropped items (owned by the drop payload, valid while the event is handled).
    ContentItemList* GetItems() const { return items; }

private:
    VynTreeItem* item;
    ContentItemList* items;
};

wxDECLARE_EVENT(EVT_TREE_ITEM_SELECTED, VynTreeCtlEvent);
wxDECLARE_EVENT(EVT_TREE_STATUS_CLICKED, VynTreeCtlEvent);
wxDECLARE_EVENT(EVT_TREE_ITEMS_DROPPED, VynTreeCtlEvent);

class VynTreeDropTarget : public wxDropTarget {
public:
    explicit VynTreeDropTarget(VynTreeCtl* control);

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    void OnLeave() override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

    // The second half of a drop, once the payload holds what arrived.
    wxDragResult Deliver(wxCoord y, wxDragResult suggested);
    VynContentDataObject* GetPayload() const;

private:
    VynTreeCtl* tree;
};

class VynTreeCtl : public wxWindow {
public:
    static constexpr int kSideMargin = 10;
    static constexpr int kHoverTimerId = 1001;
    static constexpr int kHoverDelayMs = 200;

    VynTreeCtl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
    ~VynTreeCtl() override;

    bool SetRowBitmaps(const wxString& leftFile, const wxString& midFile, const wxString& rightFile);
    void SetLabelBitmaps(const wxString& leftFile, const wxString& middleFile, const wxString& rightFile);
    void SetSourceFont(const SkinFontSpec& spec);
    void SetAlbumFont(const SkinFontSpec& spec);
    void SetLabelFont(const SkinFontSpec& spec);
    void SetBackground(const wxColour& colour);
    void SetAlbumFocusColour(const wxColour& colour);
    void SetVerticalMargin(int margin);
    void SetStaticMargin(int margin);

    VynTreeItem* AppendLabelItem(const wxString& text);
    // Null when the parent is an album row.
    VynTreeItem* AppendItem(const wxString& text, VynTreeItem* parent = nullptr, int position = -1);
    void DeleteItem(VynTreeItem* item);
    void DeleteAllItems();
    void Expand(VynTreeItem* item);
    bool IsExpanded(const VynTreeItem* item) const { return item && item->expanded; }
    void SelectItem(VynTreeItem* item);
    bool SetItemImage(VynTreeItem* item, const wxString& file);
    void SetItemBusy(VynTreeItem* item, bool flag);
    void SetItemLoggedIn(VynTreeItem* item, bool flag);
    void SetItemDropTarget(VynTreeItem* item, bool flag);
    void SetItemNode(VynTreeItem* item, VynNode* node);
    VynNode* GetItemNode(const VynTreeItem* item) const { return item ? item->node : nullptr; }
    VynTreeItem* GetSelectedItem() const;
    VynTreeItem* GetFirstChild(const VynTreeItem* item) const;
    VynTreeItem* GetRoot() const { return root.get(); }
    // The top-level row bound to the source, or null.
    VynTreeItem* FindNodeItem(const VynNode* node) const;

    // Geometry, in client pixels of the current scroll position.
    VynTreeItem* HitTest(int y) const;
    int GetRowHeight(const VynTreeItem* item) const;
    int GetContentHeight() const { return contentHeight; }
    int GetScrollOffset() const { return scrollOffset; }
    void ScrollTo(int position);
    int GetSourceRowHeight() const { return sourceRowHeight; }
    int GetAlbumRowHeight() const { return albumRowHeight; }
    int GetExpanderWidth() const { return expanderWidth; }
    int GetStatusWidth() const { return statusWidth; }
    // The frame indices a row is drawn with; -1 where the row has no such part.
    int GetExpanderFrame(const VynTreeItem* item) const;
    int GetStatusFrame(const VynTreeItem* item) const;
    bool IsHoverPending() const { return hoverTimer.IsRunning(); }

    void Relayout();
    // Everything the paint handler shows, into any device context of the client's size.
    void Draw(wxDC& dc, const wxSize& client);
    void HoverRowAt(int y);
    void ClearHover();

protected:
    wxSize DoGetBestSize() const override;

private:
    void Send(wxEventType type, VynTreeItem* item, ContentItemList* items = nullptr);
    void ClearSelection(VynTreeItem* parent);
    VynTreeItem* FindSelected(VynTreeItem* parent) const;
    void ClearHoverFlags(VynTreeItem* parent);
    // The row tops of the visible rows in order, with their rows.
    template <typename Visit>
    void WalkVisible(Visit visit) const;
    int SnapOffset(int position) const;
    void ClearTip();
    bool InStatusIcon(int x) const;

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnHoverTimer(wxTimerEvent& event);

    void PaintLabelRow(wxDC& dc, const VynTreeItem* item, int y, int width);
    void PaintSourceRow(wxDC& dc, const VynTreeItem* item, int y, int width);
    void PaintAlbumRow(wxDC& dc, const VynTreeItem* item, int y, int width);

    std::unique_ptr<VynTreeItem> root;
    wxColour background{219, 219, 219};
    wxColour albumFocus{125, 125, 125};
    wxColour hoverText{255, 0, 0};
    wxColour sourceText{0, 0, 0};
    wxColour sourceTextSelected{0, 0, 0};
    wxColour albumText{0, 0, 0};
    wxColour albumTextSelected{0, 0, 0};
    wxColour labelText{0, 0, 0};
    wxColour labelShadow{255, 255, 255};
    wxBitmap leftStrip;
    wxBitmap midStrip;
    wxBitmap rightStrip;
    std::vector<wxBitmap> expanderFrames;
    std::vector<wxBitmap> backgroundFrames;
    std::vector<wxBitmap> statusFrames;
    wxBitmap labelLeft;
    wxBitmap labelMiddle;
    wxBitmap labelRight;
    wxFont sourceFont;
    wxFont albumFont;
    wxFont labelFont;
    int verticalMargin = 4;
    int staticMargin = 8;
    int albumRowHeight = 16;
    int sourceRowHeight = 0;
    int labelBitmapHeight = 0;
    int expanderWidth = 0;
    int backgroundWidth = 0;
    int statusWidth = 0;
    int contentHeight = 0;
    int scrollOffset = 0;
    KeptSize clientSize;
    wxTimer hoverTimer;
    int hoverY = 0;
    bool transferTipShown = false;

    wxDECLARE_EVENT_TABLE();
};
