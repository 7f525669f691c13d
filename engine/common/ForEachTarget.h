// Includes the row-form header named by FOR_EACH_TARGET_BODY three times: inside namespace sse2
// for the x86-64 baseline, and inside avx2 and avx512 under those sets' targets (AVX-512 with
// byte, word, double-word and quad-word lanes), each namespace holding kVectorBytes, the width of
// its registers. Every function of the body, its helpers and lambdas included, is so compiled for
// its set (see DoubleLanes.h for why that matters). No include guard: each includer uses it once,
// inside its own anonymous namespace, after the headers the body needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#ifndef __clang__  // GCC 12 takes the undefined start values inside the AVX-512 conversions for uninitialised reads
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace sse2 {
constexpr int kVectorBytes = 16;
#include FOR_EACH_TARGET_BODY
}  // namespace sse2

#if defined(__x86_64__) || defined(__i386__)
#pragma GCC push_options
#pragma GCC target("avx2")
#ifdef __clang__  // clang takes the target per function only
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
namespace avx2 {
constexpr int kVectorBytes = 32;
#include FOR_EACH_TARGET_BODY
}  // namespace avx2
#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512dq,avx512vl")
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512dq,avx512vl"))), apply_to = function)
#endif
namespace avx512 {
constexpr int kVectorBytes = 64;
#include FOR_EACH_TARGET_BODY
}  // namespace avx512
#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options
#endif

#pragma GCC diagnostic pop
#undef FOR_EACH_TARGET_BODY
