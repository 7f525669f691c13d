#include "platform/profile/ProfileCache.h"

#include <sys/stat.h>
#include <time.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/profile/AtomicFile.h"

namespace qn {

namespace {

// Files whose timestamps carry nanoseconds get them from the kernel's clock tick (a few ms);
// whole-second timestamps come from file systems that keep only seconds (or two).
constexpr int64_t kFineTimestampMarginNs = 100 * 1000 * 1000;
constexpr int64_t kCoarseTimestampMarginNs = INT64_C(3) * 1000 * 1000 * 1000;
// A process reads a handful of INI files; a runaway caller should not grow the cache forever.
constexpr size_t kMaxEntries = 64;

int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified = 0;
  int64_t changed = 0;
  bool operator==(const Identity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified == o.modified &&
           changed == o.changed;
  }
};

bool IdentityOf(const std::string& path, Identity& id, bool& coarse) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  id = Identity{st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
  coarse = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
  return true;
}

// True when no later change of the file can keep both timestamps as they are now.
bool HasAged(const Identity& id, bool coarse) {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  const int64_t margin = coarse ? kCoarseTimestampMarginNs : kFineTimestampMarginNs;
  const int64_t latest = id.modified > id.changed ? id.modified : id.changed;
  return Nanoseconds(now) - latest >= margin;
}

struct Entry {
  Identity id;
  std::shared_ptr<const ProfileFile> file;
};

struct Cache {
  std::mutex mutex;
  std::map<std::string, Entry> entries;
};

Cache& TheCache() {
  static Cache* cache = new Cache;  // never destroyed: readers may run during exit
  return *cache;
}

// The files a thread has read inside its open read scopes (null: could not be read).
struct ScopeFiles {
  int depth = 0;
  uint64_t stamp = 0;   // see ProfileScopeStamp
  uint64_t stamps = 0;  // the last stamp given out
  std::map<std::string, std::shared_ptr<const ProfileFile>> files;
  // The entry of the file read last: a call reads key after key of one file.
  std::string lastPath;
  const std::shared_ptr<const ProfileFile>* last = nullptr;
};

ScopeFiles& ThreadScope() {
  thread_local ScopeFiles scope;
  return scope;
}

std::shared_ptr<const ProfileFile> LoadChecked(const std::string& path);

}  // namespace

ProfileReadScope::ProfileReadScope() {
  ScopeFiles& scope = ThreadScope();
  if (scope.depth++ == 0) scope.stamp = ++scope.stamps;
}

ProfileReadScope::~ProfileReadScope() {
  ScopeFiles& scope = ThreadScope();
  if (--scope.depth == 0) {
    scope.last = nullptr;
    scope.files.clear();
    scope.stamp = 0;
  }
}

const uint64_t* ProfileScopeStamp() { return &ThreadScope().stamp; }

const ProfileFile* ReadProfileFile(const char* path, std::shared_ptr<const ProfileFile>& hold) {
  if (!path || !*path) return nullptr;
  ScopeFiles& scope = ThreadScope();
  if (scope.depth == 0) {
    hold = LoadChecked(path);
    return hold.get();
  }
  // One pass over the name, without measuring it first: the last path holds no null character.
  if (scope.last && std::strncmp(scope.lastPath.c_str(), path, scope.lastPath.size()) == 0 &&
      path[scope.lastPath.size()] == '\0')
    return scope.last->get();
  auto it = scope.files.find(path);
  if (it == scope.files.end()) it = scope.files.emplace(path, LoadChecked(path)).first;
  scope.lastPath = path;
  scope.last = &it->second;  // map entries stay put until erased
  return it->second.get();
}

namespace {
std::shared_ptr<const ProfileFile> LoadChecked(const std::string& path) {
  Cache& cache = TheCache();
  Identity before;
  bool coarse = false;
  if (!IdentityOf(path, before, coarse)) {
    ForgetProfileFile(path);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto it = cache.entries.find(path);
    if (it != cache.entries.end() && it->second.id == before) return it->second.file;
  }

  auto file = std::make_shared<ProfileFile>();
  const ReadResult r = ReadWholeFile(path, file->text);
  if (r != ReadResult::Ok && r != ReadResult::TooLarge) {
    ForgetProfileFile(path);
    return nullptr;
  }
  file->lines = ParseProfileText(file->text);
  file->keys = std::make_unique<ProfileKeyIndex>(file->lines);

  // Kept only when the file did not change while it was read and cannot change unseen later.
  Identity after;
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (IdentityOf(path, after, coarse) && after == before && HasAged(before, coarse)) {
    if (cache.entries.size() >= kMaxEntries) cache.entries.clear();
    cache.entries[path] = Entry{before, file};
  } else {
    cache.entries.erase(path);
  }
  return file;
}
}  // namespace

void ForgetProfileFile(const std::string& path) {
  ScopeFiles& scope = ThreadScope();
  scope.last = nullptr;
  scope.files.erase(path);
  if (scope.depth > 0) scope.stamp = ++scope.stamps;
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.entries.erase(path);
}

}  // namespace qn
