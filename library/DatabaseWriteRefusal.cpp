#include "library/DatabaseWriteRefusal.h"

#include <atomic>
#include <sqlite3.h>
#include <wx/intl.h>
#include <wx/string.h>

#include "library/MediaDatabase.h"

namespace {
std::atomic<int> writeRefusal{0};
}  // namespace

bool IsDatabaseWriteRefused() { return writeRefusal.load() != 0; }

void ClearDatabaseWriteRefusal() { writeRefusal.store(0); }

void ShowDatabaseUpdateError(int code)
{
    // After a refusal SQLite may have rolled the run's transaction back: what fails next follows from it.
    if (IsDatabaseWriteRefused())
        return;
    const int primary = code & 0xff;
    if (primary != SQLITE_FULL && primary != SQLITE_READONLY) {
        ShowDatabaseError(wxString::Format(wxT("Error updating Database: %s"), DatabaseResultCodeName(code)));
        return;
    }
    int none = 0;
    if (!writeRefusal.compare_exchange_strong(none, primary))
        return;  // another thread told it first
    ShowDatabaseError(primary == SQLITE_FULL
            ? _("The media library could not be updated: the disk that holds it is full. Free some space on "
                "it, then import again.")
            : _("The media library could not be updated: its file or folder is read-only. Make it writable, "
                "then import again."));
}
