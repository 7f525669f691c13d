/*
 * Decides whether media dragged onto a transfer window may join its source's queue, and queues
 * them. The base class gets a callback bound to the target source, which ends in TakeItems; that
 * checks the whole list with CanTransfer before anything is queued, so a drop is taken or refused
 * as a unit.
 */
#include "sharing/TransferDlgDropTarget.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"

TransferDlgDropTarget::TransferDlgDropTarget(VynNode* target)
    : ContentDropTarget(true, true, [target](ContentItemList* items) { return TakeItems(items, target); }), node(target)
{ }

wxDragResult TransferDlgDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult suggested)
{
    // Without a source, or over a read-only one, the cursor already shows that a drop is
    // impossible.
    return !node || node->IsReadOnly() ? wxDragNone : suggested;
}

bool TransferDlgDropTarget::CanTransfer(ContentItemList* items, VynNode* target)
{
    for (size_t i = 0; i < items->GetCount(); ++i) {
        ContentItem* item = items->GetItem(static_cast<long>(i));
        const uint32_t type = item->MediaType();
        if (type == MEDIA_VIDEO) {
            // A video needs a known owner on disk as well as a target that accepts videos; one
            // failing item refuses the list.
            if (!item->ownerNode || !(item->ownerNode->GetTypeFlags() & NODE_DISK) || !target->AcceptsVideos())
                return false;
        } else if (type == MEDIA_OTHER && !target->AcceptsOther()) {
            return false;
        }
    }
    return true;
}

bool TransferDlgDropTarget::TakeItems(ContentItemList* items, VynNode* target)
{
    if (!target)
        return false;
    if (!CanTransfer(items, target)) {
        wxMessageBox(_("Cannot transfer the selected files to target"), _("Message"), wxOK);
        return false;
    }
    // Dropped during a run, they go in the same run; dropped while idle, they wait for the start button.
    return target->QueueTransfer(items, target->HasPendingTransfers());
}
