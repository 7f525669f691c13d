// Method 11's homogeneity choice in row loops gives the per-pixel form's bytes in every build the
// processor runs, for every layout, on frames of one tile and of several in both directions (the
// later tiles read what the earlier ones chose), from interpolated images and from noise images
// whose colours reach the ends of the Lab scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ip/demosaic/CandidateLabAvx512.h"
#include "engine/ip/demosaic/CompandingSegmentsAvx512.h"
#include "engine/ip/demosaic/DemosaicPatternWord.h"
#include "engine/ip/demosaic/DemosaicVngHomogeneity.h"
#include "engine/ip/demosaic/HomogeneityChoiceAvx512.h"
#include "engine/ip/demosaic/HomogeneityRows.h"
#include "engine/ip/demosaic/InterpolatedLabAvx512.h"
#include "tests/engine/CpuLevels.h"

namespace {

using fourchannel::FourChannelVng;

uint32_t Next(uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 8;
}

// Noise with runs of flat samples and both extremes; `limit` is the largest sample.
std::vector<uint16_t> NoisePlane(size_t n, uint32_t seed, uint32_t limit) {
  std::vector<uint16_t> plane(n);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = Next(seed) % (limit + 1);
    plane[i] = uint16_t(i % 11 < 2 ? limit / 2 : (v < limit / 8 ? 0 : (v > limit - limit / 8 ? limit : v)));
  }
  return plane;
}

// The image the choice starts from: the method's interpolation of the plane, or noise.
std::vector<uint16_t> StartImage(const std::vector<uint16_t>& plane, int32_t w, int32_t h, int phase, bool noise,
                                 uint32_t limit) {
  const size_t values = size_t(w) * h * fourchannel::kChannels;
  if (noise) return NoisePlane(values, uint32_t(w * 31 + h + phase), limit);
  std::vector<uint16_t> image(values), scratch(fourchannel::VngFillScratchValues(w));
  FourChannelVng m(kPatternWords[phase], w, h, image.data(), true);
  m.Load(plane.data());
  switch (phase) {  // the row form, which VngRowForms holds to the per-site passes
    case 0:
      fourchannel::VngFillRows<kPatternWords[0], true>(m, plane.data(), scratch.data());
      break;
    case 1:
      fourchannel::VngFillRows<kPatternWords[1], true>(m, plane.data(), scratch.data());
      break;
    case 2:
      fourchannel::VngFillRows<kPatternWords[2], true>(m, plane.data(), scratch.data());
      break;
    default:
      fourchannel::VngFillRows<kPatternWords[3], true>(m, plane.data(), scratch.data());
  }
  m.BorderFill();
  return image;
}

}  // namespace

TEST(HomogeneityRows, GiveThePerPixelChoicesBytes) {
  // Width, height, and whether 16-bit samples are tried too (the largest frame keeps to 14 bits).
  // The lane loops run whole blocks of 32 past a tile's last lane where the frame goes on: the last
  // tiles of 282 to 285 columns hold 30 to 33 lanes of colour candidates, one either side of a block.
  const int32_t sizes[][3] = {{6, 6, 1},   {7, 9, 1},    {13, 8, 1},   {40, 30, 1},   {257, 7, 1},
                              {9, 260, 1}, {263, 258, 0}, {507, 12, 1}, {282, 11, 1}, {283, 11, 1},
                              {284, 9, 1}, {285, 9, 1},   {35, 289, 1}};
  std::vector<uint8_t> scratch(homogeneity::kChoiceScratchBytes);
  uint32_t seed = 77;
  for (const auto& size : sizes) {
    const int32_t w = size[0], h = size[1];
    for (uint32_t limit : {16383u, 65535u}) {
      if (limit > 16383 && !size[2]) continue;
      const std::vector<uint16_t> plane = NoisePlane(size_t(w) * h, seed++, limit);
      for (int phase = 0; phase < 4; ++phase)
        for (bool noise : {false, true}) {
          std::vector<uint16_t> reference = StartImage(plane, w, h, phase, noise, limit);
          const std::vector<uint16_t> start = reference;
          ASSERT_TRUE(HomogeneityChoicePerPixel(plane.data(), reference.data(), w, h, kPatternWords[phase]));
          if (w >= 13 && h >= 8) {
            ASSERT_NE(reference, start);  // smaller frames have few or no chosen pixels
          }
          for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
            ScopedCpuLimit cpu(level);
            std::vector<uint16_t> image = start;
            homogeneity::ChooseInRows(plane.data(), image.data(), w, h, kPatternWords[phase], scratch.data());
            ASSERT_EQ(image, reference) << w << "x" << h << " limit " << limit << " phase " << phase << " noise "
                                        << noise << " " << CpuLevelName(level);
          }
        }
    }
  }
}

TEST(HomogeneityRows, TakeTheBayerLayoutsOnly) {
  for (uint32_t word : kPatternWords) EXPECT_TRUE(homogeneity::RowFormTakes(word)) << std::hex << word;
  // All green; green in both columns of a row; red beside red diagonally; rows of four.
  for (uint32_t word : {0x55555555u, 0x54545454u, 0x14141414u, 0x94949416u})
    EXPECT_FALSE(homogeneity::RowFormTakes(word)) << std::hex << word;
}

TEST(HomogeneityRows, CompandingTableIsBuiltOnceWithTheFreshEntries) {
  std::vector<float> fresh(homogeneity::kTableEntries);
  BuildCompandingTable(fresh.data());
  const float* kept = homogeneity::CompandingTable();
  EXPECT_EQ(kept, homogeneity::CompandingTable());
  EXPECT_EQ(0, std::memcmp(kept, fresh.data(), fresh.size() * sizeof(float)));
}

namespace {

bool InBands(int phase, const uint16_t* plane, int32_t w, int32_t h, int32_t topDown, uint8_t* out, bool simd) {
  switch (phase) {
    case 0:
      return homogeneity::DemosaicInBands<kPatternWords[0]>(plane, w, h, topDown, out, simd);
    case 1:
      return homogeneity::DemosaicInBands<kPatternWords[1]>(plane, w, h, topDown, out, simd);
    case 2:
      return homogeneity::DemosaicInBands<kPatternWords[2]>(plane, w, h, topDown, out, simd);
    default:
      return homogeneity::DemosaicInBands<kPatternWords[3]>(plane, w, h, topDown, out, simd);
  }
}

}  // namespace

// The choice in bands over a ring of image rows writes the bytes of the choice over the whole
// image followed by its store, on frames of one to many tiles and bands (a last tile one column
// wide, a last band of one row), in both row orders (by phase).
TEST(HomogeneityRows, InBandsGiveTheWholeImagesBytes) {
  // Width, height, and whether 16-bit samples are tried too. The ring takes gradient rows 16 pixels
  // a step from column 2 on: 19 to 21 columns hold none, one block and one with a pixel left over.
  // The AVX-512 store takes 16 pixels a step: 15 to 17 and 31 to 33 columns end a step early, on it
  // and past it.
  const int32_t sizes[][3] = {{6, 6, 1},    {7, 9, 1},     {40, 30, 1},   {9, 260, 1},  {257, 7, 1},
                              {251, 501, 0}, {263, 258, 1}, {760, 530, 0}, {1001, 40, 0}, {19, 8, 1},
                              {20, 8, 1},    {21, 8, 1},    {22, 8, 1},    {15, 7, 1},   {16, 7, 1},
                              {17, 7, 1},    {31, 7, 1},    {32, 7, 1},    {33, 7, 1}};
  // Each CPU limit's row loops, the widest with and without the SIMD store.
  const std::pair<CpuLevel, bool> builds[] = {
      {CpuLevel::kSse2, false}, {CpuLevel::kAvx2, true}, {CpuLevel::kAvx512, true}, {CpuLevel::kAvx512, false}};
  const std::vector<CpuLevel> levels = CpuLevelsThisProcessorRuns();
  std::vector<uint8_t> scratch(homogeneity::kChoiceScratchBytes);
  uint32_t seed = 515;
  for (const auto& size : sizes) {
    const int32_t w = size[0], h = size[1];
    for (uint32_t limit : {16383u, 65535u}) {
      if (limit > 16383 && !size[2]) continue;
      const std::vector<uint16_t> plane = NoisePlane(size_t(w) * h, seed++, limit);
      for (int phase = 0; phase < 4; ++phase) {
        std::vector<uint16_t> image = StartImage(plane, w, h, phase, false, limit);
        homogeneity::ChooseInRows(plane.data(), image.data(), w, h, kPatternWords[phase], scratch.data());
        const int32_t topDown = phase & 1;
        std::vector<uint8_t> reference(size_t(w) * h * 3);
        FourChannelVng(kPatternWords[phase], w, h, image.data(), true).Store(topDown, reference.data());
        for (const auto& [level, simd] : builds) {
          if (std::find(levels.begin(), levels.end(), level) == levels.end()) continue;
          ScopedCpuLimit cpu(level);
          std::vector<uint8_t> out(reference.size(), 0xA5);
          ASSERT_TRUE(InBands(phase, plane.data(), w, h, topDown, out.data(), simd));
          ASSERT_EQ(out, reference) << w << "x" << h << " limit " << limit << " phase " << phase << " "
                                    << CpuLevelName(level) << " simd " << simd;
        }
      }
    }
  }
}

// The AVX-512 Lab of the image gives the per-pixel form's values on rows of 1 to 40 pixels (whole
// steps of 16 and every remainder) and on rows on both sides of its 256-lane blocks, from the first
// lane and from the second (as the row form calls it), from grey to colours past both ends of the
// table (sums below zero and at or above its last entry), and writes no lane past the row. Every
// grey level and a ramp of blue over a grey take every index of the table up to past the last the
// polynomials stand for, the knee's among them; some lanes are left in doubt and looked up.
TEST(HomogeneityRows, Avx512LabOfTheImageGivesThePerPixelValues) {
  if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") ||
      !__builtin_cpu_supports("avx512vl"))
    GTEST_SKIP() << "no AVX-512";
  const float* table = homogeneity::CompandingTable();
  const homogeneity::ImageLabCounts before = homogeneity::ImageLabCountsSoFar();
  auto check = [&](const std::string& what, const std::vector<uint16_t>& px, int32_t t0) {
    const int32_t n = int32_t(px.size() / fourchannel::kChannels);
    const int16_t sentinel = 0x5A5A;
    std::vector<int16_t> l(n + 16, sentinel), a(n + 16, sentinel), b(n + 16, sentinel);
    homogeneity::InterpolatedLabAvx512(px.data(), table, t0, n, l.data(), a.data(), b.data());
    for (int32_t t = t0; t < n; ++t) {
      int16_t lab[3];
      InterpolatedHomogeneityLab(table, px[size_t(t) * 4], px[size_t(t) * 4 + 1], px[size_t(t) * 4 + 2], lab);
      ASSERT_TRUE(l[t] == lab[0] && a[t] == lab[1] && b[t] == lab[2])
          << what << ", " << n << " pixels from " << t0 << ", lane " << t << ": " << l[t] << " " << a[t] << " "
          << b[t] << " for " << lab[0] << " " << lab[1] << " " << lab[2] << " of " << px[size_t(t) * 4] << ","
          << px[size_t(t) * 4 + 1] << "," << px[size_t(t) * 4 + 2];
    }
    for (int32_t t = 0; t < n + 16; ++t) {
      if (t < t0 || t >= n) {
        ASSERT_TRUE(l[t] == sentinel && a[t] == sentinel && b[t] == sentinel) << what << " " << t;
      }
    }
  };
  // Red, green, blue: black, grey, the 14-bit top, green alone (z below zero), white at 16 bits (x, y
  // and z at or past the top), colours between, and a blue-violet whose a passes 32767 (y below
  // zero, x far above the 14-bit top).
  const uint16_t fixed[][3] = {{0, 0, 0},           {8000, 8000, 8000}, {16383, 16383, 16383},
                               {0, 65535, 0},       {65535, 65535, 65535}, {65535, 0, 65535},
                               {1, 2, 3},           {300, 16383, 40},   {13364, 4626, 55512}};
  constexpr int32_t kFixed = int32_t(sizeof fixed / sizeof fixed[0]);
  uint32_t seed = 99;
  auto row = [&](int32_t n) {
    std::vector<uint16_t> px(size_t(n) * fourchannel::kChannels);
    for (int32_t t = 0; t < n; ++t)
      for (int ch = 0; ch < 3; ++ch)
        px[size_t(t) * 4 + ch] = t < kFixed ? fixed[(t + n) % kFixed][ch] : uint16_t(Next(seed) % (t % 3 ? 16384 : 65536));
    return px;
  };
  for (int32_t n = 1; n <= 40; ++n) {
    check("short row", row(n), 0);
    if (HasFatalFailure()) return;
  }
  for (int32_t n : {255, 256, 257, 271, 272, 273, 287, 288, 289, 511, 512, 513, 530})
    for (int32_t t0 : {0, 1}) {
      check("long row", row(n), t0);
      if (HasFatalFailure()) return;
    }
  // Greys: each sum near the level, so the rows take every index 0 .. 16383; then blue rising over a
  // mid grey, whose z sums run on to 28000.
  std::vector<uint16_t> greys(16384 * fourchannel::kChannels), blues(12000 * fourchannel::kChannels);
  for (int32_t v = 0; v < 16384; ++v)
    for (int ch = 0; ch < 3; ++ch) greys[size_t(v) * 4 + ch] = uint16_t(v);
  check("greys", greys, 1);
  for (int32_t t = 0; t < 12000; ++t) {
    blues[size_t(t) * 4] = blues[size_t(t) * 4 + 1] = 6000;
    blues[size_t(t) * 4 + 2] = uint16_t(11000 + t + (t & 7) * 997);
  }
  check("blues", blues, 1);
  const homogeneity::ImageLabCounts after = homogeneity::ImageLabCountsSoFar();
  const double share = double(after.lookedUp - before.lookedUp) / double(after.values - before.values);
  std::printf("image Lab values looked up in the table: %.3f%%\n", 100 * share);
  EXPECT_GT(share, 0.0) << "no lane left in doubt: the lookups went untried";
}

namespace {

// The table interpolated at v as the portable form computes it, with j the index of v.
float Interpolated(const float* table, float v) {
  const int32_t j = int32_t(v);
  return table[j] + (table[j + 1] - table[j]) * (v - float(j));
}

// The segment of index j: its octave quarter [2^e (1 + q / 4), 2^e (1 + (q + 1) / 4)), or the line.
int SegmentOfIndex(int32_t j) {
  if (j <= homogeneity::avx512::kLastLinearIndex) return homogeneity::avx512::kLinearSlot;
  int e = 0;
  while ((j >> (e + 1)) != 0) ++e;
  const int q = (j >> (e - 2)) & 3;
  return ((127 + e) * 4 + q) & 31;
}

// The segment's polynomial at v in Horner's order with fused steps, one value at a time.
float Polynomial(const homogeneity::avx512::CompandingSegments& s, int slot, float v) {
  const float x = v - s.start[slot];
  float p = s.coefficient[homogeneity::avx512::kSegmentDegree][slot];
  for (int k = homogeneity::avx512::kSegmentDegree - 1; k >= 0; --k) p = std::fma(p, x, s.coefficient[k][slot]);
  return p;
}

}  // namespace

// Each segment's bound holds its polynomial to the interpolated table at sums of every index the
// polynomials stand for (the knee's, between the line and the curve, is left to the table): at the
// index, at eighths between, and at the last float below the next index.
TEST(HomogeneityRows, InterpolationBoundsHoldThePolynomialsToTheTable) {
  if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") ||
      !__builtin_cpu_supports("avx512vl"))
    GTEST_SKIP() << "no AVX-512";
  const homogeneity::avx512::CompandingSegments& s = homogeneity::avx512::CandidateCompandingSegments();
  ASSERT_TRUE(s.interpolates) << "the fit of the polynomials failed";
  const float* table = homogeneity::CompandingTable();
  double worst = 0;
  for (int32_t j = 1; j <= homogeneity::avx512::kLastInterpolatedIndex; ++j) {
    if (j == homogeneity::avx512::kLastLinearIndex) continue;
    const int slot = SegmentOfIndex(j);
    const float bound = s.interpolationBound[slot];
    ASSERT_GT(bound, 0.0f) << "segment " << slot;
    for (int k = 0; k <= 8; ++k) {
      const float v = k < 8 ? float(j) + k / 8.0f : std::nextafter(float(j + 1), 0.0f);
      const double miss = std::fabs(double(Polynomial(s, slot, v)) - double(Interpolated(table, v)));
      worst = std::max(worst, miss / bound);
      ASSERT_LE(miss, bound) << "index " << j << " at " << v << ", segment " << slot;
    }
  }
  std::printf("largest miss against its bound: %.3f\n", worst);
}

namespace {

bool HasAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl");
}

double LookedUpShare(const homogeneity::CandidateLabCounts& before) {
  const homogeneity::CandidateLabCounts now = homogeneity::CandidateLabCountsSoFar();
  const uint64_t values = now.values - before.values;
  return values ? double(now.lookedUp - before.lookedUp) / double(values) : 0.0;
}

}  // namespace

// The AVX-512 candidates take their companded values from polynomials and their Lab integers from
// the polynomials' bound, looking up only the lanes that bound leaves in doubt: each candidate's Lab
// is the per-pixel form's of the colours the row loop wrote, on every grey level (every index of
// the table, the line below the knee and both ends) and on rows of noise and ramps.
TEST(HomogeneityRows, Avx512CandidateLabIsThePerPixelLabOfItsColours) {
  if (!HasAvx512()) GTEST_SKIP() << "no AVX-512";
  const int32_t usable = homogeneity::avx512::CandidateCompandingSegments().ulps;
  ASSERT_GE(usable, 0) << "the polynomials miss the table by more than their limit";
  const float* table = homogeneity::CompandingTable();
  constexpr int32_t kLanes = 64, kStride = kLanes + 16;
  const homogeneity::CandidateLabCounts before = homogeneity::CandidateLabCountsSoFar();
  // Rows r - 1 .. r + 1 of the plane and of both directions' greens, one lane either side.
  std::vector<uint16_t> plane(3 * kStride);
  std::vector<int32_t> green(2 * 3 * kStride), colours(2 * 3 * kStride);
  std::vector<int16_t> lab(2 * 3 * kStride);
  auto check = [&](const std::string& what, int32_t parity, bool redRow) {
    const uint16_t* const x[3] = {&plane[1], &plane[kStride + 1], &plane[2 * kStride + 1]};
    const int32_t* const g[2][3] = {{&green[1], &green[kStride + 1], &green[2 * kStride + 1]},
                                    {&green[3 * kStride + 1], &green[4 * kStride + 1], &green[5 * kStride + 1]}};
    int32_t* const c[2] = {colours.data(), colours.data() + 3 * kStride};
    int16_t* const l[2] = {lab.data(), lab.data() + 3 * kStride};
    homogeneity::CandidateLabAvx512(x, g, parity, redRow, table, kStride, 1, kLanes - 1, c, l);
    for (int d = 0; d < 2; ++d)
      for (int32_t t = 1; t < kLanes - 1; ++t) {
        int16_t expected[3];
        HomogeneityLab(table, c[d][t], c[d][kStride + t], c[d][2 * kStride + t], expected);
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(l[d][k * kStride + t], expected[k])
              << what << " direction " << d << " lane " << t << " component " << k << " colour " << c[d][t] << ","
              << c[d][kStride + t] << "," << c[d][2 * kStride + t];
      }
  };
  // Greys: every sample and green the same level, so every candidate colour is that level.
  for (int32_t v = 0; v <= 16383; ++v) {
    std::fill(plane.begin(), plane.end(), uint16_t(v));
    std::fill(green.begin(), green.end(), v);
    check("grey " + std::to_string(v), v & 1, (v & 2) != 0);
    if (HasFatalFailure()) return;
  }
  // Noise over the whole 14-bit range and over the dark end, and ramps of one channel over a grey.
  uint32_t seed = 4242;
  for (int row = 0; row < 6000; ++row) {
    const uint32_t limit = row % 3 == 0 ? 400u : 16383u;
    for (auto& v : plane) v = uint16_t(Next(seed) % (limit + 1));
    for (auto& v : green) v = int32_t(Next(seed) % (limit + 1));
    if (row % 5 == 4)
      for (int32_t k = 0; k < 3 * kStride; ++k) plane[k] = uint16_t((row * 7 + (k % kStride) * 37) % 16384);
    check("noise row " + std::to_string(row), row & 1, (row & 2) != 0);
    if (HasFatalFailure()) return;
  }
  const double share = LookedUpShare(before);
  std::printf("candidate Lab values looked up in the table: %.3f%%\n", 100 * share);
  RecordProperty("looked_up_percent", std::to_string(100 * share));
  EXPECT_GT(share, 0.0) << "no lane left in doubt: the lookups went untried";
}

namespace {

// Raw frames of the kinds whose Lab values sit on the integers' edges or at the ends of the scale.
using FrameMaker = std::function<uint16_t(int32_t y, int32_t x, uint32_t& seed)>;

uint16_t Level(double v) { return uint16_t(v < 0 ? 0 : (v > 16383 ? 16383 : std::lround(v))); }

const std::vector<std::pair<std::string, FrameMaker>>& FrameKinds() {
  static const std::vector<std::pair<std::string, FrameMaker>> kinds = {
      {"noise", [](int32_t, int32_t, uint32_t& s) { return uint16_t(Next(s) % 16384); }},
      {"flat black", [](int32_t, int32_t, uint32_t&) { return uint16_t(0); }},
      {"flat at the knee", [](int32_t, int32_t, uint32_t&) { return uint16_t(146); }},
      {"flat mid grey", [](int32_t, int32_t, uint32_t&) { return uint16_t(8191); }},
      {"flat white", [](int32_t, int32_t, uint32_t&) { return uint16_t(16383); }},
      {"flat colour", [](int32_t y, int32_t x, uint32_t&) { return uint16_t(((y & 1) * 2 + (x & 1)) * 4000 + 300); }},
      {"ramp across", [](int32_t, int32_t x, uint32_t&) { return Level(x * 61.0); }},
      {"ramp down", [](int32_t y, int32_t, uint32_t&) { return Level(y * 57.0); }},
      {"fine diagonal ramp", [](int32_t y, int32_t x, uint32_t&) { return Level((x + y) * 3.0 + 100); }},
      {"dark ramp", [](int32_t y, int32_t x, uint32_t&) { return Level((x + 2 * y) % 300); }},
      {"edges at 0 to 165 degrees",
       [](int32_t y, int32_t x, uint32_t&) {
         const double angle = ((x / 24 + y / 24) % 12) * 15.0 * 3.14159265358979 / 180;
         const double side = (x % 24 - 12) * std::cos(angle) + (y % 24 - 12) * std::sin(angle);
         return uint16_t(side > 0 ? 12000 : 900);
       }},
      {"saturated and near black",
       [](int32_t y, int32_t x, uint32_t& s) {
         return uint16_t(((x / 9 + y / 7) & 1) ? 16383 - Next(s) % 3 : Next(s) % 40);
       }},
      {"equal neighbours in blocks",
       [](int32_t y, int32_t x, uint32_t&) { return uint16_t(((x / 4) * 977 + (y / 4) * 3001) % 16384); }},
      {"waves", [](int32_t y, int32_t x, uint32_t&) {
         return Level(7000 + 4500 * std::sin(x / 23.0 + (y & 1) * 0.7) + 2500 * std::cos(y / 31.0 + (x & 1) * 1.1));
       }}};
  return kinds;
}

}  // namespace

// The AVX-512 row form, whose candidates' companding comes from polynomials and the table only
// where their bound leaves a Lab integer in doubt, gives the per-pixel form's image on each kind of
// frame, at several widths (one tile, a tile and a few columns, two tiles) and every layout.
TEST(HomogeneityRows, PolynomialCompandingGivesThePerPixelChoicesBytesOnEveryKindOfFrame) {
  if (!HasAvx512()) GTEST_SKIP() << "no AVX-512";
  const int32_t sizes[][2] = {{40, 30}, {261, 24}, {283, 11}, {507, 40}};
  std::vector<uint8_t> scratch(homogeneity::kChoiceScratchBytes);
  for (const auto& [name, maker] : FrameKinds()) {
    const homogeneity::CandidateLabCounts before = homogeneity::CandidateLabCountsSoFar();
    for (const auto& size : sizes) {
      const int32_t w = size[0], h = size[1];
      uint32_t seed = uint32_t(w * 131 + h);
      std::vector<uint16_t> plane(size_t(w) * h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) plane[size_t(y) * w + x] = maker(y, x, seed);
      for (int phase = 0; phase < 4; ++phase) {
        std::vector<uint16_t> reference = StartImage(plane, w, h, phase, false, 16383);
        std::vector<uint16_t> image = reference;
        ASSERT_TRUE(HomogeneityChoicePerPixel(plane.data(), reference.data(), w, h, kPatternWords[phase]));
        ScopedCpuLimit cpu(CpuLevel::kAvx512);
        homogeneity::ChooseInRows(plane.data(), image.data(), w, h, kPatternWords[phase], scratch.data());
        ASSERT_EQ(image, reference) << name << " " << w << "x" << h << " phase " << phase;
      }
    }
    std::printf("%-28s candidate Lab values looked up in the table: %.3f%%\n", name.c_str(),
                100 * LookedUpShare(before));
  }
}

namespace {

// A pixel's three counts from the definition: each candidate's lightness and colour distances to its
// four neighbours against the smaller of the horizontal candidate's largest distances left and right
// and the vertical candidate's up and down, the colour distance's sum held at 2^32 - 1.
int32_t CountsByDefinition(const std::vector<int16_t> (&lab)[3][3][3], int32_t t) {
  int64_t ld[3][4], ab[3][4];
  const int32_t dy[4] = {0, 0, -1, 1}, dx[4] = {-1, 1, 0, 0};
  for (int d = 0; d < 3; ++d)
    for (int i = 0; i < 4; ++i) {
      const int64_t dl = int64_t(lab[1][d][0][t]) - lab[1 + dy[i]][d][0][t + dx[i]];
      const int64_t da = int64_t(lab[1][d][1][t]) - lab[1 + dy[i]][d][1][t + dx[i]];
      const int64_t db = int64_t(lab[1][d][2][t]) - lab[1 + dy[i]][d][2][t + dx[i]];
      ld[d][i] = dl < 0 ? -dl : dl;
      ab[d][i] = std::min<int64_t>(da * da + db * db, 0xFFFFFFFFll);
    }
  const int64_t leps = std::min(std::max(ld[0][0], ld[0][1]), std::max(ld[1][2], ld[1][3]));
  const int64_t abeps = std::min(std::max(ab[0][0], ab[0][1]), std::max(ab[1][2], ab[1][3]));
  int32_t packed = 0;
  for (int d = 0; d < 3; ++d) {
    int32_t n = 0;
    for (int i = 0; i < 4; ++i) n += ld[d][i] <= leps && ab[d][i] <= abeps;
    packed |= n << (8 * d);
  }
  return packed;
}

}  // namespace

// The AVX-512 counts give the definition's counts at the row form's stride and at another, with the
// distances up computed and taken from the row above's distances down, on rows of 1 to 48 lanes.
// The candidates' Lab values keep to the table's range, the image's take the whole 16-bit range.
TEST(HomogeneityRows, Avx512CountsGiveTheDefinitionsCounts) {
  if (!HasAvx512()) GTEST_SKIP() << "no AVX-512";
  uint32_t seed = 2024;
  for (const ptrdiff_t stride : {ptrdiff_t(homogeneity::kRowLanes), ptrdiff_t(homogeneity::kRowLanes + 24)})
    for (int32_t t1 = 3; t1 <= 2 + 48; t1 += (t1 < 40 ? 1 : 5)) {
      // Rows y - 1 .. y + 2 of the nine Lab rows an image row has, laid out as the kernel reads them.
      std::vector<int16_t> rows[4];
      for (auto& row : rows) {
        row.assign(size_t(9 * stride), 0);
        for (int d = 0; d < 3; ++d)
          for (int32_t t = 0; t < stride; ++t) {
            int16_t* v = &row[size_t(d * 3) * stride + t];
            if (d < 2) {
              v[0] = int16_t(Next(seed) % 6401);
              v[stride] = int16_t(int32_t(Next(seed) % 55171) - 27585);
              v[2 * stride] = int16_t(int32_t(Next(seed) % 22069) - 11034);
            } else {
              for (int c = 0; c < 3; ++c) v[c * stride] = int16_t(Next(seed));
            }
          }
      }
      std::vector<int32_t> counts(stride), down(6 * stride);
      for (int r = 0; r < 2; ++r) {
        const int16_t* const labRows[3] = {rows[r].data(), rows[r + 1].data(), rows[r + 2].data()};
        homogeneity::HomogeneityCountsAvx512(labRows, int32_t(stride), 2, t1, counts.data(),
                                             r == 0 ? nullptr : down.data(), down.data());
        std::vector<int16_t> lab[3][3][3];  // [row][candidate][component]
        for (int y = 0; y < 3; ++y)
          for (int d = 0; d < 3; ++d)
            for (int c = 0; c < 3; ++c)
              lab[y][d][c].assign(rows[r + y].begin() + (d * 3 + c) * stride,
                                  rows[r + y].begin() + (d * 3 + c + 1) * stride);
        for (int32_t t = 2; t < t1; ++t)
          ASSERT_EQ(counts[t], CountsByDefinition(lab, t))
              << "stride " << stride << " lanes 2 .. " << t1 - 1 << " row " << r << " lane " << t;
      }
    }
}
