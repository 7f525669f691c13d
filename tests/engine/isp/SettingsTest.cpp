#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "engine/isp/IspSettings.h"
#include "tests/engine/isp/IspTestSupport.h"
#include "platform/module/ScratchFolder.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/profile/ProfileCache.h"
#include "tests/platform/WaitForSettledTimes.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    SetMasterIniPath(folder_.File("QNISP.INI"));
    ASSERT_FALSE(QnScratchFolder().empty());
  }
  std::string ScratchFile() const { return runtime_.Path() + "qn7310/QN.TXT"; }

  isptest::TempFolder folder_;
  isptest::TempFolder runtime_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST_F(SettingsTest, RealValuesReadTheirLeadingNumber) {
  const std::string ini = folder_.Write("s.ini",
                                        "[48]\na=1.5abc\nb=abc\nc=\nd=-0.25\ne=inf\nf=nan\ng=1e400\n"
                                        "[common]\nh=2.75\n");
  SetCurrentSettings(ini, "48");
  struct Case { const char* key; double defaultValue; double expected; };
  const Case cases[] = {
      {"a", 9.0, 1.5},        {"b", 9.0, 0.0},        {"c", 9.0, 0.0},  // empty value: 0, not the default
      {"d", 9.0, -0.25},      {"e", 9.0, 0.0},        {"f", 9.0, 0.0},  {"g", 9.0, 0.0},
      {"missing", 0.0001, 0.0001}, {"missing", 0.0000001, 0.0}, {"missing", -2.5, -2.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.expected, ReadStageReal(c.key, c.defaultValue)) << c.key;
  EXPECT_DOUBLE_EQ(2.75, ReadCommonReal("h", 0.0));
  EXPECT_DOUBLE_EQ(1.0, ReadCommonReal("a", 1.0));  // section "common" only
}

TEST_F(SettingsTest, IntegerValuesAndMissingFiles) {
  const std::string ini = folder_.Write("s.ini", "[7]\nn=12abc\nneg=-4\n[Common]\nBrightness=9\n");
  SetCurrentSettings(ini, "7");
  EXPECT_EQ(12, ReadStageInt("n", 5));
  EXPECT_EQ(-4, ReadStageInt("neg", 5));
  EXPECT_EQ(5, ReadStageInt("missing", 5));
  EXPECT_EQ(9, ReadCommonInt("Brightness", 0));  // "Common" and "common" are one section

  SetCurrentSettings(folder_.File("absent.ini"), "7");
  EXPECT_EQ(-3, ReadStageInt("n", -3));
  EXPECT_EQ(-3, ReadCommonInt("n", -3));
  EXPECT_DOUBLE_EQ(0.5, ReadStageReal("n", 0.5));
}

TEST_F(SettingsTest, ScratchFileRoundTrip) {
  EXPECT_DOUBLE_EQ(0.0, ReadScratchReal("A_R_G"));
  EXPECT_DOUBLE_EQ(1.75, ReadScratchReal("A_R_G", 1.75));
  EXPECT_EQ(4, ReadScratchInt("Gamma", 4));

  WriteScratchReal("A_R_G", 1.25);
  WriteScratchReal("A_B_G", 0.8);
  EXPECT_DOUBLE_EQ(1.25, ReadScratchReal("A_R_G"));
  EXPECT_DOUBLE_EQ(0.8, ReadScratchReal("A_B_G", 3.0));
  EXPECT_NE(std::string::npos, ReadAll(ScratchFile()).find("1.250000"));

  WritePrivateProfileStringA("common", "Gamma", "1", ScratchFile().c_str());
  EXPECT_EQ(1, ReadScratchInt("Gamma", 0));
}

TEST_F(SettingsTest, UnusableScratchFolderGivesDefaultsAndLosesWrites) {
  isptest::TempFolder runtime;
  std::ofstream(runtime.File("qn7310")) << "a file where the folder belongs";
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  WriteScratchReal("A_R_G", 1.25);
  EXPECT_DOUBLE_EQ(0.0, ReadScratchReal("A_R_G"));
  EXPECT_EQ(2, ReadScratchInt("Gamma", 2));
  setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
}

// Reads of the scratch file check its folder again whenever something on its path changed since
// the last check: a folder swapped for a link to someone else's between two calls is refused.
TEST_F(SettingsTest, ScratchFolderCheckedAgainAfterAChange) {
  // A runtime folder named as the session names it, without a closing slash.
  const std::string runtime = runtime_.Path().substr(0, runtime_.Path().size() - 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string folder = runtime + "/qn7310";
  ASSERT_EQ(folder + "/", QnScratchFolder());
  WritePrivateProfileStringA("common", "Gamma", "1", (folder + "/QN.TXT").c_str());
  // Old enough for the settings cache to keep the file between calls.
  WaitForSettledTimes(folder + "/QN.TXT");
  for (int call = 0; call < 2; ++call) {
    const qn::ProfileReadScope scope;
    ASSERT_EQ(1, ReadScratchInt("Gamma", 7));
  }
  isptest::TempFolder elsewhere;
  elsewhere.Write("QN.TXT", "[common]\nGamma=1\n");
  ASSERT_EQ(0, std::rename(folder.c_str(), (folder + ".old").c_str()));
  ASSERT_EQ(0, symlink(elsewhere.Path().c_str(), folder.c_str()));
  {
    const qn::ProfileReadScope scope;
    EXPECT_EQ(7, ReadScratchInt("Gamma", 7));
  }
  ASSERT_EQ(0, unlink(folder.c_str()));
  ASSERT_EQ(0, std::rename((folder + ".old").c_str(), folder.c_str()));
  const qn::ProfileReadScope scope;
  EXPECT_EQ(1, ReadScratchInt("Gamma", 7));
}

TEST_F(SettingsTest, SensorIniChosenFromTheMasterIni) {
  folder_.Write("QNISP.INI",
                "[Common]\nGamma Section=1\n[SensorType]\n12.Gon=Bright.INI\n12.Goff=Dark.INI\n"
                "7=Seven.ini\n8=../outside.INI\n9=/etc/passwd\n");
  folder_.Write("SEVEN.INI", "[5]\nx=1\n");
  struct Case { int sensor; const char* gamma; const char* expectedFile; };
  const Case cases[] = {
      {12, "1", "Bright.INI"},
      {12, "0", "Dark.INI"},
      {13, "1", "Unknown.INI"},  // no such entry
      {8, "1", "Unknown.INI"},   // names that would leave the folder are refused
      {9, "1", "Unknown.INI"},
  };
  for (const Case& c : cases) {
    WritePrivateProfileStringA("common", "Gamma", c.gamma, ScratchFile().c_str());
    ChooseSettings(c.sensor, 5);
    EXPECT_EQ(folder_.File(c.expectedFile), CurrentIniPath()) << c.sensor << " gamma " << c.gamma;
  }

  // Without "Gamma Section" the key is the sensor id alone; file names match without case.
  folder_.Write("QNISP.INI", "[SensorType]\n7=Seven.ini\n12.Gon=Bright.INI\n");
  ChooseSettings(7, 5);
  EXPECT_EQ(folder_.File("SEVEN.INI"), CurrentIniPath());
  ChooseSettings(12, 5);
  EXPECT_EQ(folder_.File("Unknown.INI"), CurrentIniPath());

  // Two images in a row each choose again.
  SetMasterIniPath(folder_.File("missing/QNISP.INI"));
  ChooseSettings(7, 5);
  EXPECT_EQ(folder_.File("missing/Unknown.INI"), CurrentIniPath());
}

// The sensor INI is looked for again in every image call: a file of the exact name that the
// settings cache holds, removed or replaced between two calls, gives way at once.
TEST_F(SettingsTest, SensorIniFoundAgainInEachCall) {
  folder_.Write("QNISP.INI", "[SensorType]\n7=Seven.ini\n");
  folder_.Write("Seven.ini", "[5]\nk=exact\n");
  folder_.Write("SEVEN.INI", "[5]\nk=other case\n");
  // Old enough for the cache to keep both files between calls.
  WaitForSettledTimes(folder_.File("Seven.ini"));
  WaitForSettledTimes(folder_.File("SEVEN.INI"));
  // Each call reads a key of the chosen file, as the stages do, so the cache holds it.
  auto imageCall = [] {
    const qn::ProfileReadScope call;
    ChooseSettings(7, 5);
    ReadStageInt("k", 0);
    return CurrentIniPath();
  };
  for (int call = 0; call < 2; ++call) ASSERT_EQ(folder_.File("Seven.ini"), imageCall());
  ASSERT_EQ(0, unlink(folder_.File("Seven.ini").c_str()));
  EXPECT_EQ(folder_.File("SEVEN.INI"), imageCall());
  folder_.Write("Seven.ini", "[5]\nk=back\n");
  EXPECT_EQ(folder_.File("Seven.ini"), imageCall());
}

TEST_F(SettingsTest, TuningSectionFollowsOneRef) {
  folder_.Write("QNISP.INI", "[SensorType]\n1=s.ini\n");
  folder_.Write("s.ini", "[48]\nRef=60\n[60]\nRef=70\nk=60\n[70]\nk=70\n[49]\nRef=1234567890123\n[-5]\nk=-5\n");
  struct Case { int exposure; const char* section; };
  for (const Case& c : {Case{48, "60"}, Case{60, "70"}, Case{70, "70"}, Case{49, "123456789"},
                        Case{-5, "-5"}, Case{2147483647, "2147483647"}}) {
    ChooseSettings(1, c.exposure);
    EXPECT_EQ(c.section, CurrentTuningSection()) << c.exposure;
  }
  ChooseSettings(1, 48);
  EXPECT_EQ(60, ReadStageInt("k", 0));
}

TEST_F(SettingsTest, TraceReportsCharactersFormatted) {
  EXPECT_EQ(13, IspTrace("%s=%s\n", "12.Gon", "x.INI"));
  const std::string longText(900, 'x');
  EXPECT_EQ(511, IspTrace("%s", longText.c_str()));
}

TEST_F(SettingsTest, RealTextsUseTheCLocale) {
  EXPECT_EQ("0.000100", FormatIniReal(0.0001));
  EXPECT_EQ("-1.500000", FormatIniReal(-1.5));
  EXPECT_DOUBLE_EQ(1.5, ParseIniReal("  1.5xyz"));
  EXPECT_DOUBLE_EQ(0.0, ParseIniReal(""));
  EXPECT_DOUBLE_EQ(0.0, ParseIniReal(nullptr));
}
