// Method 10's pre-smoothing by anti-diagonals gives the row-order pass's samples in every build the
// processor runs: on every layout, under every own-colour mode and limits at and past their
// extremes, on frames whose heights fall either side of the lanes' band of 32 rows and whose widths
// run from one interior column up.
#include <gtest/gtest.h>

#include <limits>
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

}  // namespace
