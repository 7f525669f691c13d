/*
 * Turns a drop on a content view into a queued transfer. OnData first pulls the dragged data into
 * the payload, then TakeDroppedItems copies the items out and hands them to the view, which passes
 * them to its list's owner.
 */
#include "ui/content/ControlBaseDropTarget.h"

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynContentDataObject.h"
#include "ui/content/ControlBase.h"

ControlBaseDropTarget::ControlBaseDropTarget(ControlBase* targetView)
    : wxDropTarget(new VynContentDataObject()), view(targetView)
{
}

VynContentDataObject* ControlBaseDropTarget::GetPayload() const
{
    // The cast holds because the constructor installs this type as the data object.
    return static_cast<VynContentDataObject*>(m_dataObject);
}

wxDragResult ControlBaseDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult suggested)
{
    return view ? suggested : wxDragNone;
}

wxDragResult ControlBaseDropTarget::OnData(wxCoord, wxCoord, wxDragResult suggested)
{
    if (!GetData())
        return wxDragNone;
    return TakeDroppedItems(suggested);
}

wxDragResult ControlBaseDropTarget::TakeDroppedItems(wxDragResult suggested)
{
    ContentItemList* target = view ? view->GetContentList() : nullptr;
    if (!target)
        return wxDragNone;
    // Copies, so that naming the target album never touches the items of the source they came from.
    ContentItemList* items = GetPayload()->GetItems(true, true);
    if (!items || items->GetCount() == 0)
        return wxDragNone;
    // Only an album list names a target; for other lists the items keep theirs.
    if (target->albumList)
        items->SetTargetAlbum(target->name);
    view->TransferItems(items);
    return suggested;
}
