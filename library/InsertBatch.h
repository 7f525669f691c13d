// Groups the inserts of an import into transactions of a bounded number of rows on the one connection,
// so that a folder of photos costs one journal sync per run rather than one per row.
#pragma once
#include <wx/string.h>

class MediaDatabase;

constexpr int INSERT_BATCH_ROWS = 100;

class InsertBatch {
public:
    explicit InsertBatch(MediaDatabase* database, int rowsPerTransaction = INSERT_BATCH_ROWS);
    // Commits the rows still open.
    ~InsertBatch();
    InsertBatch(const InsertBatch&) = delete;
    InsertBatch& operator=(const InsertBatch&) = delete;

    // Opens a transaction unless one is open; inside a caller's transaction the batch only counts.
    void Begin();
    // Counts one row; true when the run is full and should be committed.
    bool RowAdded();
    // Ends the run. A failed commit rolls the run back, is reported as a database error and gives false.
    bool Commit();
    void Rollback();
    int PendingRows() const { return pendingRows; }

private:
    MediaDatabase* database;
    int rowsPerTransaction;
    int pendingRows = 0;
    bool ownsTransaction = false;
};
