// The reference for the library scan: the same rows inserted in one transaction and read back with plain
// sqlite3 calls.
#include <cstdio>
#include <sqlite3.h>
#include <string>

size_t PlainSqliteInsertAndRead(const std::string& path, const std::string& prefix, int rows)
{
    remove(path.c_str());
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE P (id INTEGER PRIMARY KEY, path TEXT, keywords TEXT)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO P (path, keywords) VALUES (?, 'a; b')", -1, &insert, nullptr);
    for (int i = 0; i < rows; ++i) {
        const std::string name = prefix + std::to_string(i);
        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM P", -1, &select, nullptr);
    size_t bytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW)
        bytes += static_cast<size_t>(sqlite3_column_bytes(select, 1));
    sqlite3_finalize(select);
    sqlite3_close(db);
    return bytes;
}
