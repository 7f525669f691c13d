// Regions of a source file compiled for AVX2 or for AVX-512 (with byte and word lanes at every width): every
// function defined between BEGIN and END, lambdas too, takes the extensions, so the row loops'
// helpers inline into them. GCC 12 takes the undefined start values inside the AVX-512
// conversions for uninitialised reads; those warnings are off inside the AVX-512 region.
#pragma once

#if defined(__clang__)  // clang takes the target per function only
#define VYN_AVX2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define VYN_AVX2_END _Pragma("clang attribute pop")
#define VYN_AVX512_BEGIN \
  _Pragma("clang attribute push(__attribute__((target(\"avx2,avx512f,avx512bw,avx512vl\"))), apply_to = function)")
#define VYN_AVX512_END _Pragma("clang attribute pop")
#else
#define VYN_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define VYN_AVX2_END _Pragma("GCC pop_options")
#define VYN_AVX512_BEGIN                                                                                 \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wuninitialized\"")                   \
      _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"") _Pragma("GCC push_options")            \
          _Pragma("GCC target(\"avx2,avx512f,avx512bw,avx512vl\")")
#define VYN_AVX512_END _Pragma("GCC pop_options") _Pragma("GCC diagnostic pop")
#endif
