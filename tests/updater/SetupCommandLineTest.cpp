/*
 * Runs word lists through ParseSetupCommandLine and compares the resulting SetupOptions field by
 * field with a table row, so a row also pins the defaults of the fields its words leave alone.
 * Switches are picked out wherever they stand; the remaining words fill process id, version,
 * locale and application name by position.
 */
#include <gtest/gtest.h>

#include "updater/SetupCommandLine.h"

namespace {

wxArrayString Args(std::initializer_list<const char*> words)
{
    wxArrayString args;
    for (const char* word : words)
        args.Add(word);
    return args;
}

struct CommandLineCase {
    std::initializer_list<const char*> args;
    bool update, quiet, version;
    const char* pid;
    const char* callerVersion;
    const char* locale;
    const char* name;
};

TEST(SetupCommandLine, SwitchesAndPositionsMix)
{
    // In the sixth row -q and -u are taken out first, so 1, 2, 3 and 4 fill the four positions and
    // the surplus 5 is dropped. The 42 behind -v does not become the process id, which stays "0".
    // Switches are case-sensitive: -U and -Q count as positional words.
    const CommandLineCase cases[] = {
        {{}, false, false, false, "0", "0", "en_US", "Nothing"},
        {{"-v"}, false, false, true, "0", "0", "en_US", "Nothing"},
        {{"-u", "-v", "42"}, true, false, true, "0", "0", "en_US", "Nothing"},
        {{"-u", "123", "1.6.79", "de_DE"}, true, false, false, "123", "1.6.79", "de_DE", "Nothing"},
        {{"77"}, false, false, false, "77", "0", "en_US", "Nothing"},
        {{"1", "-q", "2", "-u", "3", "4", "5"}, true, true, false, "1", "2", "3", "4"},
        {{"-U", "-Q"}, false, false, false, "-U", "-Q", "en_US", "Nothing"},
    };
    for (const CommandLineCase& c : cases) {
        const SetupOptions options = ParseSetupCommandLine(Args(c.args));
        SCOPED_TRACE(c.pid);
        EXPECT_EQ(options.updateMode, c.update);
        EXPECT_EQ(options.quiet, c.quiet);
        EXPECT_EQ(options.printVersion, c.version);
        EXPECT_EQ(options.callerProcessId, c.pid);
        EXPECT_EQ(options.version, c.callerVersion);
        EXPECT_EQ(options.localeName, c.locale);
        EXPECT_EQ(options.applicationName, c.name);
    }
    EXPECT_STREQ(kSetupVersion, "2.1.0");
}

} // namespace
