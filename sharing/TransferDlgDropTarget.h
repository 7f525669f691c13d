// Media dropped on a transfer status window join its source's queue: sent in the running transfer, or
// waiting for "Start Transfer" when none runs. Videos of web sources, and media the source does not
// take, are refused with a message.
#pragma once
#include "library/ContentDropTarget.h"

class ContentItemList;
class VynNode;

class TransferDlgDropTarget : public ContentDropTarget {
public:
    explicit TransferDlgDropTarget(VynNode* node);

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    // True when every item may go to the node.
    static bool CanTransfer(ContentItemList* items, VynNode* node);
    // Queues the items (copies) or tells the user why not; false refuses the drop.
    static bool TakeItems(ContentItemList* items, VynNode* node);

private:
    VynNode* node;
};
