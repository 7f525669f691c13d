// The vector divisions of the demosaic row loops give the quotients of integer division over
// the whole range of divisors they are made for, at the dividends where rounding could show.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/common/DemosaicRows.h"

namespace {

enum class Kind { Small, Wide, Of16384, Of4096 };

__attribute__((target("avx2"))) void DivideEight(Kind kind, const int32_t* n, const int32_t* d, int32_t* q) {
  const __m256i vn = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(n));
  const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
  __m256i vq;
  switch (kind) {
    case Kind::Small: vq = DivideTruncatedSmall(vn, vd); break;
    case Kind::Wide: vq = DivideTruncatedWide(vn, vd); break;
    case Kind::Of16384: vq = Quotient<16384>(vd); break;
    default: vq = Quotient<4096>(vd); break;
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), vq);
}

// The first pair whose vector quotient differs from integer division, or empty.
std::string FirstMismatch(Kind kind, std::vector<int32_t>& n, std::vector<int32_t>& d) {
  while (n.size() % 8) n.push_back(0), d.push_back(1);
  std::vector<int32_t> q(n.size());
  for (size_t i = 0; i < n.size(); i += 8) DivideEight(kind, &n[i], &d[i], &q[i]);
  for (size_t i = 0; i < n.size(); ++i)
    if (q[i] != n[i] / d[i]) return std::to_string(n[i]) + " / " + std::to_string(d[i]) + " gave " + std::to_string(q[i]);
  return {};
}

// For every divisor up to maxDivisor: the dividends next to its multiples at both ends of
// 0..maxMagnitude and a spread between, with both signs, where a rounded quotient would cross an
// integer first.
std::string CheckRange(Kind kind, int64_t maxDivisor, int64_t maxMagnitude) {
  std::vector<int32_t> n, d;
  for (int64_t divisor = 1; divisor <= maxDivisor; ++divisor) {
    const int64_t lastMultiple = maxMagnitude / divisor * divisor;
    for (int64_t base : {divisor, lastMultiple, lastMultiple / 2 / divisor * divisor, int64_t(0)})
      for (int64_t v : {base - 1, base, base + 1, maxMagnitude}) {
        if (v < 0 || v > maxMagnitude) continue;
        for (int64_t s : {v, -v}) n.push_back(int32_t(s)), d.push_back(int32_t(divisor));
      }
  }
  return FirstMismatch(kind, n, d);
}

}  // namespace

TEST(ExactDivision, QuotientsOfConstantsForEveryDivisor) {
  if (!HasAvx2()) GTEST_SKIP() << "no AVX2";
  for (Kind kind : {Kind::Of16384, Kind::Of4096}) {
    std::vector<int32_t> n, d;
    for (int32_t k = 1; k <= (1 << 16); ++k) n.push_back(kind == Kind::Of16384 ? 16384 : 4096), d.push_back(k);
    EXPECT_EQ(FirstMismatch(kind, n, d), "");
  }
}

TEST(ExactDivision, SingleAndDoublePrecisionOverTheirRanges) {
  if (!HasAvx2()) GTEST_SKIP() << "no AVX2";
  EXPECT_EQ(CheckRange(Kind::Small, 1 << 16, (1 << 22) - 1), "");
  EXPECT_EQ(CheckRange(Kind::Wide, 1 << 17, INT32_MAX), "");
  // Every dividend of the small range for a few divisors, as a check of the check.
  for (int32_t divisor : {3, 7, 255, 4095, 16383}) {
    std::vector<int32_t> n, d;
    for (int32_t v = -(1 << 22) + 1; v < (1 << 22); ++v) n.push_back(v), d.push_back(divisor);
    EXPECT_EQ(FirstMismatch(Kind::Small, n, d), "") << divisor;
  }
}
