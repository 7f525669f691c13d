// Parsed INI files kept between calls, so that reading a file key by key does not read and parse
// it again for every key. An entry is used only while the file on disk is provably the one it
// was made from: same device and inode (a rename over it is a new file), same size, same
// modification and change times to the nanosecond. A file changed so recently that a second
// change could share its timestamps is read again on every call until it has aged. While the
// kernel's change notices watch a file and its folders and none has come since the file was last
// checked, it is known unchanged without that look at the disk.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/profile/ProfileKeyIndex.h"
#include "platform/profile/ProfileText.h"
#include "platform/win/WinTypes.h"

namespace qn {

struct ProfileFile {
  uint64_t version = 0;  // this reading's own number in the process, never 0: equal numbers read alike
  std::string text;
  std::vector<ProfileLine> lines;  // views into `text`
  std::unique_ptr<ProfileKeyIndex> keys;  // over `lines`
};

// The parsed file at `path`, or null when it cannot be read (missing, not a regular file,
// unreadable). Thread-safe, and without counting a reference: inside the thread's read scope the
// scope keeps the file, outside one `hold` does, however the cache changes meanwhile.
QN_EXPORT_CXX const ProfileFile* ReadProfileFile(const char* path, std::shared_ptr<const ProfileFile>& hold);

// True when the cache holds the file at `path` as a regular file with no change notice since it
// was checked, as the thread's current call sees it: known there without a look at the disk.
QN_EXPORT_CXX bool ProfileFileKnownPresent(const std::string& path);
// The same for a file there or not there: nothing on its path has changed since it was checked.
QN_EXPORT_CXX bool ProfileFileKnownUnchanged(const std::string& path);

// For caches of other files, on the same change notices as this one. `WatchForChanges` watches
// `path` and gives the generation that a look at the disk made after it stays good in; 0 when the
// path cannot be watched (the caller then looks at the disk every time). `NoChangeSince` is true
// while no notice has come since, as the thread's current read scope sees it: one look at the
// notices a scope, none at the disk.
uint64_t WatchForChanges(const std::string& path);
bool NoChangeSince(uint64_t generation);

// True when a file with these modification and change times (nanoseconds since the epoch) cannot
// change again without a new one: the clock has moved on past the file system's timestamp step.
QN_EXPORT_CXX bool FileTimesSettled(int64_t modifiedNs, int64_t changedNs);

// Forgets `path`; the private-profile writer calls it after changing the file.
void ForgetProfileFile(const std::string& path);

// The thread's versions of its files: 0 outside a read scope; inside one, a value that changes
// whenever a file of the scope may read otherwise (a new scope, one of the thread's own writes).
// The address is the thread's own and stays put: a reader on that thread may keep it.
const uint64_t* ProfileScopeStamp();

// While one is alive on a thread, each file that thread reads is checked against the disk once:
// a call that reads a file key by key sees one version of it and pays one check, not one a key.
// The thread's own writes are seen at once; other writers' changes from the next scope on.
class QN_EXPORT_CXX ProfileReadScope {
 public:
  ProfileReadScope();
  ~ProfileReadScope();
  ProfileReadScope(const ProfileReadScope&) = delete;
  ProfileReadScope& operator=(const ProfileReadScope&) = delete;
};

}  // namespace qn
