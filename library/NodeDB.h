// "My Computer": the media library of this computer, whose items come from the media database while its
// files are ordinary local files.
#pragma once
#include <atomic>
#include <memory>
#include <wx/arrstr.h>
#include "library/NodeDisk.h"

class DBAlbums;
class MediaDatabase;
class PictureImportRun;
class ScanDBThread;

class NodeDB : public NodeDisk {
public:
    // Creates the media database and opens it (copied from the template or upgraded there).
    NodeDB();
    ~NodeDB() override;

    bool HasPhotoAlbums() override { return true; }
    bool HasOtherAlbums() override { return true; }
    bool HasVideoAlbums() override { return true; }
    ContentItemList* LoadPhotos(wxEvtHandler* window) override;
    ContentItemList* LoadVideos(wxEvtHandler* window) override;
    bool AddItem(ContentItem* item) override;
    bool ReadPhotoInfo(CIPhoto*) override { return true; }
    bool WritePhotoInfo(CIPhoto* photo) override;
    bool DeletePhoto(const wxString& path) override;
    bool DeleteVideo(const wxString& path) override;
    bool LoadPhotoAlbums() override;
    bool LoadVideoAlbums() override;
    bool GetPhotoAlbumNames(wxString& albumName) override;
    bool GetVideoAlbumNames(wxString& albumName) override;
    bool CreatePhotoAlbum(const wxString& albumName) override;
    bool DeletePhotoAlbum(const wxString& albumName) override;
    bool AddPhotoToAlbum(const wxString& albumName, const wxString& path) override;
    bool RemovePhotoFromAlbum(const wxString& albumName, const wxString& path) override;
    bool CreateVideoAlbum(const wxString& albumName) override;
    bool DeleteVideoAlbum(const wxString& albumName) override;
    bool AddVideoToAlbum(const wxString& albumName, const wxString& path) override;
    bool RemoveVideoFromAlbum(const wxString& albumName, const wxString& path) override;
    ContentItemList* GetPhotoAlbumItems(const wxString& albumName) override;
    ContentItemList* GetVideoAlbumItems(const wxString& albumName) override;
    bool PhotoFolder(wxString& folder) override;
    bool VideoFolder(wxString& folder) override;

    bool HasPhotoFile(const wxString& path);
    bool HasVideoFile(const wxString& path);
    // `run`: the statements of a run of imports on this thread, if any.
    ContentItem* ImportPhotoFile(const wxString& path, bool checkSize, PictureImportRun* run = nullptr);
    bool ImportVideoFile(const wxString& path);
    // Imports photo and video files in transactions of INSERT_BATCH_ROWS rows; the items of a run whose
    // commit fails leave the lists again. Returns the number of items imported.
    size_t ImportFiles(const wxArrayString& paths, bool checkSize);

    MediaDatabase* GetMediaDatabase() const { return database.get(); }
    bool IsDatabaseScanning() const { return dbScanThread != nullptr; }

private:
    friend class ScanDBThread;
    void DatabaseScanEnded(ScanDBThread* thread);
    bool ListAlbums(int kind);
    bool NextAlbumName(wxString& albumName);

    std::unique_ptr<MediaDatabase> database;
    std::unique_ptr<DBAlbums> albumCursor;
    std::atomic<ScanDBThread*> dbScanThread{nullptr};
};
