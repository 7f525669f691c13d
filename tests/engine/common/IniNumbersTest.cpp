#include "engine/common/IniNumbers.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/wait.h>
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
// one installed. The locale is loaded in a child process, because loading a locale from a private
// folder leaks a few bytes inside the C library that the leak checker would report.
TEST(IniNumbers, CommaLocaleChangesNothing) {
  char folder[] = "/tmp/qn-locale-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string command = std::string("localedef -i de_DE -f UTF-8 ") + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
  const bool built = std::system(command.c_str()) == 0;
  int status = -1;
  if (built) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setenv("LOCPATH", folder, 1);
      const locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
      if (comma == static_cast<locale_t>(nullptr)) _exit(2);
      uselocale(comma);
      char probe[16];
      std::snprintf(probe, sizeof probe, "%.1f", 1.5);
      if (std::string(probe) != "1,5") _exit(3);  // the locale is in force
      const bool same = ParseIniReal("1.5") == 1.5 && ParseIniReal("-2.25e1") == -22.5 &&
                        FormatIniReal(1.5) == "1.500000";
      _exit(same ? 0 : 1);
    }
    waitpid(child, &status, 0);
  }
  std::system((std::string("rm -rf ") + folder).c_str());
  if (!built) GTEST_SKIP() << "localedef cannot build a comma locale here";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a number changed under the comma locale; 2, 3: the locale did not load";
}
