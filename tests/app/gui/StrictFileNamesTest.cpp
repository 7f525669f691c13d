#include "app/common/StrictFileNames.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <wx/dir.h>
#include <wx/filename.h>

#include "tests/support/ToolkitAssertionsFail.h"

// Files on a card whose names are no UTF-8, listed through the toolkit under the display (where its
// file-name converter is the UTF-8 one that keeps bytes): each name reads with every byte of an ill-formed
// sequence as U+100000 + the byte (written out below), leads back to its own file, and encodes as UTF-8.
TEST(StrictFileNames, NamesThatAreNoUtf8LeadBackToTheirFilesAndEncode)
{
    ToolkitAssertionsFail assertionsFail;
    UseStrictFileNames();
    char pattern[] = "/tmp/vyn-file-names-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const struct {
        const char* what;
        std::string bytes;
        std::wstring name;
    } cases[] = {
        {"UTF-8", "ok-\xC3\xA9.jpg", L"ok-\u00E9.jpg"},
        {"Latin-1", "latin-\xE9.jpg", L"latin-\U001000E9.jpg"},
        {"past U+10FFFF", "past-\xF4\x9D\x9D\x9D.jpg", L"past-\U001000F4\U0010009D\U0010009D\U0010009D.jpg"},
        {"a surrogate", "surrogate-\xED\xA0\x80.jpg", L"surrogate-\U001000ED\U001000A0\U00100080.jpg"},
        {"an overlong slash", "overlong-\xE0\x80\xAF" "x.jpg", L"overlong-\U001000E0\U00100080\U001000AFx.jpg"},
    };
    std::vector<std::wstring> expected;
    for (const auto& c : cases) {
        const int file = open((folder + "/" + c.bytes).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
        ASSERT_GE(file, 0) << c.what;
        ASSERT_EQ(write(file, c.what, 1), 1);
        close(file);
        expected.push_back(c.name);
    }
    wxDir dir(wxString::FromUTF8(folder));
    ASSERT_TRUE(dir.IsOpened());
    std::vector<std::wstring> listed;
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more; more = dir.GetNext(&name)) {
        listed.push_back(name.ToStdWstring());
        const wxString path = wxString::FromUTF8(folder) + wxT("/") + name;
        EXPECT_TRUE(wxFileName::FileExists(path)) << name.utf8_string();
        EXPECT_EQ(wxFileName(path).GetSize(), 1u) << name.utf8_string();
        EXPECT_FALSE(name.utf8_string().empty());
    }
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    std::filesystem::remove_all(folder);
}
