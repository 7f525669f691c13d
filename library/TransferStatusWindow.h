// The status window of one source's transfer queue, as the source drives it. The sharing windows
// implement it and register its maker at start-up; without a maker a source transfers with no window.
#pragma once
#include <functional>
#include <wx/event.h>

class VynNode;
class wxWindow;

class TransferStatusWindow : public wxEvtHandler
{
public:
    using Maker = std::function<TransferStatusWindow*(VynNode* node)>;

    // Replaces the maker; an empty one leaves sources without a window.
    static void SetMaker(Maker maker);
    // A new window for the source, owned by the caller; null when no maker is registered.
    static TransferStatusWindow* Make(VynNode* node);

    virtual bool Create(wxWindow* parent) = 0;
    virtual void RefreshQueue(bool start) = 0;
    virtual void ShowStopButton() = 0;
    virtual void ShowStartButton() = 0;
    // After the source removed the first queued item; GUI thread.
    virtual void OnItemTransferred() = 0;
    // The worker has ended (queue done, stopped, or items left for the next run); GUI thread.
    virtual void OnTransferEnded() {}
};
