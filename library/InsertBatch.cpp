/*
 * Keeps runs of row inserts inside SQLite transactions on the database's connection. The order is
 * Begin, the inserts with RowAdded after each, then Commit once that gives true, and Begin again
 * for the next run. ownsTransaction decides whether Commit and Rollback touch the connection at
 * all.
 */
#include "library/InsertBatch.h"

#include <wx/wxsqlite3.h>

#include "library/DatabaseWriteRefusal.h"
#include "library/MediaDatabase.h"

InsertBatch::InsertBatch(MediaDatabase* db, int rows)
    : database(db), rowsPerTransaction(rows > 0 ? rows : 1)
{
}

InsertBatch::~InsertBatch() { Commit(); }

void InsertBatch::Begin()
{
    if (ownsTransaction)
        return;
    wxSQLite3Database* connection = database ? database->GetConnection() : nullptr;
    // Autocommit is off while a transaction is open, and SQLite refuses a nested BEGIN: ending the
    // run is then left to whoever opened it.
    if (!connection || !connection->IsOpen() || !connection->GetAutoCommit())
        return;
    try {
        connection->Begin();
        ownsTransaction = true;
    } catch (const wxSQLite3Exception&) {
        // Without a transaction every row still goes in on its own.
        ownsTransaction = false;
    }
}

bool InsertBatch::RowAdded() { return ++pendingRows >= rowsPerTransaction; }

bool InsertBatch::Commit()
{
    pendingRows = 0;
    if (!ownsTransaction)
        return true;
    // Cleared before the attempt, so that after a failed commit the destructor does not try the
    // same run again.
    ownsTransaction = false;
    wxSQLite3Database* connection = database ? database->GetConnection() : nullptr;
    if (!connection || !connection->IsOpen())
        return false;
    try {
        connection->Commit();
        return true;
    } catch (const wxSQLite3Exception& error) {
        try {
            if (!connection->GetAutoCommit())
                connection->Rollback();
        } catch (const wxSQLite3Exception&) {
        }
        ShowDatabaseUpdateError(error.GetErrorCode());
        return false;
    }
}

void InsertBatch::Rollback()
{
    pendingRows = 0;
    if (!ownsTransaction)
        return;
    ownsTransaction = false;
    wxSQLite3Database* connection = database ? database->GetConnection() : nullptr;
    try {
        if (connection && connection->IsOpen() && !connection->GetAutoCommit())
            connection->Rollback();
    } catch (const wxSQLite3Exception&) {
    }
}
