/*
 * Keeps prepared statements between uses, so that running the same text again skips the parsing. A
 * lease gets its statement from the cache, from a held statement or straight from the connection,
 * and its destructor hands it back reset and unbound. The cache's map and use counter are touched
 * only under its lock, while preparing and resetting happen outside it.
 */
#include "library/DBStatementCache.h"

#include <algorithm>

namespace {

// Reset and unbound for its next use; false for a statement that cannot be reused.
bool ReadyForReuse(wxSQLite3Statement& statement)
{
    try {
        if (!statement.IsOk())
            return false;
        statement.Reset();
        // Refused (thrown) for a statement that the wrapper finalized after a failed step.
        statement.ClearBindings();
        return true;
    } catch (const wxSQLite3Exception&) {
        return false;
    }
}

}  // namespace

DBStatementCache::DBStatementCache(wxSQLite3Database& db, size_t texts)
    : connection(db), capacity(std::max<size_t>(texts, 1))
{
}

DBStatementCache::~DBStatementCache() = default;

wxSQLite3Statement DBStatementCache::Take(const wxString& text)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        auto found = entries.find(text);
        if (found != entries.end() && !found->second.idle.empty()) {
            Entry& entry = found->second;
            entry.lastUse = ++uses;
            wxSQLite3Statement statement = entry.idle.back();
            // Taking the copy out of the list makes the caller its sole user. The entry stays in
            // the map even with no idle copy left.
            entry.idle.pop_back();
            return statement;
        }
    }
    // Parsing is the slow part: other threads go on meanwhile.
    return connection.PrepareStatement(text);
}

void DBStatementCache::Give(const wxString& text, wxSQLite3Statement& statement)
{
    if (!ReadyForReuse(statement))
        return;
    std::lock_guard<std::mutex> guard(lock);
    auto found = entries.find(text);
    if (found == entries.end()) {
        // Only a text new to the map can push another out: at a capacity of 64, the 65th text
        // drops the one with the lowest lastUse, with all its idle copies.
        if (entries.size() >= capacity)
            DropLeastRecentlyUsed();
        found = entries.emplace(text, Entry()).first;
    }
    Entry& entry = found->second;
    entry.lastUse = ++uses;
    if (entry.idle.size() < DB_STATEMENT_CACHE_COPIES)
        entry.idle.push_back(statement);
}

size_t DBStatementCache::IdleCount()
{
    std::lock_guard<std::mutex> guard(lock);
    size_t count = 0;
    for (const auto& entry : entries)
        count += entry.second.idle.size();
    return count;
}

// The caller must already hold the lock, which is not recursive and is not taken here.
void DBStatementCache::DropLeastRecentlyUsed()
{
    auto oldest = entries.begin();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->second.lastUse < oldest->second.lastUse)
            oldest = it;
    if (oldest != entries.end())
        entries.erase(oldest);
}

DBStatementLease::DBStatementLease(const std::shared_ptr<DBStatementCache>& statements, wxSQLite3Database& db,
                                   const wxString& statementText)
    : cache(statements), text(statementText),
      statement(statements ? statements->Take(statementText) : db.PrepareStatement(statementText))
{
}

DBStatementLease::DBStatementLease(DBHeldStatement& heldStatement, wxSQLite3Database& db) : held(&heldStatement)
{
    if (held->connection != &db || !held->statement.IsOk()) {
        // Both fields are cleared before preparing, so that a text that fails to prepare leaves no
        // connection behind and the next use tries again.
        held->statement = wxSQLite3Statement();
        held->connection = nullptr;
        held->statement = db.PrepareStatement(held->text);
        held->connection = &db;
    }
    // Both copies stand for one underlying statement, so a held statement serves one lease at a
    // time: a second lease would reset the rows of the first when it ends.
    statement = held->statement;
}

DBStatementLease::~DBStatementLease()
{
    if (held) {
        // Finalized after a failed step, or refusing its reset: the next use prepares it afresh.
        if (!ReadyForReuse(statement)) {
            held->statement = wxSQLite3Statement();
            held->connection = nullptr;
        }
        return;
    }
    if (std::shared_ptr<DBStatementCache> owner = cache.lock())
        owner->Give(text, statement);
}

DBHeldStatement::DBHeldStatement(const wxString& statementText) : text(statementText) {}

DBHeldStatement::~DBHeldStatement() = default;
