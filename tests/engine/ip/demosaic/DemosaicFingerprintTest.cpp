// Every method gives exactly the bytes it gave when these fingerprints were recorded, so that a
// faster form of a method is held to the bytes of the form before it.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "tests/engine/OutputHash.h"
#include "tests/engine/ip/demosaic/DemosaicFamilies.h"

namespace {

// The camera's smallest frame, a frame of two homogeneity tiles side by side, and a small one.
constexpr enginehash::FrameSize kSizes[] = {{176, 144}, {320, 240}, {40, 30}};

// Per method, one fingerprint per size over every phase and both row orders.
const std::map<int, std::array<const char*, 3>> kFingerprints = {
    {0, {"94dd1eec9cb7baed", "b495c70eb533d5c5", "d33da955221c73a5"}},
    {1, {"0382db48153e57a1", "4a74b9e5483105f1", "6dcb5e5dd29f70d1"}},
    {2, {"cad543e162b7bb0d", "e6e4ddd3f32d743d", "47102f6316e4aded"}},
    {3, {"e54b50ab08d5f575", "80bdc2c1aa80828d", "400b18fd0da4eb55"}},
    {5, {"c031868ac5219dd9", "f5e52130159edbf1", "64555d1108dbe461"}},
    {6, {"dbf06f58ffe638bd", "f5360d84624f63bd", "8f68a31c3a14e619"}},
    {7, {"3099a2fdf5a82fad", "b69b9bf7706d3b35", "de2da37772e59311"}},
    {8, {"2ce41135245dd869", "23f6ed1bcc298da1", "ea2db58be8479d01"}},
    {9, {"b43559239f11d24d", "fca53f317a1e8549", "9927eedfd76a0c5d"}},
    {10, {"f1ba081707ddd5dd", "b7821efef97a6a45", "6e2b3d434db73471"}},
    {11, {"00d8067341044421", "b7a5e6ebfdffd9c1", "c7eb3650cb70bc01"}},
    {12, {"ce3ba8b2332bbc01", "cbf283d10b7a1421", "6c935e7628337291"}},
    {13, {"ce47d9c73ac09b81", "b2784c0d542f6231", "119d64aec72ba861"}},
};

uint64_t Fingerprint(const DemosaicFamily& f, enginehash::FrameSize s) {
  uint64_t hash = enginehash::kSeed;
  for (int phase = 0; phase < 4; ++phase)
    for (int32_t topDown = 0; topDown < 2; ++topDown) {
      enginehash::Noise noise{uint64_t(s.width) * 977 + s.height * 13 + phase};
      std::vector<uint16_t> plane(size_t(s.width) * s.height);
      for (auto& v : plane) v = static_cast<uint16_t>(noise.Next() & 0x3FFF);
      const auto out = RunDemosaic(f.routines[phase], plane, s.width, s.height, topDown);
      enginehash::Mix(hash, out.data(), out.size());
    }
  return hash;
}

}  // namespace

TEST(DemosaicFingerprints, EveryMethodKeepsItsBytes) {
  SetDefaultDemosaicParams();
  for (const DemosaicFamily& f : NewFamilies())
    for (size_t i = 0; i < std::size(kSizes); ++i) {
      const std::string hash = enginehash::Hex(Fingerprint(f, kSizes[i]));
      const auto known = kFingerprints.find(f.method);
      EXPECT_EQ(hash, known == kFingerprints.end() ? "none" : known->second[i])
          << "method " << f.method << " " << kSizes[i].width << "x" << kSizes[i].height;
    }
}
