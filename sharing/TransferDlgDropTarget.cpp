#include "sharing/TransferDlgDropTarget.h"

#include "library/ContentItemList.h"
#include "library/VynContentDataObject.h"
#include "library/VynNode.h"

TransferDlgDropTarget::TransferDlgDropTarget(VynNode* target) : wxDropTarget(new VynContentDataObject()), node(target)
{
}

wxDragResult TransferDlgDropTarget::OnData(wxCoord, wxCoord, wxDragResult result)
{
    if (!GetData())
        return wxDragNone;
    ContentItemList* items = static_cast<VynContentDataObject*>(GetDataObject())->GetItems(true, true);
    if (!items || items->GetCount() == 0 || !node)
        return wxDragNone;
    node->QueueTransfer(items, false);
    return result;
}
