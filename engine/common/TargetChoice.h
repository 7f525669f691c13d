// Which of ForEachTarget.h's forms this processor runs within the CPU limit: 2 for avx512, 1 for
// avx2, 0 for the baseline.
#pragma once
#include "platform/cpu/CpuLimit.h"

inline int TargetChoice() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool dq = __builtin_cpu_supports("avx512dq");
  if (HasAvx512Bw() && dq) return 2;
  if (HasAvx2()) return 1;
#endif
  return 0;
}
