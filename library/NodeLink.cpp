#include "library/NodeLink.h"

#include <wx/app.h>
#include <wx/thread.h>

#include "library/VynNode.h"

void NodeAnchor::Drop()
{
    const int before = holds.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 1) {
        delete this;
        return;
    }
    // Only the source's own hold is left: nothing can reach a retired source any more.
    if (before == 2 && retired.load(std::memory_order_acquire))
        FreeNode();
}

void NodeAnchor::Detach()
{
    node.store(nullptr, std::memory_order_release);
    Drop();
}

void NodeAnchor::Retire()
{
    // Held across the flag so that exactly one drop, this one or a link's, sees the last link go.
    Hold();
    retired.store(true, std::memory_order_release);
    Drop();
}

// A source's windows and workers belong to the GUI thread: a worker dropping the last link (a transfer
// finishing its item) leaves the delete to it.
void NodeAnchor::FreeNode()
{
    // Taken out first: nothing may free it twice while its destructor lets go of what it holds.
    VynNode* owner = node.exchange(nullptr, std::memory_order_acq_rel);
    if (!owner)
        return;
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (wxThread::IsMain() || !app)
        delete owner;
    else
        app->CallAfter([owner] { delete owner; });
}

void NodeLink::Set(VynNode* node)
{
    NodeAnchor* next = node ? node->Anchor() : nullptr;
    if (next)
        next->Hold();
    if (anchor)
        anchor->Drop();
    anchor = next;
}
