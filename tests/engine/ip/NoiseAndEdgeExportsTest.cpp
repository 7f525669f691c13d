// The noise passes, the edge step and false-colour suppression through the real library: every
// selector value, the first pass's repeat count, the edge display and PH_FCS.
#include <gtest/gtest.h>

#include "tests/engine/ip/EngineLibrary.h"

namespace {
// The dimensions that MakeInfo and NoisyFrame both receive, so the description handed to the
// library and the raw buffer stay in step.
constexpr int32_t kW = 32, kH = 24;

// A horizontal ramp plus seeded noise, the same bytes on each call, so two runs differ only
// through their keys. Values span 60 + 0 + 0 = 60 to 60 + 31 * 3 + 39 = 192, clear of both ends of
// the byte range.
std::vector<uint8_t> NoisyFrame() {
  std::vector<uint8_t> raw(size_t(kW) * kH);
  uint32_t s = 7;
  for (size_t i = 0; i < raw.size(); ++i) {
    s = s * 1103515245u + 12345u;
    raw[i] = uint8_t(60 + (i % kW) * 3 + (s >> 16) % 40);
  }
  return raw;
}
}  // namespace

TEST_F(EngineLibrary, EverySelectorOfEveryPassRunsItsFilterOrNothing) {
  const IPImageInfo info = MakeInfo(kW, kH);
  // False-colour suppression is on by default, so it is switched off here to keep it out of the
  // comparison.
  const std::string quiet = "PH_FCS=0\nPH_SmoothMaxDiff=20\nPH_SmoothRadius0=2\nPH_SmoothRadius1=2\n";
  const std::vector<uint8_t> none = Run(quiet, info, NoisyFrame());
  for (const char* key : {"NR_Type0", "NR_Type", "NR_Type1"})
    for (int32_t value = -1; value <= 48; ++value) {
      const std::vector<uint8_t> out = Run(quiet + key + "=" + std::to_string(value) + "\n", info, NoisyFrame());
      // Selectors 1 to 47 must change the frame; -1, 0 and 48 probe just outside both ends and
      // must match the run without a selector.
      if (value < 1 || value > 47)
        EXPECT_EQ(out, none) << key << "=" << value;
      else
        EXPECT_NE(out, none) << key << "=" << value;
    }
}

TEST_F(EngineLibrary, FirstPassRepeatsItsCount) {
  const IPImageInfo info = MakeInfo(kW, kH);
  const std::string keys = "PH_FCS=0\nNR_Type0=1\n";
  const auto off = Run("PH_FCS=0\n", info, NoisyFrame());
  const auto zero = Run(keys + "PH_NR_Iterate0=0\n", info, NoisyFrame());
  const auto once = Run(keys + "PH_NR_Iterate0=1\n", info, NoisyFrame());
  const auto thrice = Run(keys + "PH_NR_Iterate0=3\n", info, NoisyFrame());
  // A count of 0 disables the pass even though its selector is set.
  EXPECT_EQ(zero, off);
  EXPECT_NE(once, off);
  EXPECT_NE(thrice, once);
  // A huge count is bounded, not run two billion times.
  const auto huge = Run(keys + "PH_NR_Iterate0=2147483647\n", info, NoisyFrame());
  // The largest int32 count must give the same bytes as 16 passes.
  EXPECT_EQ(huge, Run(keys + "PH_NR_Iterate0=16\n", info, NoisyFrame()));
}

TEST_F(EngineLibrary, EdgeTypesSharpenOrShowTheirMap) {
  const IPImageInfo info = MakeInfo(kW, kH);
  const std::string keys = "PH_FCS=0\nPH_Edge=60\nPH_EdgeEnhanceType=";
  const auto off = Run(keys + "0\n", info, NoisyFrame());
  const auto one = Run(keys + "1\n", info, NoisyFrame());
  // Types just outside 0 to 21 on either side act as type 1, not as the off value 0.
  EXPECT_EQ(Run(keys + "-1\n", info, NoisyFrame()), one);
  EXPECT_EQ(Run(keys + "22\n", info, NoisyFrame()), one);
  for (int type = 1; type <= 21; ++type)
    EXPECT_NE(Run(keys + std::to_string(type) + "\n", info, NoisyFrame()), off) << type;
  // Set only after the comparisons above, which need the sharpened image and not the map.
  SetDebugFlags(kDebugEdgeDiagnostic);
  for (int type : {8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21}) {
    const auto map = Run(keys + std::to_string(type) + "\n", info, NoisyFrame());
    for (size_t i = 0; i < map.size(); i += 3)
      ASSERT_TRUE(map[i] == map[i + 1] && map[i + 1] == map[i + 2]) << type << " pixel " << i / 3;
  }
}

TEST_F(EngineLibrary, FalseColourSuppressionIsOnByDefault) {
  const IPImageInfo info = MakeInfo(kW, kH);
  const auto byDefault = Run("", info, NoisyFrame());
  EXPECT_EQ(Run("PH_FCS=1\n", info, NoisyFrame()), byDefault);
  // Without this difference the equality above would also hold if the key had no effect on this
  // frame.
  EXPECT_NE(Run("PH_FCS=0\n", info, NoisyFrame()), byDefault);
}
