/*
 * A drop counts only if its data can be fetched, it holds at least one item and the handler takes
 * them; in all other cases the drag source gets wxDragNone.
 */
#include "views/ThumbnailStripDropTarget.h"

#include "library/ContentItemList.h"
#include "library/VynContentDataObject.h"

ThumbnailStripDropTarget::ThumbnailStripDropTarget(ItemsHandler itemsHandler) : wxDropTarget(new VynContentDataObject()), handler(std::move(itemsHandler)) {}

wxDragResult ThumbnailStripDropTarget::OnData(wxCoord, wxCoord, wxDragResult result)
{
    if (!GetData())
        return wxDragNone;
    ContentItemList* items = static_cast<VynContentDataObject*>(GetDataObject())->GetItems(false, true);
    if (!items || items->GetCount() == 0 || !handler || !handler(items))
        return wxDragNone;
    return result;
}
