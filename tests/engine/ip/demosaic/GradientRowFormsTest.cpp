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

namespace {

std::vector<uint16_t> TestPlane(int32_t w, int32_t h, uint32_t seed, uint32_t top) {
  std::vector<uint16_t> plane(size_t(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t v = seed >> 15;
      uint16_t s;
      switch ((x / 5 + y / 5) % 4) {
        case 0: s = 6000; break;                                      // flat
        case 1: s = uint16_t(4000 + 5 * x + 3 * y + (v & 3)); break;  // slope
        default: s = uint16_t(v % 7 == 0 ? 0 : v % 7 == 1 ? top : v % (top + 1));  // noise
      }
      plane[size_t(y) * w + x] = s;
    }
  return plane;
}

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
          const std::vector<uint16_t> plane = TestPlane(w, h, uint32_t(w * 131 + h * 7 + phase), top);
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
