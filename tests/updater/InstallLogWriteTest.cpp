/*
 * Writes installer logs with WriteInstallLog and checks them from both ends: the raw text through
 * Read(), and the entries through OpenReadOnlyConfig, as the program that consumes the log would
 * load them. ReviewConfigText serves as a further check that the written text needs no repair.
 * Each test works on one install.log in its own temporary folder, which may first be filled with
 * damaged content by Write().
 */
#include <cstdlib>
#include <fstream>
#include <map>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/common/ConfigBootstrap.h"
#include "app/common/ConfigTextReview.h"
#include "tests/support/ToolkitAssertionsFail.h"
#include "updater/InstalledProduct.h"

namespace {

class InstallLogWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the X characters inside
        // the string itself, so the folder name is only taken from it afterwards.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vyn-installlog-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = wxString::FromUTF8(folder + "/install.log");
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    // The stream is a temporary, so the file is flushed and closed before the function returns and
    // can be read at once.
    void Write(const std::string& content) { std::ofstream(path.utf8_string(), std::ios::binary) << content; }
    std::string Read() const
    {
        std::ifstream in(path.utf8_string(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The root entries as VynManager's reader sees them.
    std::map<std::string, std::string> RootEntries() const
    {
        std::map<std::string, std::string> found;
        // A log that cannot be opened gives an empty map, so the comparison in the test fails
        // instead of a null pointer being used. Only entries at the root are listed; those inside
        // groups such as [g] are not.
        std::unique_ptr<wxFileConfig> log = OpenReadOnlyConfig(path);
        if (!log)
            return found;
        wxString name;
        long cookie = 0;
        for (bool more = log->GetFirstEntry(name, cookie); more; more = log->GetNextEntry(name, cookie))
            found.emplace(name.utf8_string(), log->Read(name, wxString()).utf8_string());
        return found;
    }

    // Members are destroyed in reverse order, so the toolkit, declared first, outlives the members
    // that rely on it.
    wxInitializer toolkit;
    wxLogNull quiet;
    ToolkitAssertionsFail assertionsFail;
    std::string folder;
    wxString path;
};

} // namespace

// Keys straight from an installer command: only those that read back as the same root key are written,
// and what is written loads in VynManager with nothing to mend.
TEST_F(InstallLogWrite, OnlyKeysThatReadBackAsWrittenAreRecorded)
{
    // The refused keys would change on the way through the file. wxFileConfig reads a slash as a
    // group path, so a/b would become b in group a; the dot names are path steps; outer blanks are
    // trimmed; and a leading exclamation mark flags an immutable entry. Elsewhere in the key that
    // mark is ordinary, as in a!.
    const struct { const char* key; bool recorded; } cases[] = {
        {"CameraModel", true}, {"locale", true}, {"a=b", true}, {"[x]", true}, {"#c", true}, {"\\", true},
        {"...", true}, {"k\xc3\xa9", true}, {"mid space", true},
        {"", false}, {" ", false}, {"\t", false}, {"\v", false}, {"k ", false}, {" k", false},
        {"a/", false}, {"..", false}, {".", false}, {"/", false}, {"a/b", false}, {"a\nb", false}, {"a\rb", false}, {"x\x7f", false},
        {"!", false}, {"!Locale", false}, {"a!", true},
    };
    std::vector<InstallLogEntry> entries;
    std::map<std::string, std::string> expected;
    for (const auto& c : cases) {
        const wxString key = wxString::FromUTF8(c.key);
        EXPECT_EQ(IsInstallLogKey(key), c.recorded) << c.key;
        // Each value contains its own key, so values that ended up under the wrong key would show.
        entries.push_back({key, wxT("value of ") + key});
        if (c.recorded)
            expected.emplace(c.key, std::string("value of ") + c.key);
    }
    // Refused keys are left out without making the write fail.
    ASSERT_TRUE(WriteInstallLog(path, entries));
    EXPECT_TRUE(ReviewConfigText(wxString::FromUTF8(Read())).changes.empty()) << Read();
    EXPECT_EQ(RootEntries(), expected);
}

// A value holding a NUL byte would make VynManager take the whole file for no text and drop every entry:
// such an item is not recorded, and the others load.
TEST_F(InstallLogWrite, ValuesTheFileCannotHoldAreNotRecorded)
{
    // The NUL is inserted as a character of its own, because a plain literal would end at it.
    const wxString withNul = wxString(wxT("en")) + wxUniChar(0) + wxString(wxT("_US"));
    ASSERT_TRUE(WriteInstallLog(path, {{wxT("Locale"), withNul}, {wxT("CameraModel"), wxT("QN-1")},
                                       {wxT("Note"), wxT("a\tb\nc \\ \"d\"")}}));
    EXPECT_EQ(Read().find('\0'), std::string::npos);
    EXPECT_EQ(RootEntries(),
              (std::map<std::string, std::string>{{"CameraModel", "QN-1"}, {"Note", "a\tb\nc \\ \"d\""}}));
}

TEST_F(InstallLogWrite, AnEarlierFileIsMendedOrStartedAfresh)
{
    // The earlier file has a line with no key and the group g twice. Afterwards both halves of g
    // must be readable, Locale must hold the new value instead of fr_FR, and CameraModel must have
    // been added.
    Write("Locale=fr_FR\n=stray\n[g]\na=1\n[g]\nb=2\n");
    ASSERT_TRUE(WriteInstallLog(path, {{wxT("CameraModel"), wxT("QN-2")}, {wxT("Locale"), wxT("de_DE")}}));
    EXPECT_TRUE(ReviewConfigText(wxString::FromUTF8(Read())).changes.empty()) << Read();
    std::unique_ptr<wxFileConfig> log = OpenReadOnlyConfig(path);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->Read("/Locale", ""), "de_DE");
    EXPECT_EQ(log->Read("/CameraModel", ""), "QN-2");
    EXPECT_EQ(log->Read("/g/a", ""), "1");
    EXPECT_EQ(log->Read("/g/b", ""), "2");

    // Builds a group header with 300000 path levels, far deeper than any real log. Nothing of it
    // is kept: the new entry must be the only one in the file.
    std::string deep = "\f[x=";
    for (int i = 0; i < 300000; ++i)
        deep += "/a";
    Write(deep + "]\n");
    ASSERT_TRUE(WriteInstallLog(path, {{wxT("CameraModel"), wxT("QN-3")}}));
    EXPECT_EQ(RootEntries(), (std::map<std::string, std::string>{{"CameraModel", "QN-3"}}));
}
