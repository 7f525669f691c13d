// The linear 5x5 demosaic with its border fill gives exactly the bytes it gave when these
// fingerprints were recorded, for every camera frame size and Bayer phase.
#include <gtest/gtest.h>

#include <vector>

#include "engine/isp/DemosaicStage.h"
#include "tests/engine/OutputHash.h"

using enginehash::FrameSize;
using enginehash::kFrameSizes;

TEST(OutputFingerprints, Linear5x5KeepsItsBytes) {
  const char* const expected[std::size(kFrameSizes)] = {
      "410d045d88b9f139", "843b0207999556f9", "cd7af0634b0f24e2", "bbcaed7d8ef3b323", "e12b912317a372b3",
      "c114b00e4d198e72", "9ee2f32603bcc30a", "a58818f503e71c56", "223eaab077d1b3a9", "9a8932b9a63d171e"};
  for (size_t i = 0; i < std::size(kFrameSizes); ++i) {
    const FrameSize s = kFrameSizes[i];
    uint64_t hash = enginehash::kSeed;
    for (int phase = 0; phase < 4; ++phase) {
      enginehash::Noise noise{uint64_t(s.width) * 131 + s.height + phase};
      std::vector<uint8_t> raw(size_t(s.width) * s.height);
      for (auto& v : raw) v = static_cast<uint8_t>(noise.Next());
      std::vector<uint8_t> rgb(raw.size() * 3, 0xA5);
      IPImageInfo info{};
      info.Width = s.width;
      info.Height = s.height;
      info.BayerPhase = phase;
      ISPContext ctx;
      ctx.Info = &info;
      ctx.Raw = raw.data();
      ctx.Width = s.width;
      ctx.Height = s.height;
      ctx.Rgb = rgb.data();
      DemosaicBorderFill(ctx, 2);
      IspDemosaicMethod1(ctx);
      enginehash::Mix(hash, rgb.data(), rgb.size());
    }
    EXPECT_EQ(enginehash::Hex(hash), expected[i]) << s.width << "x" << s.height;
  }
}
