// The row forms of methods 8, 9 and 13 give their per-site forms' bytes in every build the
// processor runs, for every layout and both row orders, on frames whose widths leave every
// remainder around the lane blocks of each build (8, 16 and 32 lanes a parity, run in whole
// blocks of 32) and around the blocks of the row splits and stores, from noise with both extremes
// (clamps), flat blocks (no direction selected, equal gradients), gentle slopes (ties at the
// direction limits) and stripes of both extremes (the largest gradients, the smallest weights).
#include <gtest/gtest.h>

#include <vector>

#include "engine/ip/demosaic/DemosaicEightDirection.h"
#include "engine/ip/demosaic/DemosaicParams.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/demosaic/DemosaicTestPlanes.h"

namespace {

using Routine = void (*)(uint16_t*, int32_t, int32_t, int32_t, int32_t, uint8_t*);
struct Method {
  int number;
  Routine routines[4];
};
const Method kMethods[] = {
    {8, {DemosaicM8_RGGB, DemosaicM8_GRBG, DemosaicM8_BGGR, DemosaicM8_GBRG}},
    {9, {DemosaicM9_RGGB, DemosaicM9_GRBG, DemosaicM9_BGGR, DemosaicM9_GBRG}},
    {13, {DemosaicM13_RGGB, DemosaicM13_GRBG, DemosaicM13_BGGR, DemosaicM13_GBRG}},
};

// Lanes a parity are (width - 3) / 2 and (width - 4) / 2: 5 and 6 give none or one, 20 to 23
// straddle 8, 36 to 39 16, 68 to 71 32 and 131 to 134 64 (the blocks of 32 lanes); 262 leaves
// a remainder after several blocks. Where it saves a block, two rows run as one (the narrow
// widths, 160 and 161; 33 and 161 end one of them on a block's end), and where it runs as many
// up to 640 wide (133, 640; 674 runs as many past that, single), an odd row count leaving one
// alone. The rows are split 32 samples at a time (31 to 33, 64) and stored 8 pixel pairs at
// a time (18 and 19 have 7).
const int32_t kSizes[][2] = {{5, 5},   {6, 5},   {7, 8},   {8, 6},    {18, 6},  {19, 7},  {20, 7},  {21, 6},
                             {22, 9},  {23, 8},  {31, 6},  {32, 7},   {33, 6},  {36, 6},  {37, 7},  {38, 6},
                             {39, 9},  {68, 7},  {69, 6},  {70, 8},   {71, 7},  {131, 7}, {132, 6}, {133, 10},
                             {134, 6}, {160, 7}, {161, 8}, {262, 9}, {64, 48}, {640, 7}, {674, 6}};

}  // namespace

TEST(EightDirectionRows, GiveThePerSiteBytes) {
  for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
    ScopedCpuLimit cpu(level);
    for (const Method& method : kMethods)
      for (const auto& size : kSizes)
        for (uint16_t top : {uint16_t(16383), uint16_t(65535)}) {
          const int32_t w = size[0], h = size[1];
          for (int phase = 0; phase < 4; ++phase)
            for (int32_t topDown = 0; topDown < 2; ++topDown) {
              const std::vector<uint16_t> source = demosaictest::PatchPlane(w, h, uint32_t(w * 131 + h * 7 + phase), top);
              std::vector<uint16_t> plane = source, reference = source;
              std::vector<uint8_t> rows(size_t(w) * h * 3, 0xA5), perSite(size_t(w) * h * 3, 0x5A);
              method.routines[phase](plane.data(), w, h, topDown, 0, rows.data());
              EightDirectionPerSite(method.number, reference.data(), w, h, topDown, phase, perSite.data());
              ASSERT_EQ(rows, perSite) << "method " << method.number << " " << w << "x" << h << " phase " << phase
                                       << " topDown " << topDown << " top " << top << " " << CpuLevelName(level);
              ASSERT_EQ(plane, source) << "the plane is read only";
            }
        }
  }
}
