// The PICTURES table: one row per photo file of the library.
#pragma once
#include <cstdint>
#include <memory>
#include <wx/datetime.h>
#include "library/DBTable.h"

class CIPhoto;

// Files under this size are not added while the size check is on.
constexpr int64_t MIN_PICTURE_FILE_SIZE = 10240;

struct PictureRecord {
    PictureRecord();
    ~PictureRecord();
    static PictureRecord FromPhoto(CIPhoto& photo);

    int32_t id = -1;
    wxString path;
    wxString title;
    wxString description;
    wxString keywords;
    wxDateTime dateTaken;
    int32_t year = 0;
    int32_t month = 0;  // 0 is January
    int32_t day = 0;
    wxDateTime date;
    int64_t fileSize = 0;
    int32_t rating = 3;
    double longitude = 361.0;
    double latitude = 361.0;
    bool missing = false;
};

// The statements an import run (a folder of photos) uses for every row, kept by the thread running it.
class PictureImportRun {
public:
    PictureImportRun();
    ~PictureImportRun();
    PictureImportRun(const PictureImportRun&) = delete;
    PictureImportRun& operator=(const PictureImportRun&) = delete;

private:
    friend class DBPictureTable;
    struct Statements;
    std::unique_ptr<Statements> statements;
};

class DBPictureTable : public DBTable {
public:
    explicit DBPictureTable(MediaDatabase* database);
    ~DBPictureTable() override;

    // True only when a new row was inserted.
    bool AddFile(const wxString& path, PictureRecord& record);
    bool InsertFile(PictureRecord& record);
    bool Update(PictureRecord& record);
    bool FindByPath(const wxString& path, PictureRecord& record);
    bool FindById(int32_t id, PictureRecord& record);
    // Next row of the current result set. A row whose file is gone is deleted and comes back with
    // missing set; the caller skips it.
    bool ReadRow(PictureRecord& record);
    bool DeleteByPath(const wxString& path);
    bool DeleteRow(const PictureRecord& record);

    bool checkSize = true;
    // The run whose statements the look-ups and inserts go through; none: the connection's cache.
    PictureImportRun* run = nullptr;
};

// The PictureDate text of a date ("%Y-%m-%d %H:%M:%S" of its local time), given its local parts.
wxString PictureDateText(const wxDateTime& date, const wxDateTime::Tm& parts);
// PictureDate text ("%Y-%m-%d %H:%M:%S"); month 0 or an unreadable text gives today at midnight.
wxDateTime ParsePictureDate(const wxString& text);
