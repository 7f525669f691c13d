// The background worker of one item list that fills in missing thumbnails in priority order and keeps at
// most MAX_LIST_THUMBNAILS of them in memory.
#pragma once
#include <wx/thread.h>

class ContentItemList;
class wxEvtHandler;

class LoadItemThread : public wxThread {
public:
    LoadItemThread(ContentItemList* list, wxEvtHandler* window, int width, int height);

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    void PostLoaded();

    ContentItemList* list;
    wxEvtHandler* window;
    int width;
    int height;
};
