// The bilinear and gradient passes of methods 1 and 11 in row loops give the per-site passes'
// bytes in every build the processor runs, for every layout, on frames whose widths leave every
// remainder after the widest lanes and whose heights leave every count of rows in the last batch
// of gradient rows, after none, one or two whole batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/ip/demosaic/DemosaicPatternWord.h"
#include "engine/ip/demosaic/VngLaneRows.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/demosaic/DemosaicTestPlanes.h"

namespace {

using fourchannel::FourChannelVng;

template <uint32_t Word>
void RowForm(FourChannelVng& m, const uint16_t* plane, uint16_t* scratch, bool farMeanEverywhere) {
  if (farMeanEverywhere)
    fourchannel::VngFillRows<Word, true>(m, plane, scratch);
  else
    fourchannel::VngFillRows<Word, false>(m, plane, scratch);
}

void RowFormOfPhase(int phase, FourChannelVng& m, const uint16_t* plane, uint16_t* scratch, bool far) {
  switch (phase) {
    case 0:
      return RowForm<kPatternWords[0]>(m, plane, scratch, far);
    case 1:
      return RowForm<kPatternWords[1]>(m, plane, scratch, far);
    case 2:
      return RowForm<kPatternWords[2]>(m, plane, scratch, far);
    default:
      return RowForm<kPatternWords[3]>(m, plane, scratch, far);
  }
}

}  // namespace

TEST(VngRowForms, GiveThePerSitePassesBytes) {
  // 34 to 36 and 67, 68 fill whole blocks of lanes in one parity or both; the others leave a remainder.
  // Heights 5 to 12 give a batch of gradient rows 1 to 8 rows; 13 and 21 leave one row after one or
  // two whole batches, 19 seven, and 20 none. 511 is the widest frame in batches, 512 the narrowest
  // a row at a time.
  const int32_t sizes[][2] = {{3, 3},   {4, 5},    {6, 6},    {7, 6},   {6, 7},   {9, 11},   {16, 10},
                              {21, 8},  {34, 6},   {35, 7},   {36, 9},  {37, 9},  {67, 6},   {68, 8},
                              {70, 7},  {131, 6},  {176, 12}, {37, 13}, {70, 19}, {21, 20},  {160, 21},
                              {511, 13}, {512, 13}, {515, 8}};
  uint32_t seed = 4242;
  for (const auto& size : sizes) {
    const int32_t w = size[0], h = size[1];
    const std::vector<uint16_t> plane = demosaictest::NoisyPlane(w, h, seed++);
    // Working rows left over from some other frame: every value is written before it is read.
    std::vector<uint16_t> scratch(fourchannel::VngFillScratchValues(w), 0xA5A5);
    for (int phase = 0; phase < 4; ++phase)
      for (bool far : {false, true}) {
        const size_t values = size_t(w) * h * fourchannel::kChannels;
        std::vector<uint16_t> reference(values), ring(size_t(3) * w * fourchannel::kChannels);
        FourChannelVng r(kPatternWords[phase], w, h, reference.data(), far);
        r.Load(plane.data());
        r.Bilinear();
        if (w >= 4) r.Gradients(ring.data());  // narrower frames have no gradient rows
        for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
          ScopedCpuLimit limit(level);
          std::vector<uint16_t> image(values);
          FourChannelVng m(kPatternWords[phase], w, h, image.data(), far);
          m.Load(plane.data());
          RowFormOfPhase(phase, m, plane.data(), scratch.data(), far);
          ASSERT_EQ(image, reference) << w << "x" << h << " phase " << phase << " far " << far << " "
                                      << CpuLevelName(level);
        }
      }
  }
}

namespace {

template <uint32_t Word>
void BytesOfWord(int32_t w, int32_t h, const uint16_t* plane, uint16_t* scratch, bool far, int32_t topDown, bool simd,
                 uint8_t* out) {
  fourchannel::BgrSink sink(out, w, h, topDown, simd);
  if (far)
    fourchannel::VngFillRowsTo<Word, true>(w, h, plane, scratch, sink);
  else
    fourchannel::VngFillRowsTo<Word, false>(w, h, plane, scratch, sink);
}

void BytesOfPhase(int phase, int32_t w, int32_t h, const uint16_t* plane, uint16_t* scratch, bool far, int32_t topDown,
                  bool simd, uint8_t* out) {
  switch (phase) {
    case 0:
      return BytesOfWord<kPatternWords[0]>(w, h, plane, scratch, far, topDown, simd, out);
    case 1:
      return BytesOfWord<kPatternWords[1]>(w, h, plane, scratch, far, topDown, simd, out);
    case 2:
      return BytesOfWord<kPatternWords[2]>(w, h, plane, scratch, far, topDown, simd, out);
    default:
      return BytesOfWord<kPatternWords[3]>(w, h, plane, scratch, far, topDown, simd, out);
  }
}

}  // namespace

// Rows written straight to the output bytes give the bytes of the four-channel image after the
// outer ring's copy, in both row orders; samples above 14 bits keep their truncated byte.
TEST(VngRowForms, WriteTheBytesOfTheImageAfterItsBorderCopy) {
  // 20, 36 and 52 wide interleave whole blocks of 16 columns; the others overlap the last block.
  // Heights 13, 19 and 20 end on a batch of gradient rows after whole ones; 511 and 512 wide, the
  // widest frame in batches and the narrowest a row at a time.
  const int32_t sizes[][2] = {{6, 6},   {7, 6},   {6, 7},    {9, 11},  {20, 6},  {21, 8},   {23, 6},
                              {36, 9},  {37, 9},  {52, 6},   {70, 7},  {131, 6}, {176, 12}, {37, 13},
                              {70, 19}, {160, 20}, {511, 13}, {512, 13}};
  uint32_t seed = 99;
  for (const auto& size : sizes) {
    const int32_t w = size[0], h = size[1];
    std::vector<uint16_t> plane = demosaictest::NoisyPlane(w, h, seed++);
    plane[size_t(w) + 1] = 65535;      // an own colour the bilinear rows keep
    plane[size_t(w) * 3 + 4] = 65535;  // and one of a gradient row
    std::vector<uint16_t> scratch(fourchannel::VngFillScratchValues(w), 0xA5A5);
    for (int phase = 0; phase < 4; ++phase)
      for (bool far : {false, true})
        for (int32_t topDown : {0, 1}) {
          std::vector<uint16_t> image(size_t(w) * h * fourchannel::kChannels), ring(size_t(3) * w * 4);
          FourChannelVng r(kPatternWords[phase], w, h, image.data(), far);
          r.Load(plane.data());
          r.Bilinear();
          r.Gradients(ring.data());
          r.BorderFill();
          std::vector<uint8_t> reference(size_t(w) * h * 3);
          r.Store(topDown, reference.data());
          for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
            ScopedCpuLimit limit(level);
            for (bool simd : {false, true}) {
              if (simd && !HasAvx2()) continue;
              std::vector<uint8_t> out(reference.size(), 0xA5);
              BytesOfPhase(phase, w, h, plane.data(), scratch.data(), far, topDown, simd, out.data());
              ASSERT_EQ(out, reference) << w << "x" << h << " phase " << phase << " far " << far << " topDown "
                                        << topDown << " " << CpuLevelName(level) << " simd " << simd;
            }
          }
        }
  }
}

// The four-pixel store, and its 16-pixel steps on AVX-512 processors, give Store's bytes in both row
// orders, for values of all 16 bits, at widths on both sides of their steps, in every build the
// processor runs.
TEST(VngRowForms, StoreFourPixelsAtATimeWithTheSameBytes) {
  uint32_t seed = 5;
  for (int32_t w : {1, 5, 6, 7, 9, 10, 15, 16, 17, 21, 22, 31, 32, 33, 47, 48, 49, 70}) {
    const int32_t h = 3;
    std::vector<uint16_t> image(size_t(w) * h * fourchannel::kChannels);
    for (auto& v : image) v = uint16_t((seed = seed * 1103515245u + 12345u) >> 16);
    FourChannelVng m(kPatternWords[0], w, h, image.data(), false);
    for (int32_t topDown : {0, 1}) {
      std::vector<uint8_t> reference(size_t(w) * h * 3), out(reference.size(), 0xA5);
      m.Store(topDown, reference.data());
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        ScopedCpuLimit cpu(level);
        for (bool simd : {false, true}) {
          if (simd && !HasAvx2()) continue;
          std::fill(out.begin(), out.end(), 0xA5);
          fourchannel::StoreBgr(m, topDown, out.data(), simd);
          ASSERT_EQ(out, reference) << w << " topDown " << topDown << " simd " << simd << " " << CpuLevelName(level);
        }
      }
    }
  }
}
