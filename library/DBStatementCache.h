// Prepared statements of the one shared connection, kept by statement text so that a statement run for
// every row is parsed once. A statement taken from the cache belongs to its taker alone until it comes
// back, so the threads sharing the connection never step one statement together; a text already in use
// elsewhere is simply prepared once more.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <wx/string.h>
#include <wx/wxsqlite3.h>

// Texts kept at once: the library's own statements, with room for the ones formatted with an id.
constexpr size_t DB_STATEMENT_CACHE_TEXTS = 64;
// Idle copies kept of one text (one per thread that runs it at the same time).
constexpr size_t DB_STATEMENT_CACHE_COPIES = 4;

class DBStatementCache {
public:
    explicit DBStatementCache(wxSQLite3Database& connection, size_t texts = DB_STATEMENT_CACHE_TEXTS);
    ~DBStatementCache();
    DBStatementCache(const DBStatementCache&) = delete;
    DBStatementCache& operator=(const DBStatementCache&) = delete;

    // An idle statement of this text, or a newly prepared one; throws the wrapper's exception when the
    // text does not prepare.
    wxSQLite3Statement Take(const wxString& text);
    // Takes the statement back reset and unbound. One that the wrapper has finalized (it does so after
    // a failed step) is dropped, and so are copies beyond DB_STATEMENT_CACHE_COPIES.
    void Give(const wxString& text, wxSQLite3Statement& statement);
    size_t IdleCount();

private:
    struct Entry {
        std::vector<wxSQLite3Statement> idle;
        uint64_t lastUse = 0;
    };
    void DropLeastRecentlyUsed();

    wxSQLite3Database& connection;
    const size_t capacity;
    std::mutex lock;
    // Hashes the text where it lies, in words: the toolkit's own hash goes a character at a time and
    // std::hash<wxString> copies the text first, and long statement texts are hashed on every take and give.
    struct TextHash {
        size_t operator()(const wxString& text) const
        {
            return std::hash<std::basic_string_view<wxStringCharType>>()(
                std::basic_string_view<wxStringCharType>(text.wx_str(), text.length()));
        }
    };
    std::unordered_map<wxString, Entry, TextHash> entries;
    uint64_t uses = 0;
};

// A statement that one thread keeps for a run of rows (an import) instead of taking it from the cache
// and giving it back for every row. It is prepared on its first use, and again on another connection or
// after the wrapper has finalized it for a failed step.
class DBHeldStatement {
public:
    explicit DBHeldStatement(const wxString& text);
    ~DBHeldStatement();
    DBHeldStatement(const DBHeldStatement&) = delete;
    DBHeldStatement& operator=(const DBHeldStatement&) = delete;

private:
    friend class DBStatementLease;
    const wxString text;
    wxSQLite3Database* connection = nullptr;
    wxSQLite3Statement statement;
};

// One statement taken from a cache for the life of the object and given back at its end. Without a
// cache (a raw connection) the statement is prepared for this use alone.
class DBStatementLease {
public:
    DBStatementLease(const std::shared_ptr<DBStatementCache>& cache, wxSQLite3Database& connection,
                     const wxString& text);
    // A held statement for one use, reset and unbound at its end as the cache does with what comes back.
    DBStatementLease(DBHeldStatement& held, wxSQLite3Database& connection);
    ~DBStatementLease();
    DBStatementLease(const DBStatementLease&) = delete;
    DBStatementLease& operator=(const DBStatementLease&) = delete;

    wxSQLite3Statement& Statement() { return statement; }

private:
    // The database may close before a table object that still holds a result set.
    std::weak_ptr<DBStatementCache> cache;
    DBHeldStatement* held = nullptr;
    wxString text;
    wxSQLite3Statement statement;
};
