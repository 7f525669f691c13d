/*
 * Prepares a folder private to the user and opens hand-off files in it as stdio streams. Each open
 * runs the folder checks again, so a folder that has been replaced or opened up since the last
 * call is noticed. Failures come back as an empty path or a null stream.
 */
#include "platform/module/ScratchFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string QnScratchFolder() {
  std::string path;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative value is ignored, since the folder would then depend on the working directory.
  if (runtime && runtime[0] == '/')
    path = std::string(runtime) + "/qn7310";
  else
    path = "/tmp/qn7310-" + std::to_string(::getuid());
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  // lstat, not stat: a link must show up as a link instead of as the folder it points to.
  if (::lstat(path.c_str(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
  if ((st.st_mode & 077) != 0) {
    // Ours but opened up: close it again before anything is handed off through it.
    if (::chmod(path.c_str(), 0700) != 0) return {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || (st.st_mode & 077) != 0) return {};
  }
  return path + "/";
}

FILE* QnOpenScratchFile(const std::string& name, const char* mode) {
  if (!mode || name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
      name == "." || name.find('\0') != std::string::npos)
    return nullptr;
  int flags;
  switch (mode[0]) {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: return nullptr;
  }
  // The access mode is swapped and the other flags stay: "w+" becomes O_RDWR with O_CREAT and
  // O_TRUNC.
  if (std::strchr(mode, '+')) flags = (flags & ~(O_RDONLY | O_WRONLY)) | O_RDWR;
  const std::string folder = QnScratchFolder();
  if (folder.empty()) return nullptr;
  int fd = ::open((folder + name).c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // O_NONBLOCK only guarded the open against a planted FIFO; ordinary I/O from here on.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* file = ::fdopen(fd, mode);
  // On success the stream owns the descriptor and fclose closes it; only a failed fdopen leaves it
  // to be closed here.
  if (!file) ::close(fd);
  return file;
}
