/*
 * Reads and writes movie projects through wxSQLite3, as a settings row alone or together with its
 * ordered frame rows. Loading selects the columns under fixed names and turns a frame row into the
 * item class for its Type, which parses its own XML. Saving binds the settings by position and
 * replaces the whole set of frames inside a transaction that rolls back unless it is committed. A
 * new project must be inserted before it is saved, because saving updates the row found by the
 * project's id. Exceptions from the statements prepared here are caught in the same method,
 * reported, and turned into false or null.
 */
#include "movie/DBProjectTable.h"

#include <wx/gdicmn.h>
#include <wx/wxsqlite3.h>

#include <sqlite3.h>

#include "library/MediaDatabase.h"
#include "movie/MMContentItems.h"
#include "movie/MMProject.h"

namespace {

void ShowUpdateError(const wxSQLite3Exception& error)
{
    ShowDatabaseError(wxString::Format(wxT("Error updating Database: %s"), error.GetMessage()));
}

// Rolls back a transaction still open when the operation leaves early.
class TransactionGuard
{
public:
    // If Begin throws, the guard was never constructed, so its destructor does not run and there
    // is nothing to roll back.
    explicit TransactionGuard(wxSQLite3Database& db) : db(db) { db.Begin(); }
    ~TransactionGuard()
    {
        if (open) {
            // A destructor that throws while another exception is unwinding ends the program. A
            // failed rollback is therefore swallowed, and the first error stays the one reported.
            try {
                db.Rollback();
            } catch (const wxSQLite3Exception&) {
            }
        }
    }
    void Commit()
    {
        db.Commit();
        // Cleared only once Commit has returned: if it throws, the flag is still set and the
        // destructor rolls back.
        open = false;
    }

private:
    wxSQLite3Database& db;
    bool open = true;
};

// Columns are read by name, and a result column's name is the table's spelling of it unless the query names
// it: a table that spells a column in another case (SQL does not tell them apart) would lose it.
const wxChar* const kProjectColumns[] = {wxT("Name"),        wxT("DimensionX"), wxT("DimensionY"), wxT("BGColor"),
                                         wxT("TextColor"),   wxT("MusicFile"),  wxT("MusicVolume"), wxT("OverlayText"),
                                         wxT("FontName"),    wxT("FontStyle"),  wxT("FontSize"),   wxT("TextAligment")};
// LoadProject puts these names into a wxString::Format pattern, so none of them may contain a
// percent sign.
const wxChar* const kFrameColumns[] = {wxT("Properties"), wxT("Type"), wxT("UniqueItemID")};

// Builds a select list from an array whose length the compiler deduces. The frame columns give
// "Properties AS Properties, Type AS Type, UniqueItemID AS UniqueItemID".
template <size_t N>
wxString NamedColumns(const wxChar* const (&columns)[N])
{
    wxString list;
    for (const wxChar* column : columns)
        list += (list.empty() ? wxString() : wxString(wxT(", "))) + column + wxT(" AS ") + column;
    return list;
}

// NULL reads as an empty text here and as 0 in IntColumn, so a caller cannot tell it from a stored
// empty text or 0. A NULL FontSize, for example, becomes 0, fails the range check in LoadProject
// and keeps the default size.
wxString TextColumn(wxSQLite3ResultSet& row, const wxChar* name)
{
    return row.IsNull(name) ? wxString() : row.GetString(name);
}

int64_t IntColumn(wxSQLite3ResultSet& row, const wxChar* name)
{
    return row.IsNull(name) ? 0 : row.GetInt64(name).GetValue();
}

// An invalid colour for an empty or unknown text. A name is looked up where ColourText found it, in the
// colour database: the GTK toolkit's own parser takes CSS names first, and some of those name other
// colours ("green" is half as bright there, "light grey" lighter).
wxColour ParseColour(const wxString& text)
{
    if (text.empty())
        return wxColour();
    if (wxTheColourDatabase) {
        const wxColour named = wxTheColourDatabase->Find(text);
        if (named.IsOk())
            return named;
    }
    wxColour colour;
    // Reached for texts that are not colour names, such as "rgb(10, 20, 30)". A text that Set
    // cannot parse leaves the colour invalid, and LoadProject then keeps the project's own
    // default.
    colour.Set(text);
    return colour;
}

}  // namespace

DBProjectTable::DBProjectTable(MediaDatabase* database) { Init(database, wxT("MMProjects")); }

DBProjectTable::~DBProjectTable() = default;

// The form used in the settings row, which ParseColour reads back. Colours inside a text frame's
// XML are written separately, as hexadecimal.
wxString DBProjectTable::ColourText(const wxColour& colour)
{
    return colour.GetAsString(wxC2S_NAME | wxC2S_CSS_SYNTAX);
}

// The numbers are the places of the question marks in both InsertProject and SaveProject. Adding
// or moving a column means changing all three together; SaveProject's id follows as number 13.
// Loading goes by column name and does not depend on this order.
void DBProjectTable::BindProjectFields(const MMProject* project, wxSQLite3Statement& statement)
{
    statement.Bind(1, project->Name);
    statement.Bind(2, project->DimensionX);
    statement.Bind(3, project->DimensionY);
    statement.Bind(4, ColourText(project->BGColor));
    statement.Bind(5, ColourText(project->TextColor));
    statement.Bind(6, project->MusicFile);
    statement.Bind(7, project->MusicVolume);
    statement.Bind(8, project->OverlayText);
    statement.Bind(9, project->font.GetFaceName());
    statement.Bind(10, project->GetFontStyle());
    statement.Bind(11, project->font.GetPointSize());
    statement.Bind(12, project->TextAligment);
}

bool DBProjectTable::GetProjects(ProjectNameMap& projects)
{
    // Emptied before the query, so a failed call does not leave an earlier list behind. When a
    // read fails partway, the rows read up to then stay in the map beside the false result.
    projects.clear();
    if (!GetDatabase() || !Query(wxT("SELECT ID AS ID, Name AS Name from MMProjects;")))
        return false;
    while (wxSQLite3ResultSet* row = NextRow()) {
        int32_t id = 0;
        wxString name;
        if (!ReadByName([&] {
                id = static_cast<int32_t>(IntColumn(*row, wxT("ID")));
                name = TextColumn(*row, wxT("Name"));
            }))
            return false;
        projects[id] = name;
    }
    return true;
}

MMProject* DBProjectTable::LoadProject(int32_t id)
{
    wxSQLite3Database* db = GetDatabase();
    if (!db)
        return nullptr;
    auto* project = new MMProject();
    try {
        wxSQLite3Statement statement =
            db->PrepareStatement(wxT("SELECT ") + NamedColumns(kProjectColumns) + wxT(" FROM MMProjects WHERE ID = ?;"));
        statement.Bind(1, id);
        wxSQLite3ResultSet row = statement.ExecuteQuery();
        project->id = id;
        // An id without a row is not reported as an error; the caller just gets null.
        if (!row.NextRow()) {
            delete project;
            return nullptr;
        }
        project->Name = TextColumn(row, wxT("Name"));
        project->DimensionX = static_cast<int32_t>(IntColumn(row, wxT("DimensionX")));
        project->DimensionY = static_cast<int32_t>(IntColumn(row, wxT("DimensionY")));
        wxColour colour = ParseColour(TextColumn(row, wxT("BGColor")));
        if (colour.IsOk())
            project->BGColor = colour;
        colour = ParseColour(TextColumn(row, wxT("TextColor")));
        if (colour.IsOk())
            project->TextColor = colour;
        project->MusicFile = TextColumn(row, wxT("MusicFile"));
        const int64_t volume = IntColumn(row, wxT("MusicVolume"));
        // Tested as 64 bits before narrowing: 4294967346 would otherwise be cut to 50 and pass as
        // a valid volume. A value out of range keeps the project's default.
        if (volume >= 0 && volume <= 100)
            project->MusicVolume = static_cast<int32_t>(volume);
        project->OverlayText = TextColumn(row, wxT("OverlayText"));
        // The toolkit empties a font given a face it does not know: such a face keeps the default one.
        const wxString face = TextColumn(row, wxT("FontName"));
        // Work on a copy, so a refused face leaves the project's font untouched, while an accepted
        // one keeps the other font settings.
        wxFont named(project->font);
        if (!face.empty() && named.SetFaceName(face))
            project->font = named;
        project->SetFontStyle(static_cast<int>(IntColumn(row, wxT("FontStyle"))));
        const int64_t size = IntColumn(row, wxT("FontSize"));
        // The toolkit refuses sizes below 1; absurd ones would stall drawing.
        if (size > 0 && size <= 1000)
            project->font.SetPointSize(static_cast<int>(size));
        project->TextAligment = static_cast<int32_t>(IntColumn(row, wxT("TextAligment")));
    } catch (const wxSQLite3Exception& error) {
        ShowUpdateError(error);
        delete project;
        return nullptr;
    }

    // Rows in the order they were saved in. A project opened with only some of its frames would lose the
    // others with its next save: a query that fails, at its start or partway, refuses the open.
    if (Query(wxString::Format(wxT("SELECT ") + NamedColumns(kFrameColumns) +
                                   wxT(" from MMFrames WHERE ProjectID = %i ORDER BY Position;"),
                               static_cast<int>(id)))) {
        while (wxSQLite3ResultSet* row = NextRow()) {
            wxString properties;
            int32_t mediaId = 0;
            int64_t type = 0;
            // A failed read counts as the query's: the open is refused below.
            if (!ReadByName([&] {
                    properties = TextColumn(*row, wxT("Properties"));
                    mediaId = static_cast<int32_t>(IntColumn(*row, wxT("UniqueItemID")));
                    type = IntColumn(*row, wxT("Type"));
                }))
                break;
            MMContentItemBase* item = nullptr;
            switch (type) {
            case MM_PHOTO:
                item = new MMCIPhoto(properties, mediaId);
                break;
            case MM_VIDEO:
                item = new MMCIVideo(properties, mediaId);
                break;
            case MM_TEXT:
                // A text slide takes its pixel size from the project, so the settings row has to
                // be read before the frames.
                item = new MMCIText(project->DimensionX, project->DimensionY, properties);
                break;
            case MM_TRANSITION:
                item = new MMCITransition(properties);
                break;
            default:
                break;
            }
            if (item)
                project->frames->Insert(item, -1);
        }
    }
    // The loop above ends the same way after the last row and after an error. This check tells the
    // two apart, and it also covers a query that never started.
    if (QueryFailed()) {
        delete project;
        return nullptr;
    }
    return project;
}

bool DBProjectTable::InsertProject(MMProject* project)
{
    wxSQLite3Database* db = GetDatabase();
    if (!db || !project)
        return false;
    try {
        wxSQLite3Statement statement = db->PrepareStatement(
            wxT("INSERT INTO MMProjects (Name, DimensionX, DimensionY, BGColor, TextColor, MusicFile, MusicVolume, ")
            wxT("\t\t\t\t\t\t  OverlayText, FontName, FontStyle, FontSize, TextAligment) VALUES (?, ?, ?, ?,  ?, ?, ?, ")
            wxT("?, ?, ?, ?, ?);"));
        BindProjectFields(project, statement);
        statement.ExecuteUpdate();
        // Must be read before anything else is inserted on this connection, since SQLite remembers
        // just the latest row id. The project's id is set only after the insert succeeded, and
        // SaveProject finds the row by it.
        project->id = static_cast<int32_t>(db->GetLastRowId().GetLo());
        return true;
    } catch (const wxSQLite3Exception& error) {
        ShowUpdateError(error);
        return false;
    }
}

bool DBProjectTable::SaveProject(MMProject* project)
{
    wxSQLite3Database* db = GetDatabase();
    if (!db || !project)
        return false;
    try {
        wxSQLite3Statement update = db->PrepareStatement(
            wxT("UPDATE MMProjects SET Name=?, DimensionX=?, DimensionY=?, BGColor=?, TextColor=?, MusicFile=?, ")
            wxT("MusicVolume=?,\t\t\t\t\t\t  OverlayText=?, FontName=?, FontStyle=?, FontSize=?, TextAligment=? ")
            wxT("WHERE id=?;"));
        BindProjectFields(project, update);
        update.Bind(13, project->id);
        // Opened before the first write. Each return or exception from here to the commit passes
        // through the guard's destructor, which also undoes the settings update.
        TransactionGuard transaction(*db);
        // SQLite counts the rows that matched, even if the new values equal the old ones. So 0
        // means there is no such row, not that nothing changed.
        if (update.ExecuteUpdate() == 0) {
            // The project's row is gone (deleted elsewhere): frames without a project would be orphans.
            ShowDatabaseError(wxT("Error updating Database: the project no longer exists"));
            return false;
        }
        // Frames are replaced as a whole instead of compared one by one, so added, removed and
        // moved frames need no separate handling.
        wxSQLite3Statement remove = db->PrepareStatement(wxT("DELETE FROM MMFrames WHERE ProjectID = ?;"));
        remove.Bind(1, project->id);
        remove.ExecuteUpdate();
        wxSQLite3Statement insert = db->PrepareStatement(
            wxT("INSERT INTO MMFrames (ProjectID, Position,  Type, Properties, UniqueItemID) VALUES (?, ?, ?, ?, ?);"));
        for (int i = 0; i < project->frames->GetCount(); ++i) {
            MMContentItemBase* item = project->frames->Item(i);
            // One prepared statement serves all frames; SQLite refuses new bindings on a statement
            // that has run until it is reset.
            insert.Reset();
            insert.Bind(1, project->id);
            // The position is the list index, so three frames are stored as 0, 1 and 2, and
            // LoadProject sorts by it.
            insert.Bind(2, i);
            insert.Bind(3, item->type);
            insert.Bind(4, item->ToXml());
            insert.Bind(5, item->GetMediaItemId());
            insert.ExecuteUpdate();
        }
        // A damaged table (rows out of id order) can hide rows from the delete: the project would keep
        // frames it no longer has, and the save would still succeed.
        wxSQLite3Statement count = db->PrepareStatement(wxT("SELECT COUNT(*) FROM MMFrames WHERE ProjectID = ?;"));
        count.Bind(1, project->id);
        wxSQLite3ResultSet stored = count.ExecuteQuery();
        // If 5 old rows survived the delete and 3 new ones were added, the count is 8 instead of
        // 3. The return then rolls everything back, and the old frames and settings stay as they
        // were.
        if (!stored.NextRow() || stored.GetInt64(0).GetValue() != project->frames->GetCount()) {
            ShowDatabaseError(
                wxString::Format(wxT("Error updating Database: %s"), DatabaseResultCodeName(SQLITE_CORRUPT)));
            return false;
        }
        transaction.Commit();
        return true;
    } catch (const wxSQLite3Exception& error) {
        ShowUpdateError(error);
        return false;
    }
}

bool DBProjectTable::RenameProject(MMProject* project, const wxString& name)
{
    wxSQLite3Database* db = GetDatabase();
    if (!db || !project)
        return false;
    try {
        // Writes the name alone, so other settings changed in memory but not yet saved stay out of
        // the database.
        wxSQLite3Statement statement = db->PrepareStatement(wxT("UPDATE MMProjects SET Name = ? WHERE id = ?;"));
        statement.Bind(1, name);
        statement.Bind(2, project->id);
        statement.ExecuteUpdate();
        // Changed only after the update went through; on an exception the project keeps its old
        // name.
        project->Name = name;
        return true;
    } catch (const wxSQLite3Exception& error) {
        ShowUpdateError(error);
        return false;
    }
}

bool DBProjectTable::DeleteProject(int32_t id)
{
    wxSQLite3Database* db = GetDatabase();
    if (!db)
        return false;
    try {
        wxSQLite3Statement project = db->PrepareStatement(wxT("DELETE FROM MMProjects WHERE ID = ?;"));
        // Both deletes share one transaction, so a failure in the second brings the project's row
        // back instead of leaving frames without a project. An id without a project is no error:
        // any frames stored under it are removed and the result is still true.
        TransactionGuard transaction(*db);
        project.Bind(1, id);
        project.ExecuteUpdate();
        wxSQLite3Statement frames = db->PrepareStatement(wxT("DELETE FROM MMFrames WHERE ProjectID = ?;"));
        frames.Bind(1, id);
        frames.ExecuteUpdate();
        transaction.Commit();
        return true;
    } catch (const wxSQLite3Exception& error) {
        ShowUpdateError(error);
        return false;
    }
}
