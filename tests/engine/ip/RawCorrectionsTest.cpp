// Defect correction and the gradient-selective smoothing of the raw frame.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "engine/ip/CorrectDefects.h"
#include "engine/ip/GradientSmoothRaw.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/IpStepContext.h"

namespace {

std::vector<uint8_t> Flat(int32_t w, int32_t h, uint8_t v) { return std::vector<uint8_t>(size_t(w) * h, v); }

struct DefectCase {
  const char* name;
  int defectClass, threshold, phase;
  int32_t y, x;      // the tested sample
  int around;        // value of every other sample
  int spread;        // same-colour neighbours take around .. around + spread (0: all equal)
  int centre, expected;
};

// The neighbours of the tested sample (or all samples when spread is 0) get around; with a
// spread the green neighbours of a green centre get a range from around up.
std::vector<uint8_t> DefectFrame(const DefectCase& c, int32_t w, int32_t h) {
  std::vector<uint8_t> f = Flat(w, h, uint8_t(c.around));
  if (c.spread) {
    const int offsets[8][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-2, 0}, {0, -2}, {0, 2}, {2, 0}};
    for (int k = 0; k < 8; ++k) f[size_t(c.y + offsets[k][0]) * w + c.x + offsets[k][1]] = uint8_t(c.around + c.spread * k / 7);
    const int ring[8][2] = {{-2, -2}, {-2, 0}, {-2, 2}, {0, -2}, {0, 2}, {2, -2}, {2, 0}, {2, 2}};
    if ((c.y + c.x) % 2 == 0)  // a red or blue centre: its ring spans the range
      for (int k = 0; k < 8; ++k) f[size_t(c.y + ring[k][0]) * w + c.x + ring[k][1]] = uint8_t(c.around + c.spread * k / 7);
  }
  f[size_t(c.y) * w + c.x] = uint8_t(c.centre);
  return f;
}

}  // namespace

TEST(CorrectDefects, WorkedSamples) {
  const DefectCase cases[] = {
      {"class 1 hot", 1, 1, 0, 6, 6, 100, 0, 200, 100},
      {"class 1 just above", 1, 1, 0, 6, 6, 100, 0, 101, 101},
      {"class 1 just below", 1, 1, 0, 6, 6, 100, 0, 99, 99},
      {"class 1 cold", 1, 1, 0, 6, 6, 100, 0, 98, 100},
      {"class 0 green within threshold", 0, 10, 0, 6, 7, 100, 10, 120, 120},
      {"class 0 green above threshold", 0, 10, 0, 6, 7, 100, 10, 121, 110},
      {"class 0 red clamped", 0, 10, 0, 6, 6, 100, 10, 111, 110},
      {"class 2 green on diagonals", 2, 10, 0, 6, 7, 100, 0, 111, 100},
      {"threshold 0 is off", 1, 0, 0, 6, 6, 100, 0, 200, 200},
      {"class 3 is off", 3, 1, 0, 6, 6, 100, 0, 200, 200},
      {"class 0 red in row 0, mirrored", 0, 10, 0, 0, 6, 100, 0, 180, 100},
      {"class 0 phase 1 leaves row 0", 0, 10, 1, 0, 7, 100, 0, 180, 180},
  };
  for (const DefectCase& c : cases) {
    SCOPED_TRACE(c.name);
    IpStepContext s(16, 16, DefectFrame(c, 16, 16),
                    "PH_DefectClass=" + std::to_string(c.defectClass) + "\nPH_BadPixel_Thresold=" +
                        std::to_string(c.threshold) + "\n",
                    c.phase);
    const std::vector<uint8_t> before = s.raw;
    CorrectDefects(s.ctx);
    EXPECT_EQ(s.raw[size_t(c.y) * 16 + c.x], c.expected);
    if (c.spread == 0)  // on a flat surround nothing else moves
      for (size_t i = 0; i < before.size(); ++i)
        if (i != size_t(c.y) * 16 + c.x) {
          ASSERT_EQ(s.raw[i], before[i]) << "sample " << i << " changed";
        }
  }
}

TEST(CorrectDefects, ReadsTheCopySoNeighboursDoNotCascade) {
  // Two hot samples side by side at the same colour: each is judged against the uncorrected
  // other, so both fall to the flat level only through their other neighbours.
  std::vector<uint8_t> f = Flat(16, 16, 50);
  f[6 * 16 + 6] = 250;
  f[6 * 16 + 8] = 250;
  IpStepContext s(16, 16, f, "PH_DefectClass=1\nPH_BadPixel_Thresold=1\n");
  CorrectDefects(s.ctx);
  EXPECT_EQ(s.raw[6 * 16 + 6], 250);  // its ring holds the other 250: M = 250, not above
  EXPECT_EQ(s.raw[6 * 16 + 8], 250);
}

TEST(CorrectDefects, TinyAndOddFramesStayInside) {
  for (int32_t w : {1, 2, 4, 5, 7})
    for (int32_t h : {1, 3, 6})
      for (int cls : {0, 1, 2})
        for (int phase : {0, 2, 3, 9}) {
          std::vector<uint8_t> f(size_t(w) * h);
          for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t(i * 97);
          IpStepContext s(w, h, f, "PH_DefectClass=" + std::to_string(cls) + "\n", phase);
          CorrectDefects(s.ctx);
          if (cls == 1 && (w <= 4 || h <= 4)) {
            EXPECT_EQ(s.raw, f) << w << "x" << h;
          }
        }
}

// The row loops give the per-pixel bytes for every class, phase and threshold, on frames whose
// width leaves every remainder after whole blocks, with hot, cold and flat patches.
TEST(CorrectDefects, RowLoopsMatchThePerPixelForm) {
  // 200x23 and 141x14: rows two apart in pairs, several groups of four, and single rows left at the
  // bottom, in both wide forms. From width 20 on the row ends go as blocks of sixteen (22x10 and
  // 39x16: the blocks overlap the row loops, the odd width moves the right block's sites). 160x12:
  // the sixty-four-column loop ends on the row's end, and pairs of rows take their ends together.
  const int32_t sizes[][2] = {{1, 1},   {2, 2},   {3, 40},  {5, 5},  {19, 7}, {20, 8},  {21, 9},  {22, 10},  {36, 12},
                              {37, 13}, {39, 16}, {53, 10}, {64, 6}, {70, 5}, {97, 11}, {131, 4}, {200, 23}, {141, 14},
                              {160, 12}, {161, 13}};
  uint32_t seed = 12345;
  for (const auto& size : sizes) {
    const int32_t w = size[0], h = size[1];
    std::vector<uint8_t> f(size_t(w) * h);
    for (size_t i = 0; i < f.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      const int v = int(seed >> 24);
      // Mostly a mid-level texture with outliers at both ends and some flat runs.
      f[i] = uint8_t(v < 20 ? 0 : v > 235 ? 255 : (i / 7) % 3 == 0 ? 128 : 100 + v / 8);
    }
    IpStepContext s(w, h, f);
    for (int cls : {0, 1, 2})
      for (int phase : {0, 1, 2, 3, 9})
        for (int threshold : {1, 3, 17, 254, 255, 256, 100000, -1, -300}) {
          s.ctx.PH_DefectClass = cls;
          s.ctx.PH_BadPixel_Thresold = threshold;
          s.info.BayerPhase = phase;
          s.raw = f;
          s.ctx.Raw = s.raw.data();
          CorrectDefectsReference(s.ctx);
          const std::vector<uint8_t> reference = s.raw;
          for (CpuLevel level : CpuLevelsThisProcessorRuns()) {  // every form the processor runs
            ScopedCpuLimit limit(level);
            s.raw = f;
            CorrectDefects(s.ctx);
            ASSERT_EQ(reference, s.raw) << CpuLevelName(level) << " " << w << "x" << h << " class " << cls
                                        << " phase " << phase << " threshold " << threshold;
          }
        }
  }
}

TEST(GradientSmoothRaw, WindowValues) {
  // One 5 x 5 window as five rows; the centre is a red site.
  auto run = [](const uint8_t (&win)[5][5], bool green, double k1, double k2, double r) {
    const uint8_t* rows[5] = {win[0], win[1], win[2], win[3], win[4]};
    return green ? GradientSmoothG(rows, k1, k2, r) : GradientSmoothRB(rows, k1, k2, r);
  };
  uint8_t flat[5][5];
  for (auto& row : flat)
    for (auto& v : row) v = 80;
  EXPECT_EQ(run(flat, false, 1, 0, 1), 80);
  EXPECT_EQ(run(flat, true, 1, 0, 1), 80);

  // A bright column to the east (column +2): the E, NE and SE directions see it.
  uint8_t east[5][5];
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) east[y][x] = x == 4 ? 240 : 80;
  east[2][2] = 90;
  // N, S, W and the two western diagonals are quiet; their samples are 80: (90 + 5 x 80) / 6.
  EXPECT_EQ(run(east, false, 1, 0, 1), (90 + 5 * 80) / 6);
  // K2 = 1, K1 = 0, R = 0: every direction below the spread joins (NE and SE with their 240),
  // the busiest (E) does not.
  EXPECT_EQ(run(east, false, 0, 1, 0), (90 + 5 * 80 + 2 * 240) / 8);
}

TEST(GradientSmoothRaw, RowFormMatchesTheWindowForms) {
  // Interior widths (w - 4) about the block of 16, every phase, one and two passes, settings
  // plain, fractional, negative, at the row form's limits and past them (the window forms then),
  // on noise, bars of 0 and 255 (the largest gradients) and gentle slopes (many ties with t).
  const auto bars = [](int32_t w, int32_t h) {
    std::vector<uint8_t> f(size_t(w) * h);
    for (size_t i = 0; i < f.size(); ++i) f[i] = ((i / 3) % 2) ? 255 : 0;
    return f;
  };
  const auto noise = [](int32_t w, int32_t h) {
    std::vector<uint8_t> f(size_t(w) * h);
    uint32_t s = 4242;
    for (auto& v : f) v = uint8_t((s = s * 1103515245u + 12345u) >> 24);
    return f;
  };
  const auto slopes = [](int32_t w, int32_t h) {
    std::vector<uint8_t> f(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) f[size_t(y) * w + x] = uint8_t(40 + x / 3 + 2 * y + (x * y) % 3);
    return f;
  };
  const char* settings[] = {"PH_VD_K1=1\nPH_VD_K2=0\nPH_VD_R=1\n", "PH_VD_K1=0.5\nPH_VD_K2=0.3\nPH_VD_R=2.5\n",
                            "PH_VD_K1=-2\nPH_VD_K2=1.5\nPH_VD_R=-7\n", "PH_VD_K1=1024\nPH_VD_K2=-1024\nPH_VD_R=500000000\n",
                            "PH_VD_K1=0\nPH_VD_K2=1\nPH_VD_R=0\n", "PH_VD_K1=2000\nPH_VD_K2=0\nPH_VD_R=1\n"};
  for (int32_t w : {5, 19, 20, 21, 35, 36, 37, 52})
    for (int32_t h : {5, 6, 9})
      for (int32_t phase : {0, 1, 2, 3, 9})
        for (const char* keys : settings)
          for (int passes : {1, 2}) {
            IpStepContext s(w, h, Flat(w, h, 0), std::string(keys) + "PH_VD_iterate=" + std::to_string(passes) + "\n", phase);
            for (const auto& frame : {noise(w, h), bars(w, h), slopes(w, h)})
              ASSERT_EQ(s.RawLevelDiffering(frame, GradientSmoothRawReference, GradientSmoothRaw), "")
                  << w << "x" << h << " phase " << phase << " " << keys << passes << " passes";
          }
}

TEST(GradientSmoothRaw, PassesBordersAndDumps) {
  IpTempFolder dumps;
  setenv("QN_DUMP_DIR", dumps.Path().c_str(), 1);
  std::vector<uint8_t> f(320 * 240);
  for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t((i * 7919) % 251);
  IpStepContext s(320, 240, f, "PH_VD_iterate=2\n");
  GradientSmoothRaw(s.ctx);
  unsetenv("QN_DUMP_DIR");
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 320; ++x)
      if (y < 2 || y >= 238 || x < 2 || x >= 318) {
        ASSERT_EQ(s.raw[size_t(y) * 320 + x], f[size_t(y) * 320 + x]);
      }
  EXPECT_NE(s.raw, f);
  for (int p : {0, 1}) {
    std::ifstream in(dumps.File("VD_" + std::to_string(p) + ".BI8"), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.size(), 76800u);
    if (p == 1) {
      EXPECT_EQ(bytes, s.raw);
    }
  }
  struct stat st;
  EXPECT_NE(stat(dumps.File("VD_2.BI8").c_str(), &st), 0);
}

TEST(GradientSmoothRaw, NoDumpWithoutTheFolderSettingAndPassesAreBounded) {
  unsetenv("QN_DUMP_DIR");
  EXPECT_EQ(VdDumpFile(0), "");
  std::vector<uint8_t> f(64 * 48);
  for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t((i * 31) % 256);
  IpStepContext a(64, 48, f, "PH_VD_iterate=1000000\n");
  IpStepContext b(64, 48, f, "PH_VD_iterate=" + std::to_string(kMaxSmoothingPasses) + "\n");
  GradientSmoothRaw(a.ctx);
  GradientSmoothRaw(b.ctx);
  EXPECT_EQ(a.raw, b.raw);
  IpStepContext none(64, 48, f, "PH_VD_iterate=-3\n");
  GradientSmoothRaw(none.ctx);
  EXPECT_EQ(none.raw, f);
}
