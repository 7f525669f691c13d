// The list of a source's transfer queue in its status window: one row per queued item with picture,
// name, size and status ("Waiting", "Failed", or the transfer animation on the first row while the
// transfer runs). The grid reads the queue; the queue and its items stay the source's.
#pragma once
#include <functional>
#include <mutex>

#include "ui/content/ContentListTable.h"
#include "ui/content/ZKGridControl.h"

class XferGrid;

class XferTable : public ContentListTable {
public:
    XferTable(ContentItemList* queue, XferGrid* grid);

    int GetNumberCols() override { return 4; }
    void SetupColumns() override;
    // The status cell animates only on the first row, only while the transfer runs.
    bool GetValueAsBool(int row, int col) override;
    bool IsSortable(int) const override { return false; }

protected:
    wxString GetItemText(ContentItem* item, int32_t typeCode) override;

private:
    XferGrid* grid;
};

class XferGrid : public ZKGridControl {
public:
    XferGrid(wxWindow* parent, wxWindowID id, bool running, const wxPoint& position = wxDefaultPosition,
        const wxSize& size = wxDefaultSize, long style = wxVSCROLL | wxBORDER_NONE,
        const wxString& name = wxT("TransferGrid"));
    ~XferGrid() override;

    // The grid paints while holding the lock under which the queue changes, so no row shows an item a
    // worker is taking away.
    void PaintUnder(std::recursive_mutex* queueLock);
    // The source is going away while the window still shows: no row, no animation, no more painting
    // under its lock.
    void ForgetQueue();

    // Refuses (false) while the transfer runs and the item being sent is among the selected; when the
    // last row goes, the parent window gets EVT_TRANSFER_STATUS.
    bool DeleteSelectedItems() override;
    // The status window's Delete button checks the running transfer and takes the queue's lock: the
    // Delete key does what the button does.
    void OnDeleteKey() override;
    void SetDeleteKeyAction(std::function<void()> action) { deleteKeyAction = std::move(action); }
    virtual void SetQueue(ContentItemList* queue);

    void StartAnimation();
    void StopAnimation();
    bool IsRunning() const { return running; }
    void SetRunning(bool flag) { running = flag; }
    XferTable* GetTransferTable() const { return table; }

private:
    void SetAnimation(bool play);
    void UnlockPainting();

    ContentItemList* queue = nullptr;
    bool running;
    XferTable* table = nullptr;
    bool paintLocked = false;
    std::function<void()> deleteKeyAction;
};
