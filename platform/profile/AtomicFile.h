// Whole-file reads and crash-safe whole-file replacement, shared by the INI and registry stores.
#pragma once
#include <cstddef>
#include <string>

namespace qn {

// Largest text store we read or rewrite; bigger files are read only up to this size and never rewritten.
constexpr size_t kMaxStoreBytes = size_t(64) << 20;

enum class ReadResult { Ok, Missing, TooLarge, Failed };

// Reads at most `maxBytes` of `path` into `out` (TooLarge: the first maxBytes are in `out`).
ReadResult ReadWholeFile(const std::string& path, std::string& out, size_t maxBytes = kMaxStoreBytes);

// Writes `content` to a new file in the same folder, fsyncs it and renames it over `path`, so a
// reader sees either the old or the new file. Keeps the old file's permission bits.
bool ReplaceFileAtomically(const std::string& path, const std::string& content);

// An exclusive flock on "<path>.lock", held for the object's lifetime; serialises writers of
// `path` across threads and processes.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace qn
