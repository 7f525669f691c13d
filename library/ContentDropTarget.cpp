/*
 * Turns a drop into a call of the handler with the payload's items, and answers wxDragNone when
 * there is no data, no item or no consent from the handler.
 */
#include "library/ContentDropTarget.h"

#include "library/ContentItemList.h"
#include "library/VynContentDataObject.h"

ContentDropTarget::ContentDropTarget(bool copies, bool files, ItemsHandler itemsHandler)
    : wxDropTarget(new VynContentDataObject()), makeCopies(copies), allowFiles(files), handler(std::move(itemsHandler))
{
}

wxDragResult ContentDropTarget::OnData(wxCoord, wxCoord, wxDragResult result)
{
    // GetData must come first: it fills the data object that GetItems reads.
    if (!GetData())
        return wxDragNone;
    ContentItemList* items = static_cast<VynContentDataObject*>(GetDataObject())->GetItems(makeCopies, allowFiles);
    if (!items || items->GetCount() == 0 || !handler || !handler(items))
        return wxDragNone;
    return result;
}
