#include "library/ContentTransferThread.h"

#include <wx/app.h>

#include <atomic>

#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/VynNode.h"

ContentTransferThread::ContentTransferThread(VynNode* source, VynNode* databaseSource)
    : wxThread(wxTHREAD_DETACHED), node(source), database(databaseSource)
{
}

wxThread::ExitCode ContentTransferThread::Entry()
{
    static std::atomic<uint64_t> runs{0};
    const uint64_t run = ++runs;
    while (ItemRef item = node->HoldNextTransfer()) {
        // Every item has been tried once in this run: the failed ones wait for the next.
        if (item->failedTransferRun == run || TestDestroy())
            break;
        if (node->NeedsLogin() && !node->IsLoggedIn()) {
            // Signing in opens windows: the GUI thread does it and starts a new run; the items stay queued.
            VynNode* source = node;
            if (wxAppConsole* app = wxAppConsole::GetInstance())
                app->CallAfter([source] {
                    if (source->SignInForTransfer())
                        source->StartTransferThread();
                });
            break;
        }
        if (node->TransferItem(item.get())) {
            node->PopTransfer(item.get());
        } else {
            node->DeferFailedTransfer(run, item.get());
        }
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
