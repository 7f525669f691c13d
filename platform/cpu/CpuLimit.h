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
