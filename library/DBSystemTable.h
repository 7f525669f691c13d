// The one-row System table with the schema version of a database.
#pragma once
#include "library/DBTable.h"

class DBSystemTable : public DBTable {
public:
    explicit DBSystemTable(wxSQLite3Database* connection);

    // False when the table is missing, empty or has no version column.
    bool Load();
    void SetVersion(int newVersion);

    int version = -1;
};
