// The transfer status window of one source: the operations the source calls. The window itself (grid,
// Start/Stop and Delete buttons) is built with the sharing windows; until then it keeps the state the
// source sets, so that the transfer queue works without it.
#pragma once
#include <wx/string.h>

#include "library/TransferStatusWindow.h"

class VynNode;
class wxWindow;

class NodeTransferStatusDlg : public TransferStatusWindow {
public:
    explicit NodeTransferStatusDlg(VynNode* node);
    ~NodeTransferStatusDlg() override;

    bool Create(wxWindow* parent) override;
    void RefreshQueue(bool start) override;
    void ShowStopButton() override;
    void ShowStartButton() override;
    // After the source removed the first queued item; GUI thread.
    void OnItemTransferred() override;

    wxString GetButtonText() const { return buttonText; }
    int GetTransferredCount() const { return transferred; }

private:
    VynNode* node;
    wxString buttonText;
    int transferred = 0;
};
