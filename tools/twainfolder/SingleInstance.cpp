/*
 * Holds a non-blocking flock for the object's life; the kernel drops it once the descriptor is
 * closed, so a crashed run leaves no stale lock although the file stays.
 */
#include "tools/twainfolder/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/module/ScratchFolder.h"

namespace twainfolder {

SingleInstance::SingleInstance(const std::string& name) {
  const std::string folder = QnScratchFolder();
  if (folder.empty()) return;
  fd_ = ::open((folder + name + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // Read before close, which may change errno.
    otherRunning_ = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
  }
}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace twainfolder
