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
    version = row->GetInt(wxT("DBVersion"), -1);
    resultSet.reset();
    return true;
}

void DBSystemTable::SetVersion(int newVersion)
{
    if (Load())
        Execute(wxString::Format(wxT("UPDATE System SET DBVersion = %d"), newVersion));
}
