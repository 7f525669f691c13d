#include "library/DBPictureTable.h"

#include <algorithm>
#include <cstdio>
#include <wx/filename.h>
#include <wx/wxsqlite3.h>

#include "app/common/FileTypes.h"
#include "app/common/StartupLog.h"
#include "library/ContentItem.h"
#include "library/DBAlbums.h"
#include "library/FileTimes.h"
#include "library/DBStatementCache.h"
#include "library/PhotoFileHead.h"
#include "library/PhotoMetadata.h"

namespace {

long LeadingDigits(const wxString& text)
{
    size_t end = 0;
    while (end < text.length() && wxIsdigit(text[end]))
        ++end;
    long value = 0;
    return text.Left(end).ToLong(&value) ? value : 0;
}

// The date of a PictureDate text's parts; impossible parts give today at midnight.
wxDateTime PictureDateFromParts(long year, long month, long day, long hour, long minute, long second)
{
    const wxDateTime date = LocalDateFromParts(year, month, day, hour, minute, second);
    return date.IsValid() ? date : wxDateTime::Today();
}

}  // namespace

PictureRecord::PictureRecord() = default;
PictureRecord::~PictureRecord() = default;

PictureRecord PictureRecord::FromPhoto(CIPhoto& photo)
{
    PictureRecord record;
    record.id = photo.databaseId;
    record.path = photo.path;
    record.date = photo.DateTaken();
    record.fileSize = photo.fileSize;
    record.rating = photo.rating;
    record.longitude = photo.longitude;
    record.latitude = photo.latitude;
    record.title = photo.title;
    record.description = photo.description;
    record.keywords = JoinKeywords(photo.keywords, wxT(';'));
    return record;
}

wxString PictureDateText(const wxDateTime& date, const wxDateTime::Tm& parts)
{
    // Four-digit years, as every photo has, are written from the parts; the toolkit's formatter (it goes
    // through the C library's, converting the format both ways) keeps the others.
    if (parts.year < 1000 || parts.year > 9999)
        return date.Format(wxT("%Y-%m-%d %H:%M:%S"));
    char text[64];  // room for any int the compiler cannot bound
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.year, parts.mon + 1, parts.mday, parts.hour,
             parts.min, parts.sec);
    return wxString::FromAscii(text);
}

wxDateTime ParsePictureDate(const wxString& text)
{
    wxString rest = text;
    auto take = [&rest](wxChar separator) {
        const wxString piece = rest.BeforeFirst(separator);
        rest = rest.AfterFirst(separator);
        return LeadingDigits(piece);
    };
    const long year = take('-');
    const long month = take('-');
    const long day = take(' ');
    const long hour = take(':');
    const long minute = take(':');
    const long second = LeadingDigits(rest);
    return PictureDateFromParts(year, month, day, hour, minute, second);
}

namespace {

// The columns ReadRow takes, in the order it takes them: by position, without a name search per value.
enum PictureColumn {
    COLUMN_ID,
    COLUMN_PATH,
    COLUMN_DATE,
    COLUMN_YEAR,
    COLUMN_MONTH,
    COLUMN_DAY,
    COLUMN_FILE_SIZE,
    COLUMN_RATING,
    COLUMN_LONGITUDE,
    COLUMN_LATITUDE,
    COLUMN_TITLE,
    COLUMN_DESCRIPTION,
    COLUMN_KEYWORDS,
};

const wxChar* const pictureColumns = wxT("PictureID, PictureFilePath, PictureDate, PictureDateYear, PictureDateMonth, "
                                         "PictureDateDay, FileSize, Rating, Longitude, Latitude, Title, Description, "
                                         "Keywords");


// The statement texts of a new row; made once: they are long, and they are the statement cache's keys.
const wxString& ByPathText()
{
    // What Select(wxT("WHERE PictureFilePath = ?")) asks.
    static const wxString text =
        wxString(wxT("SELECT ")) + pictureColumns + wxT(" FROM Pictures WHERE PictureFilePath = ?");
    return text;
}

const wxString& InsertText()
{
    static const wxString text =
        wxT("INSERT INTO PICTURES (PictureFilePath, PictureDateYear, PictureDateMonth, PictureDateDay, FileSize, "
            "PictureDate, Title, Description, Keywords, Longitude, Latitude, PictureDateAdded) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP)");
    return text;
}

const wxString& RatingText()
{
    static const wxString text = wxT("SELECT Rating FROM PICTURES WHERE PictureID = ?");
    return text;
}

}  // namespace

struct PictureImportRun::Statements {
    DBHeldStatement byPath {ByPathText()};
    DBHeldStatement insert {InsertText()};
    DBHeldStatement rating {RatingText()};
    // The run's files are read into one buffer.
    PhotoFileHead head;
};

PictureImportRun::PictureImportRun() : statements(std::make_unique<Statements>()) {}

PictureImportRun::~PictureImportRun() = default;

DBPictureTable::DBPictureTable(MediaDatabase* db)
{
    Init(db, wxT("Pictures"));
    selectColumns = pictureColumns;
}

DBPictureTable::~DBPictureTable() = default;

bool DBPictureTable::AddFile(const wxString& path, PictureRecord& record)
{
    if (FindByPath(path, record) && !record.missing)
        return false;
    record.path = path;
    return InsertFile(record);
}

bool DBPictureTable::InsertFile(PictureRecord& record)
{
    std::unique_ptr<PhotoFileHead> ownHead;
    PhotoFileHead& head = run ? run->statements->head : *(ownHead = std::make_unique<PhotoFileHead>());
    if (!head.Read(record.path, HasJpegExtension(record.path)))
        return false;
    const int64_t length = head.Length();
    if (checkSize && length < MIN_PICTURE_FILE_SIZE) {
        LogDiagnostic(wxString::Format(wxT("Left out %s: the file has %lld bytes, fewer than the %lld a photo must have"),
                                       record.path, static_cast<long long>(length),
                                       static_cast<long long>(MIN_PICTURE_FILE_SIZE)));
        return false;
    }
    record.fileSize = length;

    PhotoMetadata metadata(record.path);
    metadata.fileTime = head.Modified();
    metadata.head = &head;
    const bool read = metadata.ReadLibraryFields();
    if (read) {
        record.dateTaken = metadata.date;
        record.longitude = metadata.longitude;
        record.latitude = metadata.latitude;
    } else {
        record.dateTaken = GetFileCreationTime(record.path);
    }
    // A photo without EXIF data may still carry the user's texts in XMP or IPTC.
    if (read || metadata.hasXmpOrIptc) {
        record.title = metadata.title;
        record.keywords = metadata.keywords;
        record.description = metadata.description;
    }
    if (!record.dateTaken.IsValid())
        record.dateTaken = wxDateTime::Now();
    const wxDateTime::Tm taken = record.dateTaken.GetTm();
    record.year = taken.year;
    record.month = static_cast<int32_t>(taken.mon);
    record.day = taken.mday;
    const wxString dateText = PictureDateText(record.dateTaken, taken);

    const double longitude = RoundedReal(record.longitude), latitude = RoundedReal(record.latitude);
    const DBValues values {record.path,  record.year,        record.month,    record.day,
                           record.fileSize, dateText,         record.title,    record.description,
                           record.keywords, longitude,        latitude};
    int64_t rowId = -1;
    if (!(run ? Insert(run->statements->insert, values, rowId) : Insert(InsertText(), values, rowId)))
        return false;
    // The rating is the table's default for a new row, unless the photo has its own.
    if (metadata.hasRating &&
        !Execute(wxT("UPDATE PICTURES SET Rating = ? WHERE PictureID = ?"), {metadata.rating, rowId}))
        return false;
    std::vector<int64_t> stored;
    if (!(run ? Execute(run->statements->rating, {rowId}, stored) : Execute(RatingText(), {rowId}, stored)) ||
        stored.size() != 1)
        return false;
    // The record now holds what reading the row back gives.
    record.id = static_cast<int32_t>(rowId);
    record.rating = static_cast<int32_t>(stored[0]);
    record.longitude = longitude;
    record.latitude = latitude;
    // The text's own parts, as reading the row back gives them, without parsing the text again.
    // A camera's date whose parts come back unchanged is that moment already (made from the very same
    // parts): the zone's file is looked at once a photo, not twice.
    const long parts[6] = {taken.year, taken.mon + 1, taken.mday, taken.hour, taken.min, taken.sec};
    const bool sameParts = read && record.dateTaken == metadata.date && std::equal(parts, parts + 6, metadata.dateParts);
    record.date = sameParts ? record.dateTaken
                            : PictureDateFromParts(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    record.missing = false;
    return true;
}

bool DBPictureTable::Update(PictureRecord& record)
{
    const int64_t length = GetFileLength(record.path);
    if (length < MIN_PICTURE_FILE_SIZE)
        return false;
    record.fileSize = length;
    return Execute(wxT("UPDATE PICTURES SET FileSize = ?, Longitude = ?, Latitude = ?, Rating = ?, Title = ?, "
                       "Description = ?, Keywords = ? WHERE PictureFilePath = ?"),
                   {record.fileSize, RoundedReal(record.longitude), RoundedReal(record.latitude), record.rating,
                    record.title, record.description, record.keywords, record.path});
}

bool DBPictureTable::FindByPath(const wxString& path, PictureRecord& record)
{
    if (!(run ? Query(run->statements->byPath, {path}) : Query(ByPathText(), {path})))
        return false;
    const bool found = ReadRow(record);
    resultSet.reset();
    return found;
}

bool DBPictureTable::FindById(int32_t id, PictureRecord& record)
{
    if (!Select(wxString::Format(wxT("WHERE PictureID = %d"), id)))
        return false;
    const bool found = ReadRow(record);
    resultSet.reset();
    return found;
}

bool DBPictureTable::ReadRow(PictureRecord& record)
{
    wxSQLite3ResultSet* row = NextRow();
    if (!row)
        return false;
    record.missing = false;
    record.id = row->GetInt(COLUMN_ID, -1);
    record.path = row->GetString(COLUMN_PATH);
    record.date = ParsePictureDate(row->GetString(COLUMN_DATE));
    record.year = row->GetInt(COLUMN_YEAR, 0);
    record.month = row->GetInt(COLUMN_MONTH, 0);
    record.day = row->GetInt(COLUMN_DAY, 0);
    record.fileSize = row->GetInt64(COLUMN_FILE_SIZE, 0).GetValue();
    record.rating = row->GetInt(COLUMN_RATING, 0);
    record.longitude = row->GetDouble(COLUMN_LONGITUDE, 0);
    record.latitude = row->GetDouble(COLUMN_LATITUDE, 0);
    record.title = row->GetString(COLUMN_TITLE);
    record.description = row->GetString(COLUMN_DESCRIPTION);
    record.keywords = row->GetString(COLUMN_KEYWORDS);
    if (wxFileName::FileExists(record.path))
        return true;
    record.missing = true;
    // Only a file that is really gone loses its row (with its title, rating and albums); the photos of a
    // drive that is not mounted right now are merely skipped.
    if (IsLibraryFileGone(record.path)) {
        DBPictureTable deleter(database);
        if (connection)
            deleter.InitWithConnection(connection, tableName);
        deleter.DeleteRow(record);
    }
    return true;
}

bool DBPictureTable::DeleteRow(const PictureRecord& record)
{
    const bool deleted = Execute(wxString::Format(wxT("DELETE FROM PICTURES WHERE PictureID = %d"), record.id));
    DBAlbums albums(database);
    albums.SetKind(MEDIA_PHOTO);
    albums.RemoveContent(record.id);
    return deleted;
}

bool DBPictureTable::DeleteByPath(const wxString& path)
{
    PictureRecord record;
    if (!FindByPath(path, record))
        return false;
    const bool deleted = Execute(wxT("DELETE FROM PICTURES WHERE PictureFilePath = ?"), {path});
    DBAlbums albums(database);
    albums.SetKind(MEDIA_PHOTO);
    albums.RemoveContent(record.id);
    return deleted;
}
