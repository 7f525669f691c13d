/*
 * Manages lists of heap-allocated items, some pairing an id with a window, others an id and event
 * type with a handler. Clear deletes a list's items; the free functions find a window by id, or
 * connect and disconnect a list's entries on one window.
 */
#include "ui/ToolItem.h"

#include <wx/window.h>

ToolItem::ToolItem(wxWindow* window, int itemId, int itemProportion, int itemFlags,
                   int itemBorder)
    : control(window),
      id(itemId),
      proportion(itemProportion),
      flags(itemFlags),
      border(itemBorder),
      spacer(nullptr),
      ownsControl(false)
{
}

ToolItem::~ToolItem()
{
    // The flag starts false, so the control outlives its item unless ownsControl has been set.
    if (ownsControl)
        delete control;
}

ToolItemArray::~ToolItemArray()
{
    Clear();
}

void ToolItemArray::Clear()
{
    for (ToolItem* item : items)
        delete item;
    // Emptied after the deletes, because the destructor calls Clear again and would otherwise
    // delete the items twice.
    items.clear();
}

void NotifyEventArray::Clear()
{
    for (NotifyEventItem* item : items)
        delete item;
    items.clear();
}

namespace {

const ToolItem* FindItem(const ToolItemArray& list, int id)
{
    for (const ToolItem* item : list) {
        if (item->id == id)
            return item;
    }
    return nullptr;
}

}  // namespace

wxWindow* FindToolControl(const ToolItemArray& list, int id)
{
    const ToolItem* item = FindItem(list, id);
    return item ? item->control : nullptr;
}

wxWindow* FindToolControlIn(const ToolItemArray& first, const ToolItemArray& second, int id)
{
    const ToolItem* item = FindItem(first, id);
    // A matching item with a null control does not end the search; second is still tried.
    if (item && item->control)
        return item->control;
    return FindToolControl(second, id);
}

void ConnectNotifyEvents(wxWindow* window, const NotifyEventArray& list)
{
    if (!window)
        return;
    for (const NotifyEventItem* item : list)
        window->Connect(item->id, item->eventType, item->handler);
}

void ConnectNotifyEventsTo(wxWindow* window, const NotifyEventArray& list,
                           wxObjectEventFunction handler)
{
    if (!window)
        return;
    for (const NotifyEventItem* item : list)
        window->Connect(item->id, item->eventType, handler);
}

void DisconnectNotifyEventsFrom(wxWindow* window, const NotifyEventArray& list,
                                wxObjectEventFunction handler)
{
    if (!window)
        return;
    // wxWidgets drops a connection only if id, type and handler all match, so pass the list and
    // handler used to connect.
    for (const NotifyEventItem* item : list)
        window->Disconnect(item->id, item->eventType, handler);
}
