/*
 * Checks that the settings loaded for an image follow its INI files, its registry key and the
 * defaults, and that the later quality and caller adjustments change them as expected. A typical
 * test writes INI text into a private folder, runs the loader or a single reader on it, and
 * compares the resulting fields. The fixture attaches the engine to that folder first, so paths
 * and key names can be read back through Engine(). The last tests repeat reads, since values kept
 * from an earlier one must give way when the file, keys, order or defaults change.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "IpTestSupport.h"
#include "engine/ip/EngineState.h"
#include "engine/ip/ImageExport.h"
#include "engine/ip/LoadSettings.h"
#include "engine/ip/RememberedSectionReader.h"
#include "engine/ip/SettingsReaders.h"
#include "platform/profile/ProfileCache.h"
#include "platform/registry/Registry.h"
#include "tests/platform/WaitForSettledTimes.h"

namespace {

class LoadSettingsTest : public ::testing::Test {
 protected:
  // The engine state and the environment outlast a single test, so both are pointed at the new
  // folder before each one. The registry root lies inside that folder and disappears with it.
  void SetUp() override {
    AttachEngine(folder.Path());
    setenv("QN_REGISTRY_ROOT", (folder.Path() + "registry").c_str(), 1);
  }

  // Loads settings for a flat frame, whose mean is therefore exactly `frameValue`; that is what a
  // test varies to cross PH_LowLight. `info` is taken by reference because the loader may rewrite
  // its ExposureIndex, and it must outlive any use of the returned context's Info.
  IPContext Load(IPImageInfo& info, uint8_t frameValue = 128) {
    raw.assign(size_t(info.Width) * info.Height, frameValue);
    IPContext ctx = {};
    ctx.Info = &info;
    ctx.Raw = raw.data();
    LoadSettings(ctx);
    return ctx;
  }

  IpTempFolder folder;
  // Held by the fixture because the returned context points into it. The next Load refills it, so
  // an earlier context's Raw should not be used after that.
  std::vector<uint8_t> raw;
};

}  // namespace

TEST_F(LoadSettingsTest, DefaultsWithoutAnyIniFile) {
  IPImageInfo info = MakeInfo(32, 24);
  IPContext ctx = Load(info);
  EXPECT_DOUBLE_EQ(ctx.PH_Gamma, 0.45);
  EXPECT_DOUBLE_EQ(ctx.PH_SmoothSigma, 3.0);
  EXPECT_DOUBLE_EQ(ctx.PH_GMNSG, 1.15);
  EXPECT_DOUBLE_EQ(ctx.PH_CI_K1, 1.80);
  EXPECT_DOUBLE_EQ(ctx.PH_Contrast, 1.0);
  EXPECT_DOUBLE_EQ(ctx.PH_Brightness, 128.0);
  EXPECT_DOUBLE_EQ(ctx.PH_AwbMaxRGain, 1.40);
  EXPECT_EQ(ctx.PH_BAR_INTERPOLATE, kDefaultDemosaicMethod);
  EXPECT_EQ(ctx.DebugFlags, 0u);
  EXPECT_EQ(ctx.OutWidth, 32);
  EXPECT_EQ(ctx.OutHeight, 24);
  // The path is set even though no such file exists; the values above are then plain defaults.
  EXPECT_EQ(Engine().SensorIniPath, folder.File("QN7310.ini"));
}

// Each key has its own divisor: 50 / 10000 = 0.005 for PH_ShadowRatio, 96 / 64 = 1.5 for
// PH_Contrast, 64 / 128 = 0.5 for PH_ESLevel and -25 / 100 = -0.25 for PH_CI_K1. PH_Edge and the
// real-valued keys are taken unscaled.
TEST_F(LoadSettingsTest, ScalingsOfIntegerKeys) {
  folder.Write("QN7310.ini",
               "[1]\nPH_ShadowRatio=50\nPH_Contrast=96\nPH_ESLevel=64\nPH_SmoothRadius0=2.5\nPH_SmoothSigma0=0.7\n"
               "PH_CI_K1=-25\nPH_Edge=12\nPH_Gamma=0.6 ; comment\nPH_SmoothSigma=abc\nPH_SmoothMaxDiff=0x20\n");
  IPImageInfo info = MakeInfo(32, 24);
  IPContext ctx = Load(info);
  EXPECT_DOUBLE_EQ(ctx.PH_ShadowRatio, 0.005);
  EXPECT_DOUBLE_EQ(ctx.PH_Contrast, 1.5);
  EXPECT_DOUBLE_EQ(ctx.PH_ESLevel, 0.5);
  // One radius key fills the first two entries of the set; the sigma key fills the third.
  EXPECT_DOUBLE_EQ(ctx.SmoothingSet0[0], 2.5);
  EXPECT_DOUBLE_EQ(ctx.SmoothingSet0[1], 2.5);
  EXPECT_DOUBLE_EQ(ctx.SmoothingSet0[2], 0.7);
  EXPECT_DOUBLE_EQ(ctx.PH_CI_K1, -0.25);
  EXPECT_DOUBLE_EQ(ctx.PH_Edge, 12.0);
  EXPECT_DOUBLE_EQ(ctx.PH_Gamma, 0.6);
  EXPECT_DOUBLE_EQ(ctx.PH_SmoothSigma, 0.0);   // not a number
  EXPECT_DOUBLE_EQ(ctx.PH_SmoothMaxDiff, 0.0);  // only the leading decimal digits count
}

TEST_F(LoadSettingsTest, MasterIniChoosesTheSensorIni) {
  // The names QN7310.INI and QN7310.ini differ only in case and are two files here, so the test
  // needs a case-sensitive file system. The upper-case one maps sensor numbers to file names; the
  // lower-case one is the fallback.
  folder.Write("QN7310.INI", "[SensorType]\n2=Sensor2.ini\n3=../escape.ini\n");
  folder.Write("sensor2.INI", "[2]\nPH_Resize=1\n");
  folder.Write("QN7310.ini", "[3]\nPH_Resize=0\n");
  IPImageInfo two = MakeInfo(32, 24, 0, 2);
  two.DoubleHeight = 1;
  IPContext ctx = Load(two);
  EXPECT_EQ(Engine().SensorIniPath, folder.File("sensor2.INI"));  // found without regard to case
  EXPECT_EQ(ctx.OutWidth, 64);
  // Two doublings apply to the height, 24 x 2 for PH_Resize and x 2 for DoubleHeight, while the
  // width gets only the first, 32 x 2 = 64.
  EXPECT_EQ(ctx.OutHeight, 96);
  IPImageInfo three = MakeInfo(32, 24, 0, 3);
  Load(three);
  EXPECT_EQ(Engine().SensorIniPath, folder.File("QN7310.ini"));  // names leaving the folder are refused
}

TEST_F(LoadSettingsTest, TuningSectionChoice) {
  folder.Write("QN7310.ini",
               "[1]\nPH_SupportEI=1\nPH_LowLight=50\nPH_MidTone=1\n"
               "[1.3]\nPH_MidTone=3\n[1.5]\nRef=1.9\nPH_MidTone=5\n[1.9]\nRef=1.3\nPH_MidTone=9\n"
               "[1.x]\nPH_MidTone=77\n");
  // The low seven bits of the exposure index pick the section and bit 7 tells the mains frequency:
  // 0x83 gives 3 at 60 Hz. In 0x105 bit 8 is dropped as well, leaving 5 at 50 Hz. Had the Ref of
  // 1.9 been followed too, the second case would end in 1.3 and read 3 instead of 9.
  const struct { int32_t exposure; uint8_t frame; int expectedMidTone, expectedExposure, expectedMains; } cases[] = {
      {0x83, 128, 3, 3, 60},   // section 1.3
      {0x105, 128, 9, 5, 50},  // bit 7 clear: 50 Hz; 1.5 redirects to 1.9, whose own Ref is not followed
      {0x85, 10, 77, 5, 60},   // a frame mean below PH_LowLight reads 1.x
  };
  for (const auto& c : cases) {
    IPImageInfo info = MakeInfo(32, 24);
    info.ExposureIndex = c.exposure;
    IPContext ctx = Load(info, c.frame);
    EXPECT_EQ(ctx.PH_MidTone, c.expectedMidTone) << c.exposure;
    // The loader stores the stripped index back into the image's info, so 0x85 becomes 5 even when
    // the dark frame sends the tuning to 1.x.
    EXPECT_EQ(info.ExposureIndex, c.expectedExposure);
    EXPECT_EQ(ctx.MainsFrequency, c.expectedMains);
  }
}

// Without PH_SupportEI the section 1.3 is ignored although it exists and the index would select
// it. The index also keeps its bit 7, and no mains frequency is derived from it.
TEST_F(LoadSettingsTest, WithoutExposureSectionsTheSensorSectionTunes) {
  folder.Write("QN7310.ini", "[1]\nPH_MidTone=1\n[1.3]\nPH_MidTone=3\n");
  IPImageInfo info = MakeInfo(32, 24);
  info.ExposureIndex = 0x83;
  IPContext ctx = Load(info);
  EXPECT_EQ(ctx.PH_MidTone, 1);
  EXPECT_EQ(info.ExposureIndex, 0x83);
  EXPECT_EQ(ctx.MainsFrequency, 0);
}

TEST_F(LoadSettingsTest, WidthCompressedSmoothingOverride) {
  // The values are chosen so that each override shows: the edge is halved from 10 to 5, method 4
  // becomes 0, PH_FCS goes from 0 to 1 and bit 0x2 of the sensor correction is set. The key alone
  // changes nothing; the image must also be marked as width-compressed.
  folder.Write("QN7310.ini", "[1]\nwidth_compress_smooth=1\nPH_Edge=10\nPH_BAR_INTERPOLATE=4\nPH_FCS=0\n");
  for (int compressed : {0, 1}) {
    IPImageInfo info = MakeInfo(32, 24);
    info.WidthCompressed = compressed;
    IPContext ctx = Load(info);
    EXPECT_DOUBLE_EQ(ctx.PH_Edge, compressed ? 5.0 : 10.0);
    EXPECT_EQ(ctx.PH_BAR_INTERPOLATE, compressed ? 0 : 4);
    EXPECT_EQ(ctx.PH_FCS, compressed ? 1 : 0);
    EXPECT_EQ(ctx.PH_SensorCorrection & 0x2u, compressed ? 0x2u : 0u);
  }
}

TEST_F(LoadSettingsTest, RegistryKeyNaming) {
  // A null key stands for the default name, which gets a suffix only for sensors above 1. A
  // caller's own key gets the sensor number every time, even 0 or a negative one. A name that
  // would not fit becomes empty rather than being cut, since a cut name could denote another key.
  const struct { const char* key; int sensor; const char* expected; } cases[] = {
      {nullptr, 0, "SOFTWARE\\QN7310"},           {nullptr, 1, "SOFTWARE\\QN7310"},
      {nullptr, -3, "SOFTWARE\\QN7310"},          {nullptr, 2, "SOFTWARE\\QN7310_2"},
      {"SOFTWARE\\QN7310C", 0, "SOFTWARE\\QN7310C_0"}, {"SOFTWARE\\QN7310C", -3, "SOFTWARE\\QN7310C_-3"},
      {"SOFTWARE\\A_caller_key_that_is_long", 12, ""},  // would not fit 31 characters
  };
  for (const auto& c : cases) {
    SetRegistryKeyName(c.key ? c.key : "SOFTWARE\\QN7310", c.sensor, c.key == nullptr);
    EXPECT_EQ(Engine().RegistryKeyName, c.expected);
  }
}

TEST_F(LoadSettingsTest, DebugFlagsComeFromTheImagesRegistryKey) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QN7310C_0", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const DWORD flags = 0x21;
  RegSetValueExA(key, "BAR_AWBDebug", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags), sizeof flags);
  // Eight bytes do not fit a DWORD. The first four would read as 1, so the 0 expected below shows
  // that the value is rejected and not truncated.
  const BYTE tooLong[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  RegSetValueExA(key, "Long", 0, REG_BINARY, tooLong, sizeof tooLong);
  RegCloseKey(key);

  SetRegistryKeyName("SOFTWARE\\QN7310C", 0, false);
  EXPECT_EQ(ReadRegistryDword("BAR_AWBDebug"), 0x21u);
  EXPECT_EQ(ReadRegistryDword("Long"), 0u);
  EXPECT_EQ(ReadRegistryDword("Missing"), 0u);
  // Nothing was created under the name for sensor 1, so the flags of sensor 0 must not carry over
  // once the key name changes.
  SetRegistryKeyName("SOFTWARE\\QN7310C", 1, false);
  EXPECT_EQ(ReadRegistryDword("BAR_AWBDebug"), 0u);
}

TEST_F(LoadSettingsTest, QualitySwitch) {
  const struct { int32_t quality; double sigma, edge; int method; } cases[] = {
      {86, 1.0, 10.0, 14},    // 1.2 x 0.75 = 0.9 is raised to 1.0
      {72, 1.0, 1.0, 14},     // both scaled by 0.1, then raised to the minimum
      {84, 0.72, 8.5, 14},    // 1.2 x 0.6 and 10 x 0.85, inside the limits 0.5..20
      {0x148, 1.0, 1.0, 14},  // only the low 8 bits count: acts as 72
      {71, 1.2, 10.0, 14},    {100, 1.2, 10.0, 14},
      {60, 1.2, 10.0, 0},     // low qualities use method 0 and switch edges and filters off
      {98, 1.2, 10.0, 14},
  };
  for (const auto& c : cases) {
    IPImageInfo info = MakeInfo(8, 8);
    // Built by hand instead of loaded, so that ApplyQuality works on known inputs and only the
    // fields it is given here matter.
    IPContext ctx = {};
    ctx.Info = &info;
    ctx.PH_SmoothSigma = 1.2;
    ctx.PH_Edge = 10.0;
    ctx.PH_BAR_INTERPOLATE = 14;
    ctx.PH_EdgeEnhanceType = 3;
    // Quality 84 needs the lower floor: with 1.0 its sigma of 0.72 would be raised and the factor
    // 0.6 would not show.
    ctx.PH_MinSS = c.quality == 84 ? 0.5 : 1.0;
    ctx.PH_MaxSS = ctx.PH_MaxE = 20.0;
    ctx.PH_MinE = 1.0;
    ApplyQuality(ctx, c.quality);
    EXPECT_NEAR(ctx.PH_SmoothSigma, c.sigma, 1e-12) << c.quality;
    EXPECT_NEAR(ctx.PH_Edge, c.edge, 1e-12) << c.quality;
    EXPECT_EQ(ctx.PH_BAR_INTERPOLATE, c.method) << c.quality;
    EXPECT_EQ(ctx.PH_EdgeEnhanceType, c.method == 0 ? 0 : 3);
  }
}

TEST_F(LoadSettingsTest, AdjustFactors) {
  const struct { bool present; IPAdjustFactors f; double offset, contrast, edge; } cases[] = {
      {false, {}, 0.0, 1.25, 10.0},
      {true, {1.0, 1.0, 1.0}, 0.0, 1.25, 10.0},
      {true, {1.5, 2.0, 0.5}, 64.0, 2.5, 5.0},
  };
  // Copied per iteration, which gives a modifiable `f` that stays alive until ApplyAdjustFactors
  // has used the pointer to it.
  for (auto c : cases) {
    IPImageInfo info = MakeInfo(8, 8);
    info.AdjustFactors = c.present ? &c.f : nullptr;
    IPContext ctx = {};
    ctx.Info = &info;
    ctx.PH_Contrast = 1.25;
    ctx.PH_Edge = 10.0;
    ctx.PH_Brightness = 128;
    ApplyAdjustFactors(ctx);
    // The brightness factor becomes an offset around the neutral 1.0, 128 x (1.5 - 1) = 64, and
    // leaves PH_Brightness itself alone. The other two factors multiply: 1.25 x 2 = 2.5 and 10 x
    // 0.5 = 5.
    EXPECT_DOUBLE_EQ(ctx.BrightnessOffset, c.offset);
    EXPECT_DOUBLE_EQ(ctx.PH_Contrast, c.contrast);
    EXPECT_DOUBLE_EQ(ctx.PH_Edge, c.edge);
    EXPECT_DOUBLE_EQ(ctx.PH_Brightness, 128);
  }
}

// A real setting reads as its text; a missing one as its default written with six decimals and
// read back, whichever defaults were read before it.
TEST_F(LoadSettingsTest, RealSettingsAndTheirDefaults) {
  // An empty value and a word count as present, so they read as 0 and not as the default 9.
  // Parsing stops at the first character that does not belong to the number, so 1e3x gives 1000.
  folder.Write("Reals.ini", "[S]\nHalf=0.5\nEmpty=\nWord=abc\nBreak=1e3x\n");
  const std::string file = folder.File("Reals.ini"), missingFile = folder.File("None.ini");
  struct Case {
    const char* key;
    double def, expected;
  } const cases[] = {
      {"Half", 9.0, 0.5},
      {"Empty", 9.0, 0.0},
      {"Word", 9.0, 0.0},
      {"Break", 9.0, 1000.0},
      {"Missing", 1.0 / 3, 0.333333},
      {"Missing", 2.0 / 3, 0.666667},
      {"Missing", 1e-7, 0.0},
      {"Missing", -2.5, -2.5},
      {"Missing", NAN, 0.0},
      {"Missing", 1e300, 1e254},  // 301 digits, cut to 255
  };
  // The second round asks for each default again after all the others have been read, so a reading
  // kept for one default must not answer for another.
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      EXPECT_DOUBLE_EQ(ReadIniReal("S", c.key, c.def, file), c.expected) << c.key << " " << c.def;
      // A file that does not exist has to give the same result as a file without the key.
      if (std::string(c.key) == "Missing") {
        EXPECT_DOUBLE_EQ(ReadIniReal("S", c.key, c.def, missingFile), c.expected) << c.def;
      }
    }
  // Many defaults, more than any set of kept readings, each still read as itself.
  for (int i = 0; i < 1000; ++i) ASSERT_DOUBLE_EQ(ReadIniReal("S", "Missing", i * 0.25, file), i * 0.25) << i;
}

// Each call reads its settings in a read scope of its own, as the image calls do, and a call that
// finds the file unchanged gets the values the last one read without reading them again. Every
// change below comes between two calls, most keeping the file's size, and the next call must
// load what the file says then.
TEST_F(LoadSettingsTest, ChangesBetweenCallsAreSeenByTheNextCall) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas used as changes cannot capture anything; the path
    // and text arrive as arguments.
    void (*change)(const std::string& path, const std::string& text);
    const char* text;  // what the file says after the change; null: it is gone
    double gamma, ciK1;
    int autoOB, resize;
  };
  // Takes the times before writing and restores them afterwards. Size and modification time then
  // match the old file, but the status change time cannot be set this way and moves on.
  const auto writeBack = [](const std::string& path, const std::string& text) {
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  const Case cases[] = {
      {"rewritten in place, same size",
       [](const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; },
       "[1]\nPH_Resize=1\nPH_Gamma=0.70\nPH_AutoOB=26\nPH_CI_K1=160\n", 0.70, 1.60, 26, 1},
      {"rewritten in place, same size, modification time put back", writeBack,
       "[1]\nPH_Resize=0\nPH_Gamma=0.80\nPH_AutoOB=27\nPH_CI_K1=170\n", 0.80, 1.70, 27, 0},
      {"written through a kept descriptor",
       [](const std::string& path, const std::string& text) {
         // Opened without O_TRUNC, so the text overwrites the old bytes in place. It must have the
         // old length, or a tail of the former text would remain.
         const int fd = open(path.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), ssize_t(text.size()));
         close(fd);
       },
       "[1]\nPH_Resize=1\nPH_Gamma=0.85\nPH_AutoOB=28\nPH_CI_K1=175\n", 0.85, 1.75, 28, 1},
      {"renamed over, same size and modification time",
       [](const std::string& path, const std::string& text) {
         struct stat st {};
         ASSERT_EQ(stat(path.c_str(), &st), 0);
         // The new text goes to a second file that gets the old times before it replaces the
         // first. The path then leads to a different inode with the same size and modification
         // time.
         std::ofstream(path + ".new", std::ios::trunc) << text;
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, (path + ".new").c_str(), times, 0), 0);
         ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
       },
       "[1]\nPH_Resize=0\nPH_Gamma=0.90\nPH_AutoOB=29\nPH_CI_K1=180\n", 0.90, 1.80, 29, 0},
      {"rewritten by another process, same size, modification time put back",
       [](const std::string& path, const std::string& text) {
         const pid_t child = fork();
         ASSERT_GE(child, 0);
         // The child leaves through _exit and reports by its status: an assertion there would not
         // reach the parent, and a normal exit would run the test program's own cleanup twice.
         if (child == 0) {
           struct stat st {};
           if (stat(path.c_str(), &st) != 0) _exit(1);
           std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
           const timespec times[2] = {st.st_atim, st.st_mtim};
           _exit(utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? 0 : 1);
         }
         int status = 0;
         // Waiting makes sure the rewrite is finished before the next load.
         ASSERT_EQ(waitpid(child, &status, 0), child);
         ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
       },
       "[1]\nPH_Resize=1\nPH_Gamma=0.95\nPH_AutoOB=31\nPH_CI_K1=185\n", 0.95, 1.85, 31, 1},
      {"a key taken out",
       [](const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; },
       "[1]\nPH_Resize=1\nPH_AutoOB=30\nPH_CI_K1=190\n", 0.45, 1.90, 30, 1},
      {"removed", [](const std::string& path, const std::string&) { ASSERT_EQ(unlink(path.c_str()), 0); }, nullptr,
       0.45, 1.80, 25, 0},
  };
  const std::string path = folder.File("QN7310.ini");
  // Each case on a sensor of its own, whatever the case before left kept: the section's name is
  // the sensor's number, "[1]" in the texts above.
  int32_t sensor = 0;
  // The scope covers one whole load and ends on return, so each change falls between two scopes.
  auto call = [&] {
    qn::ProfileReadScope scope;
    IPImageInfo info = MakeInfo(32, 24, 0, sensor);
    return Load(info);
  };
  // Replaces the character after the opening bracket, so each text must begin with "[1]". Old and
  // new text get the same number and stay equal in length.
  auto forTheSensor = [&](std::string text) { return text.replace(1, 1, std::to_string(sensor)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++sensor;
    folder.Write("QN7310.ini", forTheSensor("[1]\nPH_Resize=0\nPH_Gamma=0.60\nPH_AutoOB=24\nPH_CI_K1=150\n"));
    // File times advance in steps, and two quick writes can carry the same stamp; the wait
    // therefore comes between this write and the first load.
    WaitForSettledTimes(path);
    for (int i = 0; i < 3; ++i) {  // the first reads the file, the later ones find it unchanged
      const IPContext ctx = call();
      ASSERT_DOUBLE_EQ(ctx.PH_Gamma, 0.60);
      ASSERT_EQ(ctx.PH_AutoOB, 24);
      ASSERT_EQ(ctx.OutWidth, 32);
    }
    // An assertion that fails inside a change only leaves the lambda. The failure is recorded, but
    // the checks below still run.
    c.change(path, c.text ? forTheSensor(c.text) : "");
    const IPContext ctx = call();
    EXPECT_DOUBLE_EQ(ctx.PH_Gamma, c.gamma);
    EXPECT_DOUBLE_EQ(ctx.PH_CI_K1, c.ciK1);
    EXPECT_EQ(ctx.PH_AutoOB, c.autoOB);
    EXPECT_EQ(ctx.OutWidth, c.resize ? 64 : 32);
  }
}

// The kept values of a run of reads are given back only for the same keys with the same defaults
// in the same order; any other run reads the file, however it starts.
TEST_F(LoadSettingsTest, KeptReadingsServeOnlyTheSameRunOfReads) {
  folder.Write("Run.ini", "[S]\nA=1.5\nB=7\nC=0x10\n");
  const std::string file = folder.File("Run.ini");
  WaitForSettledTimes(file);
  struct Read {
    const char* key;
    double def;
    double expected;
  };
  // Named arrays give each key one address for all runs, so a repeated run passes the very same
  // pointers.
  static const char kA[] = "A", kB[] = "B", kC[] = "C", kMissing[] = "Missing";
  const std::vector<std::vector<Read>> runs = {
      {{kA, 0, 1.5}, {kB, 0, 7}, {kMissing, 2.5, 2.5}},
      {{kA, 0, 1.5}, {kB, 0, 7}, {kMissing, 2.5, 2.5}},  // the same again
      {{kA, 0, 1.5}, {kB, 0, 7}, {kMissing, 3.5, 3.5}},  // another default at the end
      {{kB, 0, 7}, {kA, 0, 1.5}, {kMissing, 3.5, 3.5}},  // another order
      {{kA, 0, 1.5}},                                   // fewer
      {{kA, 0, 1.5}, {kC, 0, 0}, {kMissing, -1, -1}},   // other keys after the first
      {{kA, 0, 1.5}, {kC, 0, 0}, {kMissing, -1, -1}},
  };
  for (size_t r = 0; r < runs.size(); ++r) {
    qn::ProfileReadScope scope;
    // The same name, section and file in each run make the runs compete for the same kept values,
    // and a new reader starts each run from its first read.
    RememberedSectionReader reader("test", "S", file);
    for (const Read& read : runs[r]) EXPECT_DOUBLE_EQ(reader.Real(read.key, read.def), read.expected) << "run " << r;
  }
  // Integers and integer texts alike.
  for (int round = 0; round < 2; ++round) {
    qn::ProfileReadScope scope;
    RememberedSectionReader reader("test ints", "S", file);
    EXPECT_EQ(reader.Bits(kB, 3), 7u);
    // Bits understands the hexadecimal 0x10 as 16, whereas IntText below stops at the x and gives
    // 0.
    EXPECT_EQ(reader.Bits(kC, 3), 16u);
    EXPECT_EQ(reader.Bits(kMissing, -3), uint32_t(-3));
    EXPECT_EQ(reader.IntText(kC, 3), 0);
    EXPECT_EQ(reader.IntText(kMissing, -4), -4);
    // The default differs per round, so the second run matches the kept one up to its last read
    // and must then return 1, not the kept 0.
    EXPECT_EQ(reader.IntText(kMissing, round), round);
  }
}
