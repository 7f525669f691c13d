// Drop target of the transfer status window: dropped items (copies, shell files allowed) are queued on
// the window's source.
#pragma once
#include <wx/dnd.h>

class VynNode;

class TransferDlgDropTarget : public wxDropTarget {
public:
    explicit TransferDlgDropTarget(VynNode* node);
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult result) override;

private:
    VynNode* node;
};
