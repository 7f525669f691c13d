// The records of skin-built control rows: one ToolItem per created row entry, kept in
// an owning ToolItemArray, and NotifyEventItem lists that declare which events of those
// controls a window handles.
#pragma once

#include <cstddef>
#include <vector>
#include <wx/event.h>
#include <wx/object.h>

class wxSizerItem;
class wxWindow;

class ToolItem : public wxObject
{
public:
    ToolItem(wxWindow* control, int id, int proportion, int flags, int border);
    // Deletes the control only when ownsControl is set.
    ~ToolItem() override;

    wxWindow* control;  // null for spacers and unknown types
    int id;             // skin ID + 5999, also where the window got -1
    int proportion;
    int flags;          // alignment | padding
    int border;         // the Margin
    wxSizerItem* spacer;  // the spacer a toolbar shows for an item without a control
    // Set for a control whose window was never created (a missing bitmap): no parent
    // will delete it.
    bool ownsControl;
};

// Owns its items (not their controls).
class ToolItemArray
{
public:
    ToolItemArray() = default;
    ~ToolItemArray();
    ToolItemArray(const ToolItemArray&) = delete;
    ToolItemArray& operator=(const ToolItemArray&) = delete;

    void Add(ToolItem* item) { items.push_back(item); }
    size_t GetCount() const { return items.size(); }
    bool IsEmpty() const { return items.empty(); }
    ToolItem* Item(size_t index) const { return items[index]; }
    ToolItem* operator[](size_t index) const { return items[index]; }
    void Clear();

    std::vector<ToolItem*>::const_iterator begin() const { return items.begin(); }
    std::vector<ToolItem*>::const_iterator end() const { return items.end(); }

private:
    std::vector<ToolItem*> items;
};

class NotifyEventItem : public wxObject
{
public:
    NotifyEventItem(int id, wxEventType eventType, wxObjectEventFunction handler)
        : id(id), eventType(eventType), handler(handler)
    {
    }

    int id;
    wxEventType eventType;
    wxObjectEventFunction handler;
};

// Owns its items.
class NotifyEventArray
{
public:
    NotifyEventArray() = default;
    ~NotifyEventArray() { Clear(); }
    NotifyEventArray(const NotifyEventArray&) = delete;
    NotifyEventArray& operator=(const NotifyEventArray&) = delete;

    void Add(NotifyEventItem* item) { items.push_back(item); }
    size_t GetCount() const { return items.size(); }
    NotifyEventItem* Item(size_t index) const { return items[index]; }
    void Clear();

    std::vector<NotifyEventItem*>::const_iterator begin() const { return items.begin(); }
    std::vector<NotifyEventItem*>::const_iterator end() const { return items.end(); }

private:
    std::vector<NotifyEventItem*> items;
};

wxWindow* FindToolControl(const ToolItemArray& list, int id);
// The first list's control of that id; the second list's when the first has no item of
// the id, or only one without a control.
wxWindow* FindToolControlIn(const ToolItemArray& first, const ToolItemArray& second, int id);

void ConnectNotifyEvents(wxWindow* window, const NotifyEventArray& list);
void ConnectNotifyEventsTo(wxWindow* window, const NotifyEventArray& list,
                           wxObjectEventFunction handler);
void DisconnectNotifyEventsFrom(wxWindow* window, const NotifyEventArray& list,
                                wxObjectEventFunction handler);
