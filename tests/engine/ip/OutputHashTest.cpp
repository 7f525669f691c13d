// The demosaic routines and the whole image call give exactly the bytes they gave when these
// fingerprints were recorded, for every camera frame size and Bayer phase.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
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

namespace {

// An engine folder whose image key holds `flags` as its debug flags and whose sensor section is
// `section`; the registry root is restored when it goes.
class BufferCallFolder {
 public:
  BufferCallFolder(DWORD flags, const std::string& section) {
    setenv("QN_REGISTRY_ROOT", (folder_.Path() + "registry").c_str(), 1);
    QnRegistryReload();
    HKEY key = nullptr;
    // The buffer export reads the key of the caller with the sensor number appended.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QN7310C_1", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "BAR_AWBDebug", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags), sizeof flags),
              ERROR_SUCCESS);
    RegCloseKey(key);
    folder_.Write("QN7310.INI", "[SensorType]\n1=Sensor.ini\n");
    folder_.Write("Sensor.ini", "[1]\n" + section);
    AttachEngine(folder_.Path());
  }
  ~BufferCallFolder() {
    unsetenv("QN_REGISTRY_ROOT");
    QnRegistryReload();
  }

  // The call's output over every phase on noise frames of size s.
  static std::string Fingerprint(FrameSize s) {
    uint64_t hash = enginehash::kSeed;
    for (int phase = 0; phase < 4; ++phase) {
      enginehash::Noise noise{uint64_t(s.width) * 7 + s.height + phase};
      std::vector<uint8_t> raw(size_t(s.width) * s.height);
      for (auto& v : raw) v = static_cast<uint8_t>(noise.Next());
      IPImageInfo info = MakeInfo(s.width, s.height, phase);
      std::vector<uint8_t> rgb(raw.size() * 3, 0xA5);
      EXPECT_TRUE(ProcessImageToBuffer(ExportKind{"SOFTWARE\\QN7310C", true, 90}, &info, raw.data(), rgb.data()));
      enginehash::Mix(hash, rgb.data(), rgb.size());
    }
    return enginehash::Hex(hash);
  }

 private:
  IpTempFolder folder_;
};

}  // namespace

// The whole buffer export with the bilinear method and the colour steps switched off by the
// debug flags and the defect correction off: reading the settings, levels and curves, demosaic, crop and resize.
TEST(OutputFingerprints, WholeBufferCallKeepsItsBytes) {
  BufferCallFolder folder(kDebugSkipColourChain | kDebugSkipAfterCrop,
                          "PH_BAR_INTERPOLATE=4\nPH_BadPixel_Thresold=0\n");
  const char* const expected[std::size(kFrameSizes)] = {
      "cb1fa80b527ecfd0", "06252f620e9d155b", "3138ffa313bbb5fc", "0f17217f8779a50b", "4b75db456ebac653",
      "3e6f13502992308f", "5467b0da1d106495", "03f9c606149250f1", "63489e9770a00e52", "edd5d10802bdc061"};
  for (size_t i = 0; i < std::size(kFrameSizes); ++i)
    EXPECT_EQ(BufferCallFolder::Fingerprint(kFrameSizes[i]), expected[i])
        << kFrameSizes[i].width << "x" << kFrameSizes[i].height;
}

// The same call with each defect class on, with the raw colour chain skipped or running without
// a step that changes the raw frame, and with one that does (the smoothing of every site).
TEST(OutputFingerprints, WholeBufferCallWithDefectCorrectionKeepsItsBytes) {
  struct Case {
    DWORD flags;
    const char* section;
    const char* expected[std::size(kFrameSizes)];
  };
  const Case cases[] = {
      {kDebugSkipColourChain | kDebugSkipAfterCrop,
       "PH_BAR_INTERPOLATE=4\nPH_DefectClass=0\n",
       {"0acfecbe357ae82a", "88ae42e4cb2b59f1", "be5974b4e6984917", "39209ff7819de774", "e66b6327b87eb705",
        "6f27967c43c9bc39", "5467b0da1d106495", "2fdd81acb6babdd1", "63489e9770a00e52", "113db5c5c3e50899"}},
      {kDebugSkipColourChain | kDebugSkipAfterCrop,
       "PH_BAR_INTERPOLATE=4\nPH_DefectClass=1\nPH_BadPixel_Thresold=9\n",
       {"9fef2676d2373519", "631b20f8b39ae7f5", "968ace8267ee3463", "942f3dc5650a9954", "ac6d2309ec0f67b1",
        "1f4fbe744934f627", "5467b0da1d106495", "801dfe144892b98f", "63489e9770a00e52", "4c4aee4836cf2f85"}},
      {kDebugSkipAfterCrop,
       "PH_BAR_INTERPOLATE=4\nPH_DefectClass=2\nPH_BadPixel_Thresold=30\n",
       {"240ae8902672e898", "010b8ff2b24ec758", "57e1dd857b89228b", "3144d2ab5e590e9d", "c8be8444f2fafd2a",
        "6de02ef16cb37fe6", "5467b0da1d106495", "211ff53f40a60e56", "5871bca4cfa369b5", "658cecc272919063"}},
      {kDebugSkipAfterCrop,
       "PH_BAR_INTERPOLATE=4\nPH_SensorCorrection=2\n",
       {"aad2e32696d009e3", "54866aa25983d4b8", "972ab987bc6815bb", "3957c5f1ef00e2b8", "fa92c4d5f171168e",
        "3fbf622d088ab1cc", "5467b0da1d106495", "5019130d20843928", "63489e9770a00e52", "5b9abe2bc9d6d48e"}},
  };
  for (const Case& c : cases) {
    BufferCallFolder folder(c.flags, c.section);
    for (size_t i = 0; i < std::size(kFrameSizes); ++i)
      EXPECT_EQ(BufferCallFolder::Fingerprint(kFrameSizes[i]), c.expected[i])
          << c.section << kFrameSizes[i].width << "x" << kFrameSizes[i].height;
  }
}
