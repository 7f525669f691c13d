// Waits until no later change of a file can keep its times: only then do the settings caches
// hold it between calls without a look at the disk.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/profile/ProfileCache.h"

inline void WaitForSettledTimes(const std::string& path) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    const int64_t modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const int64_t changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    if (qn::FileTimesSettled(modified, changed)) return;
    ASSERT_LT(std::chrono::steady_clock::now(), limit) << "waited 60 s for the times of " << path << " to settle";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
