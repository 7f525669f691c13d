/*
 * Holds the tone tables, luma histograms and byte-mapping loops to references worked out
 * separately: a long double formula, fixed rows, or a plain loop per pixel. Luma here is (blue + 2
 * x green + red) / 4, cut to a whole number for each pixel, and the histogram variants differ in
 * the table the bytes pass through first. The mapping tests repeat on every CPU level this
 * processor can run, and each level must give the same bytes and counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/engine/CpuLevels.h"
#include "tests/engine/isp/ColourStageFixture.h"
#include "engine/isp/LumaHistograms.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/ToneTables.h"

using isptest::RgbImage;

namespace {

// BT.709 opto-electronic transfer characteristic, in long double.
long double Bt709(long double light) {
  // The two branches meet near 0.081. On the byte scale codes 0 to 4 take the linear one, since
  // 5/255 is already about 0.0196.
  return light < 0.018L ? 4.5L * light : 1.099L * std::pow(light, 0.45L) - 0.099L;
}

// Entries may differ from the formula only where the exact value lies within a hair of a code
// boundary; everywhere else they are its truncation.
template <typename Exact>
void ExpectTruncationOf(const uint8_t table[256], Exact exact, const char* what) {
  for (int i = 0; i < 256; ++i) {
    const long double v = std::min(exact(i), 255.0L);
    const long double code = std::floor(v);
    // Entry 4 of the Rec.709 table is exactly 18 on paper, so a result a hair lower would truncate
    // to 17; either passes here.
    if (v - code < 1e-9L || code + 1 - v < 1e-9L)
      EXPECT_NEAR(static_cast<double>(v), table[i], 1.0) << what << " entry " << i;
    else
      EXPECT_EQ(static_cast<int>(code), table[i]) << what << " entry " << i;
  }
}

}  // namespace

TEST(ToneTables, Rec709TablesFollowTheTransferCharacteristic) {
  uint8_t table[256], power[256];
  Rec709Table(table);
  Rec709PowerTable(power);
  ExpectTruncationOf(table, [](int i) { return 255.0L * Bt709(i / 255.0L); }, "Rec709Table");
  ExpectTruncationOf(power, [](int i) { return 255.0L * std::pow(Bt709(i / 255.0L), 0.9L); },
                     "Rec709PowerTable");
  // These entries sit exactly on a code boundary, where the check above accepts a neighbouring
  // code, so they are pinned separately.
  EXPECT_EQ(0, table[0]);
  EXPECT_EQ(18, table[4]);  // still on the linear segment: 4.5 x 4
  EXPECT_EQ(255, table[255]);
  for (int i = 1; i < 256; ++i) EXPECT_LE(table[i - 1], table[i]) << i;
}

TEST(ToneTables, SquareTable) {
  uint8_t sq[256];
  SquareTable(sq);
  // The entries are i x i / 255 cut down: 15 gives 225/255, so 0, while 16 gives 256/255, so 1;
  // 200 gives 156.86, so 156.
  const int expected[][2] = {{0, 0}, {15, 0}, {16, 1}, {20, 1}, {31, 3}, {128, 64}, {200, 156}, {255, 255}};
  for (const auto& e : expected) EXPECT_EQ(e[1], sq[e[0]]) << e[0];
}

TEST(ToneTables, CurvePairPassesItsTellingRowsAndInvertsWithinOneStep) {
  const int32_t* a = CurveA();
  const int32_t *bLow = CurveBLow(), *bHigh = CurveBHigh();
  const int rowsA[][2] = {{0, 0},     {64, 95},   {128, 295}, {192, 418}, {256, 522},  {320, 610},
                          {384, 684}, {448, 744}, {512, 796}, {576, 834}, {640, 868},  {704, 896},
                          {768, 924}, {832, 952}, {896, 981}, {960, 1008}, {1023, 1023}};
  const int rowsB[][2] = {{0, 0},     {64, 44},   {128, 75},  {192, 95},  {256, 115}, {320, 140},
                          {384, 173}, {448, 209}, {512, 251}, {576, 297}, {640, 345}, {704, 404},
                          {768, 476}, {832, 572}, {896, 704}, {960, 848}, {1023, 1023}};
  for (const auto& r : rowsA) EXPECT_EQ(r[1], a[r[0]]) << "A[" << r[0] << "]";
  for (const auto& r : rowsB) EXPECT_EQ(r[1], CurveBAt(bLow, bHigh, r[0])) << "B[" << r[0] << "]";
  // The two halves of B must lie back to back in memory, the high one starting kCurveHalf entries
  // after the low one.
  EXPECT_EQ(bLow + kCurveHalf, bHigh);
  for (int i = 1; i < kCurveSize; ++i) {
    EXPECT_LE(a[i - 1], a[i]) << i;
    EXPECT_LE(CurveBAt(bLow, bHigh, i - 1), CurveBAt(bLow, bHigh, i)) << i;
  }
  // Slope about 3 between 64 and 128, flat at the top.
  EXPECT_NEAR(3.0, (a[128] - a[64]) / 64.0, 0.2);
  // B at i should be the first index where A reaches i, give or take one. For 192, A climbs from
  // 95 at index 64 to 295 at 128 and so crosses it near index 95, which is B[192]. The search ends
  // because A reaches 1023 at its last index.
  for (int i = 0; i < kCurveSize; ++i) {
    int smallest = 0;
    while (a[smallest] < i) ++smallest;
    EXPECT_LE(std::abs(CurveBAt(bLow, bHigh, i) - smallest), 1) << "B[" << i << "]";
  }
}

TEST(ToneTables, CurveCodesOnTheByteScaleAreTheRoundedQuotientForEveryCode) {
  for (int code = 0; code < kCurveSize; ++code) {
    const double quotient = code * 255.0 / 1023;
    // The equality is exact, not approximate. code x 255 is a whole number a double holds exactly,
    // so the division is the only rounding in the expected value; code 341 gives 85.
    ASSERT_EQ(quotient, CurveCodeToByte::Of(code)) << "code " << code;
  }
}

TEST(LumaHistograms, DomainsMeansAndLevelSearches) {
  // Luma of (10, 20, 31): plain (10 + 40 + 31) >> 2 = 20; squared (0 + 2 + 3) >> 2 = 1.
  RgbImage img = isptest::Flat(3, 2, 10, 20, 31);
  ISPContext ctx;
  ctx.Width = 3;
  ctx.Height = 2;
  ctx.Rgb = img.bytes.data();
  // Left uninitialised and reused for each histogram, so every call has to clear the bins before
  // it counts.
  LumaCounts counts;
  LumaHistogram(ctx, counts);
  EXPECT_EQ(6u, counts[20]);
  SquaredLumaHistogram(ctx, counts);
  EXPECT_EQ(6u, counts[1]);
  Rec709SquaredLumaHistogram(ctx, counts);  // through Rec709 of Sq: 0 -> 0, 1 -> 4, 3 -> 13
  EXPECT_EQ(6u, counts[(0 + 8 + 13) >> 2]);
  // The expected bin is built from the byte form of the curve, which ties the histogram to the
  // same rounding as the table.
  uint8_t curve[256];
  CurveByteTable(CurveBLow(), CurveBHigh(), curve);
  CurveLumaHistogram(ctx, CurveBLow(), CurveBHigh(), counts);
  EXPECT_EQ(6u, counts[(curve[10] + 2 * curve[20] + curve[31]) >> 2]);
  EXPECT_EQ(0, curve[0]);
  EXPECT_EQ(255, curve[255]);
  EXPECT_EQ(20, LumaMean(ctx));
  EXPECT_EQ(1, SquaredLumaMean(ctx));

  // Levels 3 (2 pixels), 7 (5), 200 (3): with threshold 1 the dark level is 3, with 2 it is 7.
  LumaCounts levels = {};
  levels[3] = 2;
  levels[7] = 5;
  levels[200] = 3;
  int level = -1;
  struct Search { double threshold; bool dark; int expectedDark; bool bright; int expectedBright; };
  // A level is found once the running count exceeds the threshold, not when it equals it. From the
  // bright end, threshold 3 is not passed by the 3 pixels at 200, so the search goes on to 7,
  // where the count is 8. Threshold 10 equals the total and finds nothing; a negative one is
  // passed at the first level looked at, even though it is empty.
  const Search searches[] = {{0, true, 3, true, 200}, {1, true, 3, true, 200}, {2, true, 7, true, 200},
                             {3, true, 7, true, 7},    {9, true, 200, true, 3}, {10, false, -1, false, -1},
                             {-5, true, 0, true, 255}};
  for (const Search& s : searches) {
    // Reset before each search, so that a failed one can be seen to leave the level untouched.
    level = -1;
    EXPECT_EQ(s.dark, DarkLevel(levels, s.threshold, level)) << s.threshold;
    EXPECT_EQ(s.expectedDark, level) << s.threshold;
    level = -1;
    EXPECT_EQ(s.bright, BrightLevel(levels, s.threshold, level)) << s.threshold;
    EXPECT_EQ(s.expectedBright, level) << s.threshold;
  }
  // The share of the 6 pixels is cut to a whole count: 0.0006 becomes 0 and 3.6 becomes 3. The
  // result stays a double, so a huge share does not overflow an integer.
  EXPECT_EQ(0.0, LevelThreshold(ctx, 0.0001));
  EXPECT_EQ(3.0, LevelThreshold(ctx, 0.6));
  EXPECT_DOUBLE_EQ(6e300, LevelThreshold(ctx, 1e300));
}

TEST(LumaHistograms, MeanOfALargeBrightImageDoesNotOverflow) {
  // 3000 x 3000 pixels of luma 255: a 32-bit weighted sum would wrap above about 8.4 million.
  RgbImage img = isptest::Flat(3000, 3000, 255, 255, 255);
  ISPContext ctx;
  ctx.Width = 3000;
  ctx.Height = 3000;
  ctx.Rgb = img.bytes.data();
  EXPECT_EQ(255, LumaMean(ctx));
  // 255 squares to 255 on the byte scale, so this sum is just as large: 2295000000, past the
  // signed 32-bit limit.
  EXPECT_EQ(255, SquaredLumaMean(ctx));
}

TEST(PixelTables, EveryFormMapsEveryByteAndCountsEveryLuma) {
  // Random tables and pixels; pixel counts around the blocks of 64. The lumas and the mapped
  // bytes written out per pixel.
  std::mt19937 gen(43);
  uint8_t table[3][256];
  for (auto& t : table)
    for (uint8_t& v : t) v = static_cast<uint8_t>(gen() % 256);
  // Two rows each, so 2, 126, 128, 130 and 1214 pixels: less than one block, exact blocks, and
  // blocks with a remainder.
  for (int w : {1, 63, 64, 65, 64 * 9 + 31}) {
    std::vector<uint8_t> in(static_cast<size_t>(w) * 2 * 3);
    for (uint8_t& v : in) v = static_cast<uint8_t>(gen() % 256);
    std::vector<uint8_t> sameTable = in, perChannel = in;
    uint32_t lumas[256] = {};
    for (size_t i = 0; i < in.size(); ++i) {
      sameTable[i] = table[0][in[i]];
      perChannel[i] = table[i % 3][in[i]];
    }
    // Luma is taken from the bytes after mapping, not from the input.
    for (size_t i = 0; i < in.size(); i += 3)
      ++lumas[(table[0][in[i]] + 2 * table[0][in[i + 1]] + table[0][in[i + 2]]) / 4];
    for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
      const ScopedCpuLimit limit(level);
      IPImageInfo info{};
      info.Width = w;
      info.Height = 2;
      // The maps work in place, so each level needs fresh copies. The histogram and the sum read
      // the unmapped bytes of the first copy and must run before MapImageBytes overwrites them.
      std::vector<uint8_t> a = in, b = in;
      ISPContext ca = MakeIspContext(&info, nullptr, a.data()), cb = MakeIspContext(&info, nullptr, b.data());
      LumaCounts counts;
      MappedLumaHistogram(ca, table[0], counts);
      EXPECT_EQ(std::vector<uint32_t>(counts, counts + 256), std::vector<uint32_t>(lumas, lumas + 256))
          << w << " " << CpuLevelName(level);
      // Adding up the histogram equals the image sum only if each pixel's luma is truncated before
      // it is added. 64 bits match the sum under test.
      uint64_t sum = 0;
      for (int l = 0; l < 256; ++l) sum += static_cast<uint64_t>(l) * lumas[l];
      EXPECT_EQ(MappedLumaSum(ca, table[0]), sum) << w << " " << CpuLevelName(level);
      MapImageBytes(ca, table[0]);
      MapImageChannels(cb, table[0], table[1], table[2]);
      EXPECT_EQ(a, sameTable) << w << " " << CpuLevelName(level);
      EXPECT_EQ(b, perChannel) << w << " " << CpuLevelName(level);
    }
  }
}

TEST(PixelTables, ByteMapMatchesTheTableAtEveryLengthOnEveryLevel) {
  // Every length up to 200 and long runs ending in each tail of the 32- and 64-byte steps, from
  // an odd start; the bytes cycle through all 256 values before turning random. Tables: a random
  // one, one that flips the top bit only (rows of 16 swapped between the halves), and constant 0.
  std::mt19937 gen(47);
  std::vector<std::vector<uint8_t>> tables(3, std::vector<uint8_t>(256));
  for (int j = 0; j < 256; ++j) {
    tables[0][j] = static_cast<uint8_t>(gen() % 256);
    tables[1][j] = static_cast<uint8_t>(j ^ 0x80);
    tables[2][j] = 0;
  }
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (size_t tail = 0; tail < 64; ++tail) lengths.push_back(64 * 40 + tail);
  // More than one 64-byte step, so a full step written past the end still lands inside the buffer
  // and shows up in the comparison.
  const size_t guard = 70;
  for (size_t n : lengths) {
    std::vector<uint8_t> in(1 + n + guard);
    // Adding 255 makes up for the odd start: index 0 holds 255, and the mapped run begins at index
    // 1 with 0, 1, 2 and so on up to 255 at index 256.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i < 257 ? i + 255 : gen() % 256);
    for (size_t t = 0; t < tables.size(); ++t) {
      std::vector<uint8_t> expected = in;
      // Only bytes 1 to n change; byte 0 and the guard keep their input values, and at length 0
      // nothing may change.
      for (size_t i = 1; i <= n; ++i) expected[i] = tables[t][in[i]];
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        const ScopedCpuLimit limit(level);
        std::vector<uint8_t> got = in;
        MapBytes(got.data() + 1, n, tables[t].data());
        EXPECT_EQ(got, expected) << "length " << n << " table " << t << " " << CpuLevelName(level);
      }
    }
  }
}
