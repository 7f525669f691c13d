/*
 * Shows a source's transfer queue in a grid and marks the item being sent with an animation. The
 * grid holds the running flag, and its table asks for it when drawing the status column. SetQueue
 * builds the table on its first call and only swaps the content later. Painting can be put under
 * the queue's lock, and ForgetQueue cuts the ties to the queue while the window is still there.
 */
#include "sharing/XferGrid.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"

namespace {

// Pushed in front of a window's own handling to hold the queue's lock for a whole paint, so that
// code changing the queue under the same lock cannot do so midway. Other events pass without
// locking.
class LockedPainting : public wxEvtHandler {
public:
    explicit LockedPainting(std::recursive_mutex* queueLock) : lock(queueLock) { }
    bool ProcessEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_PAINT)
            return wxEvtHandler::ProcessEvent(event);
        std::lock_guard<std::recursive_mutex> guard(*lock);
        return wxEvtHandler::ProcessEvent(event);
    }

private:
    std::recursive_mutex* lock;
};

}  // namespace

XferTable::XferTable(ContentItemList* queue, XferGrid* owner) : ContentListTable(queue, 1), grid(owner) { }

void XferTable::SetupColumns()
{
    static const int32_t columns[] = {COLUMN_THUMBNAIL, COLUMN_FILE_NAME, COLUMN_SIZE, COLUMN_STATUS};
    SetColumns(columns, 4);
}

bool XferTable::GetValueAsBool(int row, int col)
{
    // True for the top row only, while it shows item 0 of the queue and a transfer runs.
    if (GetColumnType(col) == COLUMN_STATUS)
        return row == 0 && grid && grid->IsRunning() && GetItemIndex(row) == 0;
    return ContentListTable::GetValueAsBool(row, col);
}

wxString XferTable::GetItemText(ContentItem* item, int32_t typeCode)
{
    if (typeCode == COLUMN_FILE_NAME)
        return wxFileName(item->path).GetName();
    if (typeCode == COLUMN_STATUS && item->failedTransferRun != 0)
        return _("Failed");
    return ContentListTable::GetItemText(item, typeCode);
}

XferGrid::XferGrid(wxWindow* parent, wxWindowID id, bool isRunning, const wxPoint& position, const wxSize& size,
    long style, const wxString& name)
    : ZKGridControl(parent, id, position, size, style, name), running(isRunning)
{ }

XferGrid::~XferGrid()
{
    // Pushed handlers must be gone before the windows are.
    UnlockPainting();
}

// Pops and deletes the top handler of both windows, so a handler pushed after PaintUnder must be
// popped before this. The flag makes a second call, such as the destructor's after ForgetQueue, do
// nothing.
void XferGrid::UnlockPainting()
{
    if (!paintLocked)
        return;
    paintLocked = false;
    PopEventHandler(true);
    GetGridWindow()->PopEventHandler(true);
}

void XferGrid::ForgetQueue()
{
    // The handlers point to the queue's mutex, so they go before the queue is given up.
    UnlockPainting();
    deleteKeyAction = nullptr;
    running = false;
    queue = nullptr;
    if (table) {
        table->SetBusy(false, false);
        table->SetContent(nullptr, true);
    }
}

void XferGrid::PaintUnder(std::recursive_mutex* queueLock)
{
    if (paintLocked || !queueLock)
        return;
    paintLocked = true;
    PushEventHandler(new LockedPainting(queueLock));
    // The cells are drawn in the grid's inner window, which receives paint events of its own.
    GetGridWindow()->PushEventHandler(new LockedPainting(queueLock));
}

void XferGrid::SetQueue(ContentItemList* items)
{
    queue = items;
    if (table) {
        table->SetContent(queue, true);
        table->SetBusy(running, running);
        return;
    }
    table = new XferTable(queue, this);
    SetContentTable(table);
    table->SetupColumns();
    table->SyncGridSize();
    // Rows are as high as the thumbnail column is wide: an icon width of 48 gives 58 for both.
    const int height = table->GetIconSize().GetWidth() + 10;
    SetDefaultRowSize(height, true);
    SetColSize(0, height);
    table->CreateStatusAnimation(wxT("animation_transfer_16.png"), running, running);
}

void XferGrid::StartAnimation() { SetAnimation(true); }

void XferGrid::StopAnimation() { SetAnimation(false); }

void XferGrid::SetAnimation(bool play)
{
    // Kept even without a table, so that a later SetQueue starts with the right state.
    running = play;
    if (!table)
        return;
    table->SetBusy(play, play);
    ForceRefresh();
}

void XferGrid::OnDeleteKey()
{
    if (deleteKeyAction)
        deleteKeyAction();
    else
        DeleteSelectedItems();
}

bool XferGrid::DeleteSelectedItems()
{
    if (!table || !queue)
        return false;
    // Brings the items' selected flags up to date with the grid; the test below reads them.
    table->SyncSelection();
    // The worker holds the first item while it sends it.
    ContentItem* first = queue->GetCount() > 0 ? queue->GetItem(0) : nullptr;
    // One protected item refuses the whole deletion, even if other rows are selected too.
    if (running && first && (first->selected || queue->GetCurrentIndex() == 0))
        return false;
    ZKGridControl::DeleteSelectedItems();
    if (GetNumberRows() == 0 && GetParent()) {
        wxCommandEvent* notice = new wxCommandEvent(EVT_TRANSFER_STATUS, GetId());
        // Queued, so the parent reacts to the emptied grid only after this method has returned;
        // wxQueueEvent takes ownership of the event.
        wxQueueEvent(GetParent(), notice);
    }
    return true;
}
