/*
 * Runs the library database against real SQLite files in the test run's user data folder, from the
 * first copy of the template through upgrades to table access, statement reuse and number
 * formatting. A typical test prepares the file with raw SQLite helpers, opens a MediaDatabase in
 * an inner scope and inspects the file after that scope has closed it. Hand-made templates are put
 * in place through the "/Paths/Database" setting, which must name them before Open runs. Database
 * errors are collected in a shared list that TakeDatabaseMessages empties, so a check of the list
 * covers the calls since it was last taken.
 */
#include <clocale>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/wxsqlite3.h>

#include "LibraryTestEnvironment.h"
#include "tests/support/TestMedia.h"
#include "library/DBStatementCache.h"
#include "library/DBSystemTable.h"
#include "library/DBTable.h"
#include "library/MediaDatabase.h"
#include "VynTestPaths.h"

namespace {

// The same file that RemoveUserDatabase deletes, so the fixture clears what these tests prepare.
wxString UserDatabasePath() { return TestUserDataFolder() + wxT("/Glimmerdex.db"); }

// Points "/Paths/Database" at another template folder for the life of the object.
class TemplateFolder {
public:
    // Must be created before MediaDatabase::Open, and the old value has to be read before it is
    // overwritten.
    explicit TemplateFolder(const wxString& folder)
    {
        wxConfigBase::Get()->Read(wxT("/Paths/Database"), &previous);
        wxConfigBase::Get()->Write(wxT("/Paths/Database"), folder);
    }
    // Without this, later tests would take their template from this test's folder.
    ~TemplateFolder() { wxConfigBase::Get()->Write(wxT("/Paths/Database"), previous); }

private:
    wxString previous;
};

// Opens the file, or creates it when missing, and runs one or more statements separated by
// semicolons. It closes the connection before returning, so the library meets no other user of the
// file; an SQL error leaves as the wrapper's exception.
void RunSql(const wxString& path, const wxString& sql)
{
    wxSQLite3Database db;
    db.Open(path);
    db.ExecuteUpdate(sql);
    db.Close();
}

// Reads through a connection of its own, so it tells what the file holds and not what the library
// remembers. The System table must exist, or the query throws.
int Version(const wxString& path)
{
    wxSQLite3Database db;
    db.Open(path);
    int version = db.ExecuteScalar("SELECT DBVersion FROM System");
    db.Close();
    return version;
}

// Like Version, meant for a moment when the library is closed and the file can be judged alone.
bool HasTable(const wxString& path, const wxString& table)
{
    wxSQLite3Database db;
    db.Open(path);
    bool exists = db.TableExists(table);
    db.Close();
    return exists;
}

// The file's bytes less what turning on its write-ahead log writes in its header: the format versions
// (offsets 18-19), the change counter (24-27) and the library version that last wrote it (92-99).
std::string WithoutJournalModeHeader(std::string bytes)
{
    // Only these header positions are blanked, so a changed row or page elsewhere still shows. The
    // bounds check keeps a shorter file from being written past its end.
    for (size_t at : {18, 19, 24, 25, 26, 27, 92, 93, 94, 95, 96, 97, 98, 99})
        if (at < bytes.size())
            bytes[at] = 0;
    return bytes;
}

// A template at version 5 whose Upgrades rows are the given (version, script) pairs.
wxString MakeTemplate(const std::vector<std::pair<int, wxString>>& scripts)
{
    // Returns the folder and not the file, because the "/Paths/Database" setting names a folder.
    const wxString folder = MakeTempFolder(wxT("template"));
    const wxString path = folder + wxT("/Glimmerdex.db");
    // The version is 5 whatever scripts are given, so a test that expects 5 after an upgrade is
    // looking at the template's version.
    RunSql(path, wxT("CREATE TABLE System (DBVersion INTEGER); INSERT INTO System VALUES (5);"
                  "CREATE TABLE Upgrades (Version INTEGER, ExecScript TEXT);"));
    wxSQLite3Database db;
    db.Open(path);
    for (const auto& script : scripts) {
        // The script is bound as a value, so quotes inside it need no escaping. Rows keep the
        // order given, which lets a test store scripts out of version order.
        wxSQLite3Statement insert = db.PrepareStatement("INSERT INTO Upgrades VALUES (?, ?)");
        insert.Bind(1, script.first);
        insert.Bind(2, script.second);
        insert.ExecuteUpdate();
    }
    db.Close();
    return folder;
}

// Starts and ends each test without a user database. TearDown does not look at the messages, so
// tests that expect silence check for it themselves.
class MediaDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveUserDatabase();
        TakeDatabaseMessages();
    }
    // The test's local MediaDatabase is destroyed by now, so no open connection is left on the
    // files.
    void TearDown() override { RemoveUserDatabase(); }
};

}  // namespace

TEST_F(MediaDatabaseTest, FirstRunCopiesTheGeneratedTemplate)
{
    MediaDatabase database;
    // The object is the current database from its construction on, before it is opened.
    EXPECT_EQ(&database, MediaDatabase::Current());
    ASSERT_TRUE(database.Open());
    EXPECT_TRUE(database.IsNew());
    EXPECT_TRUE(wxFileName::FileExists(UserDatabasePath()));
    DBSystemTable system(database.GetConnection());
    ASSERT_TRUE(system.Load());
    EXPECT_EQ(5, system.version);
    for (const wxChar* table : {wxT("Pictures"), wxT("VIDEOS"), wxT("AlbumMaster"), wxT("Album"), wxT("VideoAlbumMaster"),
                                wxT("VideoAlbum"), wxT("MMProjects"), wxT("MMFrames"), wxT("Upgrades")}) {
        // Init binds the object only when the table exists; GetDatabase stays null otherwise,
        // which makes it the test for a table.
        DBTable bound;
        bound.Init(&database, table);
        EXPECT_NE(nullptr, bound.GetDatabase()) << table;
    }
}

TEST_F(MediaDatabaseTest, SameVersionOpensWithoutChanges)
{
    // The template itself serves as the user's file, so both versions agree and no upgrade is due.
    ASSERT_TRUE(wxCopyFile(wxT(VYN_PROGRAM_DIR "/Glimmerdex.db"), UserDatabasePath()));
    // The extra row makes the file differ from the template; if Open copied the template again,
    // the comparison below would notice.
    RunSql(UserDatabasePath(), wxT("INSERT INTO AlbumMaster (AlbumName) VALUES ('Kept')"));
    const std::string before = ReadAll(UserDatabasePath());
    {
        MediaDatabase database;
        ASSERT_TRUE(database.Open());
        EXPECT_FALSE(database.IsNew());
    }
    // Read after the scope has closed the library, when the write-ahead log has been folded back
    // into the file.
    const std::string after = ReadAll(UserDatabasePath());
    EXPECT_EQ(before.size(), after.size());
    EXPECT_EQ(WithoutJournalModeHeader(before), WithoutJournalModeHeader(after));
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

// Commits go to a write-ahead log synced at checkpoints: another connection reads them while the library
// is open, and once it closes the file alone holds them and the log files are gone.
TEST_F(MediaDatabaseTest, CommitsGoThroughALogThatClosingFoldsIn)
{
    {
        MediaDatabase database;
        ASSERT_TRUE(database.Open());
        wxSQLite3Database& connection = *database.GetConnection();
        EXPECT_EQ(wxT("wal"), connection.ExecuteQuery("PRAGMA journal_mode").GetAsString(0));
        EXPECT_EQ(1, connection.ExecuteScalar("PRAGMA synchronous"));  // NORMAL
        DBTable albums;
        albums.Init(&database, wxT("AlbumMaster"));
        // No transaction is open, so this insert commits by itself and must appear in the log file
        // at once.
        ASSERT_TRUE(albums.Execute(wxT("INSERT INTO AlbumMaster (AlbumName) VALUES (?)"), {wxString(wxT("Kept"))}));
        EXPECT_TRUE(wxFileName::FileExists(UserDatabasePath() + wxT("-wal")));
        wxSQLite3Database other;
        other.Open(UserDatabasePath(), wxEmptyString, WXSQLITE_OPEN_READONLY);
        EXPECT_EQ(1, other.ExecuteScalar("SELECT COUNT(*) FROM AlbumMaster WHERE AlbumName = 'Kept'"));
        // Closed before the library, so that the library holds the last connection: SQLite folds
        // in and removes its log files when the last one closes.
        other.Close();
    }
    EXPECT_FALSE(wxFileName::FileExists(UserDatabasePath() + wxT("-wal")));
    EXPECT_FALSE(wxFileName::FileExists(UserDatabasePath() + wxT("-shm")));
    // Only the main file is copied, so the row can be found in the copy only if the file holds it
    // without a log.
    const wxString copy = MakeTempFolder(wxT("copy")) + wxT("/Glimmerdex.db");
    ASSERT_TRUE(wxCopyFile(UserDatabasePath(), copy));
    wxSQLite3Database reader;
    reader.Open(copy, wxEmptyString, WXSQLITE_OPEN_READONLY);
    EXPECT_EQ(1, reader.ExecuteScalar("SELECT COUNT(*) FROM AlbumMaster WHERE AlbumName = 'Kept'"));
    reader.Close();
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

// A new library is a clean copy of the template: the log of a library that went away with rows still in
// it (a crash, then the file deleted) is not replayed into the copy.
TEST_F(MediaDatabaseTest, NewLibraryIgnoresTheLogOfAGoneOne)
{
    const wxString log = UserDatabasePath() + wxT("-wal");
    // Kept outside the user data folder, because closing the library removes the log beside the
    // database.
    const wxString keptLog = MakeTempFolder(wxT("log")) + wxT("/kept-wal");
    {
        MediaDatabase database;
        ASSERT_TRUE(database.Open());
        DBTable albums;
        albums.Init(&database, wxT("AlbumMaster"));
        for (const wxChar* name : {wxT("Old one"), wxT("Old two")})
            ASSERT_TRUE(albums.Execute(wxT("INSERT INTO AlbumMaster (AlbumName) VALUES (?)"), {wxString(name)}));
        // The log as a crash would leave it, before any checkpoint.
        ASSERT_TRUE(wxCopyFile(log, keptLog));
    }
    // The clean close has removed the log, so the saved one is put back beside the missing
    // database to stage the state after a crash.
    ASSERT_TRUE(wxRemoveFile(UserDatabasePath()));
    ASSERT_TRUE(wxCopyFile(keptLog, log));

    MediaDatabase database;
    ASSERT_TRUE(database.Open());
    EXPECT_TRUE(database.IsNew());
    wxSQLite3Database& connection = *database.GetConnection();
    // Old log pages played into the new copy would show as damage here or as rows in the count
    // that follows.
    EXPECT_EQ(wxT("ok"), connection.ExecuteQuery("PRAGMA integrity_check").GetAsString(0));
    EXPECT_EQ(0, connection.ExecuteScalar("SELECT COUNT(*) FROM AlbumMaster"));
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

TEST_F(MediaDatabaseTest, UpgradeRunsNewerScriptsInOrder)
{
    // The scripts are stored as 2, 5, 4 while the library is at 3. Script 2 must be skipped, and 4
    // must run before 5, because 5 inserts into the table that 4 creates; run in stored order it
    // would fail.
    const wxString folder = MakeTemplate({{2, wxT("CREATE TABLE T2 (a)")},
                                          {5, wxT("INSERT INTO T4 (a) SELECT 'after four'")},
                                          {4, wxT("CREATE TABLE T4 (a)")}});
    TemplateFolder use(folder);
    // The file exists before Open, so this is the upgrade path and not a first copy.
    RunSql(UserDatabasePath(), wxT("CREATE TABLE System (DBVersion INTEGER); INSERT INTO System VALUES (3);"));
    {
        MediaDatabase database;
        ASSERT_TRUE(database.Open());
    }
    EXPECT_FALSE(HasTable(UserDatabasePath(), wxT("T2")));
    EXPECT_TRUE(HasTable(UserDatabasePath(), wxT("T4")));
    // No script touches System, so the new number is written by the upgrade itself.
    EXPECT_EQ(5, Version(UserDatabasePath()));
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

TEST_F(MediaDatabaseTest, FailedUpgradeRollsBackAndKeepsTheOldVersion)
{
    // Script 4 succeeds and script 5 cannot, so the test shows whether the steps already done are
    // undone with the failing one.
    const wxString folder = MakeTemplate({{4, wxT("CREATE TABLE T4 (a)")}, {5, wxT("THIS IS NOT SQL")}});
    TemplateFolder use(folder);
    RunSql(UserDatabasePath(), wxT("CREATE TABLE System (DBVersion INTEGER); INSERT INTO System VALUES (3);"
                                "CREATE TABLE Data (v); INSERT INTO Data VALUES ('precious');"));
    {
        MediaDatabase database;
        ASSERT_TRUE(database.Open());  // the library still opens, at its old version
        // Reading the old row through the open library proves that the failure left the connection
        // usable.
        DBTable data;
        data.Init(&database, wxT("Data"));
        ASSERT_TRUE(data.Select());
        wxSQLite3ResultSet* row = data.NextRow();
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(wxT("precious"), row->GetString(0));
    }
    // The table of the successful script 4 is gone too: the whole upgrade is one unit, not one per
    // script.
    EXPECT_FALSE(HasTable(UserDatabasePath(), wxT("T4")));
    EXPECT_EQ(3, Version(UserDatabasePath()));
    const std::vector<wxString> messages = TakeDatabaseMessages();
    // One failure gives one message, and the steps after it add none.
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(wxT("Error updating Database: SQLITE_ERROR"), messages[0]) << messages[0].ToStdString();
}

TEST_F(MediaDatabaseTest, DatabaseWithoutSystemTableRunsEveryScript)
{
    // Script 1 makes the System table and script 2 stores 2 in it; the 5 checked at the end
    // therefore comes from the upgrade, after the scripts.
    const wxString folder = MakeTemplate({{1, wxT("CREATE TABLE System (DBVersion INTEGER)")},
                                          {2, wxT("INSERT INTO System VALUES (2)")}});
    TemplateFolder use(folder);
    // Some other table makes the file a real database without a version, so it is upgraded and not
    // replaced.
    RunSql(UserDatabasePath(), wxT("CREATE TABLE Other (a)"));
    {
        MediaDatabase database;
        ASSERT_TRUE(database.Open());
    }
    EXPECT_EQ(5, Version(UserDatabasePath()));
}

// A System table without its version column (damaged, or made by another program) reads as no version,
// as a missing table does: the library opens and every step runs, instead of the start ending on the
// wrapper's exception.
TEST_F(MediaDatabaseTest, SystemTableWithoutItsVersionColumnRunsEveryScript)
{
    const wxString folder = MakeTemplate({{1, wxT("CREATE TABLE T1 (a)")}, {2, wxT("CREATE TABLE T2 (a)")}});
    TemplateFolder use(folder);
    // The stored 5 equals the template's version but sits in another column; were it taken for the
    // version, no script would run.
    RunSql(UserDatabasePath(), wxT("CREATE TABLE System (Other INTEGER); INSERT INTO System VALUES (5);"));
    {
        MediaDatabase database;
        ASSERT_TRUE(database.Open());
        DBSystemTable system(database.GetConnection());
        EXPECT_FALSE(system.Load());
    }
    EXPECT_TRUE(HasTable(UserDatabasePath(), wxT("T1")));
    EXPECT_TRUE(HasTable(UserDatabasePath(), wxT("T2")));
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

// The database is never opened here. Each call answers with null or false and nothing is reported,
// unlike a failing statement on an open library.
TEST_F(MediaDatabaseTest, ClosedDatabaseFailsQuietly)
{
    MediaDatabase database;
    DBTable table;
    table.Init(&database, wxT("Pictures"));
    EXPECT_EQ(nullptr, table.GetDatabase());
    EXPECT_FALSE(table.Execute(wxT("DELETE FROM PICTURES")));
    EXPECT_FALSE(table.Query(wxT("SELECT 1")));
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

TEST_F(MediaDatabaseTest, StatementErrorsShowTheirBox)
{
    MediaDatabase database;
    ASSERT_TRUE(database.Open());
    DBTable any;
    // An empty name binds the object to no particular table, which is enough for running free
    // statements.
    any.Init(&database, wxString());
    EXPECT_FALSE(any.Query(wxT("SELECT nothing FROM nowhere")));
    EXPECT_FALSE(any.Execute(wxT("INSERT INTO PICTURES (NoSuchColumn) VALUES (?)"), {1}));
    const std::vector<wxString> messages = TakeDatabaseMessages();
    ASSERT_EQ(2u, messages.size());
    // Messages keep the order of the calls, and their opening words tell a failed query from a
    // failed update.
    EXPECT_TRUE(messages[0].StartsWith(wxT("Error Querying Database: SQLITE_"))) << messages[0].ToStdString();
    EXPECT_TRUE(messages[1].StartsWith(wxT("Error updating Database: SQLITE_")));
    // A table that does not exist is no reportable error: the object stays unbound and Select
    // returns false in silence.
    DBTable missing;
    missing.Init(&database, wxT("NoSuchTable"));
    EXPECT_FALSE(missing.Select());
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

// Statements are prepared once and reused: a reused statement must behave as a fresh one.
TEST_F(MediaDatabaseTest, ReusedStatementsBehaveAsNewOnes)
{
    MediaDatabase database;
    ASSERT_TRUE(database.Open());
    DBTable pictures;
    pictures.Init(&database, wxT("Pictures"));
    // Statements are reused by their text, so the runs below share one only because they pass this
    // same text.
    const wxString insert = wxT("INSERT INTO PICTURES (PictureFilePath, Title) VALUES (?, ?)");

    // No binding of an earlier run is left on the statement.
    ASSERT_TRUE(pictures.Execute(insert, {wxString(wxT("/a.jpg")), wxString(wxT("first"))}));
    // Only the path is given. SQLite keeps bindings across a reset, so a reused statement that was
    // not cleared would store "first" as the title of /b.jpg.
    ASSERT_TRUE(pictures.Execute(insert, {wxString(wxT("/b.jpg"))}));
    ASSERT_TRUE(pictures.Select(wxT("WHERE PictureFilePath = ?"), {wxString(wxT("/b.jpg"))}));
    wxSQLite3ResultSet* row = pictures.NextRow();
    ASSERT_NE(nullptr, row);
    EXPECT_TRUE(row->IsNull(wxT("Title")));
    EXPECT_EQ(nullptr, pictures.NextRow());

    // A failed run (the path may not be NULL) leaves the statement usable.
    EXPECT_FALSE(pictures.Execute(insert, {DBValue(), wxString(wxT("none"))}));
    // Takes the one expected message, so the later counts start from an empty list.
    EXPECT_EQ(1u, TakeDatabaseMessages().size());
    EXPECT_TRUE(pictures.Execute(insert, {wxString(wxT("/c.jpg")), wxString(wxT("third"))}));

    // The same query open twice at once: each object reads its own rows.
    const wxString ordered = wxT("ORDER BY PictureID");
    DBTable outer;
    outer.Init(&database, wxT("Pictures"));
    ASSERT_TRUE(outer.Select(ordered));
    // The outer query stands on its first row when the inner one starts. If both ran on one
    // statement, the inner run would restart the outer's rows.
    ASSERT_NE(nullptr, outer.NextRow());
    DBTable inner;
    inner.Init(&database, wxT("Pictures"));
    ASSERT_TRUE(inner.Select(ordered));
    int innerRows = 0;
    while (inner.NextRow())
        ++innerRows;
    // The rows are /a.jpg, /b.jpg and /c.jpg; the insert without a path left none.
    EXPECT_EQ(3, innerRows);
    // Starts at 1 because one row was already read before the inner query.
    int outerRows = 1;
    while (wxSQLite3ResultSet* next = outer.NextRow()) {
        ++outerRows;
        if (outerRows == 3) {
            EXPECT_EQ(wxT("/c.jpg"), next->GetString(wxT("PictureFilePath")));
        }
    }
    EXPECT_EQ(3, outerRows);

    // A query that fails on its second row (the wrapper then finalizes the statement) runs again.
    const wxString overflow = wxT("SELECT abs(x) AS v FROM (SELECT 1 AS x UNION ALL SELECT ?)");
    // The smallest 64-bit integer has no positive counterpart, so abs fails on the second row
    // after giving 1 for the first. The second round shows that the text can be run again after
    // its statement was finalized.
    for (int run = 0; run < 2; ++run) {
        DBTable any;
        any.Init(&database, wxString());
        ASSERT_TRUE(any.Query(overflow, {DBValue(INT64_MIN)}));
        ASSERT_NE(nullptr, any.NextRow()) << "run " << run;
        // An error while stepping looks like the end of the rows; only the message tells them
        // apart.
        EXPECT_EQ(nullptr, any.NextRow());
        EXPECT_EQ(1u, TakeDatabaseMessages().size());
    }
}

namespace {

// One use of a table's statements in HeldStatementsBehaveAsTheCachesOnes.
struct StatementStep {
    // Insert asks for the new row's id, Returned for the integers of a returned row, and Query
    // reads all rows. Lock and Unlock hold and release a write lock from a second connection.
    enum Kind { Insert, Returned, Query, Lock, Unlock } kind;
    // Null for Lock and Unlock, which are handled before the text is used.
    const wxChar* text;
    DBValues values;
};

// What the steps tell (results, ids, rows read, messages) and the rows they leave, run through each
// text's statement from the cache or through statements held for all the steps.
std::string RunStatementSteps(bool held, const std::vector<StatementStep>& steps)
{
    // Both runs start from an empty library, so row ids begin at 1 each time and the two reports
    // can be compared as text.
    RemoveUserDatabase();
    MediaDatabase database;
    if (!database.Open())
        return "not open";
    // A locked library must answer at once instead of waiting for the lock, which the test never
    // releases during the call.
    database.GetConnection()->SetBusyTimeout(0);
    // One held statement per text, kept for all steps. Declared after the database, so the
    // statements are destroyed before the connection they belong to.
    std::map<wxString, std::unique_ptr<DBHeldStatement>> statements;
    wxSQLite3Database other;
    std::ostringstream told;
    for (const StatementStep& step : steps) {
        if (step.kind == StatementStep::Lock) {
            other.Open(UserDatabasePath());
            // An immediate transaction takes the write lock at once. In write-ahead log mode
            // readers go on, so inserts fail while queries still work.
            other.Begin(WXSQLITE_TRANSACTION_IMMEDIATE);
            continue;
        }
        if (step.kind == StatementStep::Unlock) {
            other.Rollback();
            other.Close();
            continue;
        }
        const wxString text = step.text;
        std::unique_ptr<DBHeldStatement>& statement = statements[text];
        if (!statement)
            statement = std::make_unique<DBHeldStatement>(text);
        // A fresh object for each step, so no open result is carried from one step to the next.
        DBTable table;
        table.Init(&database, wxT("Pictures"));
        if (step.kind == StatementStep::Insert) {
            // Starts at 0, so the -1 expected after a failed insert must have been set by the
            // call.
            int64_t id = 0;
            const bool done =
                held ? table.Insert(*statement, step.values, id) : table.Insert(text, step.values, id);
            told << "insert " << done << " id " << id;
        } else if (step.kind == StatementStep::Returned) {
            // The 7 is a marker: it must be gone from the report, even after a failure, since the
            // call is to replace the old contents and not add to them.
            std::vector<int64_t> returned {7};
            const bool done = held ? table.Execute(*statement, step.values, returned)
                                   : table.Execute(text, step.values, returned);
            told << "execute " << done << " [";
            for (int64_t value : returned)
                told << value << ' ';
            told << ']';
        } else {
            told << "query " << (held ? table.Query(*statement, step.values) : table.Query(text, step.values));
            // Reads to the end on purpose, because an error on a later row shows only when that
            // row is fetched.
            while (wxSQLite3ResultSet* row = table.NextRow()) {
                told << " (";
                for (int i = 0; i < row->GetColumnCount(); ++i)
                    told << row->GetAsString(i).utf8_str() << ',';
                told << ')';
            }
        }
        for (const wxString& message : TakeDatabaseMessages())
            told << " told: " << message.utf8_str();
        told << '\n';
    }
    // The type is printed beside the value, because NULL and an empty text look the same as
    // strings.
    wxSQLite3ResultSet rows = database.GetConnection()->ExecuteQuery(
        "SELECT PictureID, typeof(PictureFilePath), PictureFilePath, typeof(Title), Title, Rating FROM PICTURES");
    while (rows.NextRow()) {
        for (int i = 0; i < rows.GetColumnCount(); ++i)
            told << rows.GetAsString(i).utf8_str() << '|';
        told << '\n';
    }
    return told.str();
}

}  // namespace

// A statement held for a run of rows gives what the same text's statement from the cache gives, use for
// use: rows, ids and results, no binding left from an earlier use, and each failure told as it is
// (a refused row, a query failing on its second row, a text that does not prepare, a locked library),
// with the statement usable again afterwards.
TEST_F(MediaDatabaseTest, HeldStatementsBehaveAsTheCachesOnes)
{
    const wxChar* const insert = wxT("INSERT INTO PICTURES (PictureFilePath, Title) VALUES (?, ?)");
    const wxChar* const rating = wxT("SELECT Rating, Title FROM PICTURES WHERE PictureID = ?");
    const wxChar* const byPath = wxT("SELECT PictureID, Title FROM PICTURES WHERE PictureFilePath = ?");
    const wxChar* const overflow = wxT("SELECT abs(x) AS v FROM (SELECT 1 AS x UNION ALL SELECT ?)");
    const wxChar* const broken = wxT("INSERT INTO PICTURES (NoSuchColumn) VALUES (?)");
    using S = StatementStep;
    // Each text succeeds or fails next to other uses of itself, so leftovers would show. The query
    // by path without a value follows one bound to /c.jpg and must find nothing, since an unbound
    // parameter is NULL. After two overflows the same text runs with -4 and must succeed. The
    // refused and the locked insert use up no id, so /d.jpg gets 4.
    const std::vector<StatementStep> steps = {
        {S::Insert, insert, {wxString(wxT("/a.jpg")), wxString(wxT("first"))}},
        {S::Insert, insert, {wxString(wxT("/b.jpg"))}},
        {S::Insert, insert, {DBValue(), wxString(wxT("no path"))}},
        {S::Insert, insert, {wxString(wxT("/c.jpg")), wxString(wxT("caf\u00e9"))}},
        {S::Returned, rating, {int64_t(1)}},
        {S::Returned, rating, {int64_t(2)}},
        {S::Returned, rating, {int64_t(99)}},
        {S::Query, byPath, {wxString(wxT("/none.jpg"))}},
        {S::Query, byPath, {wxString(wxT("/c.jpg"))}},
        {S::Query, byPath, {}},
        {S::Query, overflow, {DBValue(INT64_MIN)}},
        {S::Query, overflow, {DBValue(INT64_MIN)}},
        {S::Query, overflow, {int64_t(-4)}},
        {S::Returned, broken, {1}},
        {S::Returned, broken, {1}},
        {S::Lock, nullptr, {}},
        {S::Insert, insert, {wxString(wxT("/locked.jpg")), wxString(wxT("locked"))}},
        {S::Query, byPath, {wxString(wxT("/a.jpg"))}},
        {S::Unlock, nullptr, {}},
        {S::Insert, insert, {wxString(wxT("/d.jpg")), wxString(wxT("after"))}},
        {S::Returned, rating, {int64_t(4)}},
    };
    const std::string fromCache = RunStatementSteps(false, steps);
    // Equality would also hold if both ways were wrong alike, so the fragments below fix the
    // outcomes themselves. In "[3 0 ]" the 3 is the default rating, and the 0 is the title "after"
    // read as a number.
    EXPECT_EQ(fromCache, RunStatementSteps(true, steps));
    // What the steps are there for.
    for (const char* shown : {"insert 0 id -1 told: Error updating Database: SQLITE_CONSTRAINT",
                              "query 1 (1,) told: Error Querying Database: SQLITE_",
                              "execute 0 [] told: Error updating Database: SQLITE_ERROR",
                              "insert 0 id -1 told: Error updating Database: SQLITE_BUSY",
                              "query 1 (3,caf\xc3\xa9,)\nquery 1\n", "insert 1 id 4\nexecute 1 [3 0 ]",
                              "2|text|/b.jpg|null||3|"})
        EXPECT_NE(std::string::npos, fromCache.find(shown)) << shown << "\n" << fromCache;
}

TEST_F(MediaDatabaseTest, ThreadsShareTheConnectionsStatements)
{
    MediaDatabase database;
    ASSERT_TRUE(database.Open());
    constexpr int rowsPerThread = 150;
    // Each thread counts into an int of its own, and its paths carry the thread number, so neither
    // counter nor row is shared between threads.
    auto work = [&database](int thread, int* found) {
        for (int i = 0; i < rowsPerThread; ++i) {
            DBTable pictures;
            pictures.Init(&database, wxT("Pictures"));
            const wxString path = wxString::Format(wxT("/t%d/p%d.jpg"), thread, i);
            pictures.Execute(wxT("INSERT INTO PICTURES (PictureFilePath) VALUES (?)"), {path});
            if (pictures.Select(wxT("WHERE PictureFilePath = ?"), {path})) {
                wxSQLite3ResultSet* row = pictures.NextRow();
                // Comparing the path catches a row that belongs to another thread's use of the
                // same statement.
                if (row && row->GetString(wxT("PictureFilePath")) == path)
                    ++*found;
            }
        }
    };
    int found[3] = {};
    // One transaction around all three spares a journal sync per row.
    database.GetConnection()->Begin();
    std::thread first(work, 0, &found[0]);
    std::thread second(work, 1, &found[1]);
    // The third share runs on the test's own thread, beside the other two.
    work(2, &found[2]);
    first.join();
    second.join();
    // Committed only after both joins, so that every insert falls inside the transaction.
    database.GetConnection()->Commit();
    for (int count : found)
        EXPECT_EQ(rowsPerThread, count);
    // Three times 150 makes 450 rows; a lost or doubled insert shows here.
    EXPECT_EQ(3 * rowsPerThread, database.GetConnection()->ExecuteScalar("SELECT COUNT(*) FROM PICTURES"));
    EXPECT_TRUE(TakeDatabaseMessages().empty());
}

// Statements formatted with an id are each a text of their own: the cache keeps a bounded number.
TEST_F(MediaDatabaseTest, StatementCacheStaysBounded)
{
    MediaDatabase database;
    ASSERT_TRUE(database.Open());
    DBTable pictures;
    pictures.Init(&database, wxT("Pictures"));
    // The number is part of the text, so this gives 500 different statements. The table is empty,
    // so they delete nothing.
    for (int id = 0; id < 500; ++id)
        pictures.Execute(wxString::Format(wxT("DELETE FROM PICTURES WHERE PictureID = %d"), id));
    EXPECT_LE(database.GetStatements()->IdleCount(), DB_STATEMENT_CACHE_TEXTS);
}

// Tables are found in any letter case, also where the library holds a table of a non-ASCII name.
TEST_F(MediaDatabaseTest, TablesAreFoundInAnyCase)
{
    // Uses Init's rule that an object is bound only if the table exists, so it answers whether the
    // lookup found the name.
    const auto found = [](MediaDatabase& database, const wxString& name) {
        DBTable bound;
        bound.Init(&database, name);
        return bound.GetDatabase() != nullptr;
    };
    // The explicit length of 10 keeps the NUL and the x after the eight letters. A lookup that
    // stopped at the NUL would wrongly find Pictures.
    const wxString withNul(wxT("Pictures\0x"), 10);
    {
        MediaDatabase database;
        ASSERT_TRUE(database.Open());
        for (const wxChar* name : {wxT("Pictures"), wxT("pictures"), wxT("PICTURES"), wxT("mMfRaMeS")})
            EXPECT_TRUE(found(database, name)) << name;
        // A shorter name and one with a trailing space must both fail: the whole name is compared,
        // only letter case is ignored.
        for (const wxChar* name : {wxT("Picture"), wxT("Pictures "), wxT("Bücher"), wxT("NoSuchTable")})
            EXPECT_FALSE(found(database, name)) << name;
        EXPECT_FALSE(found(database, withNul));
    }
    // Added after the first library has closed; the one opened next meets a non-ASCII name among
    // its tables.
    RunSql(UserDatabasePath(), wxT("CREATE TABLE \"Bücher\" (a)"));
    MediaDatabase database;
    ASSERT_TRUE(database.Open());
    // In the last name only the ASCII letters change case, while the ü stays as it was created.
    for (const wxChar* name : {wxT("Pictures"), wxT("pICTURES"), wxT("Bücher"), wxT("BüCHER")})
        EXPECT_TRUE(found(database, name)) << name;
    for (const wxChar* name : {wxT("Bucher"), wxT("NoSuchTable")})
        EXPECT_FALSE(found(database, name)) << name;
    EXPECT_FALSE(found(database, withNul));
}

// Texts enter statements exactly as the wrapper's own binding puts them: same type, same bytes.
TEST(DBTableTexts, BoundAsTheWrapperBindsThem)
{
    // A database in memory is enough, since only the binding is compared and no library is
    // involved.
    wxSQLite3Database db;
    db.Open(wxT(":memory:"));
    // Besides ordinary paths and dates these cover the cases where a conversion could go astray:
    // an empty text, NULs inside a text (with explicit lengths), characters outside the basic
    // plane, and control characters.
    const wxString texts[] = {
        wxString(),           wxT("/home/me/Pictures/p00001.jpg"), wxT("2020-06-01 10:00:00"), wxT("tab\tand\nline"),
        wxT("Ünïcödé title"), wxT("日本の写真"),                  wxT("emoji \U0001F600"),     wxString(wxT("a\0b"), 3),
        wxString(wxT("\0"), 1), wxT("\x7f\x80"),
    };
    for (const wxString& text : texts) {
        // All three columns read the one parameter. The hex column shows every byte, also those
        // after a NUL, where SQLite's length stops counting.
        wxSQLite3Statement ours = db.PrepareStatement("SELECT typeof(?1), hex(?1), length(?1)");
        DBValue(text).BindTo(ours, 1);
        wxSQLite3ResultSet oursRow = ours.ExecuteQuery();
        wxSQLite3Statement theirs = db.PrepareStatement("SELECT typeof(?1), hex(?1), length(?1)");
        theirs.Bind(1, text);
        wxSQLite3ResultSet theirsRow = theirs.ExecuteQuery();
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(theirsRow.GetAsString(column), oursRow.GetAsString(column)) << text.length() << " " << column;
    }
    EXPECT_EQ(wxT("text"), db.ExecuteQuery("SELECT typeof('')").GetAsString(0));
}

TEST(DBTableReals, PointWhateverTheLocale)
{
    // The same locale is spelled differently between systems. The German and French ones write a
    // decimal comma, which is what could spoil the text; the last is a fallback with a point.
    const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"};
    // Copied into a string, because a later setlocale call may overwrite the buffer it returned.
    std::string previous = setlocale(LC_NUMERIC, nullptr);
    // The first locale installed is used; with none of them the checks run under the current one.
    for (const char* name : locales)
        if (setlocale(LC_NUMERIC, name))
            break;
    EXPECT_EQ(wxT("-122.500000"), DBTable::FormatReal(-122.5));
    EXPECT_EQ(wxT("361.000000"), DBTable::FormatReal(361.0));
    // Rounded to the six decimals that FormatReal writes: 48.7583333333 becomes 48.758333.
    EXPECT_DOUBLE_EQ(48.758333, DBTable::RoundedReal(48.7583333333));
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    setlocale(LC_NUMERIC, previous.c_str());
}

// The rounding is exactly the value FormatReal's text denotes, ties and huge values included.
TEST(DBTableReals, RoundedIsWhatTheTextReadsBackAs)
{
    // Chosen for the edges: both zeros, values half-way between two six-decimal numbers such as
    // 0.0000005, very large and very small ones, and angles close to 180.
    std::vector<double> values = {0.0, -0.0, 361.0, 0.0000005, 0.0000015, -0.0000025, 2.5e-7, 1e300, -1e-300,
                                  179.9999995, -180.0000005, 48.7583333333, 1.0 / 3, 123456789.1234565};
    // A fixed seed makes the same 2000 values in every run, so a failure can be repeated.
    uint64_t seed = 99;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // Dropping 11 bits leaves 53, as many as a double holds exactly; dividing by 2 to the 53rd
        // gives 0 up to but not including 1, and the rest stretches that to -360 up to 360.
        values.push_back((static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5) * 720.0);
    }
    for (double v : values) {
        double parsed = 0;
        // ToCDouble expects a point whatever the locale, matching the text FormatReal writes.
        ASSERT_TRUE(DBTable::FormatReal(v).ToCDouble(&parsed)) << v;
        const double rounded = DBTable::RoundedReal(v);
        // Compares bytes because == takes 0.0 and -0.0 as equal, while a small negative value such
        // as -1e-300 must keep its sign in both. The 17 digits in the failure text identify the
        // double exactly.
        ASSERT_EQ(0, std::memcmp(&parsed, &rounded, sizeof parsed)) << std::setprecision(17) << v;
    }
}
