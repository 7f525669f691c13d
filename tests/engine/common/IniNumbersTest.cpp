#include "engine/common/IniNumbers.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

TEST(IniNumbers, LeadingDecimalNumbers) {
  const struct { const char* text; double real; int32_t integer; } cases[] = {
      {"1.5abc", 1.5, 1}, {"", 0, 0}, {"abc", 0, 0}, {"  -0.25", -0.25, 0}, {"\t+7", 7, 7},
      {"inf", 0, 0}, {"nan", 0, 0}, {"0x1A", 0, 0}, {"2e3", 2000, 2}, {"2e", 2, 2}, {".5", 0.5, 0},
      {"1e999", 0, 1}, {"-", 0, 0}, {"1,5", 1, 1},
      {"99999999999", 99999999999.0, INT32_MAX}, {"-99999999999", -99999999999.0, INT32_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ParseIniReal(c.text), c.real) << c.text;
    EXPECT_EQ(ParseIniInt(c.text), c.integer) << c.text;
  }
  EXPECT_DOUBLE_EQ(ParseIniReal(nullptr), 0.0);
  EXPECT_EQ(ParseIniInt(nullptr), 0);
}

TEST(IniNumbers, RealsFormatWithSixDecimals) {
  const struct { double value; const char* text; } cases[] = {
      {0.0001, "0.000100"}, {-1.5, "-1.500000"}, {0.45, "0.450000"}, {1e7, "10000000.000000"}, {0.0000004, "0.000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatIniReal(c.value), c.text) << c.value;
}

// A locale whose decimal mark is a comma, built into a private folder: the machine need not have
// one installed.
TEST(IniNumbers, CommaLocaleChangesNothing) {
  char folder[] = "/tmp/qn-locale-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string command = std::string("localedef -i de_DE -f UTF-8 ") + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    std::system((std::string("rm -rf ") + folder).c_str());
    GTEST_SKIP() << "localedef cannot build a comma locale here";
  }
  setenv("LOCPATH", folder, 1);
  const locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  unsetenv("LOCPATH");
  ASSERT_NE(comma, static_cast<locale_t>(nullptr));
  const locale_t previous = uselocale(comma);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5") << "the locale is in force";
  EXPECT_DOUBLE_EQ(ParseIniReal("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(ParseIniReal("-2.25e1"), -22.5);
  EXPECT_EQ(FormatIniReal(1.5), "1.500000");
  uselocale(previous);
  freelocale(comma);
  std::system((std::string("rm -rf ") + folder).c_str());
}
