// The walk of a drive that fills a disk source's photo and video lists.
#pragma once
#include <set>
#include <utility>
#include <wx/string.h>
#include <wx/thread.h>

class ContentItemList;
class NodeDisk;

class ScanDiskThread : public wxThread {
public:
    ScanDiskThread(const wxString& rootFolder, NodeDisk* node, ContentItemList* photos, ContentItemList* videos);

    // The walk itself, also run directly by tests and imports that need no thread.
    void WalkFolder(const wxString& folder);

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    bool Stopping();

    wxString rootFolder;
    NodeDisk* node;
    ContentItemList* photos;
    ContentItemList* videos;
    // Folders already walked (device, inode): a bind mount or a hard-linked folder cannot loop the walk.
    std::set<std::pair<unsigned long, unsigned long>> visited;
};
