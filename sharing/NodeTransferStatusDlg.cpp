/*
 * Controls the window that shows a source's transfer queue and lets the user start, stop and
 * delete transfers. Create builds a separate wxFrame and binds its events to this object;
 * RefreshQueue and OnItemTransferred then reload the grid under the source's TransferLock.
 * Stopping takes time: Stop sends the request, and OnStopTimer completes it once the worker has
 * ended. Either side may go first: the destructor cuts the frame's links and destroys it, while a
 * frame that dies first makes OnFrameDestroyed clear the pointers and delete this object, which
 * must therefore live on the heap.
 */
#include "sharing/NodeTransferStatusDlg.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <mutex>

#include "app/common/AppResources.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"
#include "sharing/TransferDlgDropTarget.h"
#include "sharing/XferGrid.h"
#include "ui/DialogLayout.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"

namespace {

using QueueGuard = std::lock_guard<std::recursive_mutex>;

}  // namespace

NodeTransferStatusDlg::NodeTransferStatusDlg(VynNode* source) : node(source) { }

NodeTransferStatusDlg::~NodeTransferStatusDlg()
{
    stopTimer.Stop();
    // After OnFrameDestroyed both node and frame are null, so this destructor then has nothing
    // left to detach.
    if (node)
        node->DetachTransferDialog();
    if (frame) {
        // A frame is destroyed only at idle time, and may still paint, resize or take a drop until then:
        // by then neither this window nor the source may be reached from it.
        frame->Unbind(wxEVT_BUTTON, &NodeTransferStatusDlg::OnStartStop, this, kStartStopId);
        frame->Unbind(wxEVT_BUTTON, &NodeTransferStatusDlg::OnDelete, this, kDeleteId);
        frame->Unbind(EVT_TRANSFER_STATUS, &NodeTransferStatusDlg::OnTransferStatus, this);
        frame->Unbind(wxEVT_DESTROY, &NodeTransferStatusDlg::OnFrameDestroyed, this);
        frame->Unbind(wxEVT_CLOSE_WINDOW, &NodeTransferStatusDlg::OnClose, this);
        frame->Unbind(wxEVT_SIZE, &NodeTransferStatusDlg::OnSize, this);
        frame->SetDropTarget(nullptr);
        if (grid) {
            grid->GetGridWindow()->SetDropTarget(nullptr);
            grid->ForgetQueue();
        }
        frame->Destroy();
    }
}

bool NodeTransferStatusDlg::Create(wxWindow* parent)
{
    // Without a parent the application's top window is used, and the frame opens 50 pixels right
    // of and below its corner. If there is no top window either, the default position applies and
    // the float style is left out, since that style needs a parent.
    if (!parent)
        if (wxApp* app = dynamic_cast<wxApp*>(wxAppConsole::GetInstance()))
            parent = app->GetTopWindow();
    const wxPoint position = parent ? parent->GetPosition() + wxPoint(50, 50) : wxDefaultPosition;
    // Created in two steps so that a failure can be seen: the frame is then deleted, frame is null
    // again and the caller gets false.
    frame = new wxFrame();
    if (!frame->Create(parent, kFrameId, wxGetTranslation(node->GetName()), position, wxDefaultSize,
            wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | (parent ? wxFRAME_FLOAT_ON_PARENT : 0), wxT("frame"))) {
        delete frame;
        frame = nullptr;
        return false;
    }
    if (AppResources* resources = GetAppResources())
        if (resources->GetIcon().IsOk())
            frame->SetIcon(resources->GetIcon());

    auto* sizer = new ZKBitmapSizer(wxVERTICAL, frame, wxT("TransferGrid"));
    grid = new XferGrid(frame, kGridId, node->HasPendingTransfers());
    grid->PaintUnder(&node->TransferLock());
    // The Delete key goes through OnDelete like the button, so the check for a running transfer
    // covers both.
    grid->SetDeleteKeyAction([this] {
        wxCommandEvent press(wxEVT_BUTTON, kDeleteId);
        OnDelete(press);
    });
    ContentItemList* queue = node->GetTransferQueue();
    {
        QueueGuard guard(node->TransferLock());
        if (queue)
            grid->SetQueue(queue);
    }
    // A window owns its drop target and deletes it, so the frame and the grid's inner window each
    // need an object of their own.
    frame->SetDropTarget(new TransferDlgDropTarget(node));
    grid->GetGridWindow()->SetDropTarget(new TransferDlgDropTarget(node));

    const wxString bottom = FindDialogGraphic(wxT("dlg_btn_bottom.png"));
    startStopButton
        = new XMLBitmapButton(frame, kStartStopId, bottom, wxT("Start Transfer"), _("Start Transfer"), wxT("Dialogs"));
    deleteButton = new XMLBitmapButton(frame, kDeleteId, bottom, wxT("Delete"), _("Delete"), wxT("Dialogs"));

    sizer->Add(grid, 1, wxEXPAND);
    const bool hasRows = queue && queue->GetCount() > 0;
    grid->Show(hasRows);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    AddDialogButton(row, startStopButton, wxALIGN_BOTTOM | wxTOP | wxLEFT, 7);
    AddDialogButton(row, deleteButton, wxALIGN_BOTTOM | wxTOP | wxLEFT | wxRIGHT, 7);
    sizer->Add(row, 0, wxEXPAND);
    SetButtonsLook(!hasRows);
    // wxTRANSLATE only marks the literal for the catalogue, so buttonText holds the untranslated
    // caption.
    buttonText = wxTRANSLATE("Start Transfer");

    frame->Bind(wxEVT_BUTTON, &NodeTransferStatusDlg::OnStartStop, this, kStartStopId);
    frame->Bind(wxEVT_BUTTON, &NodeTransferStatusDlg::OnDelete, this, kDeleteId);
    frame->Bind(EVT_TRANSFER_STATUS, &NodeTransferStatusDlg::OnTransferStatus, this);
    frame->Bind(wxEVT_CLOSE_WINDOW, &NodeTransferStatusDlg::OnClose, this);
    frame->Bind(wxEVT_DESTROY, &NodeTransferStatusDlg::OnFrameDestroyed, this);
    frame->Bind(wxEVT_SIZE, &NodeTransferStatusDlg::OnSize, this);
    // The timer is its own event handler, so its ticks do not pass through the frame.
    stopTimer.Bind(wxEVT_TIMER, &NodeTransferStatusDlg::OnStopTimer, this);

    frame->SetSizer(sizer);
    frame->Layout();
    AttachBitmapSizers(frame);
    frame->Show();
    return true;
}

void NodeTransferStatusDlg::SetButtonsLook(bool disabled)
{
    if (startStopButton)
        startStopButton->SetDisabledLook(disabled);
    if (deleteButton)
        deleteButton->SetDisabledLook(disabled);
}

void NodeTransferStatusDlg::ShowStopButton()
{
    buttonText = wxTRANSLATE("Stop Transfer");
    if (startStopButton) {
        startStopButton->SetCaption(buttonText);
        startStopButton->Refresh();
    }
}

void NodeTransferStatusDlg::ShowStartButton()
{
    buttonText = wxTRANSLATE("Start Transfer");
    if (startStopButton) {
        startStopButton->SetCaption(buttonText);
        startStopButton->Refresh();
    }
}

// Reloads the grid from the queue, holding the lock so that the queue cannot change under it.
// Passing start as true marks the grid as running before the source reports pending transfers. A
// missing or empty queue dims the buttons and ends the update there.
void NodeTransferStatusDlg::RefreshQueue(bool start)
{
    if (!grid)
        return;
    QueueGuard guard(node->TransferLock());
    ContentItemList* queue = node->GetTransferQueue();
    if (!queue) {
        SetButtonsLook(true);
        return;
    }
    grid->SetRunning(start || node->HasPendingTransfers());
    grid->SetQueue(queue);
    if (queue->GetCount() == 0) {
        SetButtonsLook(true);
        return;
    }
    // The order matters: the grid must be visible for Layout to give it room, and the columns are
    // fitted to the width it gets.
    grid->Show();
    frame->Layout();
    grid->FitColumns();
    grid->ForceRefresh();
    grid->SelectRow(0, false);
    SetButtonsLook(false);
}

void NodeTransferStatusDlg::OnItemTransferred()
{
    ++transferred;
    if (!grid)
        return;
    QueueGuard guard(node->TransferLock());
    ContentItemList* queue = node->GetTransferQueue();
    grid->SetRunning(node->HasPendingTransfers());
    grid->SetQueue(queue);
    if (queue && queue->GetCount() > 0) {
        // True adds row 0 to the selection and keeps the user's other rows; RefreshQueue passes
        // false, which replaces the selection.
        grid->SelectRow(0, true);
        grid->ForceRefresh();
    } else {
        // The last item is done. Hiding the grid is left to OnTransferStatus, which runs from the
        // event loop instead of inside this call with the lock held.
        wxQueueEvent(frame, new wxCommandEvent(EVT_TRANSFER_STATUS, kFrameId));
    }
}

void NodeTransferStatusDlg::OnTransferEnded()
{
    // A sign-in may have started the next run meanwhile; a stop in progress finishes on its own.
    if (!grid || stopping || node->IsTransferThreadRunning())
        return;
    grid->StopAnimation();
    ShowStartButton();
}

void NodeTransferStatusDlg::HideGrid()
{
    grid->StopAnimation();
    grid->Hide();
    frame->Layout();
    grid->FitColumns();
    SetButtonsLook(true);
    frame->Refresh();
}

void NodeTransferStatusDlg::OnTransferStatus(wxCommandEvent&)
{
    if (grid)
        HideGrid();
}

void NodeTransferStatusDlg::OnStartStop(wxCommandEvent&)
{
    if (stopping)
        return;
    // One button does both jobs, and the source's state decides which, not the caption.
    if (node->HasPendingTransfers()) {
        Stop(false);
        return;
    }
    grid->StartAnimation();
    node->StartTransferThread();
    ShowStopButton();
}

// The item being sent is finished first, which may take long: the window stays responsive and looks
// every half second whether the worker has ended.
void NodeTransferStatusDlg::Stop(bool thenDelete)
{
    if (!node->HasPendingTransfers() || stopping)
        return;
    // Until OnStopTimer clears this flag, the start and delete buttons do nothing, closing is
    // refused and OnTransferEnded leaves the display alone.
    stopping = true;
    deleteAfterStop = thenDelete;
    frame->SetCursor(*wxHOURGLASS_CURSOR);
    SetButtonsLook(true);
    grid->StopAnimation();
    node->RequestTransferStop();
    stopTimer.Start(kStopPollMilliseconds);
}

void NodeTransferStatusDlg::OnStopTimer(wxTimerEvent&)
{
    // The timer keeps running while the worker lives; the steps below need the thread to have
    // ended.
    if (!node || node->IsTransferThreadRunning())
        return;
    stopTimer.Stop();
    node->StopTransfer();
    stopping = false;
    frame->SetCursor(wxNullCursor);
    if (deleteAfterStop) {
        deleteAfterStop = false;
        DeleteSelected();
    }
    // Counted after the deletion: if the only row was removed, 0 rows are left and the buttons
    // stay dimmed.
    SetButtonsLook(grid->GetNumberRows() == 0);
    ShowStartButton();
}

void NodeTransferStatusDlg::DeleteSelected()
{
    QueueGuard guard(node->TransferLock());
    grid->DeleteSelectedItems();
    grid->ForceRefresh();
}

void NodeTransferStatusDlg::OnDelete(wxCommandEvent&)
{
    if (stopping)
        return;
    // Row 0 is treated as the item being sent. With rows 0 and 2 selected during a transfer, the
    // run is stopped first and both are deleted afterwards; with only row 2 selected, it is
    // deleted at once and the transfer goes on.
    if (grid->IsInSelection(0, 0) && node->HasPendingTransfers()) {
        Stop(true);
        return;
    }
    DeleteSelected();
}

void NodeTransferStatusDlg::OnClose(wxCloseEvent& event)
{
    if (stopping) {
        wxMessageBox(_("Please wait while stopping transfer"), frame->GetTitle(), wxOK, frame);
        event.Veto();
        return;
    }
    // Closing does not stop a transfer. The frame's destruction leads to OnFrameDestroyed, which
    // does the rest.
    frame->Destroy();
}

void NodeTransferStatusDlg::OnFrameDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    // Destroy events of child windows travel up to the frame as well; only the frame's own may
    // take this object down.
    if (event.GetWindow() != frame)
        return;
    stopTimer.Stop();
    frame = nullptr;
    grid = nullptr;
    startStopButton = deleteButton = nullptr;
    // The source forgets its window; the queue and a running transfer go on without it.
    node->DetachTransferDialog();
    node = nullptr;
    // Deletion waits until the application is idle, because this handler is still running on the
    // object.
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->ScheduleForDestruction(this);
    else
        delete this;
}

void NodeTransferStatusDlg::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // A size event can arrive when the pointers are already cleared.
    if (!frame || !grid)
        return;
    frame->Layout();
    grid->FitColumns();
}
