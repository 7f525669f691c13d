/*
 * Keeps one process-wide ceiling that each check compares a level against, taken from the
 * environment until SetCpuLimit replaces it.
 */
#include "platform/cpu/CpuLimit.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
// The match is exact: "AVX2" in capitals leaves the limit at AVX-512.
int LimitOfEnvironment() {
  const char* text = std::getenv("VYN_CPU_LIMIT");
  if (text && std::strcmp(text, "sse2") == 0) return static_cast<int>(CpuLevel::kSse2);
  if (text && std::strcmp(text, "avx2") == 0) return static_cast<int>(CpuLevel::kAvx2);
  return static_cast<int>(CpuLevel::kAvx512);
}

// The environment is read once, on the first call.
std::atomic<int>& Limit() {
  static std::atomic<int> limit{LimitOfEnvironment()};
  return limit;
}
}  // namespace

bool CpuLimitAllows(CpuLevel level) { return static_cast<int>(level) <= Limit().load(std::memory_order_relaxed); }

CpuLevel SetCpuLimit(CpuLevel level) {
  return static_cast<CpuLevel>(Limit().exchange(static_cast<int>(level), std::memory_order_relaxed));
}
