// The demosaic methods and the stages give exactly the bytes they gave when these fingerprints
// were recorded, for every camera frame size and Bayer phase: a faster form must match them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/isp/DemosaicStage.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/StageScript.h"
#include "tests/engine/OutputHash.h"
#include "tests/engine/isp/IspTestSupport.h"
#include "tests/engine/isp/StageRunner.h"

using enginehash::FrameSize;
using enginehash::kFrameSizes;

namespace {

// The B, G, R plane `demosaic` makes of a noise frame of size `s`, folded into `hash`.
template <typename Demosaic>
void MixDemosaic(uint64_t& hash, FrameSize s, int phase, int32_t sensor, Demosaic demosaic) {
  // The seed comes from the size and phase alone, so every run sees the same noise: 640 x 480 in
  // phase 2 gives 640 x 131 + 480 + 2 = 84322. The next phase moves the seed by one, so the four
  // phases of a size work on different frames.
  enginehash::Noise noise{uint64_t(s.width) * 131 + s.height + phase};
  std::vector<uint8_t> raw(size_t(s.width) * s.height);
  for (auto& v : raw) v = static_cast<uint8_t>(noise.Next());
  // The output starts at 0xA5, not 0, so a sample the method leaves unwritten enters the hash as
  // 0xA5 and cannot pass for a computed black.
  std::vector<uint8_t> rgb(raw.size() * 3, 0xA5);
  IPImageInfo info{};
  info.Width = s.width;
  info.Height = s.height;
  info.BayerPhase = phase;
  info.SensorId = sensor;
  // The context is built from pointers into both vectors, so neither may be resized before the
  // demosaic has run.
  ISPContext ctx = MakeIspContext(&info, raw.data(), rgb.data());
  demosaic(ctx);
  // Only the B, G, R plane is folded in; a change made to the raw plane does not show in this
  // hash, while StageHasher below covers both planes.
  enginehash::Mix(hash, rgb.data(), rgb.size());
}

}  // namespace

// One hash takes in all four phases of a size, so a mismatch names the frame size but not the
// phase. The method is called directly, not through the stage, and needs no settings.
TEST(OutputFingerprints, Linear5x5KeepsItsBytes) {
  // Entry i belongs to kFrameSizes[i], so the sizes and the fingerprints must keep the same order.
  // A size added without its fingerprint compiles and leaves a null pointer at the end of this
  // array.
  const char* const expected[std::size(kFrameSizes)] = {
      "410d045d88b9f139", "843b0207999556f9", "cd7af0634b0f24e2", "bbcaed7d8ef3b323", "e12b912317a372b3",
      "c114b00e4d198e72", "9ee2f32603bcc30a", "a58818f503e71c56", "223eaab077d1b3a9", "9a8932b9a63d171e"};
  for (size_t i = 0; i < std::size(kFrameSizes); ++i) {
    const FrameSize s = kFrameSizes[i];
    uint64_t hash = enginehash::kSeed;
    for (int phase = 0; phase < 4; ++phase)
      MixDemosaic(hash, s, phase, 0, [](ISPContext& ctx) {
        // The border width 2 is the reach of a 5 x 5 window from its centre. The hash is taken
        // after both calls, so it covers the filled border as well as the inside.
        DemosaicBorderFill(ctx, 2);
        IspDemosaicMethod1(ctx);
      });
    EXPECT_EQ(enginehash::Hex(hash), expected[i]) << s.width << "x" << s.height;
  }
}

namespace {

// Settings of a tuning section "48" in a sensor INI of the test's own.
class SettingsFolder {
 public:
  // Every call writes the same file name again and makes it current, so the last call decides what
  // the stages read. Each text must end its last line itself: without that, the [48] header would
  // be glued to the last key of `common`.
  void Use(const std::string& section, const std::string& common = "") {
    SetCurrentSettings(folder_.Write("sensor.ini", "[common]\n" + common + "[48]\n" + section), "48");
  }

 private:
  isptest::TempFolder folder_;
};

// Both planes after one stage code, hashed over a soft noisy scene and its mosaic in every
// phase on frames of 64 x 48 and 33 x 17, and in one phase a code on the camera frame (where the
// shading grids meet their real layout) unless `small` says otherwise.
class StageHasher {
 public:
  // The inputs are built once here because Hash runs for dozens of codes on the same frames. The
  // last argument 1 of setenv replaces a value already in the environment, so files the stages
  // keep under that directory go to this object's own folder.
  StageHasher() {
    setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    // Sizes are the outer loop and phases the inner one, which gives the index i * 4 + phase that
    // Hash uses: 33 x 17 in phase 2 is entry 6. The scene seeds are 11-14 for the colour plane and
    // 1-4 for the mosaic, so the two planes show different noise.
    for (const FrameSize s : kSizes)
      for (int phase = 0; phase < 4; ++phase)
        inputs_.push_back({isptest::NoisyScene(s.width, s.height, unsigned(phase + 11)),
                           isptest::Mosaic(isptest::NoisyScene(s.width, s.height, unsigned(phase + 1)), phase)});
  }

  // Folds eight runs into one hash, two small sizes in four phases, and a ninth on the camera
  // frame when `small` is false. The result depends on the code and the current settings, not on
  // which codes ran before.
  std::string Hash(int code, bool small) {
    const std::string scratch = runtime_.Path() + "qn7310/QN.TXT";
    uint64_t hash = enginehash::kSeed;
    for (size_t i = 0; i < std::size(kSizes); ++i)
      for (int phase = 0; phase < 4; ++phase) {
        const FrameSize s = kSizes[i];
        // The width 640 marks the camera frame, and the code picks its phase: code 74 runs it in
        // phase 74 % 4 = 2 only. This keeps the large frame to one run a code while neighbouring
        // codes still cover different phases.
        if (s.width == 640 && (small || phase != code % 4)) continue;
        // Both planes are copied because a stage writes in place, and the next code must start
        // from the same input.
        isptest::RgbImage rgb = inputs_[i * 4 + phase].rgb;
        std::vector<uint8_t> raw = inputs_[i * 4 + phase].raw;
        IPImageInfo info{};
        info.Width = s.width;
        info.Height = s.height;
        info.BayerPhase = phase;
        ISPContext ctx = MakeIspContext(&info, raw.data(), rgb.bytes.data());
        // The result is ignored, since the file need not exist. Without the removal, gains stored
        // by one run could reach the next and the hash would depend on the order of the runs.
        unlink(scratch.c_str());  // series stages start without stored gains
        RunStage(ctx, code, 60, 0);
        // Both planes count whichever one the stage is meant to change, so a stray write to the
        // other one also alters the fingerprint.
        enginehash::Mix(hash, raw.data(), raw.size());
        enginehash::Mix(hash, rgb.bytes.data(), rgb.bytes.size());
      }
    return enginehash::Hex(hash);
  }

 private:
  // The constructor and Hash both index by this order, and Hash tells the camera frame by its
  // width, so another size 640 wide would be treated the same way.
  static constexpr FrameSize kSizes[] = {{64, 48}, {33, 17}, {640, 480}};
  struct Input {
    isptest::RgbImage rgb;
    std::vector<uint8_t> raw;
  };
  isptest::TempFolder runtime_;
  // Twelve entries, three sizes by four phases, left unchanged after the constructor.
  std::vector<Input> inputs_;
};

}  // namespace

// Every method through the demosaic stage, border fill included; methods 0, 3 and 6-9 once more
// on sensor 6 with both crop-stretch steps. The still size takes one phase a run.
TEST(OutputFingerprints, EveryDemosaicMethodKeepsItsBytes) {
  // A null `stretched` means the method has no second run; the loop bound below then stops at 1,
  // so the null is never compared.
  struct Expected { int method; const char* plain; const char* stretched; };
  const Expected expected[] = {
      {0, "ab566a0b75ce3d76", "523399019f338010"},
      {1, "f877cba34b971397", nullptr},
      {2, "eca7805b5ca4be8c", nullptr},
      {3, "f40962d8bed4472f", "6d4614414c5a7aae"},
      {4, "f3e1924551cf276f", nullptr},
      {5, "c5d385b2bede7442", nullptr},
      {6, "53260890ac4b6e73", "8ba3cc26c7868a98"},
      {7, "f550b885803d46a6", "26a7f36bc7532982"},
      {8, "489a945a68134515", "cc05cbc070beb4ac"},
      {9, "d3334b8be5335470", "c4bbbba10b9c8100"},
  };
  SettingsFolder settings;
  for (const Expected& e : expected)
    for (int stretched = 0; stretched < (e.stretched ? 2 : 1); ++stretched) {
      // The file is rewritten before each run because the stage takes its method from the CI key.
      // The plain run leaves out CI_A and CI_B altogether instead of setting them to 0.
      settings.Use("CI=" + std::to_string(e.method) + "\n" + (stretched ? "CI_A=1\nCI_B=1\n" : ""));
      uint64_t hash = enginehash::kSeed;
      for (const FrameSize s : kFrameSizes)
        for (int phase = 0; phase < 4; ++phase) {
          // The phase for the 1280 wide frame moves with method and run: method 7 takes phase 3
          // plain and (7 + 1) % 4 = 0 stretched. A changed formula changes the recorded hashes.
          if (s.width == 1280 && phase != (e.method + stretched) % 4) continue;
          MixDemosaic(hash, s, phase, stretched ? 6 : 1, [](ISPContext& ctx) { DemosaicStage(ctx, 0); });
        }
      const char* want = stretched ? e.stretched : e.plain;
      EXPECT_EQ(enginehash::Hex(hash), want) << "method " << e.method << (stretched ? " stretched" : "");
    }
}

// Every stage code but the demosaic with the defaults of its keys.
TEST(OutputFingerprints, EveryStageKeepsItsBytes) {
  struct Expected { int code; const char* hash; };
  // Codes 1 to 80 without 6. The camera frame's phase is code % 4, so two stages that work alike
  // can still differ here; 14, 42 and 78 share a hash, and all three take phase 2.
  const Expected expected[] = {
      {1, "7c3d11e71104f73c"}, {2, "2f9bc8705238a1d6"}, {3, "185de3bfa211a5b5"}, {4, "af0d8cddfbad1d75"},
      {5, "257726a7cbf2595a"}, {7, "293d79f1f73fd9f4"}, {8, "ebad7202efe1acd3"}, {9, "4353af359a45bb1a"},
      {10, "3edf3fbadbb3b79b"}, {11, "64b026ca67ddcd3d"}, {12, "8d4645c5fe8c8192"}, {13, "f3971b3875e89b1f"},
      {14, "876b39674a04eede"}, {15, "73be69b747e8c1ff"}, {16, "5ddde66a4d5bf290"}, {17, "612e370fe7981cdd"},
      {18, "1382ad137abe33a3"}, {19, "84b96bc393d6098b"}, {20, "77198ef1d7af596d"}, {21, "a3e7d8daf74b41c7"},
      {22, "b0e73015a8c43582"}, {23, "d6072105c8b01177"}, {24, "7f926df8efdcea94"}, {25, "542d6835dc1a9098"},
      {26, "85d571afdb57690d"}, {27, "0d8b0a9abb8f89eb"}, {28, "eda1bb1dc4578313"}, {29, "bfe76db405da2c67"},
      {30, "1382ad137abe33a3"}, {31, "3b528d9247ae283f"}, {32, "257ecfbd4878606e"}, {33, "a3e7d8daf74b41c7"},
      {34, "b0e73015a8c43582"}, {35, "20be8d211782db6b"}, {36, "883334c9fa962b01"}, {37, "e5dbb78bda4186c2"},
      {38, "14557370b1e93043"}, {39, "b7d62bc6c2c0269e"}, {40, "aef021dbb6381b7a"}, {41, "3dd5f655aab07712"},
      {42, "876b39674a04eede"}, {43, "73be69b747e8c1ff"}, {44, "ebad7202efe1acd3"}, {45, "2522d25c87be7e5e"},
      {46, "9c2d8534f2f1b4ff"}, {47, "888cf72414c103aa"}, {48, "5ca70ea251c78801"}, {49, "42da23eaf2ceb2af"},
      {50, "0ab08fa3532187fa"}, {51, "649982fbc7c4c863"}, {52, "c3c512e63b76cf3d"}, {53, "a75d0662b0e022b2"},
      {54, "f13ec151e8da4f55"}, {55, "d7ed69250ed98ff1"}, {56, "d896b06c84aedca0"}, {57, "e8e9f754df25bcb4"},
      {58, "edf4bcb9fbdf9699"}, {59, "264268919bd030b2"}, {60, "12dbdd6f66e50e23"}, {61, "9b586fa17aa29a54"},
      {62, "6e92fba86e820bcc"}, {63, "d7ed69250ed98ff1"}, {64, "2eb41b4dfb4e3a4f"}, {65, "3395819d0de7a093"},
      {66, "b9e1e0cb32d86b5b"}, {67, "65f0b30026afa37e"}, {68, "a0d67782834212ee"}, {69, "55ebd25b0f1ba3a1"},
      {70, "6472459dd4c2ba13"}, {71, "ed29dcb545111f26"}, {72, "aa888b35c2f3d815"}, {73, "49a1500a3e681329"},
      {74, "f2811a7dab561386"}, {75, "4dedc6acf923df6f"}, {76, "59f7837416778187"}, {77, "e456ca4c4294af37"},
      {78, "876b39674a04eede"}, {79, "4690ac58ff1cbb83"}, {80, "7628a9ecf9d6fff8"},
  };
  SettingsFolder settings;
  // Empty sections leave every key at its default, and replace whatever settings an earlier test
  // made current.
  settings.Use("");
  StageHasher hasher;
  for (const Expected& e : expected) EXPECT_EQ(hasher.Hash(e.code, false), e.hash) << "stage " << e.code;
}

// The same on the small frames with one tuning for all: a colour matrix, saturation, black
// levels, offsets and spreads away from their defaults, which leave several stages without effect.
TEST(OutputFingerprints, EveryStageWithTuningKeepsItsBytes) {
  const char* const tuning =
      "C0_A=1.25\nC1_A=1.2\nC1_B=-0.1\nC1_E=1.1\nC1_I=0.9\nS0_A=1.3\nB0_A=30\nB0_B=12\nB0_C=220\n"
      "B0_D=0.01\nB0_E=40\nNB0_A=6\nND1_V=8\nND2_V=8\nD0_A=0.02\nD1_A=0.05\n";
  struct Expected { int code; const char* hash; };
  // All codes run the same eight frames here, so equal hashes stand for equal output whatever the
  // code: 3, 17 and 29 agree, though they differ in the table above.
  const Expected expected[] = {
      {1, "6557dcdee2eeada4"}, {2, "5c60b3584c5b1d1e"}, {3, "4e20ab6610f7cbcc"}, {4, "5b81581a8ee96d03"},
      {5, "c65fb50e451d7f67"}, {7, "fbb176c3dce53cf0"}, {8, "7128d84cd6895454"}, {9, "7eeef6d6f711a90c"},
      {10, "6c57bfa0467c4913"}, {11, "77b738d36d5224ea"}, {12, "f5dab40f76138d6f"}, {13, "79a33f89b3c60739"},
      {14, "45958dd33727d350"}, {15, "6d44c1e8ffd6cfad"}, {16, "f06eee2c0aadf450"}, {17, "4e20ab6610f7cbcc"},
      {18, "702654eadb40a740"}, {19, "78d60944c7d40be2"}, {20, "f016e74714a57e1d"}, {21, "330faefb1dde0df4"},
      {22, "f3f86198c0e4cdee"}, {23, "214b95473b29b036"}, {24, "d999fe2df912a0c5"}, {25, "8e18d48511916e5b"},
      {26, "ffc41ee5fc7650bd"}, {27, "0050572752002645"}, {28, "aaab67f1dbe3650c"}, {29, "4e20ab6610f7cbcc"},
      {30, "bb2f8d1025cace1a"}, {31, "bb2f8d1025cace1a"}, {32, "b17e23a39803c38d"}, {33, "00858478388c178f"},
      {34, "e17c33cd49fd443a"}, {35, "00858478388c178f"}, {36, "e17c33cd49fd443a"}, {37, "1360a2d941ff0193"},
      {38, "1360a2d941ff0193"}, {39, "1360a2d941ff0193"}, {40, "af6c102f66248dd0"}, {41, "503588f62d527aa9"},
      {42, "4e20ab6610f7cbcc"}, {43, "6d44c1e8ffd6cfad"}, {44, "4e20ab6610f7cbcc"}, {45, "6bb38c009973ae5c"},
      {46, "7eeef6d6f711a90c"}, {47, "f3aa33da41aaffc9"}, {48, "503588f62d527aa9"}, {49, "1ff77dc60f927579"},
      {50, "ab476f1b6fbc4dc9"}, {51, "7eeef6d6f711a90c"}, {52, "bdcb09f0970e63b1"}, {53, "4a7baabf213bc566"},
      {54, "c91f4dbca6846b73"}, {55, "4c5f4c30ed05d26e"}, {56, "f02e47ed71d372ee"}, {57, "77b738d36d5224ea"},
      {58, "8a4799c0d8bc49b8"}, {59, "43791625564dc127"}, {60, "83308734d7d11fe0"}, {61, "b73c8514f0f67eb8"},
      {62, "16183ac60d8b5562"}, {63, "4c5f4c30ed05d26e"}, {64, "2401fa1c5a591850"}, {65, "c726f06b95d0f2a2"},
      {66, "73926a8fdd7ef98f"}, {67, "45958dd33727d350"}, {68, "c070cfb3dc2e30c1"}, {69, "4319d53d6fccd571"},
      {70, "9fc134028ab0e366"}, {71, "2d87404da64aa090"}, {72, "c7c77f3c4f2b7ed3"}, {73, "729e0a5a41b35f54"},
      {74, "10a5a2b392719b5a"}, {75, "f0f040815e0cdf2f"}, {76, "8a4799c0d8bc49b8"}, {77, "4e20ab6610f7cbcc"},
      {78, "9d8d69f602740e8c"}, {79, "969dd0f2af8f6db1"}, {80, "4e20ab6610f7cbcc"},
  };
  SettingsFolder settings;
  // The tuning goes into both sections, so a stage finds a key whichever of the two it reads.
  settings.Use(tuning, tuning);
  StageHasher hasher;
  for (const Expected& e : expected) EXPECT_EQ(hasher.Hash(e.code, true), e.hash) << "stage " << e.code;
}
