// Where a run's images go: the dated folder made under the parent the user picks, the free-space
// status line of the folder dialog, and the documents folder used when the user cancels.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "tools/twainfolder/UserInterface.h"

namespace twainfolder {

struct LocalDate {
  int year = 0, month = 0, day = 0;
};

LocalDate Today();
// $XDG_DOCUMENTS_DIR, else ~/Documents when it exists, else the home folder.
std::string DocumentsFolder();

// "<path>    [N MB free]" (N rounded to the nearest MB) with OK allowed from 1 MiB free, or
// "<path>    [Not available]" with OK refused when the free space is unknown.
FolderStatus FolderStatusFor(const std::string& path, std::optional<uint64_t> freeBytes);
// The same for a folder on this machine (free bytes for the caller, from statvfs).
FolderStatus StatusForFolder(const std::string& path);

// Creates "<parent>/YYYY-MM-DD", else the first free "<that>.000" ... "<that>.999"; stops early
// when creating fails for another reason than an existing name. Empty when none could be made.
std::string MakeDatedFolder(const std::string& parent, const LocalDate& date);

}  // namespace twainfolder
