/*
 * Reads whole files up to a limit, replaces them by renaming a finished temporary file, and
 * provides the lock that keeps writers apart. Neither the read nor the replacement takes the lock,
 * so a caller that reads, edits and writes back must hold a FileLock across all three steps.
 */
#include "platform/profile/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

namespace qn {

namespace {

// Gives a path that can be opened as a directory: "a/b.ini" yields "a", "/b.ini" yields "/" and
// "b.ini" yields ".".
std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A symlinked store is rewritten at its target so the link survives.
std::string resolveTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real) {
      std::string result(real);
      std::free(real);
      return result;
    }
  }
  return path;
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, std::string& out, size_t maxBytes) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::Failed;
  }
  char chunk[65536];
  ReadResult result = ReadResult::Ok;
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = ReadResult::Failed;
      break;
    }
    if (n == 0) break;
    // Cannot underflow, as out never grows past maxBytes. A file of exactly maxBytes leaves room 0
    // and then reads 0 bytes, which is Ok; one byte more gives TooLarge.
    size_t room = maxBytes - out.size();
    if (static_cast<size_t>(n) > room) {
      out.append(chunk, room);
      result = ReadResult::TooLarge;
      break;
    }
    out.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return result;
}

bool ReplaceFileAtomically(const std::string& requested, const std::string& content) {
  const std::string path = resolveTarget(requested);
  static std::atomic<unsigned> serial{0};
  std::random_device entropy;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + "-" +
           std::to_string(entropy());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    // Only a name collision is worth another try with a new name; other errors end the call.
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  struct stat old;
  bool ok = true;
  // The umask applied at creation may have removed bits, so the old mode is set explicitly.
  if (::stat(path.c_str(), &old) == 0) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete content.
  ok = ok && writeAll(fd, content.data(), content.size()) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Syncing the folder makes the rename itself durable. Failure here is not reported, because the
  // new file is already in place.
  int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

FileLock::FileLock(const std::string& path) {
  // The lock sits on a separate file because the rename gives the store a new inode, and a flock
  // stays with the old one. Resolving links first makes writers through the link and through its
  // target share one lock.
  const std::string lockPath = resolveTarget(path) + ".lock";
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd_ < 0) return;
  // Waits until the holder lets go. Each FileLock opens its own descriptor, so a second one for
  // the same path in the same thread would wait forever.
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace qn
