#include <gtest/gtest.h>
#include <memory>
#include <cstring>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/fileconf.h>

#include "AppTestSupport.h"
#include "app/common/ConfigBootstrap.h"

namespace {

const char* const defaultConfig =
    "AppName=VynManager\n"
    "Version=1.6.79\n"
    "Locale=en_US\n"
    "LogToFile=0\n"
    "[Updates]\n"
    "PeriodId=0\n"
    "Setup=VQSetup\n";

class ConfigBootstrap : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(defaultPath, defaultConfig); }

    // Runs the bootstrap, writes the result to disk and reads it back.
    std::unique_ptr<wxFileConfig> Bootstrap()
    {
        BootstrapUserConfiguration(wxString::FromUTF8(defaultPath), wxString::FromUTF8(userPath), "1.6.79",
                                   "VynManager")
            .reset();
        return OpenReadOnlyConfig(wxString::FromUTF8(userPath));
    }

    static wxString Value(wxFileConfig& config, const char* key)
    {
        wxString value;
        config.Read(key, &value);
        return value;
    }

    ScratchDir dir;
    std::string defaultPath = dir.File("default.txt");
    std::string userPath = dir.File("Config.txt");
};

} // namespace

TEST_F(ConfigBootstrap, FirstStartCopiesTheDefaultAndRecordsDefaultsReadLater)
{
    {
        auto config = BootstrapUserConfiguration(wxString::FromUTF8(defaultPath), wxString::FromUTF8(userPath),
                                                 "1.6.79", "VynManager");
        EXPECT_EQ(config->Read("/Paths/Graphics", "skin"), "skin");
        wxString canonical;
        EXPECT_FALSE(config->Read("/Languages/0/Canonical", &canonical));
    }
    auto user = OpenReadOnlyConfig(wxString::FromUTF8(userPath));
    ASSERT_TRUE(user);
    EXPECT_EQ(Value(*user, "/Version"), "1.6.79");
    EXPECT_EQ(Value(*user, "/Updates/Setup"), "VQSetup");
    EXPECT_EQ(Value(*user, "/Paths/Graphics"), "skin");
}

TEST_F(ConfigBootstrap, MigrationKeepsListedUserValuesOnly)
{
    const struct {
        const char* name;
        const char* userFile;
        const char* key;
        const char* expected;
    } cases[] = {
        {"same version: untouched",
         "Version=1.6.79\nLocale=de_DE\nCustom=1\n", "/Custom", "1"},
        {"same version: no migration", "Version=1.6.79\nLocale=de_DE\n", "/Locale", "de_DE"},
        {"listed keys survive",
         "Version=1.5.0\nLocale=de_DE\nCustom=1\n[Updates]\nPeriodId=-1\n[UserEntries]\n1=/Locale\n2=/Updates/PeriodId\n",
         "/Updates/PeriodId", "-1"},
        {"listed keys survive (2)",
         "Version=1.5.0\nLocale=de_DE\n[UserEntries]\n1=/Locale\n2=/Updates/PeriodId\n", "/Locale", "de_DE"},
        {"unlisted keys are dropped",
         "Version=1.5.0\nCustom=1\n[UserEntries]\n1=/Locale\n", "/Custom", ""},
        {"a gap ends the list",
         "Version=1.5.0\nLocale=de_DE\n[Updates]\nPeriodId=-1\n[UserEntries]\n1=/Locale\n3=/Updates/PeriodId\n",
         "/Updates/PeriodId", "0"},
        {"an empty old value keeps the new default",
         "Version=1.5.0\nLocale=\n[UserEntries]\n1=/Locale\n", "/Locale", "en_US"},
        {"the program's version is written", "Version=1.5.0\n", "/Version", "1.6.79"},
        {"no version at all migrates", "Locale=de_DE\n[UserEntries]\n1=/Locale\n", "/Locale", "de_DE"},
    };
    for (const auto& c : cases) {
        WriteFile(userPath, c.userFile);
        auto user = Bootstrap();
        ASSERT_TRUE(user) << c.name;
        EXPECT_EQ(Value(*user, c.key), wxString(c.expected)) << c.name;
    }
}

// A damaged user file gives the defaults and a diagnostic line, never a crash.
TEST_F(ConfigBootstrap, DamagedUserFilesGiveDefaults)
{
    std::string binary(3000, '\0');
    std::mt19937 random(7);
    for (char& c : binary)
        c = static_cast<char>(random());
    binary[10] = '\0';
    // A file that still names the current version is used as it is; the others are replaced.
    const struct { const char* name; std::string content; bool replaced; } cases[] = {
        {"truncated", "Version=1.6.79\n[Upda", false},
        {"truncated mid-key", "Vers", true},
        {"binary", binary, true},
        {"huge", std::string(static_cast<size_t>(maxConfigFileSize) + 10, 'x'), true},
        {"unbalanced group", "[[[\n=\n==x\n[Updates\nPeriodId", true},
        {"empty", "", true},
    };
    for (const auto& c : cases) {
        WriteFile(userPath, c.content);
        testing::internal::CaptureStderr();
        auto user = Bootstrap();
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(user) << c.name;
        EXPECT_EQ(Value(*user, "/Version"), "1.6.79") << c.name;
        EXPECT_EQ(Value(*user, "/Updates/Setup"), c.replaced ? "VQSetup" : "") << c.name;
        if (c.content.size() > static_cast<size_t>(maxConfigFileSize) || c.content.find('\0') != std::string::npos) {
            EXPECT_NE(diagnostics.find("Config.txt"), std::string::npos) << c.name;
        }
    }
}

TEST_F(ConfigBootstrap, DamagedFilesAreNeverParsedAndBadUserFileIsKeptAside)
{
    EXPECT_TRUE(CheckConfigFile(wxString::FromUTF8(defaultPath)).empty());
    EXPECT_FALSE(CheckConfigFile(dir.WxFile("missing")).empty());
    WriteFile(defaultPath, std::string("A=1\0B=2", 7));
    WriteFile(userPath, std::string("\0\0\0", 3));
    testing::internal::CaptureStderr();
    {
        auto config = BootstrapUserConfiguration(wxString::FromUTF8(defaultPath), wxString::FromUTF8(userPath),
                                                 "1.6.79", "VynManager");
        EXPECT_EQ(config->Read("/A", "none"), "none");
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(userPath + ".bad"), std::string("\0\0\0", 3));
    auto user = OpenReadOnlyConfig(wxString::FromUTF8(userPath));
    ASSERT_TRUE(user);
    EXPECT_EQ(Value(*user, "/Version"), "1.6.79");
    EXPECT_EQ(Value(*user, "/A"), "none");
}

namespace {

std::string DeepGroup(int levels)
{
    std::string header = "[a";
    for (int i = 1; i < levels; ++i)
        header += "/a";
    return header + "]\nKey=1\n";
}

} // namespace

TEST(ConfigNesting, DepthIsNeverBelowWhatTheParserBuilds)
{
    const struct { const char* text; int depth; } cases[] = {
        {"", 0},
        {"Key=1\n", 1},
        {"[a/b/c]\n", 3},
        {"  [a/b]\r[c/d/e/f]\n", 4},
        {"[a\\]/b/c]\n", 3},
        {"[a\\/b]\n", 2},
        {"a/b/c=1\n", 3},
        {"URL=http://x/y/z/w\n", 1},
        {"; [a/b/c/d]\n# e/f/g/h=\n[x]\n", 1},
        {"[a/b", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConfigNestingDepth(c.text, strlen(c.text)), c.depth) << c.text;
        EXPECT_EQ(ConfigNestingDepth(wxString::FromUTF8(c.text)), c.depth) << c.text;
    }
}

TEST_F(ConfigBootstrap, TooDeepUserFileIsMovedAsideAndGivesDefaults)
{
    WriteFile(userPath, "Version=1.6.79\n" + DeepGroup(maxConfigNesting));
    EXPECT_TRUE(CheckConfigFile(wxString::FromUTF8(userPath)).empty());

    // 400,000 levels in 800 KB: parsing it would overflow the stack.
    const std::string deep = "Version=1.6.79\n" + DeepGroup(400000);
    for (const std::string& content : {"Version=1.6.79\n" + DeepGroup(maxConfigNesting + 1), deep}) {
        WriteFile(userPath, content);
        testing::internal::CaptureStderr();
        auto user = Bootstrap();
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(user);
        EXPECT_EQ(Value(*user, "/Updates/Setup"), "VQSetup");
        EXPECT_EQ(ReadFile(userPath + ".bad"), content);
        EXPECT_NE(diagnostics.find("nested too deeply"), std::string::npos);
    }
}

// Whatever makes the user file unusable, it is kept beside the new one, never just overwritten.
TEST_F(ConfigBootstrap, UnusableUserFileIsAlwaysMovedAsideFirst)
{
    const struct { const char* name; std::string content; } cases[] = {
        {"NUL byte", std::string("Version=1.6.79\nLocale=de_DE\0x", 29)},
        {"too large", "Version=1.6.79\n" + std::string(static_cast<size_t>(maxConfigFileSize), 'x')},
        {"too deep", DeepGroup(1000)},
    };
    for (const auto& c : cases) {
        ::unlink((userPath + ".bad").c_str());
        WriteFile(userPath, c.content);
        testing::internal::CaptureStderr();
        auto user = Bootstrap();
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(user) << c.name;
        EXPECT_EQ(Value(*user, "/Updates/Setup"), "VQSetup") << c.name;
        EXPECT_EQ(ReadFile(userPath + ".bad"), c.content) << c.name;
    }

    // Unreadable: only meaningful where permissions bind this process.
    if (::geteuid() != 0) {
        ::unlink((userPath + ".bad").c_str());
        WriteFile(userPath, "Version=1.6.79\nLocale=de_DE\n");
        ::chmod(userPath.c_str(), 0);
        testing::internal::CaptureStderr();
        auto user = Bootstrap();
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(user);
        EXPECT_EQ(Value(*user, "/Updates/Setup"), "VQSetup");
        ::chmod((userPath + ".bad").c_str(), 0600);
        EXPECT_EQ(ReadFile(userPath + ".bad"), "Version=1.6.79\nLocale=de_DE\n");
    }
}

TEST_F(ConfigBootstrap, SymlinkedUserFileStaysALink)
{
    ASSERT_EQ(::mkdir(dir.File("dotfiles").c_str(), 0700), 0);
    const std::string target = dir.File("dotfiles/Config.txt");
    WriteFile(target, "Version=1.5.0\nLocale=de_DE\n[UserEntries]\n1=/Locale\n");
    ASSERT_EQ(::symlink(target.c_str(), userPath.c_str()), 0);

    auto user = Bootstrap();
    ASSERT_TRUE(user);
    struct stat info;
    ASSERT_EQ(::lstat(userPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    auto saved = OpenReadOnlyConfig(wxString::FromUTF8(target));
    ASSERT_TRUE(saved);
    EXPECT_EQ(Value(*saved, "/Version"), "1.6.79");
    EXPECT_EQ(Value(*saved, "/Locale"), "de_DE");
    EXPECT_EQ(Value(*saved, "/Updates/Setup"), "VQSetup");

    // Moved aside beside the file it names, and the link still leads to the user's file.
    WriteFile(target, std::string("\0", 1));
    testing::internal::CaptureStderr();
    user = Bootstrap();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(::lstat(userPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFile(target + ".bad"), std::string("\0", 1));
    EXPECT_EQ(Value(*user, "/Updates/Setup"), "VQSetup");
}
