// Drop target of the wizards' thumbnail strip: the dropped items as the source's existing items, shell files allowed.
#pragma once
#include <functional>
#include <wx/dnd.h>

class ContentItemList;

class ThumbnailStripDropTarget : public wxDropTarget {
public:
    // The handler receives the dropped items; the list stays owned by the payload.
    using ItemsHandler = std::function<bool(ContentItemList* items)>;
    explicit ThumbnailStripDropTarget(ItemsHandler handler);
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult result) override;

private:
    ItemsHandler handler;
};
