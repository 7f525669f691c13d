/*
 * Keeps named albums in two pairs of tables, one for photos and one for videos, each pair holding
 * a master table of names and a table of album and content ids. Each query first points the
 * inherited tableName at the table it needs, then reads its rows through the one resultSet of the
 * object. Listings are therefore pulled row by row: ListAlbums is followed by ReadAlbum calls,
 * ListAlbumItems by NextPhoto or NextVideo. SetKind has to match the kind of item before members
 * are touched.
 */
#include "library/DBAlbums.h"

#include <wx/wxsqlite3.h>

#include "library/ContentItem.h"
#include "library/DBPictureTable.h"
#include "library/DBVideoTable.h"

AlbumRecord::AlbumRecord() = default;
AlbumRecord::~AlbumRecord() = default;

DBAlbums::DBAlbums(MediaDatabase* db) { Init(db, wxT("AlbumMaster")); }

DBAlbums::~DBAlbums() = default;

// Until the first call the photo tables are in force, from the member initialisers. Both names
// change together, so that album ids from one pair are not looked up in the other.
void DBAlbums::SetKind(int kind)
{
    if (kind == MEDIA_PHOTO) {
        masterTable = wxT("AlbumMaster");
        memberTable = wxT("Album");
    } else if (kind == MEDIA_VIDEO) {
        masterTable = wxT("VideoAlbumMaster");
        memberTable = wxT("VideoAlbum");
    }
}

bool DBAlbums::ListAlbums(bool ordered)
{
    tableName = masterTable;
    return Select(ordered ? wxT("ORDER BY ALBUMNAME") : wxString());
}

// False at the end of the rows as well as on a failed read, so a listing loop cannot tell the two
// apart.
bool DBAlbums::ReadAlbum(AlbumRecord& record)
{
    wxSQLite3ResultSet* row = NextRow();
    if (!row)
        return false;
    return ReadByName([&] {
        record.id = row->GetInt(wxT("AlbumID"), -1);
        record.name = row->GetString(wxT("AlbumName"));
    });
}

// Drops resultSet when done, so calling this in the middle of a ListAlbums or ListAlbumItems walk
// ends that walk. The name is bound, so one with an apostrophe needs no quoting.
bool DBAlbums::FindAlbum(const wxString& albumName, AlbumRecord& record)
{
    tableName = masterTable;
    if (!Select(wxT("WHERE AlbumName = ?"), {albumName}))
        return false;
    const bool found = ReadAlbum(record);
    resultSet.reset();
    return found;
}

bool DBAlbums::CreateAlbum(const wxString& albumName)
{
    AlbumRecord existing;
    if (FindAlbum(albumName, existing))
        return false;
    tableName = masterTable;
    return Execute(wxT("INSERT INTO ") + masterTable + wxT(" (AlbumName) VALUES (?)"), {albumName});
}

bool DBAlbums::DeleteAlbum(const wxString& albumName)
{
    // The id has to be fetched while the master row still exists, since the member rows know the
    // album only by number.
    AlbumRecord album;
    if (!FindAlbum(albumName, album))
        return false;
    tableName = memberTable;
    Execute(wxString::Format(wxT("DELETE FROM %s WHERE AlbumID = %d"), memberTable, album.id));
    tableName = masterTable;
    // The result speaks for the master row alone; that of the member deletion is not passed on.
    return Execute(wxT("DELETE FROM ") + masterTable + wxT(" WHERE AlbumName = ?"), {albumName});
}

bool DBAlbums::ResolvePhoto(const wxString& path, const wxString& albumName, int32_t& albumId, int32_t& contentId)
{
    PictureRecord picture;
    DBPictureTable pictures(database);
    // A row whose file can't be found is still returned, with missing set, so both tests are
    // needed.
    if (!pictures.FindByPath(path, picture) || picture.missing)
        return false;
    AlbumRecord album;
    if (!FindAlbum(albumName, album))
        return false;
    albumId = album.id;
    contentId = picture.id;
    return true;
}

bool DBAlbums::ResolveVideo(const wxString& path, const wxString& albumName, int32_t& albumId, int32_t& contentId)
{
    CIVideo video;
    DBVideoTable videos(database);
    if (!videos.FindByPath(path, &video, true) || video.path.empty())
        return false;
    AlbumRecord album;
    if (!FindAlbum(albumName, album))
        return false;
    albumId = album.id;
    contentId = video.databaseId;
    return true;
}

bool DBAlbums::AddPhoto(const wxString& path, const wxString& albumName)
{
    int32_t albumId = -1;
    int32_t contentId = -1;
    if (!ResolvePhoto(path, albumName, albumId, contentId))
        return false;
    // Adding a photo twice succeeds and leaves one row. The check reads memberTable while the
    // insert names Album, so the photo kind must be set.
    if (IsMember(albumId, contentId))
        return true;
    tableName = memberTable;
    return Execute(wxString::Format(wxT("INSERT INTO Album (AlbumID, ContentID) VALUES (%d, %d)"), albumId, contentId));
}

bool DBAlbums::AddVideo(const wxString& path, const wxString& albumName)
{
    int32_t albumId = -1;
    int32_t contentId = -1;
    if (!ResolveVideo(path, albumName, albumId, contentId))
        return false;
    if (IsMember(albumId, contentId))
        return true;
    tableName = memberTable;
    return Execute(
        wxString::Format(wxT("INSERT INTO VideoAlbum (AlbumID, ContentID) VALUES (%d, %d)"), albumId, contentId));
}

bool DBAlbums::RemovePhoto(const wxString& path, const wxString& albumName)
{
    int32_t albumId = -1;
    int32_t contentId = -1;
    // A photo on an unmounted drive does not resolve, so this returns false and its membership
    // stays.
    if (!ResolvePhoto(path, albumName, albumId, contentId))
        return false;
    tableName = memberTable;
    return Execute(wxString::Format(wxT("DELETE FROM Album WHERE (AlbumID = %d AND ContentID = %d)"), albumId,
                                    contentId));
}

bool DBAlbums::RemoveVideo(const wxString& path, const wxString& albumName)
{
    int32_t albumId = -1;
    int32_t contentId = -1;
    if (!ResolveVideo(path, albumName, albumId, contentId))
        return false;
    tableName = memberTable;
    return Execute(wxString::Format(wxT("DELETE FROM VideoAlbum WHERE (AlbumID = %d AND ContentID = %d)"),
                                    albumId, contentId));
}

bool DBAlbums::IsMember(int32_t albumId, int32_t contentId)
{
    tableName = memberTable;
    if (!Select(wxString::Format(wxT("WHERE AlbumId = %d AND ContentID = %d"), albumId, contentId)))
        return false;
    const bool member = NextRow() != nullptr;
    resultSet.reset();
    return member;
}

// Takes the item out of every album of the current kind; DBPictureTable calls it when a picture's
// row is deleted.
bool DBAlbums::RemoveContent(int32_t contentId)
{
    tableName = memberTable;
    return Execute(wxString::Format(wxT("DELETE FROM %s WHERE ContentID = %d"), memberTable, contentId));
}

bool DBAlbums::ListAlbumItems(const wxString& albumName)
{
    AlbumRecord album;
    if (!FindAlbum(albumName, album))
        return false;
    tableName = memberTable;
    return Select(wxString::Format(wxT("WHERE AlbumID = %d"), album.id));
}

bool DBAlbums::NextPhoto(PictureRecord& record)
{
    while (wxSQLite3ResultSet* row = NextRow()) {
        int contentId = -1;
        if (!ReadByName([&] { contentId = row->GetInt(wxT("ContentID"), -1); }))
            return false;
        // A table object of its own, so the lookup leaves this listing's resultSet alone. The
        // lookup may itself delete the picture's row and memberships if the file is gone for good.
        DBPictureTable pictures(database);
        if (pictures.FindById(contentId, record) && !record.missing)
            return true;
    }
    return false;
}

bool DBAlbums::NextVideo(CIVideo* item)
{
    while (wxSQLite3ResultSet* row = NextRow()) {
        int contentId = -1;
        if (!ReadByName([&] { contentId = row->GetInt(wxT("ContentID"), -1); }))
            return false;
        DBVideoTable videos(database);
        if (videos.FindById(contentId, item, true) && !item->path.empty())
            return true;
    }
    return false;
}
