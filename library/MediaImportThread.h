// The worker of a folder import: walks the standard folders or one chosen folder and enters the photos
// and videos it finds into the media library where they lie, optionally one album per folder.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>
#include <wx/string.h>
#include <wx/thread.h>

#include "library/MediaImportJob.h"

class InsertBatch;
class PictureImportRun;
class NodeDB;
class wxEvent;
class wxEvtHandler;

class MediaImportThread : public wxThread {
public:
    // Takes the media-database source from the source registry (none: the import enters nothing).
    MediaImportThread();
    ~MediaImportThread() override;

    void SetJob(const MediaImportJob& newJob) { job = newJob; }
    const MediaImportJob& GetJob() const { return job; }
    // The import progress panel; none means no progress events.
    void SetProgressTarget(wxEvtHandler* target) { progressTarget = target; }
    // Where album, reload and end notices go; none means the application's top window.
    void SetMainWindow(wxEvtHandler* window) { mainWindow = window; }

    // Registers the thread and runs it. On false the thread never ran and the caller deletes it.
    bool Start();

    // The end notice (EVT_IMPORT_FINISHED, int 1) carries in its extra long 1 when every folder was walked
    // to its end, 0 when the import was stopped before.

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    struct PendingImport {
        int kind;
        wxString path;
    };

    void ImportFolder(const wxString& folder, bool standardFolder);
    void ImportFile(const wxString& path, const wxString& albumName, bool standardFolder);
    void CountImported(int kind);
    // Ends the open run of inserts; a run the database refused is taken back out of lists and counts.
    void CommitImports();
    void PostProgress();
    void PostToMainWindow(const wxEvent& event);
    void PostRefresh();
    bool StopRequested();

    NodeDB* database = nullptr;
    MediaImportJob job;
    int32_t folderCount = 0;
    bool completed = false;
    wxEvtHandler* progressTarget = nullptr;
    wxEvtHandler* mainWindow = nullptr;

    // The folder count a reload was last posted for, so files that change nothing post none.
    int32_t refreshedAtCount = -1;
    // Folders already walked (device, inode): bind mounts and overlapping standard folders walk once.
    std::set<std::pair<unsigned long, unsigned long>> visited;
    std::unique_ptr<InsertBatch> batch;
    // The photo statements of the run, kept by this thread for all of its rows.
    std::unique_ptr<PictureImportRun> pictureRun;
    std::vector<PendingImport> pendingImports;
    // Albums created in the open run, announced once the run is stored.
    std::vector<std::pair<wxString, int>> pendingAlbums;
};
