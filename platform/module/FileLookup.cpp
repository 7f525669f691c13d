/*
 * Finds a file by a caller's spelling of its name, trying a direct stat first and scanning the
 * folder only when that fails.
 */
#include "platform/module/FileLookup.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

namespace {
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

std::string QnFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool QnIsPlainFileName(const std::string& name) {
  return !name.empty() && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
         name.find("..") == std::string::npos;
}

std::string QnFindFileInFolder(const std::string& folder, const std::string& name) {
  if (!QnIsPlainFileName(name)) return {};
  // An empty folder stays empty rather than becoming "/", which would turn a working-folder lookup
  // into one at the root.
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  if (IsRegularFile(base + name)) return base + name;
  DIR* dir = ::opendir(base.empty() ? "." : base.c_str());
  if (!dir) return {};
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
    // Keeps the smallest match in byte order: with "A.ini" and "a.ini" present, a request for
    // "A.INI" gives "A.ini".
    if (!best.empty() && std::strcmp(entry->d_name, best.c_str()) >= 0) continue;
    if (IsRegularFile(base + entry->d_name)) best = entry->d_name;
  }
  ::closedir(dir);
  return best.empty() ? std::string() : base + best;
}
