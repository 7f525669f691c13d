// Pins the exact output bytes of the colour pipeline: a fixed pseudo-random frame, compressed the
// way the camera sends it, goes through every stage under non-neutral settings, and the hash of
// what comes out must not move when the stages are reworked for speed. These hashes only guard
// against change; what the stages must give is held by ColourPipelineValuesTest.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "driver/CameraDevice.h"
#include "sim/camera/FrameEncoder.h"
#include "tests/engine/CpuLevels.h"

namespace {

uint64_t Fnv1a(uint64_t h, const uint8_t* data, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
  return h;
}

std::vector<uint8_t> Plane(int w, int h, uint32_t seed) {
  std::vector<uint8_t> plane(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      int noise = int(seed >> 26) - 32;
      int base = (x * 255) / w / 2 + (y * 255) / h / 3 + ((x / 37 + y / 29) & 1) * 60;
      int v = base + noise + ((seed >> 9) % 97 == 0 ? 150 : 0);  // a few hot pixels
      plane[size_t(y) * w + x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  return plane;
}

std::vector<uint8_t> Frame(const std::vector<uint8_t>& plane, int w, int h, int phase, int quality) {
  std::vector<uint8_t> payload = FrameEncoder::encode(plane.data(), w, h, phase, quality);
  std::vector<uint8_t> frame((16 + payload.size() + 511) / 512 * 512, 0);
  frame[0] = 'Q';
  frame[1] = 'N';
  frame[4] = uint8_t(h / 8);
  frame[5] = uint8_t(w / 8);
  size_t units = (payload.size() + 511) / 512;
  frame[6] = uint8_t(units >> 8);
  frame[7] = uint8_t(units);
  frame[11] = uint8_t(phase);
  frame[13] = uint8_t(quality);
  std::copy(payload.begin(), payload.end(), frame.begin() + 16);
  return frame;
}

// The plane as the camera sends it without compression.
std::vector<uint8_t> UncompressedFrame(const std::vector<uint8_t>& plane, int w, int h, int phase) {
  std::vector<uint8_t> raw(16 + plane.size(), 0);
  raw[0] = 'Q';
  raw[1] = 'N';
  raw[2] = 0x80;
  raw[4] = uint8_t(h / 8);
  raw[5] = uint8_t(w / 8);
  raw[11] = uint8_t(phase);
  std::copy(plane.begin(), plane.end(), raw.begin() + 16);
  return raw;
}

void SetWhiteBalanceLimits(qn7310c::Pipeline& p) {
  p.wbRMin = 40;
  p.wbRMax = 110;
  p.wbBMin = 35;
  p.wbBMax = 120;
  p.awbWhiteRange = 120;
  p.awbDebug = 0;
}

struct Case {
  int phase, brightness, contrast, hue, saturation, sharpness, gamma, rGain, gGain, bGain, badPix, whiteBalance;
  int shadow, midtone, highlight;
  bool scaled;
};

uint64_t NonNeutralOutputHash();

TEST(ColourPipeline, OutputBytesStayTheSameUnderNonNeutralSettings) {
  for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
    ScopedCpuLimit limit(level);
    EXPECT_EQ(NonNeutralOutputHash(), 0xff4c08335fdabfe7ull) << CpuLevelName(level) << std::hex;
  }
}

uint64_t NonNeutralOutputHash() {
  const Case cases[] = {
      {0, 10, 70, 20, 80, 12, 5, 140, 120, 150, 20, 1, 5, 120, 240, false},
      {1, -20, 50, -45, 40, 0, 11, 128, 128, 100, 0, 1, 0, 128, 255, false},
      {2, 0, 64, 170, 64, 20, 0, 160, 128, 128, 8, 0, 20, 100, 200, false},
      {3, 35, 90, 300, 120, 6, 1, 110, 135, 128, 35, 1, 10, 140, 250, true},
  };
  uint64_t hash = 0xcbf29ce484222325ull;
  auto d = std::make_unique<qn7310c::CameraDevice>();
  std::vector<uint8_t> bayer(qn7310c::kPlaneBytes), scale(qn7310c::kScaleBytes);
  d->bayerPlane = bayer.data();
  d->scaleBuffer = scale.data();
  uint32_t seed = 2024;
  for (const Case& c : cases) {
    qn7310c::Pipeline& p = d->pipe;
    p.brightness = c.brightness;
    p.contrast = c.contrast;
    p.hue = c.hue;
    p.saturation = c.saturation;
    p.sharpness = c.sharpness;
    p.gamma = c.gamma;
    p.rGain = c.rGain;
    p.gGain = c.gGain;
    p.bGain = c.bGain;
    p.badPixThreshold = c.badPix;
    p.whiteBalance = c.whiteBalance;
    SetWhiteBalanceLimits(p);
    p.currentR = 64;
    p.currentB = 64;
    qn7310c::BuildToneTable(p.tone, c.shadow, c.midtone, c.highlight);
    const int w = 640, h = 480;
    std::vector<uint8_t> plane = Plane(w, h, seed += 77);
    std::vector<uint8_t> frame = Frame(plane, w, h, c.phase, 50);
    if (c.scaled) {
      std::vector<uint8_t> out(size_t(w / 2) * (h / 2) * 3);
      EXPECT_EQ(qn7310c::ProcessRawFrame(d.get(), frame.data(), ULONG(frame.size()), scale.data(), qn7310c::kScaleBytes,
                                         w, h),
                STATUS_SUCCESS);
      qn7310c::ScaleDown(scale.data(), w, h, out.data(), w / 2, h / 2);
      if (p.gamma) qn7310c::ApplyGainsGamma(d.get(), out.data(), w / 2, h / 2);
      hash = Fnv1a(hash, out.data(), out.size());
    } else {
      std::vector<uint8_t> out(size_t(w) * h * 3);
      EXPECT_EQ(
          qn7310c::ProcessRawFrame(d.get(), frame.data(), ULONG(frame.size()), out.data(), ULONG(out.size()), w, h),
          STATUS_SUCCESS);
      if (p.gamma) qn7310c::ApplyGainsGamma(d.get(), out.data(), w, h);
      hash = Fnv1a(hash, out.data(), out.size());
    }
    uint8_t wb[2] = {uint8_t(p.currentR), uint8_t(p.currentB)};
    hash = Fnv1a(hash, wb, 2);
  }
  // The uncompressed path: demosaic alone.
  std::vector<uint8_t> plane = Plane(640, 480, 99);
  for (int phase = 0; phase < 4; ++phase) {
    std::vector<uint8_t> out(640 * 480 * 3);
    qn7310c::DemosaicBilinear(plane.data(), 640, 480, phase, out.data());
    hash = Fnv1a(hash, out.data(), out.size());
  }
  return hash;
}

// Every frame size the driver offers, through the same hook the stream calls: direct and scaled
// paths, the sensors that switch stages on and off, gamma and sharpness on and off, and a frame
// sent uncompressed.
uint64_t DeliveredFramesHash();

TEST(ColourPipeline, DeliveredFramesOfEverySizeStayTheSame) {
  for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
    ScopedCpuLimit limit(level);
    EXPECT_EQ(DeliveredFramesHash(), 0x863cd3ab7e352974ull) << CpuLevelName(level) << std::hex;
  }
}

uint64_t DeliveredFramesHash() {
  struct Delivery {
    int w, h, phase, quality, chip, sensor, gamma, sharpness, badPix, whiteBalance;
    bool qvgaByVga, uncompressed;
  } const frames[] = {
      {640, 480, 0, 50, 0, 0, 5, 12, 20, 1, false, false},  {640, 480, 1, 75, 1, 2, 0, 0, 0, 1, false, false},
      {640, 480, 2, 30, 1, 1, 8, 0, 8, 1, false, false},    {640, 480, 3, 50, 0, 0, 0, 9, 0, 0, false, true},
      {320, 240, 3, 50, 0, 0, 3, 6, 15, 1, false, false},   {320, 240, 0, 75, 1, 2, 0, 0, 0, 1, false, false},
      {320, 240, 1, 50, 0, 0, 12, 4, 0, 1, true, false},    {320, 240, 2, 60, 1, 2, 1, 0, 30, 1, true, false},
      {160, 120, 2, 50, 0, 0, 6, 10, 10, 1, false, false},  {160, 120, 1, 90, 1, 2, 0, 0, 0, 0, false, false},
      {352, 288, 0, 50, 2, 1, 4, 8, 12, 1, false, false},   {176, 144, 3, 75, 2, 1, 0, 0, 0, 1, false, false},
  };
  uint64_t hash = 0xcbf29ce484222325ull;
  auto d = std::make_unique<qn7310c::CameraDevice>();
  std::vector<uint8_t> bayer(qn7310c::kPlaneBytes), scale(qn7310c::kScaleBytes);
  d->bayerPlane = bayer.data();
  d->scaleBuffer = scale.data();
  d->frameProcessing = true;
  uint32_t seed = 77;
  for (const Delivery& f : frames) {
    SCOPED_TRACE(testing::Message() << f.w << "x" << f.h << " phase " << f.phase);
    qn7310c::gChipVariant = f.chip;
    qn7310c::gSensorIndex = f.sensor;
    qn7310c::Pipeline& p = d->pipe;
    p.brightness = 5;
    p.contrast = 72;
    p.hue = 15;
    p.saturation = 90;
    p.sharpness = f.sharpness;
    p.gamma = f.gamma;
    p.rGain = 135;
    p.gGain = 128;
    p.bGain = 120;
    p.badPixThreshold = f.badPix;
    p.whiteBalance = f.whiteBalance;
    SetWhiteBalanceLimits(p);
    p.qvgaByVga = f.qvgaByVga;
    p.currentR = 64;
    p.currentB = 64;
    qn7310c::BuildToneTable(p.tone, 8, 125, 245);
    d->width = f.w;
    d->height = f.h;
    // The camera sends twice the size for the frames the driver scales down.
    const bool scaled = f.w == 160 || (f.w == 320 && f.qvgaByVga);
    const int cw = scaled ? 2 * f.w : f.w, ch = scaled ? 2 * f.h : f.h;
    std::vector<uint8_t> plane = Plane(cw, ch, seed += 101);
    std::vector<uint8_t> raw;
    if (f.uncompressed) {
      raw = UncompressedFrame(plane, cw, ch, f.phase);
    } else {
      raw = Frame(plane, cw, ch, f.phase, f.quality);
    }
    std::vector<uint8_t> client(size_t(f.w) * f.h * 3, 0x5A);
    ULONG produced = 0;
    EXPECT_EQ(qn7310c::kCameraHooks.ProcessFrame(nullptr, d.get(), client.data(), ULONG(client.size()), raw.data(),
                                                 ULONG(raw.size()), 1, &produced),
              STATUS_SUCCESS);
    EXPECT_EQ(produced, client.size());
    hash = Fnv1a(hash, client.data(), client.size());
    uint8_t wb[2] = {uint8_t(p.currentR), uint8_t(p.currentB)};
    hash = Fnv1a(hash, wb, 2);
  }
  qn7310c::gChipVariant = 0;
  qn7310c::gSensorIndex = 0;
  return hash;
}

// The demosaic's row loops, the first and last rows included, give the per-pixel bytes for every
// phase on frames from 1 x 1 up, odd and even, under every CPU build: widths below, at and just
// past one block of 32 inner pixels, and ones that end on a partial block.
TEST(ColourPipeline, DemosaicRowsMatchThePerPixelForm) {
  const int sizes[][2] = {{1, 1},  {2, 1},  {1, 3},   {3, 1},  {3, 2},   {2, 5},    {4, 4},
                          {5, 3},  {7, 6},  {9, 7},   {33, 4}, {34, 3},  {35, 5},   {36, 4},
                          {65, 3}, {66, 4}, {64, 48}, {97, 5}, {100, 6}, {161, 121}};
  for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
    ScopedCpuLimit limit(level);
    SCOPED_TRACE(CpuLevelName(level));
    for (const auto& size : sizes) {
      const int w = size[0], h = size[1];
      const std::vector<uint8_t> plane = Plane(w, h, uint32_t(w * 131 + h));
      for (int phase = 0; phase < 4; ++phase) {
        std::vector<uint8_t> rows(size_t(w) * h * 3, 0xAA), pixels(rows.size(), 0x55);
        long long sums[3] = {0, 0, 0};
        qn7310c::DemosaicBilinear(plane.data(), w, h, phase, rows.data(), sums);
        qn7310c::DemosaicBilinearReference(plane.data(), w, h, phase, pixels.data());
        ASSERT_EQ(rows, pixels) << w << "x" << h << " phase " << phase;
        long long expected[3] = {0, 0, 0};
        for (size_t i = 0; i < pixels.size(); ++i) expected[i % 3] += pixels[i];
        EXPECT_EQ(std::vector<long long>(sums, sums + 3), std::vector<long long>(expected, expected + 3));
      }
    }
  }
}

// The colour transform's lane form gives the per-pixel bytes: widths below, at and past whole
// blocks of 64 pixels, under settings whose coefficients take the packed lookups and ones too
// large for them (contrast 2000, saturation 1500).
TEST(ColourPipeline, TransformLanesMatchThePerPixelForm) {
  struct Settings {
    int brightness, contrast, hue, saturation;
  } const settings[] = {
      {60, 75, 0, 80}, {-20, 50, -45, 40}, {35, 90, 300, 120}, {0, 2000, 10, 64}, {100, 300, 170, 1500}};
  const int widths[] = {1, 5, 63, 64, 65, 127, 128, 130, 640};
  auto d = std::make_unique<qn7310c::CameraDevice>();
  qn7310c::Pipeline& p = d->pipe;
  qn7310c::BuildToneTable(p.tone, 8, 125, 245);
  uint32_t seed = 5;
  for (const Settings& s : settings)
    for (int w : widths) {
      SCOPED_TRACE(testing::Message() << "width " << w << " contrast " << s.contrast << " saturation " << s.saturation);
      p.brightness = s.brightness;
      p.contrast = s.contrast;
      p.hue = s.hue;
      p.saturation = s.saturation;
      const int h = 3;
      std::vector<uint8_t> image(size_t(w) * h * 3);
      for (uint8_t& v : image) v = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
      std::vector<uint8_t> reference = image;
      {
        ScopedCpuLimit baseline(CpuLevel::kSse2);
        qn7310c::ColourTransform(d.get(), reference.data(), w, h);
      }
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        ScopedCpuLimit limit(level);
        std::vector<uint8_t> out = image;
        qn7310c::ColourTransform(d.get(), out.data(), w, h);
        EXPECT_EQ(out, reference) << CpuLevelName(level);
      }
    }
}

// The green filter's lane form, bands of rows side by side, gives the row form's bytes: bands cut
// short by the frame's height, narrow and wide rows, and strengths up to where the lanes end.
TEST(ColourPipeline, GreenFilterLanesMatchTheRowForm) {
  const int sizes[][2] = {{8, 8}, {24, 16}, {72, 24}, {640, 40}, {1032, 8}};
  const int strengths[] = {1, 3, 19, 35, 36};
  auto d = std::make_unique<qn7310c::CameraDevice>();
  std::vector<uint8_t> bayer(qn7310c::kPlaneBytes);
  d->bayerPlane = bayer.data();
  qn7310c::Pipeline& p = d->pipe;
  p.brightness = 5;
  p.contrast = 72;
  p.hue = 15;
  p.saturation = 90;
  p.gamma = 4;
  p.rGain = p.gGain = p.bGain = 128;
  qn7310c::BuildToneTable(p.tone, 8, 125, 245);
  for (const auto& size : sizes)
    for (int strength : strengths) {
      const int w = size[0], h = size[1];
      SCOPED_TRACE(testing::Message() << w << "x" << h << " strength " << strength);
      p.sharpness = strength;
      const std::vector<uint8_t> raw = Frame(Plane(w, h, uint32_t(w + strength)), w, h, 1, 50);
      std::vector<uint8_t> reference(size_t(w) * h * 3);
      {
        ScopedCpuLimit baseline(CpuLevel::kSse2);
        ASSERT_EQ(qn7310c::ProcessRawFrame(d.get(), raw.data(), ULONG(raw.size()), reference.data(),
                                           ULONG(reference.size()), w, h, true),
                  STATUS_SUCCESS);
      }
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        ScopedCpuLimit limit(level);
        std::vector<uint8_t> out(reference.size());
        ASSERT_EQ(
            qn7310c::ProcessRawFrame(d.get(), raw.data(), ULONG(raw.size()), out.data(), ULONG(out.size()), w, h, true),
            STATUS_SUCCESS);
        EXPECT_EQ(out, reference) << CpuLevelName(level);
      }
    }
}

// Gains and gamma done in the pipeline's last row pass give what the separate pass gives, for
// compressed and uncompressed frames, with and without the green filter, at widths that leave
// pixels over after whole vector groups.
TEST(ColourPipeline, GainsAndGammaInTheRowPassMatchTheSeparatePass) {
  struct Case {
    int w, h, sharpness, gamma;
    bool uncompressed;
  } const cases[] = {
      {640, 480, 3, 4, false}, {176, 144, 0, 13, false}, {200, 120, 7, 1, false}, {320, 240, 5, 9, true}};
  auto d = std::make_unique<qn7310c::CameraDevice>();
  std::vector<uint8_t> bayer(qn7310c::kPlaneBytes);
  d->bayerPlane = bayer.data();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    qn7310c::Pipeline& p = d->pipe;
    p.brightness = 60;
    p.contrast = 75;
    p.hue = 10;
    p.saturation = 80;
    p.sharpness = c.sharpness;
    p.gamma = c.gamma;
    p.rGain = 150;
    p.gGain = 120;
    p.bGain = 128;
    p.badPixThreshold = 0;
    p.whiteBalance = 1;
    SetWhiteBalanceLimits(p);
    qn7310c::BuildToneTable(p.tone, 0, 128, 255);
    std::vector<uint8_t> plane = Plane(c.w, c.h, 31);
    std::vector<uint8_t> raw;
    if (c.uncompressed) {
      raw = UncompressedFrame(plane, c.w, c.h, 0);
    } else {
      raw = Frame(plane, c.w, c.h, 1, 50);
    }
    std::vector<uint8_t> separate(size_t(c.w) * c.h * 3), fused(separate.size());
    p.currentR = p.currentB = 64;
    ASSERT_EQ(qn7310c::ProcessRawFrame(d.get(), raw.data(), ULONG(raw.size()), separate.data(), ULONG(separate.size()),
                                       c.w, c.h),
              STATUS_SUCCESS);
    qn7310c::ApplyGainsGamma(d.get(), separate.data(), c.w, c.h);
    p.currentR = p.currentB = 64;
    ASSERT_EQ(qn7310c::ProcessRawFrame(d.get(), raw.data(), ULONG(raw.size()), fused.data(), ULONG(fused.size()), c.w,
                                       c.h, true),
              STATUS_SUCCESS);
    EXPECT_EQ(fused, separate);
  }
}

}  // namespace
