// The media library's database file Glimmerdex.db: the user's copy in the user data folder, created from
// the read-only template beside the program or upgraded by the template's scripts, and the one connection
// that the whole program shares.
#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <wx/string.h>

class DBStatementCache;
class wxSQLite3Database;
struct sqlite3;

class MediaDatabase {
public:
    // Becomes MediaDatabase::Current; the connection stays closed.
    MediaDatabase();
    ~MediaDatabase();
    MediaDatabase(const MediaDatabase&) = delete;
    MediaDatabase& operator=(const MediaDatabase&) = delete;

    bool Open();
    bool Prepare();
    bool OpenConnection(wxSQLite3Database& connection, const wxString& path, bool readOnly = false);
    wxString GetTemplatePath() const;
    // Runs the template's scripts above fromVersion on the user database, in ascending Version; stops at
    // the first that fails and returns false. The caller holds the transaction.
    bool Upgrade(wxSQLite3Database& userConnection, wxSQLite3Database& templateConnection, int fromVersion);
    bool IsNew() const { return isNew; }
    bool IsOpen() const;
    wxSQLite3Database* GetConnection() const { return connection.get(); }
    // SQLite's own handle of the connection, for the calls the wrapper does not offer.
    sqlite3* GetConnectionHandle() const;
    // Whether the database held the table (any case) when the connection opened.
    bool HasTable(const wxString& name) const;
    // Prepared statements of the open connection, for its table objects; none while it is closed.
    const std::shared_ptr<DBStatementCache>& GetStatements() const { return statements; }
    wxString GetUserPath() const { return userPath; }
    wxString GetLastError() const { return lastError; }

    static MediaDatabase* Current();

private:
    struct NoCaseLess {
        bool operator()(const wxString& a, const wxString& b) const { return a.CmpNoCase(b) < 0; }
    };
    void LoadTableNames();
    void UseWriteAheadLog();

    std::unique_ptr<wxSQLite3Database> connection;
    std::shared_ptr<DBStatementCache> statements;
    std::set<wxString, NoCaseLess> tableNames;
    // The same names lower-cased, while all of them are ASCII: an ASCII name is then found without
    // the locale's case folding.
    std::unordered_set<std::string> asciiTableNames;
    bool allNamesAscii = false;
    wxString userPath;
    wxString lastError;
    bool isNew = false;
};

// SQLite's name of a result code ("SQLITE_CANTOPEN"); the primary code names extended ones.
wxString DatabaseResultCodeName(int code);

// Removes a closed database file with its write-ahead log, shared-memory index and rollback journal:
// left beside a new file of that name, they would be taken as its own. False when the file stays.
bool RemoveDatabaseFiles(const wxString& path);

// "Database Error" boxes: shown on the GUI thread (raised there from workers). Tests and programs without
// windows install their own reporter; an empty function restores the default.
using DatabaseErrorReporter = std::function<void(const wxString& message)>;
void SetDatabaseErrorReporter(DatabaseErrorReporter reporter);
void ShowDatabaseError(const wxString& message);
