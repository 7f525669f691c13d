// The widest instruction set the fast forms of the engines and the frame decoder may use. Each form
// still checks that the processor runs it; the limit only narrows that, so that a test can run
// every form the processor runs and a bench can show what an older processor gets. VYN_CPU_LIMIT
// ("sse2" or "avx2") sets it for a whole process; unset, nothing is narrowed.
#pragma once

enum class CpuLevel : int { kSse2 = 0, kAvx2 = 1, kAvx512 = 2 };

// True when forms of `level` may run (whether the processor runs them is the form's own check).
bool CpuLimitAllows(CpuLevel level);
// Sets the limit for the process; returns the one before.
CpuLevel SetCpuLimit(CpuLevel level);

// What the processor runs, asked once, within the limit. The x86-64 baseline stops at SSE2.
#if defined(__x86_64__) || defined(__i386__)
// AVX2, and with it SSSE3.
inline bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && CpuLimitAllows(CpuLevel::kAvx2);
}

// AVX-512 with byte and word lanes.
inline bool HasAvx512Bw() {
  static const bool has = __builtin_cpu_supports("avx512bw");
  return has && CpuLimitAllows(CpuLevel::kAvx512);
}

// AVX-512 with byte and word lanes and the byte permutes (VBMI).
inline bool HasAvx512Vbmi() {
  static const bool has = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  return has && CpuLimitAllows(CpuLevel::kAvx512);
}
#else
inline bool HasAvx2() { return false; }
inline bool HasAvx512Bw() { return false; }
inline bool HasAvx512Vbmi() { return false; }
#endif
