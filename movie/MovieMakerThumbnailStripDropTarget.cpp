/*
 * Hands the dropped list to the stored handler; the drag keeps its result only when the handler
 * returns true, and otherwise ends as wxDragNone.
 */
#include "movie/MovieMakerThumbnailStripDropTarget.h"

#include "library/ContentItemList.h"
#include "library/VynContentDataObject.h"

MovieMakerThumbnailStripDropTarget::MovieMakerThumbnailStripDropTarget(ItemsHandler itemsHandler) : wxDropTarget(new VynContentDataObject()), handler(std::move(itemsHandler)) {}

wxDragResult MovieMakerThumbnailStripDropTarget::OnData(wxCoord, wxCoord, wxDragResult result)
{
    if (!GetData())
        return wxDragNone;
    ContentItemList* items = static_cast<VynContentDataObject*>(GetDataObject())->GetItems(true, true);
    // Calling an empty std::function would throw, hence the test before the call.
    if (!items || items->GetCount() == 0 || !handler || !handler(items))
        return wxDragNone;
    return result;
}
