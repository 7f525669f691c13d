// The edge-weighted means in row lanes give the pixel form's means (the cross means in method 5's
// order: north, west, east, south), and methods 5 to 7 with them
// give the site-at-a-time bytes, in every build the processor runs, for every layout, on frames
// whose interiors leave every remainder after two, four and eight lanes.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ip/demosaic/DemosaicEdgeWeighted.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/demosaic/DemosaicFamilies.h"
#include "tests/engine/ip/demosaic/DemosaicTestPlanes.h"

namespace {

// Sample tops: the work plane's 14 bits, and the whole 16 bits, whose means reach past the cap.
constexpr uint32_t kTops[] = {16383, 65535};

}  // namespace

TEST(EdgeWeightedRowForms, MeansAreThePixelFormsMeans) {
  // Interiors of 1 to 17 columns and 26, 27: every remainder after 2, 4 and 8 lanes, short spans
  // taken a column at a time, and spans of whole blocks.
  for (int32_t w = 7; w <= 33; ++w)
    for (uint32_t top : kTops) {
      const int32_t h = 7;
      const std::vector<uint16_t> plane = demosaictest::NoisyPlane(w, h, 77u + w, top);
      const uint16_t* row = plane.data() + 3 * w;
      std::vector<int32_t> hm0(w), vm0(w), dm0(w), cm0(w);
      for (int32_t x = 3; x < w - 3; ++x) {
        const uint16_t* c = row + x;
        hm0[x] = EdgeWeightedMean2(c[-1], c[1], c[-3], c[3]);
        vm0[x] = EdgeWeightedMean2(c[-w], c[w], c[-3 * w], c[3 * w]);
        dm0[x] = EdgeWeightedMean4(c[-w - 1], c[-w + 1], c[w - 1], c[w + 1], c[-3 * w - 3], c[-3 * w + 3],
                                   c[3 * w - 3], c[3 * w + 3]);
        cm0[x] = EdgeWeightedMean4(c[-w], c[-1], c[1], c[w], c[-3 * w], c[-3], c[3], c[3 * w]);
      }
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        ScopedCpuLimit limit(level);
        std::vector<int32_t> hm(w, -1), vm(w, -1), dm(w, -1), cm(w, -1);
        EdgeWeightedMeansRow(row, w, 3, w - 3, hm.data(), vm.data(), dm.data(), cm.data());
        for (int32_t x = 3; x < w - 3; ++x) {
          ASSERT_EQ(hm[x], hm0[x]) << CpuLevelName(level) << " width " << w << " top " << top << " column " << x;
          ASSERT_EQ(vm[x], vm0[x]) << CpuLevelName(level) << " width " << w << " top " << top << " column " << x;
          ASSERT_EQ(dm[x], dm0[x]) << CpuLevelName(level) << " width " << w << " top " << top << " column " << x;
          ASSERT_EQ(cm[x], cm0[x]) << CpuLevelName(level) << " width " << w << " top " << top << " column " << x;
        }
      }
    }
}

TEST(EdgeWeightedRowForms, MethodsGiveTheSiteAtATimeBytes) {
  // Frames below 7 columns or rows have no interior; the others leave interiors of 1 to 17 and 34
  // columns, with rows outside the interior above and below.
  const int32_t sizes[][2] = {{4, 4},  {6, 6},  {7, 7},  {8, 6},  {8, 8},  {9, 7},   {10, 9},  {11, 8},
                              {12, 10}, {13, 7}, {14, 12}, {15, 9}, {16, 8}, {17, 11}, {18, 7}, {19, 10},
                              {20, 13}, {21, 8}, {22, 9}, {23, 14}, {40, 12}};
  uint32_t seed = 901;
  for (int method = 5; method <= 7; ++method)
    for (const auto& size : sizes)
      for (uint32_t top : kTops) {
        const int32_t w = size[0], h = size[1];
        const std::vector<uint16_t> plane = demosaictest::NoisyPlane(w, h, seed++, top);
        for (int phase = 0; phase < 4; ++phase)
          for (int32_t topDown : {0, 1}) {
            std::vector<uint16_t> in = plane;
            std::vector<uint8_t> reference(size_t(w) * h * 3, 0x5A);
            DemosaicEdgeWeightedReference(method, phase, in.data(), w, h, topDown, reference.data());
            for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
              ScopedCpuLimit limit(level);
              in = plane;
              std::vector<uint8_t> out(reference.size(), 0x5A);
              Routine(method, phase)(in.data(), w, h, topDown, 0, out.data());
              ASSERT_EQ(out, reference) << "method " << method << " phase " << phase << " " << CpuLevelName(level)
                                        << " " << w << " x " << h << " top " << top << " top-down " << topDown;
            }
          }
      }
}
