#include <gtest/gtest.h>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <cstring>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/sstream.h>

#include "AppTestSupport.h"
#include "tests/support/ToolkitAssertionsFail.h"
#include "app/common/ConfigBootstrap.h"
#include "app/common/ConfigTextReview.h"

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

namespace {

// How deep the toolkit's own reader nests the groups it builds from a (small) text.
int ToolkitGroupDepth(wxFileConfig& config)
{
    int deepest = 0;
    wxString name;
    long cookie = 0;
    for (bool more = config.GetFirstGroup(name, cookie); more; more = config.GetNextGroup(name, cookie)) {
        const wxString here = config.GetPath();
        config.SetPath(name);
        deepest = std::max(deepest, 1 + ToolkitGroupDepth(config));
        config.SetPath(here.empty() ? wxString("/") : here);
    }
    return deepest;
}

int ToolkitGroupDepth(const wxString& text)
{
    wxLogNull quiet;
    wxStringInputStream stream(text);
    wxFileConfig config(stream, wxConvUTF8);
    return ToolkitGroupDepth(config);
}

// The C library's white space depends on the locale, and so does the toolkit's reader.
class ScopedCharacterLocale {
public:
    explicit ScopedCharacterLocale(const char* name) : saved(std::setlocale(LC_CTYPE, nullptr))
    {
        active = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~ScopedCharacterLocale() { std::setlocale(LC_CTYPE, saved.c_str()); }
    bool active = false;

private:
    std::string saved;
};

} // namespace

// Every case is also given to the toolkit's reader, which must never build deeper groups than counted.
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
        {"[a/b", 0},  // no closing bracket: the reader skips the line
        // Vertical tab and form feed are white space to the reader: the '=' is part of a group name.
        {"\v[x=/a/b/c/d/e]\n", 6},
        {"\f[x=/a/b]\n", 3},
        {" \t\v\f\r[p/q]\n", 2},
        {"[a//b/./c/../d]\n", 3},
        {"[x]y=/a/b\n", 1},
        {"k\v=\v[a/b/c/d]\n", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConfigNestingDepth(c.text, strlen(c.text)), c.depth) << c.text;
        EXPECT_EQ(ConfigNestingDepth(wxString::FromUTF8(c.text)), c.depth) << c.text;
        EXPECT_LE(ToolkitGroupDepth(wxString::FromUTF8(c.text)), c.depth) << c.text;
    }

    // An ideographic space is white space in a UTF-8 locale only; the count follows the locale in force.
    const wxString ideographic = wxString::FromUTF8("\xe3\x80\x80[a/b/c]\nk=1\n");
    EXPECT_EQ(ConfigNestingDepth(ideographic), 1);
    EXPECT_EQ(ToolkitGroupDepth(ideographic), 0);
    ScopedCharacterLocale utf8("C.UTF-8");
    if (utf8.active) {
        EXPECT_EQ(ConfigNestingDepth(ideographic), 3);
        EXPECT_EQ(ToolkitGroupDepth(ideographic), 3);
    }
}

namespace {

// A line that starts with white space other than blanks and tabs, then a group 300,000 levels deep.
std::string DeepGroupAfterFormFeed(char space)
{
    std::string line = std::string(1, space) + "[x=";
    for (int i = 0; i < 300000; ++i)
        line += "/a";
    return line + "]\nKey=1\n";
}

} // namespace

// Hand edits the toolkit's reader stops on with an assertion: a section that comes twice (however its
// path is written) and a key without a name. They load, with the entries where the user put them.
TEST(ConfigReview, RepeatedSectionsMergeAndNamelessKeysAreDropped)
{
    ToolkitAssertionsFail assertionsFail;
    const struct {
        const char* name;
        const char* text;
        std::vector<std::pair<const char*, const char*>> values;
        size_t changes;
    } cases[] = {
        {"repeated section", "[a]\nx=1\n[b]\ny=2\n[a]\nz=3\n", {{"/a/x", "1"}, {"/a/z", "3"}, {"/b/y", "2"}}, 1},
        {"other spelling", "[a]\nx=1\n[/A/]\nz=3\n[b/../a]\nw=4", {{"/a/x", "1"}, {"/a/z", "3"}, {"/a/w", "4"}}, 2},
        {"three times", "[s]\nk=1\n[s]\nk=2\n[t]\n[s]\nm=3\n", {{"/s/k", "2"}, {"/s/m", "3"}}, 2},
        {"parent after child", "[a/b]\nx=1\n[a]\ny=2\n[a/b]\nz=3\n", {{"/a/b/x", "1"}, {"/a/y", "2"}, {"/a/b/z", "3"}}, 1},
        {"root may repeat", "k=1\n[]\nl=2\n[a]\n[]\nm=3\n", {{"/k", "1"}, {"/l", "2"}, {"/m", "3"}}, 0},
        {"nameless key", "=value\nk=1\n", {{"/k", "1"}}, 1},
        {"nameless after trimming", "[g]\n  \\ = v\n\t=\nk=2\n", {{"/g/k", "2"}}, 2},
        {"unterminated header is no section", "[a]\nx=1\n[a\nx=2\n", {{"/a/x", "2"}}, 0},
        {"CRLF kept", "[a]\r\nx=1\r\n[a]\r\ny=2", {{"/a/x", "1"}, {"/a/y", "2"}}, 1},
    };
    for (const auto& c : cases) {
        const ConfigTextReview review = ReviewConfigText(wxString::FromUTF8(c.text));
        EXPECT_EQ(review.changes.size(), c.changes) << c.name;
        std::unique_ptr<wxFileConfig> config = OpenConfigOnText(review.mended);
        for (const auto& [key, value] : c.values)
            EXPECT_EQ(config->Read(key, "missing"), wxString(value)) << c.name << ": " << key;
    }
    EXPECT_EQ(ReviewConfigText("[a]\r\nx=1\r\n[a]\r\ny=2").mended, "[a]\r\nx=1\r\ny=2\n");
    EXPECT_EQ(ReviewConfigText("[a]\nx=1\n").mended, "[a]\nx=1\n");
}

// A key written "!name" is one the reader lets no write change: the program's own setting would be lost
// behind an error box. The marks go, the value stays, and the program's write then holds.
TEST(ConfigReview, MarkedKeysLoseTheirMarkAndTakeWrites)
{
    ToolkitAssertionsFail assertionsFail;
    const struct {
        const char* name;
        const char* text;
        const char* key;
        const char* value;
        size_t changes;
    } cases[] = {
        {"marked", "[Model1]\n!CameraDisplayName=One\n", "/Model1/CameraDisplayName", "One", 1},
        {"escaped mark", "\\!k=1\n", "/k", "1", 1},
        {"two marks, one escaped", "[g]\n\t!\\!k = 2\n", "/g/k", "2", 1},
        {"blank after the mark", "! k=3\n", "/k", "3", 1},
        {"nothing but marks", "!=v\n!!\t=w\nk=4\n", "/k", "4", 2},
        {"mark inside a name stays", "a!b=5\n", "/a!b", "5", 0},
        {"in a repeated section", "[s]\nx=1\n[s]\n!k=6\n", "/s/k", "6", 2},
        {"blanks between marks", "! \\! !k=7\n", "/k", "7", 1},
        {"a name like a header", "![k=8\n", "/[k", "8", 1},
        {"a name like a comment", "\\!;k=9\n#x=1\n", "/;k", "9", 1},
    };
    for (const auto& c : cases) {
        const ConfigTextReview review = ReviewConfigText(wxString::FromUTF8(c.text));
        EXPECT_EQ(review.changes.size(), c.changes) << c.name;
        EXPECT_TRUE(ReviewConfigText(review.mended).changes.empty()) << c.name;
        std::unique_ptr<wxFileConfig> config = OpenConfigOnText(review.mended);
        EXPECT_EQ(config->Read(c.key, "missing"), wxString(c.value)) << c.name;
        wxLogNull quiet;  // an unchangeable key's refusal would otherwise only be logged
        config->Write(c.key, "written");
        EXPECT_EQ(config->Read(c.key, "missing"), "written") << c.name;
    }
    EXPECT_EQ(ReviewConfigText("[a]\r\n  !k=1\r\n").mended, "[a]\r\n  k=1\r\n");
}

// camera.txt is decoded with its length, so a NUL byte in a value stays in the text: the lines after it
// are still reviewed.
TEST(ConfigReview, TextPastANulIsReviewedToItsEnd)
{
    const wxString first = wxString::FromUTF8("[a]\nnote=one") + wxUniChar(0) + wxString("two\n");
    wxString sections;
    for (int i = 0; i < 200; ++i)
        sections += wxString::Format("[s%d]\nk=%d\n", i, i);
    const ConfigTextReview review = ReviewConfigText(first + sections + "[a]\nlast=1\n");
    ASSERT_EQ(review.changes.size(), 1u);
    EXPECT_EQ(review.changes[0], "line 403: section repeated from line 1; merged");
    EXPECT_EQ(review.mended, first + "last=1\n" + sections);
}

TEST_F(ConfigBootstrap, HandEditedUserFileLoadsAndIsMendedOnDisk)
{
    ToolkitAssertionsFail assertionsFail;
    WriteFile(userPath, "Version=1.6.79\n[Updates]\nPeriodId=3\n=stray\n[Paths]\nGraphics=skin\n[Updates]\nSetup=Mine\n");
    testing::internal::CaptureStderr();
    {
        auto config = BootstrapUserConfiguration(wxString::FromUTF8(defaultPath), wxString::FromUTF8(userPath),
                                                 "1.6.79", "VynManager");
        EXPECT_EQ(config->Read("/Updates/PeriodId", ""), "3");
        EXPECT_EQ(config->Read("/Updates/Setup", ""), "Mine");
        EXPECT_EQ(config->Read("/Paths/Graphics", ""), "skin");
    }
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_NE(diagnostics.find("line 4: a key without a name was dropped"), std::string::npos) << diagnostics;
    EXPECT_NE(diagnostics.find("line 7: section repeated from line 2; merged"), std::string::npos) << diagnostics;
    EXPECT_EQ(diagnostics.find("stray"), std::string::npos);
    EXPECT_FALSE(Exists(userPath + ".bad"));
    EXPECT_TRUE(ReviewConfigText(wxString::FromUTF8(ReadFile(userPath))).changes.empty());

    // Migrating from such a file: the old entries are read from it as mended.
    WriteFile(userPath, "Version=1.5.0\n[UserEntries]\n1=/Locale\n=x\n[UserEntries]\n2=/Updates/PeriodId\n"
                        "[Updates]\nPeriodId=-1\n[]\nLocale=de_DE\n");
    testing::internal::CaptureStderr();
    auto user = Bootstrap();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(user);
    EXPECT_EQ(Value(*user, "/Locale"), "de_DE");
    EXPECT_EQ(Value(*user, "/Updates/PeriodId"), "-1");
    EXPECT_EQ(Value(*user, "/Updates/Setup"), "VQSetup");
}

// A user file in bytes the toolkit's reader would take for UTF-8 though they are none (past U+10FFFF, a
// surrogate) reads as Latin-1, as a file with any other byte that is no UTF-8 always did; the program can
// then write its settings back and read the same text again. Well-formed UTF-8 files are left as they are.
TEST_F(ConfigBootstrap, UserFileThatIsNoUtf8ReadsAsLatin1AndWritesBack)
{
    ToolkitAssertionsFail assertionsFail;
    const struct {
        const char* what;
        std::string sender;
        wxString read;
        bool rewritten;
    } cases[] = {
        {"past U+10FFFF", "J\xF4\x9D\x9D\x9D", wxString(L"J\u00F4\u009D\u009D\u009D"), true},
        {"a surrogate", "J\xED\xA0\x80", wxString(L"J\u00ED\u00A0\u0080"), true},
        {"an overlong slash", "a\xE0\x80\xAF" "b", wxString(L"a\u00E0\u0080\u00AF" L"b"), true},
        {"Latin-1", "Caf\xE9", wxString(L"Caf\u00E9"), false},
        {"UTF-8", "Caf\xC3\xA9 \xF0\x9F\x98\x80", wxString(L"Caf\u00E9 \U0001F600"), false},
    };
    for (const auto& c : cases) {
        const std::string written = "Version=1.6.79\n[Mail]\nSender=" + c.sender + "\n";
        WriteFile(userPath, written);
        testing::internal::CaptureStderr();
        {
            auto config = BootstrapUserConfiguration(wxString::FromUTF8(defaultPath), wxString::FromUTF8(userPath),
                                                     "1.6.79", "VynManager");
            EXPECT_EQ(config->Read("/Mail/Sender", ""), c.read) << c.what;
            EXPECT_EQ(c.rewritten, ReadFile(userPath) != written) << c.what;
            config->Write("/Mail/Seen", 1L);
            EXPECT_TRUE(config->Flush()) << c.what;
        }
        testing::internal::GetCapturedStderr();
        auto again = OpenReadOnlyConfig(wxString::FromUTF8(userPath));
        ASSERT_TRUE(again) << c.what;
        EXPECT_EQ(Value(*again, "/Mail/Sender"), c.read) << c.what;
        EXPECT_EQ(Value(*again, "/Mail/Seen"), "1") << c.what;
    }
}

TEST_F(ConfigBootstrap, TooDeepUserFileIsMovedAsideAndGivesDefaults)
{
    WriteFile(userPath, "Version=1.6.79\n" + DeepGroup(maxConfigNesting));
    EXPECT_TRUE(CheckConfigFile(wxString::FromUTF8(userPath)).empty());

    // 400,000 levels in 800 KB: parsing it would overflow the stack; so would 300,000 behind a line start
    // the reader takes as white space.
    const std::string deep = "Version=1.6.79\n" + DeepGroup(400000);
    for (const std::string& content : {"Version=1.6.79\n" + DeepGroup(maxConfigNesting + 1), deep,
                                       "Version=1.6.79\nLocale=de_DE\n" + DeepGroupAfterFormFeed('\v'),
                                       "Version=1.6.79\nLocale=de_DE\n" + DeepGroupAfterFormFeed('\f')}) {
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

// The setup program's Config.txt is read and written by the toolkit: hand edits its reader would stop on
// are mended on disk first, and a file it cannot use stays as it was while the program runs on defaults.
TEST_F(ConfigBootstrap, AWritableConfigurationIsMendedFirstOrLeftAlone)
{
    ToolkitAssertionsFail assertionsFail;
    const std::string deep = "AppName=Mine\n" + DeepGroup(maxConfigNesting + 1);
    const std::string binary("AppName=Mine\n\0\1", 15);
    const struct {
        const char* name;
        std::string content;  // empty: no file
        const char* appName;  // as read
        bool fileKept;        // the file is as it was after the configuration is written
    } cases[] = {
        {"no file", "", "VQSetup", false},
        {"hand edited", "AppName=Mine\n[Updates]\nPeriodId=3\n[Updates]\n!Setup=VQSetup\n=x\n", "Mine", false},
        {"nested too deeply", deep, "VQSetup", true},
        {"binary", binary, "VQSetup", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(userPath.c_str());
        if (!c.content.empty())
            WriteFile(userPath, c.content);
        testing::internal::CaptureStderr();
        {
            std::unique_ptr<wxFileConfig> config = OpenWritableConfig(wxString::FromUTF8(userPath));
            ASSERT_TRUE(config);
            EXPECT_EQ(config->Read("/AppName", "VQSetup"), c.appName);
            config->Write("/Updates/Setup", "Written");
            EXPECT_EQ(config->Read("/Updates/Setup", ""), "Written");
            EXPECT_TRUE(config->Flush());
        }
        testing::internal::GetCapturedStderr();
        if (c.fileKept) {
            EXPECT_EQ(ReadFile(userPath), c.content);
            continue;
        }
        const std::string written = ReadFile(userPath);
        EXPECT_TRUE(ReviewConfigText(wxString::FromUTF8(written)).changes.empty()) << written;
        std::unique_ptr<wxFileConfig> again = OpenReadOnlyConfig(wxString::FromUTF8(userPath));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->Read("/Updates/Setup", ""), "Written");
        EXPECT_EQ(again->Read("/AppName", "VQSetup"), c.appName);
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
