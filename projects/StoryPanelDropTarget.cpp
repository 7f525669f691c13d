/*
 * Fetches the dragged payload and passes its items to the handler; missing data, an empty list, an
 * unset handler or one that answers false all turn the drop into wxDragNone.
 */
#include "projects/StoryPanelDropTarget.h"

#include "library/ContentItemList.h"
#include "library/VynContentDataObject.h"

StoryPanelDropTarget::StoryPanelDropTarget(ItemsHandler itemsHandler) : wxDropTarget(new VynContentDataObject()), handler(std::move(itemsHandler)) {}

wxDragResult StoryPanelDropTarget::OnData(wxCoord, wxCoord, wxDragResult result)
{
    if (!GetData())
        return wxDragNone;
    ContentItemList* items = static_cast<VynContentDataObject*>(GetDataObject())->GetItems(false, false);
    if (!items || items->GetCount() == 0 || !handler || !handler(items))
        return wxDragNone;
    return result;
}
