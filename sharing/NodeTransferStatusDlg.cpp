#include "sharing/NodeTransferStatusDlg.h"

#include "library/VynNode.h"

NodeTransferStatusDlg::NodeTransferStatusDlg(VynNode* source) : node(source) {}

NodeTransferStatusDlg::~NodeTransferStatusDlg()
{
    if (node)
        node->DetachTransferDialog();
}

bool NodeTransferStatusDlg::Create(wxWindow*) { return true; }

void NodeTransferStatusDlg::RefreshQueue(bool) {}

void NodeTransferStatusDlg::ShowStopButton() { buttonText = wxT("Stop Transfer"); }

void NodeTransferStatusDlg::ShowStartButton() { buttonText = wxT("Start Transfer"); }

void NodeTransferStatusDlg::OnItemTransferred()
{
    ++transferred;
    if (node && !node->PeekTransfer())
        ShowStartButton();
}
