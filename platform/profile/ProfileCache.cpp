#include "platform/profile/ProfileCache.h"

#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/profile/AtomicFile.h"
#include "platform/profile/ReadableSignal.h"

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

bool IdentityOf(const std::string& path, Identity& id) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  id = Identity{st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
  return true;
}

// The kernel's change notices for the cached files and their folders, so that an unchanged file
// is known unchanged without a look at the disk. Any notice at all (a write, a change of
// attributes, a rename or removal in the folder, the folder itself moved, a lost notice) starts a
// new generation; an entry checked against the disk while its watches stood is good while the
// generation it was checked in lasts. The notices come from the change itself, before the call
// that made it returns, so a change made before a read starts is never missed. Used under the
// cache's lock only.
class ChangeWatch {
 public:
  ChangeWatch() {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // A forked child shares the notices with its parent: reading them would take them from it.
    if (fd_ >= 0) ::pthread_atfork(nullptr, nullptr, [] { forked_ = true; });
  }

  // The current generation, after the notices that have come; 0 when there are no watches.
  uint64_t Generation() {
    if (fd_ < 0 || forked_) return 0;
    // A look at the notices costs a call into the kernel; the thread's signal tells without one
    // when none has come since its last look.
    ReadableSignal* signal = ThreadSignal(fd_);
    if (signal) {
      if (signal->Quiet()) return generation_;
      signal->Rearm();  // before the reading below: a notice after it wakes the signal again
    }
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        // The path may name a new file now: its watch is made again with its next check.
        ++generation_;
        watched_.clear();
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) Stop();
      return fd_ < 0 ? 0 : generation_;
    }
  }

  // Watches the file at `path` (or, while there is none, its folder for one to come), its folder,
  // and each folder above for being moved or removed; false when they cannot be watched. Only a
  // full path without links, dots or doubled slashes is watched: any other could come to name
  // another file without a notice.
  bool Watch(const std::string& path) {
    if (fd_ < 0 || forked_) return false;
    if (watched_.count(path)) return true;
    // Watches of replaced files stay until the kernel drops them: a caller that keeps replacing
    // its files ends up checking the disk every time, as without watches.
    if (added_ >= kMaxWatchesMade || path.empty() || path[0] != '/') return false;
    size_t slash = path.find_last_of('/');
    if (slash == 0) return false;
    char resolved[PATH_MAX];
    bool present = true;
    if (!::realpath(path.c_str(), resolved)) {
      const std::string folder = path.substr(0, slash);
      if (errno != ENOENT || !::realpath(folder.c_str(), resolved) || folder != resolved) return false;
      present = false;
    } else if (path != resolved) {
      return false;
    }
    if (OnNetworkFileSystem(path.substr(0, slash))) return false;
    constexpr uint32_t kFile = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
    constexpr uint32_t kFolder = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF |
                                 IN_DELETE_SELF | IN_ATTRIB;
    constexpr uint32_t kAbove = IN_MOVE_SELF | IN_DELETE_SELF;
    if (present && !Add(path, kFile)) return false;
    for (uint32_t mask = kFolder; slash != 0 && slash != std::string::npos; mask = kAbove) {
      if (!Add(path.substr(0, slash), mask | IN_ONLYDIR)) return false;
      slash = path.find_last_of('/', slash - 1);
    }
    watched_.insert(path);
    return true;
  }

 private:
  static constexpr size_t kMaxWatchesMade = 4096;

  // Changes made on another machine bring no notice.
  static bool OnNetworkFileSystem(const std::string& path) {
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) != 0) return true;
    switch (static_cast<uint32_t>(fs.f_type)) {
      case 0x6969u:      // NFS
      case 0x517Bu:      // SMB
      case 0xFF534D42u:  // CIFS
      case 0xFE534D42u:  // SMB2
      case 0x65735546u:  // FUSE
      case 0x01021997u:  // 9P
      case 0x00C36400u:  // Ceph
      case 0x5346414Fu:  // AFS
      case 0x73757245u:  // Coda
      case 0x47504653u:  // GPFS
      case 0x0BD00BD0u:  // Lustre
        return true;
      default:
        return false;
    }
  }

  bool Add(const std::string& path, uint32_t mask) {
    ++added_;
    return ::inotify_add_watch(fd_, path.c_str(), mask | IN_MASK_ADD) >= 0;
  }

  void Stop() {
    ::close(fd_);
    fd_ = -1;
  }

  // The calling thread's signal on the notices, made at its second look (a thread that looks once
  // would only pay for it); null where there is none.
  static ReadableSignal* ThreadSignal(int fd) {
    struct Held {
      ReadableSignal* signal = nullptr;
      int looks = 0;
      bool gone = false;  // the thread is ending: none is made again
      ~Held() {
        delete signal;
        signal = nullptr;
        gone = true;
      }
    };
    thread_local Held held;
    if (!held.signal && !held.gone && ++held.looks == 2) {
      held.signal = new ReadableSignal(fd);
      if (!held.signal->Watching()) held.gone = true;
    }
    return held.signal && held.signal->Watching() ? held.signal : nullptr;
  }

  static inline bool forked_ = false;
  int fd_ = -1;
  uint64_t generation_ = 1;
  size_t added_ = 0;
  std::set<std::string> watched_;  // in this generation
};

// Null `file`: the path named no readable file when it was checked.
struct Entry {
  Identity id;
  std::shared_ptr<const ProfileFile> file;
  uint64_t checkedIn = 0;  // the watch generation it was last checked against the disk in; 0: none
};

struct Cache {
  std::mutex mutex;
  std::map<std::string, Entry> entries;
  ChangeWatch watch;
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
  // The watch generation taken at the first check of the scope at `drainedAt`: the later files of
  // the scope are held to it, one look at the notices a call.
  uint64_t drainedAt = 0;
  uint64_t generation = 0;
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
// The watch generation a read in the thread's current scope holds its files to. Under the cache's lock.
uint64_t ScopeGeneration(Cache& cache) {
  ScopeFiles& scope = ThreadScope();
  if (scope.depth > 0 && scope.drainedAt == scope.stamp) return scope.generation;
  const uint64_t generation = cache.watch.Generation();
  if (scope.depth > 0) {
    scope.drainedAt = scope.stamp;
    scope.generation = generation;
  }
  return generation;
}

std::shared_ptr<const ProfileFile> LoadChecked(const std::string& path) {
  Cache& cache = TheCache();
  // Watched since before the check below: a change after the check starts a new generation.
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto it = cache.entries.find(path);
    if (it != cache.entries.end() && it->second.checkedIn != 0 && it->second.checkedIn == ScopeGeneration(cache))
      return it->second.file;
    if (cache.watch.Watch(path)) generation = cache.watch.Generation();
  }
  Identity before;
  if (!IdentityOf(path, before)) {
    ForgetProfileFile(path);
    if (generation != 0) {
      // No file, and the folder's watch tells when one comes.
      std::lock_guard<std::mutex> lock(cache.mutex);
      if (cache.entries.size() >= kMaxEntries) cache.entries.clear();
      cache.entries[path] = Entry{Identity{}, nullptr, generation};
    }
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto it = cache.entries.find(path);
    if (it != cache.entries.end() && it->second.file && it->second.id == before) {
      it->second.checkedIn = generation;
      return it->second.file;
    }
  }

  static std::atomic<uint64_t> readings{0};
  auto file = std::make_shared<ProfileFile>();
  file->version = ++readings;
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
  if (IdentityOf(path, after) && after == before && FileTimesSettled(before.modified, before.changed)) {
    if (cache.entries.size() >= kMaxEntries) cache.entries.clear();
    cache.entries[path] = Entry{before, file, generation};
  } else {
    cache.entries.erase(path);
  }
  return file;
}
}  // namespace

bool FileTimesSettled(int64_t modifiedNs, int64_t changedNs) {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  const bool coarse = modifiedNs % 1000000000 == 0 && changedNs % 1000000000 == 0;
  const int64_t margin = coarse ? kCoarseTimestampMarginNs : kFineTimestampMarginNs;
  const int64_t latest = modifiedNs > changedNs ? modifiedNs : changedNs;
  return Nanoseconds(now) - latest >= margin;
}

uint64_t WatchForChanges(const std::string& path) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  return cache.watch.Watch(path) ? cache.watch.Generation() : 0;
}

bool NoChangeSince(uint64_t generation) {
  if (generation == 0) return false;
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  return generation == ScopeGeneration(cache);
}

namespace {
bool KnownUnchanged(const std::string& path, bool present) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto it = cache.entries.find(path);
  return it != cache.entries.end() && (it->second.file || !present) && it->second.checkedIn != 0 &&
         it->second.checkedIn == ScopeGeneration(cache);
}
}  // namespace

bool ProfileFileKnownPresent(const std::string& path) { return KnownUnchanged(path, true); }

bool ProfileFileKnownUnchanged(const std::string& path) { return KnownUnchanged(path, false); }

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
