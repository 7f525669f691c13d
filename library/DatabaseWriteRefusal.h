// Writes that the disk or the database file refuse (full, read-only) fail every row after the first:
// the first is told once with what to do, and the import stops; imports clear the mark as they start
// and end. Any thread.
#pragma once

bool IsDatabaseWriteRefused();
void ClearDatabaseWriteRefusal();
// "Error updating Database: <code name>"; for a full disk or a read-only library the one message that
// says what to do instead, shown the first time only; while the mark is set nothing more is told.
void ShowDatabaseUpdateError(int code);
