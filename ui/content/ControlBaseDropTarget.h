// Media dropped on a content view: queued for transfer onto the source of the list it shows.
#pragma once

#include <wx/dnd.h>

class ControlBase;
class VynContentDataObject;

class ControlBaseDropTarget : public wxDropTarget
{
public:
    explicit ControlBaseDropTarget(ControlBase* view);

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

    // What OnData does once the dragged data has arrived in the payload.
    wxDragResult TakeDroppedItems(wxDragResult suggested);
    VynContentDataObject* GetPayload() const;

private:
    ControlBase* view;
};
