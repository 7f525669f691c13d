// The photo and video albums: master tables of names and membership tables linking albums to rows.
#pragma once
#include <cstdint>
#include "library/DBTable.h"

struct PictureRecord;
class CIVideo;

struct AlbumRecord {
    AlbumRecord();
    ~AlbumRecord();
    int32_t id = -1;
    wxString name;
};

class DBAlbums : public DBTable {
public:
    explicit DBAlbums(MediaDatabase* database);
    ~DBAlbums() override;

    // 1 photo albums, 2 video albums; other values change nothing.
    void SetKind(int kind);
    bool ListAlbums(bool ordered);
    bool ReadAlbum(AlbumRecord& record);
    bool FindAlbum(const wxString& albumName, AlbumRecord& record);
    bool CreateAlbum(const wxString& albumName);
    bool DeleteAlbum(const wxString& albumName);
    bool AddPhoto(const wxString& path, const wxString& albumName);
    bool RemovePhoto(const wxString& path, const wxString& albumName);
    bool AddVideo(const wxString& path, const wxString& albumName);
    bool RemoveVideo(const wxString& path, const wxString& albumName);
    bool ResolvePhoto(const wxString& path, const wxString& albumName, int32_t& albumId, int32_t& contentId);
    bool ResolveVideo(const wxString& path, const wxString& albumName, int32_t& albumId, int32_t& contentId);
    bool IsMember(int32_t albumId, int32_t contentId);
    bool RemoveContent(int32_t contentId);
    bool ListAlbumItems(const wxString& albumName);
    // One member per call; a member whose row has gone is skipped, so the listing goes on.
    bool NextPhoto(PictureRecord& record);
    bool NextVideo(CIVideo* item);

    const wxString& GetMasterTable() const { return masterTable; }
    const wxString& GetMemberTable() const { return memberTable; }

private:
    wxString masterTable = wxT("AlbumMaster");
    wxString memberTable = wxT("Album");
};
