#include "library/ContentTransferThread.h"

#include "app/common/ThreadRegistry.h"
#include "library/VynNode.h"

ContentTransferThread::ContentTransferThread(VynNode* source, VynNode* databaseSource)
    : wxThread(wxTHREAD_DETACHED), node(source), database(databaseSource)
{
}

wxThread::ExitCode ContentTransferThread::Entry()
{
    while (ContentItem* item = node->PeekTransfer()) {
        if (TestDestroy())
            break;
        node->TransferItem(item);
        node->PopTransfer();
    }
    return nullptr;
}

void ContentTransferThread::OnExit()
{
    node->OnTransferThreadExit();
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->Remove(this);
}

bool StartRegisteredThread(wxThread* thread)
{
    // A worker that never ran is nobody's: it goes here.
    if (!RunRegisteredThread(thread))
        delete thread;
    return true;
}
