#include "library/DBSystemTable.h"

#include <wx/wxsqlite3.h>

DBSystemTable::DBSystemTable(wxSQLite3Database* raw) { InitWithConnection(raw, wxT("System")); }

bool DBSystemTable::Load()
{
    if (!Select())
        return false;
    wxSQLite3ResultSet* row = NextRow();
    if (!row)
        return false;
    // A table without the column (damaged, or made by another program) has no version, as a missing one.
    try {
        version = row->GetInt(wxT("DBVersion"), -1);
    } catch (const wxSQLite3Exception&) {
        resultSet.reset();
        return false;
    }
    resultSet.reset();
    return true;
}

void DBSystemTable::SetVersion(int newVersion)
{
    if (Load())
        Execute(wxString::Format(wxT("UPDATE System SET DBVersion = %d"), newVersion));
}
