// Access to one table of the media database over the one connection (or a raw connection while
// upgrading). Values always enter statements as bound parameters; only integers and the program's own
// table names are formatted into statement texts.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <wx/string.h>

class DBHeldStatement;
class DBStatementCache;
class MediaDatabase;
class wxSQLite3Database;
class wxSQLite3ResultSet;
class wxSQLite3Statement;

// One bound value of a statement.
class DBValue {
public:
    enum Kind { Null, Integer, Real, Text, Blob };
    DBValue() : kind(Null) {}
    DBValue(int value) : kind(Integer), integer(value) {}
    DBValue(int64_t value) : kind(Integer), integer(value) {}
    DBValue(double value) : kind(Real), real(value) {}
    DBValue(const wxString& value) : kind(Text), text(value) {}
    DBValue(const wxChar* value) : kind(Text), text(value) {}
    static DBValue FromBlob(const unsigned char* data, size_t length);

    void BindTo(wxSQLite3Statement& statement, int index) const;

    Kind kind;
    int64_t integer = 0;
    double real = 0;
    wxString text;
    std::vector<unsigned char> blob;
};
using DBValues = std::vector<DBValue>;

class DBTable {
public:
    DBTable();
    virtual ~DBTable();
    DBTable(const DBTable&) = delete;
    DBTable& operator=(const DBTable&) = delete;

    void Init(MediaDatabase* database, const wxString& tableName);
    // An empty name skips the existence test.
    void InitWithConnection(wxSQLite3Database* connection, const wxString& tableName);
    // None when unbound, closed, or the bound table does not exist (on the shared connection: did not
    // exist when the database opened; the program never creates or drops a table).
    wxSQLite3Database* GetDatabase() const;

    bool Execute(const wxString& statement, const DBValues& values = DBValues());
    // A statement run to its end whose first row's integer columns go to `returned` (0 for NULL).
    bool Execute(const wxString& statement, const DBValues& values, std::vector<int64_t>& returned);
    // An INSERT; `rowId` gets the id of the row it made. The connection is held from the insert to the
    // reading of the id, so that no other thread's insert on the shared connection comes between.
    bool Insert(const wxString& statement, const DBValues& values, int64_t& rowId);
    bool Query(const wxString& statement, const DBValues& values = DBValues());
    // The same through a statement the caller holds for a run of rows.
    bool Execute(DBHeldStatement& statement, const DBValues& values, std::vector<int64_t>& returned);
    bool Insert(DBHeldStatement& statement, const DBValues& values, int64_t& rowId);
    bool Query(DBHeldStatement& statement, const DBValues& values);
    // The bound table's columns (all of them unless the table names its own) followed by the clause.
    bool Select(const wxString& clause = wxString(), const DBValues& values = DBValues());
    // The result set on its next row, or none at the end (the result set is then released).
    wxSQLite3ResultSet* NextRow();
    // True when the last query did not run or its rows ended on an error instead of after the last row.
    bool QueryFailed() const { return queryFailed; }
    // Row id of the last insert on the connection.
    int64_t LastInsertId() const;

    // Six decimals with a point, whatever the locale.
    static wxString FormatReal(double value);
    // The real number FormatReal's text denotes.
    static double RoundedReal(double value);

    const wxString& GetTableName() const { return tableName; }

protected:
    // Runs reads of the current row's columns by name. A column the row lacks (a damaged schema, or one
    // made by another program) makes the wrapper throw: the query's message is shown, the remaining rows
    // are dropped and false comes back.
    bool ReadByName(const std::function<void()>& read);
    // The shared connection's cache; none for a raw connection.
    std::shared_ptr<DBStatementCache> Statements() const;

    MediaDatabase* database = nullptr;
    wxString tableName;
    // The column list Select asks for; a table that reads its rows by position names them in order.
    wxString selectColumns = wxT("*");
    wxSQLite3Database* connection = nullptr;
    std::unique_ptr<wxSQLite3ResultSet> resultSet;
    bool queryFailed = false;

private:
    // Through the held statement where there is one, else through the text's statement from the cache.
    bool RunUpdate(const wxString* text, DBHeldStatement* held, const DBValues& values,
                   std::vector<int64_t>* returned, int64_t* rowId = nullptr);
    bool RunQuery(const wxString* text, DBHeldStatement* held, const DBValues& values);
};
