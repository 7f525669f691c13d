// The CPU limits under which a test runs each fast form this processor runs: the baseline always,
// AVX2 and AVX-512 where the processor has them (each form checks its own extensions besides).
#pragma once
#include <string>
#include <vector>

#include "platform/cpu/CpuLimit.h"

inline std::vector<CpuLevel> CpuLevelsThisProcessorRuns() {
  std::vector<CpuLevel> levels = {CpuLevel::kSse2};
  if (__builtin_cpu_supports("avx2")) levels.push_back(CpuLevel::kAvx2);
  if (__builtin_cpu_supports("avx512bw")) levels.push_back(CpuLevel::kAvx512);
  return levels;
}

inline std::string CpuLevelName(CpuLevel level) {
  return level == CpuLevel::kSse2 ? "sse2" : level == CpuLevel::kAvx2 ? "avx2" : "avx512";
}

// Holds the limit for a scope and puts the one before back.
class ScopedCpuLimit {
 public:
  explicit ScopedCpuLimit(CpuLevel level) : before_(SetCpuLimit(level)) {}
  ~ScopedCpuLimit() { SetCpuLimit(before_); }
  ScopedCpuLimit(const ScopedCpuLimit&) = delete;
  ScopedCpuLimit& operator=(const ScopedCpuLimit&) = delete;

 private:
  CpuLevel before_;
};
