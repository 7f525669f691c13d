/*
 * Turns the local date into a new output folder and reports how much room a folder's volume has
 * left. Looking up the free space is separate from wording it, so an unknown amount travels
 * between the two as an empty optional. Folder creation lets mkdir itself find out whether a name
 * is taken.
 */
#include "tools/twainfolder/SaveFolder.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace twainfolder {

LocalDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string DocumentsFolder() {
  if (const char* xdg = std::getenv("XDG_DOCUMENTS_DIR"); xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  const std::string h = home && *home ? home : "/tmp";
  struct stat st;
  if (stat((h + "/Documents").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return h + "/Documents";
  return h;
}

FolderStatus FolderStatusFor(const std::string& path, std::optional<uint64_t> freeBytes) {
  FolderStatus s;
  if (!freeBytes) {
    s.text = path + "    [Not available]";
    return s;
  }
  // Adding half a MiB before dividing rounds to the nearest: 1572864 bytes shows as 2 MB. 524288
  // bytes shows as 1 MB, yet OK stays refused because that test uses the unrounded bytes.
  const uint64_t mb = (*freeBytes + 524288u) / 1048576u;
  s.text = path + "    [" + std::to_string(mb) + " MB free]";
  s.okEnabled = *freeBytes >= 1048576u;
  return s;
}

FolderStatus StatusForFolder(const std::string& path) {
  struct statvfs vfs;
  if (statvfs(path.c_str(), &vfs) != 0) return FolderStatusFor(path, std::nullopt);
  return FolderStatusFor(path, uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize));
}

std::string MakeDatedFolder(const std::string& parent, const LocalDate& date) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d-%02d-%02d", date.year, date.month, date.day);
  std::string base = parent;
  if (!base.empty() && base.back() != '/') base += '/';
  base += name;
  // mkdir tests and claims the name in one step, so two runs cannot both be given the same folder.
  if (mkdir(base.c_str(), 0777) == 0) return base;
  if (errno != EEXIST) return std::string();
  for (int n = 0; n < 1000; ++n) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ".%03d", n);
    const std::string candidate = base + suffix;
    if (mkdir(candidate.c_str(), 0777) == 0) return candidate;
    if (errno != EEXIST) return std::string();
  }
  return std::string();
}

}  // namespace twainfolder
