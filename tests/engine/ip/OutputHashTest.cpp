// The demosaic routines and the whole image call give exactly the bytes they gave when these
// fingerprints were recorded, for every camera frame size and Bayer phase.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "IpTestSupport.h"
#include "engine/ip/EngineState.h"
#include "engine/ip/ImageExport.h"
#include "engine/ip/demosaic/DemosaicBilinear.h"
#include "engine/ip/demosaic/DemosaicGradientWeighted.h"
#include "engine/ip/demosaic/DemosaicRoutine.h"
#include "platform/registry/Registry.h"
#include "tests/engine/OutputHash.h"

using enginehash::FrameSize;
using enginehash::kFrameSizes;

namespace {

struct Family {
  const char* name;
  DemosaicRoutine phases[4];
  const char* hashes[std::size(kFrameSizes)];
};

const Family kFamilies[] = {
    {"bilinear",
     {DemosaicM4_RGGB, DemosaicM4_GRBG, DemosaicM4_BGGR, DemosaicM4_GBRG},
     {"56a3ac8e6769e939", "ace6b10fc281c799", "b840ae44ac52ef59", "64d18e8ac396b919", "caeacb13dda390d9",
      "0da81c7f8bf52a55", "e97f06d81359a5f3", "4a3e1ec853fe18df", "dd61641653fa8d35", "ea97383f3ced1ef3"}},
    {"gradient-weighted",
     {DemosaicGradientWeighted_RGGB, DemosaicGradientWeighted_GRBG, DemosaicGradientWeighted_BGGR,
      DemosaicGradientWeighted_GBRG},
     {"a9ea125fcbf68c25", "73ab3053af696ee9", "ed28bd0ac7d3bb89", "e6d1551c7f354819", "9a3e281c6a7dabfd",
      "fcc946bce4c01c49", "e97f06d81359a5f3", "4a3e1ec853fe18df", "dd61641653fa8d35", "600cba7cab21b359"}},
};

std::vector<uint16_t> NoisePlane(FrameSize s, uint64_t seed) {
  enginehash::Noise noise{seed};
  std::vector<uint16_t> plane(size_t(s.width) * s.height);
  for (auto& v : plane) v = static_cast<uint16_t>(noise.Next() & 0x3FFF);
  return plane;
}

// Every phase, both row orders, into an output pre-filled so that unwritten bytes show.
uint64_t FamilyHash(const Family& f, FrameSize s) {
  uint64_t hash = enginehash::kSeed;
  for (int phase = 0; phase < 4; ++phase)
    for (int32_t topDown = 0; topDown < 2; ++topDown) {
      std::vector<uint16_t> plane = NoisePlane(s, uint64_t(s.width) * 131 + s.height + phase);
      std::vector<uint8_t> out(size_t(s.width) * s.height * 3, 0xA5);
      f.phases[phase](plane.data(), s.width, s.height, topDown, 0, out.data());
      enginehash::Mix(hash, out.data(), out.size());
    }
  return hash;
}

}  // namespace

TEST(OutputFingerprints, DemosaicRoutinesKeepTheirBytes) {
  for (const Family& f : kFamilies)
    for (size_t i = 0; i < std::size(kFrameSizes); ++i)
      EXPECT_EQ(enginehash::Hex(FamilyHash(f, kFrameSizes[i])), f.hashes[i])
          << f.name << " " << kFrameSizes[i].width << "x" << kFrameSizes[i].height;
}

// The whole buffer export with the bilinear method and the colour steps switched off by the
// debug flags and the defect correction off: reading the settings, levels and curves, demosaic, crop and resize.
TEST(OutputFingerprints, WholeBufferCallKeepsItsBytes) {
  IpTempFolder folder;
  setenv("QN_REGISTRY_ROOT", (folder.Path() + "registry").c_str(), 1);
  QnRegistryReload();
  HKEY key = nullptr;
  // The buffer export reads the key of the caller with the sensor number appended.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QN7310C_1", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const DWORD flags = kDebugSkipColourChain | kDebugSkipAfterCrop;
  ASSERT_EQ(RegSetValueExA(key, "BAR_AWBDebug", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags), sizeof flags),
            ERROR_SUCCESS);
  RegCloseKey(key);
  folder.Write("QN7310.INI", "[SensorType]\n1=Sensor.ini\n");
  folder.Write("Sensor.ini", "[1]\nPH_BAR_INTERPOLATE=4\nPH_BadPixel_Thresold=0\n");
  AttachEngine(folder.Path());

  const char* const expected[std::size(kFrameSizes)] = {
      "cb1fa80b527ecfd0", "06252f620e9d155b", "3138ffa313bbb5fc", "0f17217f8779a50b", "4b75db456ebac653",
      "3e6f13502992308f", "5467b0da1d106495", "03f9c606149250f1", "63489e9770a00e52", "edd5d10802bdc061"};
  for (size_t i = 0; i < std::size(kFrameSizes); ++i) {
    const FrameSize s = kFrameSizes[i];
    uint64_t hash = enginehash::kSeed;
    for (int phase = 0; phase < 4; ++phase) {
      enginehash::Noise noise{uint64_t(s.width) * 7 + s.height + phase};
      std::vector<uint8_t> raw(size_t(s.width) * s.height);
      for (auto& v : raw) v = static_cast<uint8_t>(noise.Next());
      IPImageInfo info = MakeInfo(s.width, s.height, phase);
      std::vector<uint8_t> rgb(raw.size() * 3, 0xA5);
      ASSERT_TRUE(ProcessImageToBuffer(ExportKind{"SOFTWARE\\QN7310C", true, 90}, &info, raw.data(), rgb.data()));
      enginehash::Mix(hash, rgb.data(), rgb.size());
    }
    EXPECT_EQ(enginehash::Hex(hash), expected[i]) << s.width << "x" << s.height;
  }
  unsetenv("QN_REGISTRY_ROOT");
  QnRegistryReload();
}
