/*
 * Turns picture rows into photos in the given list. Entry reads the rows and posts view refreshes
 * along the way. OnExit follows on the same thread, after a stop as well.
 */
#include "library/ScanDBThread.h"

#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DBPictureTable.h"
#include "library/LibraryEvents.h"
#include "library/NodeDB.h"

ScanDBThread::ScanDBThread(NodeDB* source, ContentItemList* photoList, MediaDatabase* db)
    : wxThread(wxTHREAD_DETACHED), node(source), photos(photoList), database(db)
{
}

wxThread::ExitCode ScanDBThread::Entry()
{
    DBPictureTable pictures(database);
    if (pictures.Select()) {
        PictureRecord record;
        int sinceReport = 0;
        while (pictures.ReadRow(record)) {
            if (TestDestroy())
                return nullptr;
            // Counts photos added, not rows read: with an interval of 500, the notice goes out on
            // the row after the 501st addition.
            if (sinceReport > DATABASE_SCAN_REPORT_INTERVAL) {
                PostRefreshView();
                sinceReport = 0;
            }
            if (record.missing)
                continue;
            CIPhoto* photo = new CIPhoto(record.path, record.date);
            photo->fileSize = record.fileSize;
            photo->rating = record.rating;
            photo->longitude = record.longitude;
            photo->latitude = record.latitude;
            photo->databaseId = record.id;
            photo->title = record.title;
            photo->description = record.description;
            SplitKeywords(photo->keywords, record.keywords, wxT(",;"));
            // A photo the list refuses is still owned here.
            if (photos->AddUnique(photo, true))
                ++sinceReport;
            else
                delete photo;
        }
    }
    if (!TestDestroy())
        PostRefreshView();
    return nullptr;
}

void ScanDBThread::OnExit()
{
    // A detached thread deletes itself after OnExit, so the node and the registry are told first.
    node->DatabaseScanEnded(this);
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->Remove(this);
}
