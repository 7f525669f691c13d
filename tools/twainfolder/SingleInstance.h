// Detects another running TwainFolder of the same user: an exclusive lock on "<name>.lock" in the
// per-user scratch folder, held for the life of the object.
#pragma once
#include <string>

namespace twainfolder {

class SingleInstance {
 public:
  explicit SingleInstance(const std::string& name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True only when another holder has the lock; a folder that cannot be used does not stop us.
  bool OtherIsRunning() const { return otherRunning_; }

 private:
  int fd_ = -1;
  bool otherRunning_ = false;
};

}  // namespace twainfolder
