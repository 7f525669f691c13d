// The VIDEOS table: one row per video file, with its frame size, length, frame rate and a thumbnail
// grabbed once when the video is added.
#pragma once
#include <cstdint>
#include "library/DBTable.h"

class CIVideo;

class DBVideoTable : public DBTable {
public:
    explicit DBVideoTable(MediaDatabase* database);
    ~DBVideoTable() override;

    // True only when a new row was inserted; a known path fills the item from its row instead.
    bool AddFile(const wxString& path, CIVideo* item);
    bool InsertFile(CIVideo* item);
    bool FindByPath(const wxString& path, CIVideo* item, bool full);
    bool FindById(int32_t id, CIVideo* item, bool full);
    // With no item and full, a new CIVideo owned by the caller. A row whose file is gone is deleted and
    // its item comes back with an empty path.
    CIVideo* ReadRow(CIVideo* item, bool full);
    bool DeleteByPath(const wxString& path);
    bool DeleteRow(const CIVideo* item);

private:
    // The row's columns into the item (made here when there is none); throws on a column the row lacks.
    CIVideo* ReadColumns(wxSQLite3ResultSet& row, CIVideo*& item, bool full);
};
