/*
 * Moves videos between the VIDEOS table and CIVideo items. Adding a file looks its path up first,
 * then probes the video for a picture, size and duration and inserts a row with a raw thumbnail.
 * Reading goes from Select through ReadRow to ReadColumns, which fills the caller's item or makes
 * a new one. A full read also checks the file on disk: if it is not there the item comes back with
 * an empty path, and the row is deleted when the file counts as gone.
 */
#include "library/DBVideoTable.h"

#include <cstdlib>
#include <cstring>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/wxsqlite3.h>

#include "app/common/ImageUtils.h"
#include "library/ContentItem.h"
#include "library/DBAlbums.h"
#include "library/FileTimes.h"
#include "library/MediaDatabase.h"

DBVideoTable::DBVideoTable(MediaDatabase* db) { Init(db, wxT("Videos")); }

DBVideoTable::~DBVideoTable() = default;

bool DBVideoTable::AddFile(const wxString& path, CIVideo* item)
{
    // A row that was found but came back with an empty path has no file behind it, so it does not
    // stop the insert. InsertFile still refuses when the file's length cannot be read.
    if (FindByPath(path, item, true) && !item->path.empty())
        return false;
    item->path = path;
    return InsertFile(item);
}

bool DBVideoTable::InsertFile(CIVideo* item)
{
    const int64_t length = GetFileLength(item->path);
    if (length < 0)
        return false;

    VideoProbe probe(item->path);
    DBValue blob;
    int thumbWidth = 0;
    int thumbHeight = 0;
    if (probe.Grab() && probe.image.IsOk()) {
        const wxSize fitted = FitSize(probe.frameWidth, probe.frameHeight, LIBRARY_THUMBNAIL_SIZE,
                                      LIBRARY_THUMBNAIL_SIZE, true);
        if (fitted.GetWidth() > 0 && fitted.GetHeight() > 0) {
            wxImage thumb = probe.image.Scale(fitted.GetWidth(), fitted.GetHeight(), wxIMAGE_QUALITY_NORMAL);
            thumbWidth = thumb.GetWidth();
            thumbHeight = thumb.GetHeight();
            // The pixels are stored uncompressed at three bytes each, so a 160 by 90 thumbnail
            // takes 43200 bytes. ReadColumns relies on this layout.
            blob = DBValue::FromBlob(thumb.GetData(), static_cast<size_t>(thumbWidth) * thumbHeight * 3);
        }
        item->width = probe.frameWidth;
        item->height = probe.frameHeight;
        item->duration = probe.duration;
        item->frameRate = static_cast<int32_t>(probe.frameRate);
    } else {
        // A video without a usable picture still gets its row, with zero measures and a NULL
        // thumbnail.
        item->width = item->height = item->duration = item->frameRate = 0;
        wxLogWarning(wxT("No picture could be taken from the video %s"), item->path);
    }
    item->fileSize = length;
    item->bitrate = 0;
    item->videoCodec.clear();
    item->audioCodec.clear();
    const wxDateTime created = GetFileCreationTime(item->path);
    if (created.IsValid())
        item->date = created;

    const bool inserted =
        Execute(wxT("INSERT INTO VIDEOS (VideoFilePath, FileSize, Rating, Width, Height, Duration, fps, Bitrate, "
                    "CodecVideo, CodecAudio, TNWidth, TNHeight, Thumbnail) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {item->path, item->fileSize, item->rating, item->width, item->height, item->duration,
                 item->frameRate, item->bitrate, item->videoCodec, item->audioCodec, thumbWidth, thumbHeight, blob});
    if (inserted)
        item->databaseId = static_cast<int32_t>(LastInsertId());
    return inserted;
}

bool DBVideoTable::FindByPath(const wxString& path, CIVideo* item, bool full)
{
    if (!Select(wxT("WHERE VideoFilePath = ?"), {path}))
        return false;
    const bool found = ReadRow(item, full) != nullptr;
    // Only the first row is wanted, so the statement is released without reading on.
    resultSet.reset();
    return found;
}

bool DBVideoTable::FindById(int32_t id, CIVideo* item, bool full)
{
    if (!Select(wxString::Format(wxT("WHERE VideoID = %d"), id)))
        return false;
    const bool found = ReadRow(item, full) != nullptr;
    resultSet.reset();
    return found;
}

// Returns the item given, or a new one that the caller must delete when a full read is given none.
// Null means that there are no more rows or that a column could not be read.
CIVideo* DBVideoTable::ReadRow(CIVideo* item, bool full)
{
    wxSQLite3ResultSet* row = NextRow();
    if (!row)
        return nullptr;
    CIVideo* const given = item;
    CIVideo* read = nullptr;
    if (ReadByName([&] { read = ReadColumns(*row, item, full); }))
        return read;
    // ReadColumns takes the pointer by reference, so an item it made before a column threw is seen
    // here and deleted. An item passed in by the caller is left alone.
    if (item != given)
        delete item;
    return nullptr;
}

CIVideo* DBVideoTable::ReadColumns(wxSQLite3ResultSet& row, CIVideo*& item, bool full)
{
    // The short read sets the id alone and does not look at the file. It needs an item from the
    // caller, since the null it returns without one looks like the end of the rows.
    if (!full) {
        if (item)
            item->databaseId = row.GetInt(wxT("VideoID"), -1);
        return item;
    }
    const wxString path = row.GetString(wxT("VideoFilePath"));
    if (item)
        item->path = path;
    else
        item = new CIVideo(path);
    item->databaseId = row.GetInt(wxT("VideoID"), -1);
    wxDateTime added;
    if (added.ParseDateTime(row.GetString(wxT("VideoDateAdded")))) {
        added.SetMillisecond(0);
        item->date = added;
    }
    item->fileSize = row.GetInt64(wxT("FileSize"), 0).GetValue();
    item->rating = row.GetInt(wxT("Rating"), 0);
    item->width = row.GetInt(wxT("Width"), 0);
    item->height = row.GetInt(wxT("Height"), 0);
    item->duration = row.GetInt(wxT("Duration"), 0);
    item->frameRate = row.GetInt(wxT("fps"), 0);
    item->bitrate = row.GetInt(wxT("Bitrate"), 0);
    item->videoCodec = row.GetString(wxT("CodecVideo"));
    item->audioCodec = row.GetString(wxT("CodecAudio"));

    if (wxFileName::FileExists(path)) {
        const int thumbWidth = row.GetInt(wxT("TNWidth"), 0);
        const int thumbHeight = row.GetInt(wxT("TNHeight"), 0);
        int length = 0;
        const unsigned char* data = row.GetBlob(wxT("Thumbnail"), length);
        // Multiplied as long long, because the product of two stored int values may not fit an
        // int.
        const long long expected = static_cast<long long>(thumbWidth) * thumbHeight * 3;
        // A blob that does not hold the stated size is not read past its end.
        if (data && thumbWidth > 0 && thumbHeight > 0 && length >= expected) {
            // The blob's memory belongs to the current row, so the pixels are copied for the item
            // to keep.
            unsigned char* pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(expected)));
            if (pixels) {
                memcpy(pixels, data, static_cast<size_t>(expected));
                item->SetThumbnailData(thumbWidth, thumbHeight, pixels);
            }
        }
        return item;
    }
    // The id was read above, so DeleteRow knows which row to remove. Its statements leave this
    // table's result set alone, and the caller can go on to the next row. If the file is not
    // counted as gone, the row stays and only the item's path is emptied.
    if (IsLibraryFileGone(path))
        DeleteRow(item);
    item->path.clear();
    return item;
}

bool DBVideoTable::DeleteRow(const CIVideo* item)
{
    const bool deleted = Execute(wxString::Format(wxT("DELETE FROM VIDEOS WHERE VideoID = %d"), item->databaseId));
    DBAlbums albums(database);
    albums.SetKind(MEDIA_VIDEO);
    albums.RemoveContent(item->databaseId);
    return deleted;
}

bool DBVideoTable::DeleteByPath(const wxString& path)
{
    // The id is needed to take the video out of the albums, so the row is read before it is
    // deleted. That full read may already have removed the row of a vanished file; the DELETE
    // below then matches nothing and still succeeds.
    CIVideo found;
    if (!FindByPath(path, &found, true))
        return false;
    const bool deleted = Execute(wxT("DELETE FROM VIDEOS WHERE VideoFilePath = ?"), {path});
    DBAlbums albums(database);
    albums.SetKind(MEDIA_VIDEO);
    albums.RemoveContent(found.databaseId);
    return deleted;
}
