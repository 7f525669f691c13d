// Drop target of the movie maker's thumbnail strip: copies of the dropped items, shell files allowed.
#pragma once
#include <functional>
#include <wx/dnd.h>

class ContentItemList;

class MovieMakerThumbnailStripDropTarget : public wxDropTarget {
public:
    // The handler receives the dropped items; the list stays owned by the payload.
    using ItemsHandler = std::function<bool(ContentItemList* items)>;
    explicit MovieMakerThumbnailStripDropTarget(ItemsHandler handler);
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult result) override;

private:
    ItemsHandler handler;
};
