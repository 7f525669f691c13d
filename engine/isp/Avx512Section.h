// Opens and closes a section of a file whose functions all take AVX-512 with byte and word lanes
// and the byte permutes (VBMI). Nothing of such a section crosses a library boundary, and GCC 12
// takes the undefined start values inside the AVX-512 intrinsics for uninitialised reads.
#pragma once

#ifdef __clang__  // clang takes the target per function only
#define AVX512_SECTION_BEGIN \
  _Pragma("clang attribute push(__attribute__((target(\"avx512f,avx512bw,avx512vbmi\"))), apply_to = function)")
#define AVX512_SECTION_END _Pragma("clang attribute pop")
#else
#define AVX512_SECTION_BEGIN                                                                                        \
  _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f,avx512bw,avx512vbmi\")") _Pragma("GCC diagnostic push") \
      _Pragma("GCC diagnostic ignored \"-Wpsabi\"") _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#define AVX512_SECTION_END _Pragma("GCC diagnostic pop") _Pragma("GCC pop_options")
#endif
