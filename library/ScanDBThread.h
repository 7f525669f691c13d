// Reads every PICTURES row into the media-database source's photo list.
#pragma once
#include <wx/thread.h>

class ContentItemList;
class MediaDatabase;
class NodeDB;

// Rows read between two refresh notices.
constexpr int DATABASE_SCAN_REPORT_INTERVAL = 500;

class ScanDBThread : public wxThread {
public:
    ScanDBThread(NodeDB* node, ContentItemList* photos, MediaDatabase* database);

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    NodeDB* node;
    ContentItemList* photos;
    MediaDatabase* database;
};
