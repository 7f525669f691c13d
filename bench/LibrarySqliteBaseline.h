// The plain sqlite3 library of the scan benchmark; kept apart because sqlite3.h and the wrapper's header clash.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The values of one picture row, as the scan's photos give them.
struct PlainPictureRow {
    int year = 0;
    int month = 0;  // 0 is January
    int day = 0;
    int64_t fileSize = 0;
    std::string date;
    std::string title;
    std::string description;
    std::string keywords;
    double longitude = 361.0;
    double latitude = 361.0;
};

class PlainSqliteLibrary {
public:
    // A fresh database file with the picture table, its statements prepared: made before the timing starts,
    // as the library's connection is.
    explicit PlainSqliteLibrary(const std::string& path);
    ~PlainSqliteLibrary();
    PlainSqliteLibrary(const PlainSqliteLibrary&) = delete;
    PlainSqliteLibrary& operator=(const PlainSqliteLibrary&) = delete;

    // One row a path not yet in the table, committed every `rowsPerTransaction` rows; the rows inserted.
    size_t Insert(const std::vector<std::string>& paths, const PlainPictureRow& row, int rowsPerTransaction);

private:
    std::string path;
    sqlite3* db = nullptr;
    sqlite3_stmt* lookup = nullptr;
    sqlite3_stmt* insert = nullptr;
};
