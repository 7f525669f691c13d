// Drop target of the story maker's page panel: the source's existing items; shell files are refused.
#pragma once
#include <functional>
#include <wx/dnd.h>

class ContentItemList;

class StoryPanelDropTarget : public wxDropTarget {
public:
    // The handler receives the dropped items; the list stays owned by the payload.
    using ItemsHandler = std::function<bool(ContentItemList* items)>;
    explicit StoryPanelDropTarget(ItemsHandler handler);
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult result) override;

private:
    ItemsHandler handler;
};
