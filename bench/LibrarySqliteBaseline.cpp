// The reference for the library import: the same picture rows inserted with plain sqlite3 calls in one
// transaction, into a table shaped like the library's.
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <vector>

size_t PlainSqliteInsert(const std::string& path, const std::vector<std::string>& paths)
{
    remove(path.c_str());
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE PICTURES (PictureID INTEGER PRIMARY KEY AUTOINCREMENT, PictureFilePath TEXT NOT NULL, "
                 "PictureDateYear INTEGER, PictureDateMonth INTEGER, PictureDateDay INTEGER, FileSize INTEGER, "
                 "PictureDate TEXT, Title TEXT, Description TEXT, Keywords TEXT, Longitude REAL DEFAULT 361.0, "
                 "Latitude REAL DEFAULT 361.0, Rating INTEGER DEFAULT 3, PictureDateAdded TEXT DEFAULT "
                 "CURRENT_TIMESTAMP); CREATE INDEX PicturesByPath ON PICTURES (PictureFilePath);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO PICTURES (PictureFilePath, PictureDateYear, PictureDateMonth, PictureDateDay, "
                       "FileSize, PictureDate, Title, Description, Keywords, Longitude, Latitude, PictureDateAdded) "
                       "VALUES (?, 2020, 5, 1, 12345, '2020-06-01 10:00:00', '', '', 'a; b', 2.25, 48.5, "
                       "CURRENT_TIMESTAMP)",
                       -1, &insert, nullptr);
    size_t inserted = 0;
    for (const std::string& name : paths) {
        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) == SQLITE_DONE)
            ++inserted;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return inserted;
}
