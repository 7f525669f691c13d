/*
 * Runs one folder import on a detached worker. Entry picks the start folders from the job,
 * ImportFolder walks a folder and then its subfolders, ImportFile enters one file, and
 * CommitImports ends the open run of inserts. What a run entered waits in pendingImports and
 * pendingAlbums until the commit decides whether albums are announced or items and counts are
 * taken back. Windows hear of progress through queued events. The job and the event targets are
 * read without a lock, so they must be set before Start.
 */
#include "library/MediaImportThread.h"

#include <dirent.h>
#include <sys/stat.h>
#include <wx/event.h>

#include "app/common/ProgramEvents.h"

#include "app/common/FileTypes.h"
#include "app/common/SpecialFolders.h"
#include "app/common/StartupLog.h"
#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DBPictureTable.h"
#include "library/FolderEntry.h"
#include "library/ImportProgressCounts.h"
#include "library/InsertBatch.h"
#include "library/LibraryEvents.h"
#include "library/DatabaseWriteRefusal.h"
#include "library/NodeDB.h"
#include "library/NodeRegistry.h"

namespace {

constexpr int32_t REFRESH_EVERY_FILES = 15;

wxString JoinName(const wxString& folder, const wxString& name)
{
    // The root already ends in a slash, so "/" and "a" give "/a", not "//a".
    return folder.EndsWith(wxT("/")) ? folder + name : folder + wxT("/") + name;
}

// The name of the folder itself: the album its files join. Empty for the root.
wxString FolderName(const wxString& folder)
{
    // "/media/Trip/" is trimmed to "/media/Trip"; its last slash is at index 6, so Mid(7) gives
    // "Trip". "/" is not trimmed, and Mid(1) of it is empty, which ImportFile takes as no album.
    wxString trimmed = folder;
    while (trimmed.length() > 1 && trimmed.EndsWith(wxT("/")))
        trimmed.RemoveLast();
    const int slash = trimmed.Find(wxT('/'), true);
    return slash == wxNOT_FOUND ? trimmed : trimmed.Mid(static_cast<size_t>(slash) + 1);
}

}  // namespace

// A detached wxThread deletes itself when it ends: create it with new and do not touch it after a
// successful Start. The cast leaves database null when the registry finds no node or one of
// another type.
MediaImportThread::MediaImportThread() : wxThread(wxTHREAD_DETACHED)
{
    if (NodeRegistry* sources = NodeRegistry::Current())
        database = dynamic_cast<NodeDB*>(sources->FindDatabaseNode());
}

// Defaulted here, not in the header, because the unique_ptr members need the complete types
// InsertBatch and PictureImportRun to delete them.
MediaImportThread::~MediaImportThread() = default;

bool MediaImportThread::Start()
{
    return RunRegisteredThread(this);
}

// A library that refuses writes (full disk, read-only) ends the run: every further file would fail too.
bool MediaImportThread::StopRequested()
{
    // TestDestroy answers for the calling thread, so this belongs on the worker alone.
    return TestDestroy() || IsDatabaseWriteRefused();
}

wxThread::ExitCode MediaImportThread::Entry()
{
    if (database) {
        // StopRequested reads this flag, so a refusal left from earlier writes would end the run
        // before its first folder.
        ClearDatabaseWriteRefusal();
        batch = std::make_unique<InsertBatch>(database->GetMediaDatabase());
        pictureRun = std::make_unique<PictureImportRun>();
    }
    if (job.searchMode == MediaImportJob::SEARCH_QUICK) {
        // The three folders may lie inside one another; the visited set keeps a shared part from
        // being walked twice. Passing true keeps files lying directly in them out of albums, while
        // their subfolders are walked with false.
        for (const wxString& folder : {GetPicturesFolder(), GetVideosFolder(), GetDesktopFolder()}) {
            if (!folder.empty())
                ImportFolder(folder, true);
        }
    } else if (job.searchMode == MediaImportJob::SEARCH_CUSTOM) {
        if (!job.searchFolder.empty())
            ImportFolder(job.searchFolder, false);
    }
    // Everything entered is stored before the exit hook announces the end.
    CommitImports();
    // Must be read before the refusal is cleared below, or a run ended by a refused write would be
    // reported as complete.
    completed = !StopRequested();
    // Writes after the run are told again.
    ClearDatabaseWriteRefusal();
    // Released here, not with the thread object, because that outlives the end notice and the
    // database may be gone by then.
    pictureRun.reset();
    batch.reset();
    PostRefresh();
    return 0;
}

void MediaImportThread::OnExit()
{
    // Announced before the worker leaves the registry: whoever waits for the registry to empty (the
    // frame at exit) may destroy the event's target as soon as it has.
    wxCommandEvent finished(EVT_IMPORT_FINISHED, wxID_ANY);
    finished.SetInt(1);
    finished.SetExtraLong(completed ? 1 : 0);
    PostToMainWindow(finished);
    if (ThreadRegistry* registry = ThreadRegistry::Current())
        registry->Remove(this);
}

void MediaImportThread::ImportFolder(const wxString& folder, bool standardFolder)
{
    // Both counters are shared by the whole recursion and start again with each folder.
    folderCount = 0;
    refreshedAtCount = -1;
    if (StopRequested())
        return;
    // Holds the converted path for stat and opendir; its data is null when the name cannot be
    // converted. stat follows symbolic links, so a linked folder is identified by its target.
    const wxCharBuffer folderBytes = folder.fn_str();
    struct stat folderInfo {};
    if (!folderBytes.data() || stat(folderBytes, &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
        return;
    // insert reports false in second when the pair is already there. Entering it before the walk
    // also ends a cycle of folders.
    if (!visited.insert({static_cast<unsigned long>(folderInfo.st_dev), static_cast<unsigned long>(folderInfo.st_ino)})
             .second)
        return;
    DIR* dir = opendir(folderBytes);
    if (!dir) {
        LogDiagnostic(wxT("Skipped a folder that cannot be read: ") + folder);
        return;
    }
    if (progressTarget) {
        auto* entered = new wxCommandEvent(EVT_IMPORT_FOLDER, wxID_ANY);
        entered->SetString(folder);
        wxQueueEvent(progressTarget, entered);
    }
    const wxString albumName = FolderName(folder);
    std::vector<wxString> subfolders;
    while (dirent* entry = readdir(dir)) {
        // Passes over "." and ".." as well as hidden files and folders.
        if (entry->d_name[0] == '.')
            continue;
        if (StopRequested())
            break;
        const wxString name(entry->d_name, *wxConvFileName);
        if (name.empty()) {
            LogDiagnostic(wxT("Skipped a file name that is not valid text in ") + folder);
            continue;
        }
        const wxString path = JoinName(folder, name);
        const FolderEntryKind kind = ClassifyFolderEntry(path);
        if (kind == FolderEntryKind::Folder) {
            subfolders.push_back(path);
            continue;
        }
        if (kind != FolderEntryKind::File)
            continue;
        ImportFile(path, albumName, standardFolder);
        // Holds at counts 14, 29, 44 and so on. If the file after the 14th import is skipped, the
        // count stays 14 and refreshedAtCount blocks a second reload. The commit comes first so
        // that the reload finds the rows stored.
        if ((folderCount + 1) % REFRESH_EVERY_FILES == 0 && folderCount > 0 && refreshedAtCount != folderCount
            && !StopRequested()) {
            refreshedAtCount = folderCount;
            CommitImports();
            PostRefresh();
        }
    }
    closedir(dir);
    // Reached after a stop too, so the rows entered so far are kept. It must precede the
    // recursion, which resets the folderCount that a rollback lowers.
    CommitImports();
    // Subfolders wait until the directory is closed, so a deep tree holds one directory handle
    // open at a time.
    for (const wxString& subfolder : subfolders) {
        if (StopRequested())
            break;
        ImportFolder(subfolder, false);
    }
    if (!StopRequested() && folderCount > 0)
        PostRefresh();
}

void MediaImportThread::ImportFile(const wxString& path, const wxString& albumName, bool standardFolder)
{
    if (!database)
        return;
    const bool intoAlbum = !standardFolder && job.albumPerFolder && !albumName.empty();
    if ((job.mediaKinds & MediaImportJob::KIND_PHOTOS) && GetImageTypeFromExtension(path) != -1) {
        // Called ahead of each photo or new video, since CommitImports may have ended the run
        // after the previous file.
        batch->Begin();
        // Gives none for a photo the library already has: its one look-up of the path serves both.
        ContentItem* photo = database->ImportPhotoFile(path, true, pictureRun.get());
        if (!photo)
            return;
        // The path held by the item, not the argument, serves the album row and the FindByPath of
        // a rollback.
        const wxString stored = photo->path;
        if (intoAlbum) {
            // A false answer only skips the announcement; the photo is added to the album either
            // way.
            if (database->CreatePhotoAlbum(albumName))
                pendingAlbums.emplace_back(albumName, MEDIA_PHOTO);
            database->AddPhotoToAlbum(albumName, stored);
        }
        pendingImports.push_back({MEDIA_PHOTO, stored});
        CountImported(MEDIA_PHOTO);
    } else if ((job.mediaKinds & MediaImportJob::KIND_VIDEOS) && GetVideoTypeFromExtension(path) != -1
               && !database->HasVideoFile(path)) {
        batch->Begin();
        if (!database->ImportVideoFile(path))
            return;
        if (intoAlbum) {
            if (database->CreateVideoAlbum(albumName))
                pendingAlbums.emplace_back(albumName, MEDIA_VIDEO);
            database->AddVideoToAlbum(albumName, path);
        }
        pendingImports.push_back({MEDIA_VIDEO, path});
        CountImported(MEDIA_VIDEO);
    } else {
        return;
    }
    // Files that entered nothing have returned above, so a row is counted per imported file; album
    // entries are not counted.
    if (batch->RowAdded())
        CommitImports();
}

void MediaImportThread::CountImported(int kind)
{
    if (kind == MEDIA_PHOTO)
        ++job.photosImported;
    else if (kind == MEDIA_VIDEO)
        ++job.videosImported;
    ++folderCount;
    PostProgress();
}

void MediaImportThread::PostProgress()
{
    if (!progressTarget)
        return;
    auto* progress = new wxCommandEvent(EVT_IMPORT_PROGRESS, -1);
    // The panel gets its own copy of the counts, as the worker goes on changing those in job.
    progress->SetClientObject(new ImportProgressCounts(job.photosImported, job.videosImported));
    wxQueueEvent(progressTarget, progress);
}

void MediaImportThread::CommitImports()
{
    if (!batch)
        return;
    if (batch->Commit()) {
        for (const auto& album : pendingAlbums) {
            wxCommandEvent added(EVT_ALBUM_ADDED, wxID_ANY);
            // Client data travels as void*, so the handler has to cast it back to exactly
            // VynNode*, the type it is converted from here.
            added.SetClientData(static_cast<VynNode*>(database));
            added.SetString(album.first);
            added.SetInt(album.second);
            PostToMainWindow(added);
        }
    } else if (!pendingImports.empty()) {
        // The run was rolled back: what it entered is gone again, so it must not be shown or counted.
        for (const PendingImport& pending : pendingImports) {
            // Undoes CountImported item by item: with 20 photos counted and 3 pending, a failed
            // commit leaves 17.
            if (ContentItemList* list = database->GetItemList(static_cast<uint32_t>(pending.kind))) {
                if (ContentItem* item = list->FindByPath(pending.path))
                    list->Remove(item);
            }
            if (pending.kind == MEDIA_PHOTO)
                --job.photosImported;
            else
                --job.videosImported;
            if (folderCount > 0)
                --folderCount;
        }
        PostProgress();
    }
    // Emptied on both paths: a later commit must not announce or undo this run again, and albums
    // of a failed run are dropped unannounced.
    pendingImports.clear();
    pendingAlbums.clear();
}

void MediaImportThread::PostToMainWindow(const wxEvent& event)
{
    // wxQueueEvent takes ownership of a heap event, while callers pass events from their stack;
    // hence the clone.
    if (mainWindow)
        wxQueueEvent(mainWindow, event.Clone());
    else
        PostToTopWindow(event);
}

void MediaImportThread::PostRefresh()
{
    wxCommandEvent refresh(EVT_REFRESH_VIEW, 0);
    PostToMainWindow(refresh);
}
