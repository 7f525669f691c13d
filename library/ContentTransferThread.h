// The detached worker that sends the queued items of one source one by one.
#pragma once
#include <wx/thread.h>

class VynNode;

class ContentTransferThread : public wxThread {
public:
    // database: the media-database source, when the transfer also registers items there.
    ContentTransferThread(VynNode* node, VynNode* database = nullptr);

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    VynNode* node;
    VynNode* database;
};

// Registers the thread with the thread registry, creates and runs it; true.
bool StartRegisteredThread(wxThread* thread);
