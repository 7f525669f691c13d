/*
 * Joins the in-memory lists of photos and videos to the tables of the media database. Photos are
 * loaded by a background scan, videos on the calling thread, and albums are lists of items
 * borrowed from those two. Imports insert a row and then list an item; ImportFiles groups them in
 * transactions and takes the items back out when a commit fails. The table objects are short-lived
 * and use the one database owned here, except for the album cursor, which lasts from one name to
 * the next.
 */
#include "library/NodeDB.h"

#include <vector>
#include <wx/filename.h>

#include "app/common/FileOperations.h"
#include "app/common/FileTypes.h"
#include "app/common/SpecialFolders.h"
#include "app/common/ThreadRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/DBAlbums.h"
#include "library/DBPictureTable.h"
#include "library/DBVideoTable.h"
#include "library/InsertBatch.h"
#include "library/DatabaseWriteRefusal.h"
#include "library/MediaDatabase.h"
#include "library/ScanDBThread.h"

namespace {

// Copies a row into its item for both AddItem and ImportPhotoFile. databaseId is what
// GetPhotoAlbumItems later matches album rows against, so an item without it is not found there.
void TakeRecord(CIPhoto* photo, const PictureRecord& record)
{
    photo->fileSize = record.fileSize;
    photo->longitude = record.longitude;
    photo->latitude = record.latitude;
    photo->SetDateTaken(record.date);
    photo->rating = record.rating;
    photo->databaseId = record.id;
    photo->title = record.title;
    photo->description = record.description;
    SplitKeywords(photo->keywords, record.keywords, wxT(",;"));
}

// The user's folder, or one below the user data folder when the desktop names none.
wxString UserMediaFolder(const wxString& folder, const wxString& fallbackName)
{
    wxString result = folder;
    if (result.empty())
        result = JoinPath(GetUserDataFolder(), fallbackName);
    // wxPATH_MKDIR_FULL creates missing parents too, and the process's umask narrows 0777. The
    // path is returned whether or not the directory could be made.
    if (!wxFileName::DirExists(result))
        wxFileName::Mkdir(result, 0777, wxPATH_MKDIR_FULL);
    return result;
}

}  // namespace

NodeDB::NodeDB() : database(std::make_unique<MediaDatabase>())
{
    typeFlags |= NODE_DATABASE;
    iconFile = wxT("icon_pc.png");
    database->Open();
}

NodeDB::~NodeDB()
{
    // The scan worker was given this node, its photo list and the database, so it has to be ended
    // before any of them goes. The pointer is read once into a local because the worker's end may
    // clear the member meanwhile.
    if (ScanDBThread* running = dbScanThread) {
        if (ThreadRegistry* registry = ThreadRegistry::Current())
            registry->DeleteThread(running);
    }
    // Loaders read items whose information comes from the database; both go before it.
    if (photoList)
        photoList->StopLoadThread();
    if (videoList)
        videoList->StopLoadThread();
    // The cursor was built on a raw pointer to the database, so it goes first.
    albumCursor.reset();
}

void NodeDB::DatabaseScanEnded(ScanDBThread* thread)
{
    // Clears the member only while it still names this thread, so a late call cannot wipe out the
    // pointer of a newer scan. A local copy is needed because a failed exchange writes the current
    // value into it.
    ScanDBThread* expected = thread;
    dbScanThread.compare_exchange_strong(expected, nullptr);
}

ContentItemList* NodeDB::LoadPhotos(wxEvtHandler* window)
{
    if (!PrepareItemList(photoList))
        return photoList;
    albumList->SetNotifyWindow(window);
    photoList->loaded = true;
    photoList->Clear();
    // One scan at a time: while one is running, neither a second scan nor the thumbnail loader is
    // started here.
    if (dbScanThread)
        return photoList;
    ScanDBThread* thread = new ScanDBThread(this, photoList, database.get());
    // A thread that could not be created is in neither dbScanThread nor the registry, so deleting
    // it is enough.
    if (thread->Create() != wxTHREAD_NO_ERROR) {
        delete thread;
    } else {
        // Stored and registered before Run: a short scan could otherwise end first, and its
        // pointer would be stored after DatabaseScanEnded had tried to clear it. A failed Run
        // takes both steps back.
        dbScanThread = thread;
        if (ThreadRegistry* registry = ThreadRegistry::Current())
            registry->Add(thread);
        if (thread->Run() != wxTHREAD_NO_ERROR) {
            if (ThreadRegistry* registry = ThreadRegistry::Current())
                registry->Remove(thread);
            dbScanThread = nullptr;
        }
    }
    // Nothing here waits for the scan, so the caller may get the list before the scan has ended.
    photoList->StartLoadThread(LIBRARY_THUMBNAIL_SIZE, LIBRARY_THUMBNAIL_SIZE, window);
    return photoList;
}

ContentItemList* NodeDB::LoadVideos(wxEvtHandler*)
{
    if (!PrepareItemList(videoList))
        return videoList;
    videoList->loaded = true;
    videoList->Clear();
    DBVideoTable videos(database.get());
    if (!videos.Select())
        return videoList;
    // Each row arrives as a new object. The list takes it over when AddUnique accepts it; rows
    // without a path and duplicates are deleted here.
    while (CIVideo* video = videos.ReadRow(nullptr, true)) {
        if (video->path.empty() || !videoList->AddUnique(video, true))
            delete video;
    }
    return videoList;
}

// On false the list has not taken the item and the caller still owns it. True tells only that the
// item is listed, even if the table gave no data for it.
bool NodeDB::AddItem(ContentItem* item)
{
    if (!VynNode::AddItem(item))
        return false;
    if (item->MediaType() == MEDIA_PHOTO) {
        DBPictureTable pictures(database.get());
        PictureRecord record;
        // A photo just imported has its row already: one look-up serves.
        bool listed = pictures.FindByPath(item->path, record) && !record.missing;
        if (!listed) {
            // Drops what the first look-up may have filled in, so that old values do not reach
            // AddFile.
            record = PictureRecord();
            pictures.AddFile(item->path, record);
            listed = pictures.FindByPath(item->path, record) && !record.missing;
        }
        if (listed)
            TakeRecord(static_cast<CIPhoto*>(item), record);
    } else if (item->MediaType() == MEDIA_VIDEO) {
        DBVideoTable videos(database.get());
        CIVideo* video = static_cast<CIVideo*>(item);
        videos.AddFile(item->path, video);
        // FindByPath fills the same object and can leave its path empty. The copy keeps the search
        // key apart from the object being overwritten and restores the path afterwards.
        const wxString path = video->path;
        videos.FindByPath(path, video, true);
        if (video->path.empty())
            video->path = path;
    }
    return true;
}

bool NodeDB::WritePhotoInfo(CIPhoto* photo)
{
    // The library keeps the new data either way; the answer says whether the file got it too.
    const wxString extension = photo ? wxFileName(photo->path).GetExt().Lower() : wxString();
    const bool carriesData = extension == wxT("jpg") || extension == wxT("jpeg");
    // The file is tried for every extension, but a failure counts only for JPEG: "a.png" gives
    // true here even when nothing was written.
    const bool fileWritten = NodeDisk::WritePhotoInfo(photo) || !carriesData;
    PictureRecord record = PictureRecord::FromPhoto(*photo);
    DBPictureTable pictures(database.get());
    // Update stands on the left so that a failed file write cannot short-circuit it away.
    return pictures.Update(record) && fileWritten;
}

// An item whose file could not go to the trash stays in the library: the file is still there. One
// whose file is already gone leaves it.
bool NodeDB::DeletePhoto(const wxString& path)
{
    if (!DeleteToRecycleBin(path) && wxFileName::Exists(path))
        return false;
    // Reached only once the file is trashed or gone. This removes the row; the item in photoList
    // is not touched here.
    DBPictureTable pictures(database.get());
    return pictures.DeleteByPath(path);
}

bool NodeDB::DeleteVideo(const wxString& path)
{
    // Same order as DeletePhoto: the file first, then the row, so a file that stays keeps its
    // entry.
    if (!DeleteToRecycleBin(path) && wxFileName::Exists(path))
        return false;
    DBVideoTable videos(database.get());
    return videos.DeleteByPath(path);
}

bool NodeDB::ListAlbums(int kind)
{
    // Photo and video albums share this one cursor. Starting a listing drops an unfinished one, so
    // the two kinds cannot be read in turns.
    albumCursor = std::make_unique<DBAlbums>(database.get());
    albumCursor->SetKind(kind);
    return albumCursor->ListAlbums(true);
}

bool NodeDB::NextAlbumName(wxString& albumName)
{
    if (!albumCursor)
        return false;
    AlbumRecord record;
    if (albumCursor->ReadAlbum(record)) {
        albumName = record.name;
        return true;
    }
    // The end of the list frees the cursor and leaves albumName unchanged. Further calls return
    // false until a new listing is started.
    albumCursor.reset();
    return false;
}

bool NodeDB::LoadPhotoAlbums() { return ListAlbums(MEDIA_PHOTO); }
bool NodeDB::LoadVideoAlbums() { return ListAlbums(MEDIA_VIDEO); }
// Both readers give names of the kind that was loaded last; the kind is set by LoadPhotoAlbums or
// LoadVideoAlbums, not here.
bool NodeDB::GetPhotoAlbumNames(wxString& albumName) { return NextAlbumName(albumName); }
bool NodeDB::GetVideoAlbumNames(wxString& albumName) { return NextAlbumName(albumName); }

// Declares a local and ends in a return, so it has to be the whole body of a function; the
// semicolon comes from the place of use.
#define NODEDB_ALBUM_CALL(kind, call)        \
    DBAlbums albums(database.get());         \
    albums.SetKind(kind);                    \
    return albums.call

bool NodeDB::CreatePhotoAlbum(const wxString& albumName) { NODEDB_ALBUM_CALL(MEDIA_PHOTO, CreateAlbum(albumName)); }
bool NodeDB::DeletePhotoAlbum(const wxString& albumName) { NODEDB_ALBUM_CALL(MEDIA_PHOTO, DeleteAlbum(albumName)); }
bool NodeDB::AddPhotoToAlbum(const wxString& albumName, const wxString& path)
{
    // DBAlbums takes the path first, the node's methods the album name first. Both are wxString,
    // so the compiler would not notice a swap.
    NODEDB_ALBUM_CALL(MEDIA_PHOTO, AddPhoto(path, albumName));
}
bool NodeDB::RemovePhotoFromAlbum(const wxString& albumName, const wxString& path)
{
    NODEDB_ALBUM_CALL(MEDIA_PHOTO, RemovePhoto(path, albumName));
}
bool NodeDB::CreateVideoAlbum(const wxString& albumName) { NODEDB_ALBUM_CALL(MEDIA_VIDEO, CreateAlbum(albumName)); }
bool NodeDB::DeleteVideoAlbum(const wxString& albumName) { NODEDB_ALBUM_CALL(MEDIA_VIDEO, DeleteAlbum(albumName)); }
bool NodeDB::AddVideoToAlbum(const wxString& albumName, const wxString& path)
{
    NODEDB_ALBUM_CALL(MEDIA_VIDEO, AddVideo(path, albumName));
}
bool NodeDB::RemoveVideoFromAlbum(const wxString& albumName, const wxString& path)
{
    NODEDB_ALBUM_CALL(MEDIA_VIDEO, RemoveVideo(path, albumName));
}
#undef NODEDB_ALBUM_CALL

// Fills the one album list with items of photoList that match the album's rows by id. Photos must
// have been loaded, or the answer is null; rows whose photo is not in the list yet are left out.
// The next album asked for, photo or video, reuses the same list, so callers must not keep it as a
// snapshot.
ContentItemList* NodeDB::GetPhotoAlbumItems(const wxString& albumName)
{
    if (!photoList)
        return nullptr;
    DBAlbums albums(database.get());
    albums.SetKind(MEDIA_PHOTO);
    // Asked before the list is cleared, so a failed query leaves the previous album's items in
    // place.
    if (!albums.ListAlbumItems(albumName))
        return nullptr;
    albumList->Clear();
    PictureRecord record;
    while (albums.NextPhoto(record)) {
        if (ContentItem* item = photoList->FindById(record.id))
            albumList->AddUnique(item, true);
    }
    albumList->name = albumName;
    return albumList;
}

ContentItemList* NodeDB::GetVideoAlbumItems(const wxString& albumName)
{
    if (!videoList)
        return nullptr;
    if (!albumList) {
        albumList = new ContentItemList(this);
        albumList->albumList = true;
    }
    // The items belong to videoList; the album list only points to them and must not delete them
    // when it is cleared.
    albumList->SetOwnsItems(false);
    DBAlbums albums(database.get());
    albums.SetKind(MEDIA_VIDEO);
    if (!albums.ListAlbumItems(albumName))
        return nullptr;
    albumList->Clear();
    // One scratch object takes every row in turn and serves only for its id. Its thumbnail is
    // unloaded after each row, so that pictures do not carry over to the next.
    CIVideo video;
    while (albums.NextVideo(&video)) {
        if (ContentItem* item = videoList->FindById(video.databaseId))
            albumList->AddUnique(item, true);
        video.UnloadThumbnail();
    }
    albumList->name = albumName;
    return albumList;
}

bool NodeDB::PhotoFolder(wxString& folder)
{
    folder = UserMediaFolder(GetPicturesFolder(), wxT("Pictures"));
    return true;
}

bool NodeDB::VideoFolder(wxString& folder)
{
    folder = UserMediaFolder(GetVideosFolder(), wxT("Videos"));
    return true;
}

bool NodeDB::HasPhotoFile(const wxString& path)
{
    DBPictureTable pictures(database.get());
    PictureRecord record;
    return pictures.FindByPath(path, record) && !record.missing;
}

bool NodeDB::HasVideoFile(const wxString& path)
{
    DBVideoTable videos(database.get());
    CIVideo video;
    // A row found without a path counts as no file, as in LoadVideos, which does not list such
    // rows.
    return videos.FindByPath(path, &video, true) && !video.path.empty();
}

// Returns the new item, which the photo list owns, or null when AddFile entered nothing or the
// node refused the item. The item is built from the record's path, which callers should use from
// then on.
ContentItem* NodeDB::ImportPhotoFile(const wxString& path, bool checkSize, PictureImportRun* run)
{
    DBPictureTable pictures(database.get());
    pictures.checkSize = checkSize;
    pictures.run = run;
    PictureRecord record;
    if (!pictures.AddFile(path, record))
        return nullptr;
    CIPhoto* photo = new CIPhoto(record.path, record.date);
    // The insert has told the row's values: no look-up of the row again.
    if (!VynNode::AddItem(photo)) {
        delete photo;
        return nullptr;
    }
    TakeRecord(photo, record);
    return photo;
}

bool NodeDB::ImportVideoFile(const wxString& path)
{
    CIVideo* video = new CIVideo(path);
    DBVideoTable videos(database.get());
    if (!videos.InsertFile(video)) {
        delete video;
        return false;
    }
    // Goes through this class's AddItem, which reads the row just inserted back into the item. On
    // refusal the list has not taken the video, so it is deleted here.
    if (!AddItem(video)) {
        delete video;
        return false;
    }
    return true;
}

size_t NodeDB::ImportFiles(const wxArrayString& paths, bool checkSize)
{
    InsertBatch batch(database.get());
    PictureImportRun run;
    std::vector<ContentItem*> pending;
    size_t imported = 0;
    // Ends a run and settles its items: they are counted only after a successful commit. With 50
    // imported and 8 pending, success gives 58; failure leaves 50 and takes the 8 out of their
    // lists.
    auto endRun = [&] {
        if (batch.Commit()) {
            imported += pending.size();
        } else {
            for (ContentItem* item : pending) {
                ContentItemList* list = GetItemList(item->MediaType() == MEDIA_PHOTO ? 1 : 2);
                if (list)
                    list->Remove(item);
            }
        }
        pending.clear();
    };
    // A refusal left from earlier writes would otherwise end the loop at the first file.
    ClearDatabaseWriteRefusal();
    for (const wxString& path : paths) {
        // A library that refuses writes (full disk, read-only) would fail every further file too.
        if (IsDatabaseWriteRefused())
            break;
        batch.Begin();
        ContentItem* item = nullptr;
        if (GetImageTypeFromExtension(path) >= 0)
            item = ImportPhotoFile(path, checkSize, &run);
        else if (GetVideoTypeFromExtension(path) >= 0 && !HasVideoFile(path) && ImportVideoFile(path) && videoList)
            item = videoList->FindByPath(path);
        // Files of other types, failed imports and files the library already has end here and do
        // not count towards the run.
        if (!item)
            continue;
        pending.push_back(item);
        if (batch.RowAdded())
            endRun();
    }
    // Stores the last, partly filled run, also after the loop was left early.
    endRun();
    // Writes after the run are told again.
    ClearDatabaseWriteRefusal();
    return imported;
}
