#include "library/MediaDatabase.h"

#include <atomic>
#include <mutex>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/wxsqlite3.h>

#include "app/common/FileOperations.h"
#include "app/common/SpecialFolders.h"
#include "library/DBStatementCache.h"
#include "library/DBSystemTable.h"
#include "library/DBTable.h"

namespace {

std::atomic<MediaDatabase*> currentDatabase{nullptr};
std::mutex reporterLock;
DatabaseErrorReporter errorReporter;

const wxChar* const databaseFileName = wxT("Glimmerdex.db");

// The wrapper keeps the SQLite handle to its subclasses.
class SharedConnection : public wxSQLite3Database {
public:
    sqlite3* Handle() { return static_cast<sqlite3*>(GetDatabaseHandle()); }
};

wxString ReadDatabaseFolderSetting()
{
    const wxString key = wxT("/Paths/Database");
    const wxString fallback = wxT(".");
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config)
        return fallback;
    if (!config->Exists(key))
        config->Write(key, fallback);
    return config->Read(key, fallback);
}

// The name lower-cased when it is plain ASCII (no NUL); false otherwise.
bool LowerAscii(const wxString& name, std::string& lowered)
{
    lowered.clear();
    const wxStringCharType* chars = name.wx_str();
    for (size_t i = 0, length = name.length(); i < length; ++i) {
        const auto c = static_cast<uint32_t>(chars[i]);
        if (c == 0 || c > 0x7f)
            return false;
        const char ascii = static_cast<char>(c);
        lowered += ascii >= 'A' && ascii <= 'Z' ? static_cast<char>(ascii - 'A' + 'a') : ascii;
    }
    return true;
}

}  // namespace

wxString DatabaseResultCodeName(int code)
{
    static const wxChar* const names[] = {
        wxT("SQLITE_OK"),       wxT("SQLITE_ERROR"),    wxT("SQLITE_INTERNAL"), wxT("SQLITE_PERM"),
        wxT("SQLITE_ABORT"),    wxT("SQLITE_BUSY"),     wxT("SQLITE_LOCKED"),   wxT("SQLITE_NOMEM"),
        wxT("SQLITE_READONLY"), wxT("SQLITE_INTERRUPT"), wxT("SQLITE_IOERR"),   wxT("SQLITE_CORRUPT"),
        wxT("SQLITE_NOTFOUND"), wxT("SQLITE_FULL"),     wxT("SQLITE_CANTOPEN"), wxT("SQLITE_PROTOCOL"),
        wxT("SQLITE_EMPTY"),    wxT("SQLITE_SCHEMA"),   wxT("SQLITE_TOOBIG"),   wxT("SQLITE_CONSTRAINT"),
        wxT("SQLITE_MISMATCH"), wxT("SQLITE_MISUSE"),   wxT("SQLITE_NOLFS"),    wxT("SQLITE_AUTH"),
        wxT("SQLITE_FORMAT"),   wxT("SQLITE_RANGE"),    wxT("SQLITE_NOTADB"),   wxT("SQLITE_NOTICE"),
        wxT("SQLITE_WARNING"),
    };
    if (code >= WXSQLITE_ERROR)
        return wxT("WXSQLITE_ERROR");
    const int primary = code & 0xff;
    if (primary >= 0 && primary < static_cast<int>(sizeof names / sizeof names[0]))
        return names[primary];
    if (primary == 100)
        return wxT("SQLITE_ROW");
    if (primary == 101)
        return wxT("SQLITE_DONE");
    return wxString::Format(wxT("SQLITE_UNKNOWN_%d"), code);
}

bool RemoveDatabaseFiles(const wxString& path)
{
    for (const wxChar* suffix : {wxT("-wal"), wxT("-shm"), wxT("-journal")})
        RemoveFile(path + suffix);
    return RemoveFile(path) || !wxFileName::Exists(path);
}

void SetDatabaseErrorReporter(DatabaseErrorReporter reporter)
{
    std::lock_guard<std::mutex> guard(reporterLock);
    errorReporter = std::move(reporter);
}

void ShowDatabaseError(const wxString& message)
{
    {
        std::lock_guard<std::mutex> guard(reporterLock);
        if (errorReporter) {
            errorReporter(message);
            return;
        }
    }
    wxApp* app = dynamic_cast<wxApp*>(wxAppConsole::GetInstance());
    if (!app) {
        wxLogError(wxT("Database Error: %s"), message);
        return;
    }
    if (wxThread::IsMain())
        wxMessageBox(message, wxT("Database Error"), wxOK);
    else
        app->CallAfter([message] { wxMessageBox(message, wxT("Database Error"), wxOK); });
}

MediaDatabase::MediaDatabase()
{
    currentDatabase = this;
    static std::once_flag initialised;
    std::call_once(initialised, [] { wxSQLite3Database::InitializeSQLite(); });
    connection = std::make_unique<SharedConnection>();
}

MediaDatabase::~MediaDatabase()
{
    statements.reset();
    try {
        if (connection->IsOpen())
            connection->Close();
    } catch (const wxSQLite3Exception&) {
    }
    connection.reset();
    // The library stays initialised for the process: other databases may still be constructed, and
    // shutting SQLite down under a live connection elsewhere is not safe.
    MediaDatabase* self = this;
    currentDatabase.compare_exchange_strong(self, nullptr);
}

MediaDatabase* MediaDatabase::Current() { return currentDatabase; }

bool MediaDatabase::IsOpen() const { return connection && connection->IsOpen(); }

sqlite3* MediaDatabase::GetConnectionHandle() const
{
    return IsOpen() ? static_cast<SharedConnection*>(connection.get())->Handle() : nullptr;
}

wxString MediaDatabase::GetTemplatePath() const
{
    const wxString folder = ReadDatabaseFolderSetting();
    const wxString base = wxFileName(folder).IsAbsolute() ? folder : MakeProgramPath(folder);
    wxFileName path(JoinPath(base, databaseFileName));
    path.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return path.GetFullPath();
}

bool MediaDatabase::OpenConnection(wxSQLite3Database& target, const wxString& path, bool readOnly)
{
    try {
        // Serialized whatever SQLite's build default: threads share the connection, and a table holds
        // the connection's lock across the calls that must not be split (an insert and its row id).
        target.Open(path, wxEmptyString,
                    (readOnly ? WXSQLITE_OPEN_READONLY : WXSQLITE_OPEN_READWRITE) | WXSQLITE_OPEN_FULLMUTEX);
        lastError.clear();
        return true;
    } catch (const wxSQLite3Exception& error) {
        lastError = DatabaseResultCodeName(error.GetErrorCode());
        return false;
    }
}

bool MediaDatabase::Open()
{
    if (IsOpen())
        return true;
    if (!Prepare())
        return false;
    if (!OpenConnection(*connection, userPath)) {
        ShowDatabaseError(wxString::Format(wxT("Error opening Database: %s"), lastError));
        return false;
    }
    UseWriteAheadLog();
    LoadTableNames();
    statements = std::make_shared<DBStatementCache>(*connection);
    return true;
}

void MediaDatabase::UseWriteAheadLog()
{
    // Commits append to the log and the disk is synced at its checkpoints only: each commit stays whole and a
    // crash cannot damage the file; a power cut may take back the last commits, which the next scan restores.
    // Where the log cannot be used the file keeps its rollback journal and the full sync that goes with it.
    try {
        wxSQLite3ResultSet mode = connection->ExecuteQuery("PRAGMA journal_mode=WAL");
        if (mode.NextRow() && mode.GetString(0).IsSameAs(wxT("wal"), false)) {
            mode.Finalize();
            connection->ExecuteUpdate("PRAGMA synchronous=NORMAL");
        }
    } catch (const wxSQLite3Exception&) {
    }
}

void MediaDatabase::LoadTableNames()
{
    tableNames.clear();
    try {
        wxSQLite3ResultSet names = connection->ExecuteQuery("SELECT name FROM sqlite_master WHERE type = 'table'");
        while (names.NextRow())
            tableNames.insert(names.GetString(0));
    } catch (const wxSQLite3Exception&) {
        // An unreadable schema leaves no table to use.
        tableNames.clear();
    }
    asciiTableNames.clear();
    allNamesAscii = true;
    std::string lowered;
    for (const wxString& name : tableNames) {
        if (!LowerAscii(name, lowered)) {
            allNamesAscii = false;
            break;
        }
        asciiTableNames.insert(lowered);
    }
    if (!allNamesAscii)
        asciiTableNames.clear();
}

bool MediaDatabase::HasTable(const wxString& name) const
{
    if (!IsOpen())
        return false;
    // Every statement asks: most names are the program's own ASCII ones.
    thread_local std::string lowered;
    if (allNamesAscii && LowerAscii(name, lowered))
        return asciiTableNames.count(lowered) > 0;
    return tableNames.count(name) > 0;
}

bool MediaDatabase::Prepare()
{
    wxFileName user(JoinPath(GetUserDataFolder(), databaseFileName));
    user.MakeAbsolute();
    userPath = user.GetFullPath();
    const wxString templatePath = GetTemplatePath();

    if (!wxFileName::FileExists(userPath)) {
        isNew = true;
        // A log or journal left from a library that is gone would be replayed into the new copy.
        RemoveDatabaseFiles(userPath);
        return ::wxCopyFile(templatePath, userPath, true);
    }

    if (!wxFileName::FileExists(templatePath)) {
        // Without a template there is nothing to upgrade from; the user's library is used as it is.
        return true;
    }
    wxSQLite3Database templateConnection;
    wxSQLite3Database userConnection;
    if (!OpenConnection(templateConnection, templatePath, true))
        return false;
    if (!OpenConnection(userConnection, userPath)) {
        templateConnection.Close();
        return false;
    }

    int templateVersion = -1;
    int userVersion = -1;
    {
        DBSystemTable templateSystem(&templateConnection);
        if (templateSystem.Load())
            templateVersion = templateSystem.version;
        DBSystemTable userSystem(&userConnection);
        if (userSystem.Load())
            userVersion = userSystem.version;
    }

    if (templateVersion != userVersion) {
        // All steps and the new version go in as one transaction: a failed step leaves the library
        // exactly as it was, still at its old version, so that the upgrade runs again next time.
        bool upgraded = false;
        try {
            userConnection.Begin();
            upgraded = Upgrade(userConnection, templateConnection, userVersion);
            if (upgraded) {
                DBSystemTable userSystem(&userConnection);
                userSystem.SetVersion(templateVersion);
                userConnection.Commit();
            } else {
                userConnection.Rollback();
            }
        } catch (const wxSQLite3Exception&) {
            try {
                if (!userConnection.GetAutoCommit())
                    userConnection.Rollback();
            } catch (const wxSQLite3Exception&) {
            }
            upgraded = false;
        }
        if (!upgraded)
            wxLogWarning(wxT("Media library not upgraded from version %d to %d: it stays at version %d."),
                         userVersion, templateVersion, userVersion);
    }
    try {
        userConnection.Close();
        templateConnection.Close();
    } catch (const wxSQLite3Exception&) {
    }
    return true;
}

bool MediaDatabase::Upgrade(wxSQLite3Database& userConnection, wxSQLite3Database& templateConnection,
                            int fromVersion)
{
    DBTable scripts;
    scripts.InitWithConnection(&templateConnection, wxT("Upgrades"));
    if (!scripts.Select(wxString::Format(wxT("WHERE Version > %d ORDER BY Version"), fromVersion)))
        return false;
    DBTable user;
    user.InitWithConnection(&userConnection, wxString());
    while (wxSQLite3ResultSet* row = scripts.NextRow()) {
        const wxString script = row->GetString(wxT("ExecScript"));
        if (!user.Execute(script))
            return false;
    }
    return true;
}
