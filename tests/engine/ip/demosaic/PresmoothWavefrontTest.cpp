// Method 10's pre-smoothing by anti-diagonals gives the row-order pass's samples in every build the
// processor runs: on every layout, under every own-colour mode and limits at and past their
// extremes, on frames whose heights fall either side of the lanes' band of 32 rows and whose widths
// run from one interior column up; and on every height up to two bands and a few rows more, where
// each band's last rows, the eight-row blocks the band moves by and the steps at its two ends meet
// narrow rows; and where one band's last steps are the next band's first, on widths either side of
// the least room the bands are held apart by, and on frames wide enough to be held a few bands at
// a time.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/ip/demosaic/PresmoothWavefront.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/demosaic/DemosaicTestPlanes.h"

namespace {

struct Settings {
  const char* what;
  DemosaicParams prm;  // K1, K2, R, NR, MS, FE, SR
};

const Settings kSettings[] = {
    {"defaults", {1.80, 0.20, 0, 1, 32767, 255, 0}},
    {"half-way own colour, offset limit", {1.00, 0.50, 50, 2, 32767, 2, 0}},
    {"mean kept within a change", {1.80, 0.20, 0, 3, 200, 3, 300}},
    {"mean kept only when unchanged", {1.50, 0.30, 10, 3, 0, 4, 0}},
    {"halved terms, negative offset", {1.20, 0.10, -20, 4, 100, 3, 0}},
    {"halved terms, change limit negative", {1.80, 0.20, 0, 4, -5, 255, 0}},
    {"own sample kept", {1.80, 0.20, 0, 0, 32767, 255, 0}},
    {"unknown own-colour mode", {1.80, 0.20, 0, 7, 32767, 255, 0}},
    {"limit at the smallest gradient", {0.0, 0.0, 0, 1, 32767, 255, 0}},
    {"limit past every gradient", {1e12, 1e12, 0, 4, 32767, 1, 0}},
    {"limit past the integers' range, negative", {-1e12, 0.0, 0, 2, 32767, 2, 0}},
    {"limit infinite", {std::numeric_limits<double>::infinity(), 0.0, 0, 3, 32767, 2, 0}},
    {"limit not a number", {std::numeric_limits<double>::quiet_NaN(), 0.2, 0, 1, 32767, 255, 0}},
    {"largest offset", {0.0, 0.0, std::numeric_limits<int32_t>::max(), 1, 32767, 255, 0}},
    {"smallest offset", {1.8, 0.2, std::numeric_limits<int32_t>::min(), 2, 32767, 255, 0}},
};

TEST(PresmoothWavefront, MatchesItsReference) {
  // Heights put 1 .. 3 rows in a band, one either side of one and two whole bands of 32 interior
  // rows, and more; widths from one interior column to several hundred.
  const int32_t sizes[][2] = {{5, 5},  {6, 7},   {7, 6},   {9, 35},  {5, 36}, {8, 37},  {13, 36},
                              {40, 67}, {41, 68}, {42, 69}, {11, 101}, {97, 40}, {300, 9}};
  uint32_t seed = 11;
  for (const auto& size : sizes) {
    const int32_t w = size[0], h = size[1];
    for (uint32_t top : {16383u, 65535u}) {
      const std::vector<uint16_t> plane = demosaictest::NoisyPlane(w, h, seed++, top);
      for (const Settings& settings : kSettings)
        for (int phase = 0; phase < 4; ++phase) {
          std::vector<uint16_t> reference = plane;
          PresmoothPlaneReference(reference.data(), w, h, phase, settings.prm);
          for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
            ScopedCpuLimit limit(level);
            std::vector<uint16_t> smoothed = plane;
            PresmoothPlane(smoothed.data(), w, h, phase, settings.prm);
            size_t first = 0;
            while (first < smoothed.size() && smoothed[first] == reference[first]) ++first;
            ASSERT_EQ(smoothed, reference) << "first difference at (" << first % w << ", " << first / w << "): " << w
                                           << "x" << h << " top " << top << " " << settings.what << " phase "
                                           << phase << " " << CpuLevelName(level);
          }
        }
    }
  }
}

// The first frame size whose smoothed plane differs from the reference's, or "" when none does.
std::string FirstMismatch(int32_t w, int32_t h, uint32_t seed, const DemosaicParams& prm, int phase) {
  const std::vector<uint16_t> plane = demosaictest::NoisyPlane(w, h, seed, 16383);
  std::vector<uint16_t> reference = plane;
  PresmoothPlaneReference(reference.data(), w, h, phase, prm);
  for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
    ScopedCpuLimit limit(level);
    std::vector<uint16_t> smoothed = plane;
    PresmoothPlane(smoothed.data(), w, h, phase, prm);
    if (smoothed == reference) continue;
    size_t first = 0;
    while (smoothed[first] == reference[first]) ++first;
    return std::to_string(w) + "x" + std::to_string(h) + " phase " + std::to_string(phase) + " mode " +
           std::to_string(prm.PH_CI_NR) + " " + CpuLevelName(level) + ": first difference at (" +
           std::to_string(first % w) + ", " + std::to_string(first / w) + ")";
  }
  return "";
}

TEST(PresmoothWavefront, MatchesItsReferenceAtEveryBandRemainder) {
  // Heights 1 .. 70: no interior row, then every count of rows in a last band of 32, twice over.
  // Widths: up to a few interior columns, either side of the eight-column blocks the band moves
  // by, and either side of the 96 steps a band's last row trails its first by, where a row's
  // steps no longer all have both ends of the band in them.
  const int32_t widths[] = {5, 6, 7, 8, 9, 12, 13, 16, 17, 33, 40, 99, 100};
  // One setting of each own-colour mode, turned against the layouts from height to height.
  const DemosaicParams modes[] = {kSettings[0].prm, kSettings[1].prm, kSettings[2].prm, kSettings[4].prm};
  uint32_t seed = 101;
  for (int32_t w : widths)
    for (int32_t h = 1; h <= 70; ++h, ++seed)
      for (int phase = 0; phase < 4; ++phase) {
        const std::string mismatch = FirstMismatch(w, h, seed, modes[(phase + h) % 4], phase);
        ASSERT_EQ(mismatch, "");
      }
}

TEST(PresmoothWavefront, MatchesItsReferenceWhereBandsOverlap) {
  // One band's last steps are the next band's first, the bands held at least a row's width apart
  // and at least 3 x 32 + 9 columns: the steps from a band's last rows rewriting a sample to the
  // next band's first row reading it. Widths either side of that least room (odd ones too, held a
  // column further apart) and a camera frame's width; heights from one band and a row to two whole
  // bands and more, so that the last band ends on every row of its 32, on every layout.
  const int32_t widths[] = {101, 104, 105, 106, 107, 108, 161};
  const DemosaicParams modes[] = {kSettings[0].prm, kSettings[1].prm, kSettings[2].prm, kSettings[4].prm};
  uint32_t seed = 701;
  for (int32_t w : widths)
    for (int32_t h = 37; h <= 70; ++h, ++seed)
      for (int phase = 0; phase < 4; ++phase) {
        const std::string mismatch = FirstMismatch(w, h, seed, modes[(phase + h + w) % 4], phase);
        ASSERT_EQ(mismatch, "");
      }
  // Wide frames are held a few bands at a time: the rows where one such group ends and the next
  // begins, with the group's last band whole or short.
  for (int32_t h : {134, 166, 131})
    for (int phase = 0; phase < 4; ++phase) {
      const std::string mismatch = FirstMismatch(1280, h, seed++, modes[phase], phase);
      ASSERT_EQ(mismatch, "");
    }
}

}  // namespace
