// The transfer status window of one source: its queue in a grid, "Start Transfer"/"Stop Transfer" and
// "Delete", and a drop target through which media join the queue. The source drives it through
// TransferStatusWindow (always on the GUI thread: the worker's notices arrive as queued calls). The
// window lives until the user closes it; the queue and a running transfer outlive it.
#pragma once
#include <wx/frame.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "library/TransferStatusWindow.h"

class VynNode;
class XferGrid;
class XMLBitmapButton;
class wxWindow;

class NodeTransferStatusDlg : public TransferStatusWindow {
public:
    enum { kFrameId = 123, kGridId = 1000, kStartStopId = 2000, kDeleteId = 2001 };

    explicit NodeTransferStatusDlg(VynNode* node);
    ~NodeTransferStatusDlg() override;

    bool Create(wxWindow* parent) override;
    void RefreshQueue(bool start) override;
    void ShowStopButton() override;
    void ShowStartButton() override;
    void OnItemTransferred() override;
    void OnTransferEnded() override;

    wxString GetButtonText() const { return buttonText; }
    int GetTransferredCount() const { return transferred; }
    wxFrame* GetFrame() const { return frame; }
    XferGrid* GetGrid() const { return grid; }
    bool IsStopping() const { return stopping; }

private:
    void OnStartStop(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnTransferStatus(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnFrameDestroyed(wxWindowDestroyEvent& event);
    void OnSize(wxSizeEvent& event);
    void Stop(bool thenDelete);
    void OnStopTimer(wxTimerEvent& event);
    void DeleteSelected();
    void SetButtonsLook(bool disabled);
    void HideGrid();

    VynNode* node;
    wxFrame* frame = nullptr;
    XferGrid* grid = nullptr;
    XMLBitmapButton* startStopButton = nullptr;
    XMLBitmapButton* deleteButton = nullptr;
    bool stopping = false;
    bool deleteAfterStop = false;
    wxTimer stopTimer;
    static constexpr int kStopPollMilliseconds = 500;
    wxString buttonText;
    int transferred = 0;
};
