// The interior pass of the threshold-based gradient methods in row loops gives the per-site
// pass's bytes in every build the processor runs: for each variant, layout and row order, under
// settings that reach every own-colour mode, the smooth-region rule, refined and plain sums and the
// change limit, on frames whose widths leave every remainder around the lanes' block and whose
// heights reach the damped grid rows.
#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "engine/ip/demosaic/ThresholdVngRows.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/demosaic/DemosaicTestPlanes.h"

namespace {

struct Settings {
  const char* what;
  DemosaicParams prm;  // K1, K2, R, NR, MS, FE, SR
};

const Settings kSettings[] = {
    {"defaults", {1.80, 0.20, 0, 1, 32767, 255, 0}},
    {"own sample kept, refined only when flat", {1.80, 0.20, 0, 0, 32767, 0, 0}},
    {"half-way own colour, offset limit", {1.00, 0.50, 50, 2, 32767, 2, 0}},
    {"mean kept within a change, smooth regions", {1.80, 0.20, 0, 3, 200, 3, 300}},
    {"mean kept only when unchanged", {1.50, 0.30, 10, 3, 0, 4, 0}},
    {"halved terms, negative offset", {1.20, 0.10, -20, 4, 100, 3, 0}},
    {"halved terms, refined by a negative factor", {2.50, 0.00, 5, 4, 32767, -1, 40}},
    {"unknown own-colour mode", {1.80, 0.20, 0, 7, 32767, 255, 0}},
    {"limit at the smallest gradient", {0.0, 0.0, 0, 1, 32767, 255, 0}},
    {"limit past every gradient", {1e12, 1e12, 0, 4, 32767, 1, 0}},
    {"limit past the integers' range, negative", {-1e12, 0.0, 0, 2, 32767, 2, 0}},
    {"limit not a number", {std::numeric_limits<double>::quiet_NaN(), 0.2, 0, 1, 32767, 255, 0}},
    {"unknown mode, refined always", {2.0, 0.0, 7, 7, 32767, 4, 0}},
};

const ThresholdVariant kVariants[] = {ThresholdVariant::kDamped, ThresholdVariant::kPlain,
                                      ThresholdVariant::kSmoothedAnchor};

// Every setting, variant, layout and row order on frames of the given sizes, each with samples up to
// 14 and to 16 bits.
void ExpectInteriorMatchesItsReference(const std::vector<std::pair<int32_t, int32_t>>& sizes, uint32_t seed) {
  for (const auto& [w, h] : sizes) {
    for (uint32_t top : {16383u, 65535u}) {
      const std::vector<uint16_t> plane = demosaictest::NoisyPlane(w, h, seed++, top);
      for (const Settings& settings : kSettings)
        for (ThresholdVariant variant : kVariants)
          for (int phase = 0; phase < 4; ++phase)
            for (int32_t topDown : {0, 1}) {
              std::vector<uint8_t> reference(size_t(w) * h * 3, 0x5A);
              ThresholdVngInteriorReference(plane.data(), w, h, topDown, phase, reference.data(), settings.prm,
                                            variant);
              for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
                ScopedCpuLimit limit(level);
                std::vector<uint8_t> image(reference.size(), 0x5A);
                ThresholdVngInteriorRows(plane.data(), w, h, topDown, phase, image.data(), settings.prm, variant);
                size_t first = 0;
                while (first < image.size() && image[first] == reference[first]) ++first;
                ASSERT_EQ(image, reference) << "first difference at byte " << first << ": " << w << "x" << h << " top " << top << " " << settings.what
                                            << " variant " << int(variant) << " phase " << phase << " topDown "
                                            << topDown << " " << CpuLevelName(level);
              }
            }
    }
  }
}

TEST(ThresholdVngRows, InteriorMatchesItsReference) {
  // Widths give 1 .. 3 lanes, and one either side of one and two whole blocks of 32 (rows hold
  // about half the width in each column parity); 21 rows reach the grid rows 16 and 17.
  // 18 to 20 and 31 to 33 also straddle the blocks of the row stores (eight pixel pairs) and of
  // the row splits (32 samples). Two rows run in one loop where that saves a block (72, 134) and
  // where it runs as many up to 640 wide (133, 640), not past that (674; wider rows below).
  ExpectInteriorMatchesItsReference({{5, 5},   {6, 7},   {7, 6},    {8, 5},    {9, 21},  {18, 5},  {19, 6},
                                     {20, 5},  {31, 6},  {32, 5},   {33, 7},   {66, 6},  {68, 21}, {69, 5},
                                     {70, 7},  {71, 6},  {72, 5},   {132, 5},  {133, 21}, {134, 6}, {136, 5},
                                     {640, 7}, {674, 6}},
                                    77);
}

// Rows past 640 columns go through the shared single-row pass. A suite of its own, so that the sanitizer
// build runs it beside the others.
TEST(ThresholdVngWideRows, InteriorMatchesItsReference) {
  ExpectInteriorMatchesItsReference({{675, 7}, {1280, 6}}, 123);
}

// A suite of its own too, for the same reason.
TEST(ThresholdVngNarrowRows, InteriorMatchesItsReferenceOnTallFrames) {
  // Narrow frames run several pairs of rows in one loop, up to 640 lanes: a 6-wide frame 71 pairs,
  // 20 wide 27, 66 wide 9, 160 and 161 wide 3, 318 and 320 wide one, as 640 wide. Heights end the
  // last run on every count of its pairs, with its last row paired or alone, in the first run and
  // from the third on, where the runs start over at the head of their ring of rows.
  struct Frame {
    int32_t width;
    std::vector<int32_t> heights;
  };
  const Frame frames[] = {
      {6, {5, 145, 146, 147, 431, 432}},
      {20, {57, 58, 59, 167, 277}},
      {66, {21, 22, 23, 59, 60, 95}},
      {160, {5, 6, 7, 9, 10, 17, 18, 19, 20, 21, 22, 45}},
      {161, {9, 17, 20, 21, 22}},
      {318, {8, 9, 16}},
      {320, {5, 6, 7, 8, 9, 29}},
      {640, {5, 6, 7, 8, 9, 10}},
  };
  const Settings* chosen[] = {&kSettings[0], &kSettings[5]};
  uint32_t seed = 901;
  for (const Frame& frame : frames)
    for (int32_t h : frame.heights) {
      const int32_t w = frame.width;
      const std::vector<uint16_t> plane = demosaictest::NoisyPlane(w, h, seed++, 16383);
      for (const Settings* settings : chosen)
        for (ThresholdVariant variant : {ThresholdVariant::kPlain, ThresholdVariant::kSmoothedAnchor})
          for (int phase = 0; phase < 4; ++phase) {
            const int32_t topDown = (phase + h) & 1;
            std::vector<uint8_t> reference(size_t(w) * h * 3, 0x5A);
            ThresholdVngInteriorReference(plane.data(), w, h, topDown, phase, reference.data(), settings->prm,
                                          variant);
            for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
              ScopedCpuLimit limit(level);
              std::vector<uint8_t> image(reference.size(), 0x5A);
              ThresholdVngInteriorRows(plane.data(), w, h, topDown, phase, image.data(), settings->prm, variant);
              size_t first = 0;
              while (first < image.size() && image[first] == reference[first]) ++first;
              ASSERT_EQ(image, reference) << "first difference at row " << first / (3 * w) << " column "
                                          << first % (3 * w) / 3 << ": " << w << "x" << h << " "
                                          << settings->what << " variant " << int(variant) << " phase " << phase
                                          << " " << CpuLevelName(level);
            }
          }
    }
}

}  // namespace
