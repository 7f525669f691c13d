/*
 * Runs statements for one table, on the shared connection of a MediaDatabase or on a raw one. The
 * public Execute, Insert and Query overloads end in RunUpdate or RunQuery, which find the
 * connection, lease a statement, bind the values and turn the wrapper's exceptions into a message
 * and a false result. A query's rows stay in resultSet, which NextRow steps through and which
 * holds the lease until the rows end or are dropped. One table object therefore has one open
 * result set at a time, and a new query replaces it.
 */
#include "library/DBTable.h"

#include <wx/wxsqlite3.h>
// After the wrapper's header: it names constants that sqlite3.h defines as macros.
#include <sqlite3.h>

#include <charconv>
#include <optional>
#include <string>

#include "library/DBStatementCache.h"
#include "library/DatabaseWriteRefusal.h"
#include "library/MediaDatabase.h"

namespace {

void BindValues(wxSQLite3Statement& statement, const DBValues& values)
{
    // SQLite numbers its parameters from 1, so values[0] goes to the first question mark.
    for (size_t i = 0; i < values.size(); ++i)
        values[i].BindTo(statement, static_cast<int>(i) + 1);
}

// A query's rows, holding the statement they come from until the last of them is read or the rows are
// dropped; the statement then goes back to the cache.
class LeasedResultSet : public wxSQLite3ResultSet {
public:
    // The base class is initialized first, so the query runs while the parameter still owns the
    // lease; only then is the lease moved into the member. If the query throws, the parameter
    // gives the statement back.
    explicit LeasedResultSet(std::unique_ptr<DBStatementLease> statementLease)
        : wxSQLite3ResultSet(statementLease->Statement().ExecuteQuery()), lease(std::move(statementLease))
    {
    }
    ~LeasedResultSet() override
    {
        // The rows let go of the statement before it can go to another thread.
        wxSQLite3ResultSet::operator=(wxSQLite3ResultSet());
    }

private:
    // Members are destroyed before the base class, so without the assignment in the destructor the
    // statement would be back in the cache while the base still referred to it.
    std::unique_ptr<DBStatementLease> lease;
};

// The connection's own lock, held for a scope: SQLite takes it for every call on the connection (it is
// opened serialized), so the calls inside the scope run as one step for the other threads.
class ConnectionHold {
public:
    // A null handle gives a null mutex, for which SQLite's enter and leave do nothing. The mutex
    // is recursive, so the holding thread can go on using the connection.
    explicit ConnectionHold(sqlite3* handle) : lock(handle ? sqlite3_db_mutex(handle) : nullptr)
    {
        sqlite3_mutex_enter(lock);
    }
    ~ConnectionHold() { sqlite3_mutex_leave(lock); }
    ConnectionHold(const ConnectionHold&) = delete;
    ConnectionHold& operator=(const ConnectionHold&) = delete;

private:
    sqlite3_mutex* lock;
};

// A text as the wrapper binds it (UTF-8, up to a NUL), converted without the general converter when it
// is plain ASCII, as paths, dates and most titles are.
void BindText(wxSQLite3Statement& statement, int index, const wxString& text)
{
    // Kept per thread so that its buffer is reused from one value to the next.
    thread_local std::string ascii;
    ascii.clear();
    const wxStringCharType* chars = text.wx_str();
    for (size_t i = 0, length = text.length(); i < length; ++i) {
        const auto c = static_cast<uint32_t>(chars[i]);
        // One character outside 1 to 0x7f sends the whole text through the wrapper: "2024-05-01"
        // takes the short way, while a title with an é (0xE9) does not.
        if (c == 0 || c > 0x7f) {
            statement.Bind(index, text);
            return;
        }
        ascii += static_cast<char>(c);
    }
    statement.Bind(index, ascii.c_str());
}

}  // namespace

DBValue DBValue::FromBlob(const unsigned char* data, size_t length)
{
    DBValue value;
    value.kind = Blob;
    value.blob.assign(data, data + length);
    return value;
}

void DBValue::BindTo(wxSQLite3Statement& statement, int index) const
{
    switch (kind) {
    case Null: statement.BindNull(index); break;
    case Integer: statement.Bind(index, wxLongLong(integer)); break;
    case Real: statement.Bind(index, real); break;
    case Text: BindText(statement, index, text); break;
    case Blob:
        // An empty blob is stored as NULL, the same as a value that was never set.
        if (blob.empty())
            statement.BindNull(index);
        else
            statement.Bind(index, blob.data(), static_cast<int>(blob.size()));
        break;
    }
}

DBTable::DBTable() = default;

DBTable::~DBTable() = default;

void DBTable::Init(MediaDatabase* db, const wxString& table)
{
    database = db;
    connection = nullptr;
    tableName = table;
}

void DBTable::InitWithConnection(wxSQLite3Database* raw, const wxString& table)
{
    database = nullptr;
    connection = raw;
    tableName = table;
}

wxSQLite3Database* DBTable::GetDatabase() const
{
    wxSQLite3Database* db = connection;
    if (!db && database)
        db = database->GetConnection();
    if (!db || !db->IsOpen())
        return nullptr;
    if (tableName.empty())
        return db;
    // Without a raw connection, db can only have come from database, so database is not null here.
    // The shared connection answers from what HasTable knows, while a raw one is asked anew on
    // each call.
    if (!connection)
        return database->HasTable(tableName) ? db : nullptr;
    try {
        return db->TableExists(tableName) ? db : nullptr;
    } catch (const wxSQLite3Exception&) {
        return nullptr;
    }
}

bool DBTable::Execute(const wxString& statement, const DBValues& values)
{
    return RunUpdate(&statement, nullptr, values, nullptr);
}

bool DBTable::Execute(const wxString& statement, const DBValues& values, std::vector<int64_t>& returned)
{
    return RunUpdate(&statement, nullptr, values, &returned);
}

bool DBTable::Insert(const wxString& statement, const DBValues& values, int64_t& rowId)
{
    // Set before the run, so that a failed insert leaves -1 and not the id of an earlier row.
    rowId = -1;
    return RunUpdate(&statement, nullptr, values, nullptr, &rowId);
}

bool DBTable::Query(const wxString& statement, const DBValues& values)
{
    return RunQuery(&statement, nullptr, values);
}

bool DBTable::Execute(DBHeldStatement& statement, const DBValues& values, std::vector<int64_t>& returned)
{
    return RunUpdate(nullptr, &statement, values, &returned);
}

bool DBTable::Insert(DBHeldStatement& statement, const DBValues& values, int64_t& rowId)
{
    rowId = -1;
    return RunUpdate(nullptr, &statement, values, nullptr, &rowId);
}

bool DBTable::Query(DBHeldStatement& statement, const DBValues& values)
{
    return RunQuery(nullptr, &statement, values);
}

// Exactly one of text and held must be given, as text is dereferenced whenever held is null. When
// rowId is set the insert branch returns first, so returned would stay empty. Otherwise returned,
// if given, gets one number for each column of the first row: a row of 7 and NULL gives 7 and 0,
// and no row leaves it empty.
bool DBTable::RunUpdate(const wxString* text, DBHeldStatement* held, const DBValues& values,
                        std::vector<int64_t>* returned, int64_t* rowId)
{
    if (returned)
        returned->clear();
    wxSQLite3Database* db = GetDatabase();
    if (!db)
        return false;
    try {
        // Declared inside the try block, so the statement has been given back or dropped by the
        // time the handler shows its message.
        std::optional<DBStatementLease> lease;
        if (held)
            lease.emplace(*held, *db);
        else
            lease.emplace(Statements(), *db, *text);
        wxSQLite3Statement& prepared = lease->Statement();
        BindValues(prepared, values);
        if (rowId) {
            // A raw connection belongs to its one user.
            const ConnectionHold hold(connection ? nullptr : database->GetConnectionHandle());
            prepared.ExecuteUpdate();
            *rowId = db->GetLastRowId().GetValue();
            return true;
        }
        if (!returned) {
            prepared.ExecuteUpdate();
            return true;
        }
        wxSQLite3ResultSet rows = prepared.ExecuteQuery();
        if (!rows.Eof())
            for (int i = 0; i < rows.GetColumnCount(); ++i)
                returned->push_back(rows.GetInt64(i, 0).GetValue());
        // To the end: a statement that changes rows has done so only there, and a refusal shows.
        while (rows.NextRow()) {
        }
        rows = wxSQLite3ResultSet();
        return true;
    } catch (const wxSQLite3Exception& error) {
        ShowDatabaseUpdateError(error.GetErrorCode());
        return false;
    }
}

bool DBTable::RunQuery(const wxString* text, DBHeldStatement* held, const DBValues& values)
{
    // The old rows must go before the new lease is made. If both used the same held statement,
    // releasing the old rows later would reset the statement under the new ones.
    resultSet.reset();
    // Assumed failed until the rows are there, so a missing connection or table counts as a failed
    // query too.
    queryFailed = true;
    wxSQLite3Database* db = GetDatabase();
    if (!db)
        return false;
    try {
        auto prepared = held ? std::make_unique<DBStatementLease>(*held, *db)
                             : std::make_unique<DBStatementLease>(Statements(), *db, *text);
        BindValues(prepared->Statement(), values);
        resultSet = std::make_unique<LeasedResultSet>(std::move(prepared));
        queryFailed = false;
        return true;
    } catch (const wxSQLite3Exception& error) {
        resultSet.reset();
        ShowDatabaseError(wxString::Format(wxT("Error Querying Database: %s"),
                                           DatabaseResultCodeName(error.GetErrorCode())));
        return false;
    }
}

bool DBTable::Select(const wxString& clause, const DBValues& values)
{
    wxString statement = wxT("SELECT ") + selectColumns + wxT(" FROM ") + tableName;
    if (!clause.empty())
        statement += wxT(" ") + clause;
    return Query(statement, values);
}

// The pointer belongs to this table and is good until the next call of NextRow or the next query.
// Null means the end, no query or an error; QueryFailed tells an error from a normal end.
wxSQLite3ResultSet* DBTable::NextRow()
{
    if (!resultSet)
        return nullptr;
    try {
        if (resultSet->NextRow())
            return resultSet.get();
    } catch (const wxSQLite3Exception& error) {
        ShowDatabaseError(wxString::Format(wxT("Error Querying Database: %s"),
                                           DatabaseResultCodeName(error.GetErrorCode())));
        queryFailed = true;
    }
    resultSet.reset();
    return nullptr;
}

// After false the result set is gone, so a row pointer obtained from NextRow must not be used
// again.
bool DBTable::ReadByName(const std::function<void()>& read)
{
    try {
        read();
        return true;
    } catch (const wxSQLite3Exception& error) {
        ShowDatabaseError(wxString::Format(wxT("Error Querying Database: %s"),
                                           DatabaseResultCodeName(error.GetErrorCode())));
        resultSet.reset();
        queryFailed = true;
        return false;
    }
}

// A null result makes the lease prepare the statement directly on the connection.
std::shared_ptr<DBStatementCache> DBTable::Statements() const
{
    return connection || !database ? nullptr : database->GetStatements();
}

int64_t DBTable::LastInsertId() const
{
    wxSQLite3Database* db = GetDatabase();
    return db ? db->GetLastRowId().GetValue() : -1;
}

wxString DBTable::FormatReal(double value)
{
    wxString text = wxString::Format(wxT("%f"), value);
    // In a locale with a decimal comma 12.5 comes out as "12,500000" and becomes "12.500000".
    text.Replace(wxT(","), wxT("."));
    return text;
}

// For example, 0.1234567 is written as "0.123457" and read back as 0.123457, and 0.0000001 becomes
// 0. The largest double has 309 digits before the point, so with sign, point and six decimals it
// needs 317 characters and fits the buffer. If either conversion fails, the value comes back
// unrounded.
double DBTable::RoundedReal(double value)
{
    // FormatReal's digits (printf's "%f" in the C locale) read back, without the locale's detour.
    char text[400];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (written.ec != std::errc())
        return value;
    double parsed = 0;
    const std::from_chars_result read = std::from_chars(text, written.ptr, parsed);
    return read.ec == std::errc() && read.ptr == written.ptr ? parsed : value;
}
