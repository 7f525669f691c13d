// Drop target of the windows that hand dragged media items to a handler: the wizards' and the movie maker's
// thumbnail strips, the story maker's page panel and the transfer status window. They differ only in
// whether the items arrive as copies (the movie maker and the transfer window) or as the source's own
// items, and in whether files dragged from the file manager count (all but the story panel).
#pragma once
#include <functional>
#include <wx/dnd.h>

class ContentItemList;

class ContentDropTarget : public wxDropTarget
{
public:
    // The handler receives the dropped items, which stay owned by the payload; false refuses the drop.
    using ItemsHandler = std::function<bool(ContentItemList* items)>;

    ContentDropTarget(bool makeCopies, bool allowFiles, ItemsHandler handler);
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult result) override;

private:
    bool makeCopies;
    bool allowFiles;
    ItemsHandler handler;
};
