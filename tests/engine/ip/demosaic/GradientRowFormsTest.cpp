// The row forms of methods 0 and 3 give their per-site forms' bytes in every build the processor
// runs, for every layout and both row orders, on frames from three sites a side up to widths that
// leave every remainder around the vector widths of each build, from noise with both extremes
// (clamps, and samples past 14 bits that wrap in a byte), flat blocks (equal gradients) and
// gentle slopes (ties between directions).
#include <gtest/gtest.h>

#include <vector>

#include "engine/ip/demosaic/GradientCorrectedRows.h"
#include "engine/ip/demosaic/MultiDirectionRows.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/demosaic/DemosaicTestPlanes.h"

namespace {

const int32_t kSizes[][2] = {{3, 3},  {4, 3},  {3, 4},  {5, 5},  {6, 4},  {7, 6},  {8, 5},   {17, 5},
                             {18, 6}, {19, 7}, {20, 4}, {33, 5}, {34, 6}, {35, 5}, {36, 7},  {65, 5},
                             {66, 6}, {67, 4}, {68, 5}, {69, 6}, {70, 9}, {131, 5}, {262, 7}, {64, 48}};

using RowForm = void (*)(const uint16_t*, int32_t, int32_t, int32_t, int, uint8_t*);

void ExpectThePerSiteBytes(RowForm rows, RowForm perSite) {
  for (const auto& size : kSizes) {
    const int32_t w = size[0], h = size[1];
    for (uint32_t top : {16383u, 65535u})
      for (int phase = 0; phase < 4; ++phase)
        for (int32_t topDown = 0; topDown < 2; ++topDown) {
          const std::vector<uint16_t> plane = demosaictest::PatchPlane(w, h, uint32_t(w * 131 + h * 7 + phase), top, 5);
          std::vector<uint8_t> reference(size_t(w) * h * 3, 0x5A);
          perSite(plane.data(), w, h, topDown, phase, reference.data());
          for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
            ScopedCpuLimit cpu(level);
            std::vector<uint8_t> image(reference.size(), 0xA5);
            rows(plane.data(), w, h, topDown, phase, image.data());
            size_t first = 0;
            while (first < image.size() && image[first] == reference[first]) ++first;
            ASSERT_EQ(image, reference) << "first difference at byte " << first << ": " << w << "x" << h
                                        << " top " << top << " phase " << phase << " topDown " << topDown << " "
                                        << CpuLevelName(level);
          }
        }
  }
}

TEST(GradientCorrectedRows, GiveThePerSiteBytes) {
  ExpectThePerSiteBytes(GradientCorrectedRows, GradientCorrectedReference);
}

TEST(MultiDirectionRows, GiveThePerSiteBytes) { ExpectThePerSiteBytes(MultiDirectionRows, MultiDirectionReference); }

}  // namespace
