// The reference for the library import's database side: the same picture rows written with plain sqlite3
// calls into a table shaped like the library's, with the library's settings (write-ahead log, normal
// sync, a serialized connection) and its transactions of a bounded number of rows. Each row is looked up
// by its path first, as a path has at most one row, and every value is bound.
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "bench/LibrarySqliteBaseline.h"

namespace {

// Builds a scratch picture database and times nothing itself: the constructor clears old files,
// sets the connection up, creates the table and prepares two statements, which Insert then reuses
// for each path. The helper here runs SQL text that has no values to bind, which covers the
// settings, the schema and the transaction marks. The order in the constructor matters, since a
// statement can only be prepared against a table that exists. The destructor releases the
// statements, closes the connection and deletes the files again.
void Run(sqlite3* db, const char* text)
{
    sqlite3_exec(db, text, nullptr, nullptr, nullptr);
}

}  // namespace

PlainSqliteLibrary::PlainSqliteLibrary(const std::string& file) : path(file)
{
    // Leftovers of an earlier run must go first: CREATE TABLE fails on an existing table, and a
    // log left beside a new database does not belong to it.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        remove((path + suffix).c_str());
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // Both settings come before any BEGIN, as SQLite cannot enter write-ahead mode or change the
    // sync level inside a transaction.
    Run(db, "PRAGMA journal_mode=WAL");
    Run(db, "PRAGMA synchronous=NORMAL");
    // The index on the path lets the lookup before each insert search a tree instead of scanning a
    // table that grows with each row.
    Run(db,
        "CREATE TABLE PICTURES (PictureID INTEGER PRIMARY KEY AUTOINCREMENT, PictureFilePath TEXT NOT NULL, "
        "PictureDateYear INTEGER, PictureDateMonth INTEGER, PictureDateDay INTEGER, FileSize INTEGER, "
        "PictureDate TEXT, Title TEXT, Description TEXT, Keywords TEXT, Longitude REAL DEFAULT 361.0, "
        "Latitude REAL DEFAULT 361.0, Rating INTEGER DEFAULT 3, PictureDateAdded TEXT DEFAULT "
        "CURRENT_TIMESTAMP); CREATE INDEX PicturesByPath ON PICTURES (PictureFilePath);");
    sqlite3_prepare_v2(db, "SELECT PictureID FROM PICTURES WHERE PictureFilePath = ?", -1, &lookup, nullptr);
    // Eleven values are bound and the added date is filled in by SQLite. Rating is not named, so a
    // new row gets the table's default of 3.
    sqlite3_prepare_v2(db,
                       "INSERT INTO PICTURES (PictureFilePath, PictureDateYear, PictureDateMonth, PictureDateDay, "
                       "FileSize, PictureDate, Title, Description, Keywords, Longitude, Latitude, PictureDateAdded) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP)",
                       -1, &insert, nullptr);
}

PlainSqliteLibrary::~PlainSqliteLibrary()
{
    // Statements go before the connection, because sqlite3_close refuses with SQLITE_BUSY while
    // one is still unfinalized.
    sqlite3_finalize(lookup);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        remove((path + suffix).c_str());
}

size_t PlainSqliteLibrary::Insert(const std::vector<std::string>& paths, const PlainPictureRow& row,
                                  int rowsPerTransaction)
{
    size_t inserted = 0;
    // Rows put in since the last COMMIT. With 1200 new paths and 500 rows per transaction, the
    // loop commits after rows 500 and 1000, and the last 200 are committed after it.
    int open = 0;
    for (const std::string& name : paths) {
        if (open == 0)
            Run(db, "BEGIN");
        // SQLITE_STATIC makes SQLite keep the pointer without a copy, so the string must stay
        // unchanged until the statement has run; the caller's vector outlives the step.
        sqlite3_bind_text(lookup, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
        const bool known = sqlite3_step(lookup) == SQLITE_ROW;
        // A stepped statement must be reset before its next bind, which would otherwise fail with
        // SQLITE_MISUSE.
        sqlite3_reset(lookup);
        if (known)
            continue;
        sqlite3_bind_text(insert, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 2, row.year);
        sqlite3_bind_int(insert, 3, row.month);
        sqlite3_bind_int(insert, 4, row.day);
        sqlite3_bind_int64(insert, 5, row.fileSize);
        sqlite3_bind_text(insert, 6, row.date.c_str(), static_cast<int>(row.date.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 7, row.title.c_str(), static_cast<int>(row.title.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 8, row.description.c_str(), static_cast<int>(row.description.size()),
                          SQLITE_STATIC);
        sqlite3_bind_text(insert, 9, row.keywords.c_str(), static_cast<int>(row.keywords.size()), SQLITE_STATIC);
        sqlite3_bind_double(insert, 10, row.longitude);
        sqlite3_bind_double(insert, 11, row.latitude);
        if (sqlite3_step(insert) == SQLITE_DONE && sqlite3_last_insert_rowid(db) > 0)
            ++inserted;
        sqlite3_reset(insert);
        if (++open >= rowsPerTransaction) {
            Run(db, "COMMIT");
            open = 0;
        }
    }
    if (open > 0)
        Run(db, "COMMIT");
    return inserted;
}
