/*
 * Checks how camera names are read from a numbered INI-style table and how a user's table is
 * seeded from the shipped one. Fixture tests write raw bytes to camera.txt in a temporary folder
 * and read them back through GetCameraModelNames. They cover where the walk over the groups ends,
 * several encodings, and tables that are missing, huge, deeply nested or damaged. Names expects
 * the read to succeed, so tests of a refusal call the function directly.
 */
#include "app/common/CameraModels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <wx/log.h>
#include "VynTestPaths.h"

#include "tests/support/ToolkitAssertionsFail.h"

namespace {

class CameraTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/cameratxt-XXXXXX";
        folder = mkdtemp(pattern);
        // Only the name is set; the file does not exist until a test writes it.
        path = folder + "/camera.txt";
    }
    void TearDown() override { std::system(("rm -rf " + folder).c_str()); }

    void Write(const std::string& bytes) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    wxArrayString Names() const
    {
        wxArrayString names;
        // EXPECT is used because ASSERT cannot return from a function that yields a value.
        EXPECT_TRUE(GetCameraModelNames(names, wxString::FromUTF8(path)));
        return names;
    }
    std::string folder;
    std::string path;
};

TEST_F(CameraTable, WalkStopsAtTheFirstMissingOrEmptyName)
{
    const struct
    {
        const char* what;
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"gap at 3",
         "[Model1]\nCameraDisplayName=One\n[Model2]\nCameraDisplayName=Two\n[Model4]\nCameraDisplayName=Four\n",
         {"One", "Two"}},
        {"empty name at 2",
         "[Model1]\nCameraDisplayName=One\n[Model2]\nCameraDisplayName=\nCameraModel=X\n[Model3]\nCameraDisplayName=Three\n",
         {"One"}},
        {"only a model id", "[Model1]\nCameraModel=ORV-1\n", {}},
        {"order of groups does not matter",
         "[Model2]\nCameraDisplayName=Two\n[Model1]\nCameraDisplayName=One\n", {"One", "Two"}},
        {"empty file", "", {}},
    };
    // Groups are looked up as Model1, Model2 and so on: without Model3 the walk ends and Model4 is
    // never reached. An empty name at 2 ends it too, although that group has a model id and Model3
    // has a name.
    for (const auto& c : cases) {
        Write(c.text);
        const wxArrayString names = Names();
        ASSERT_EQ(names.size(), c.names.size()) << c.what;
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i].utf8_string(), c.names[i]) << c.what;
    }
}

TEST_F(CameraTable, ByteOrderSignatureChoosesTheEncoding)
{
    const std::string text = "[Model1]\nCameraDisplayName=Orvelle Caf\xC3\xA9\n";
    std::string utf16le = "\xFF\xFE";
    // Every character of `text` is below U+0100 except the two-byte "\xC3\xA9" (U+00E9).
    for (size_t i = 0; i < text.size(); ++i) {
        // The two UTF-8 bytes C3 A9 become the single unit E9 00, and the extra ++i skips the
        // second of them.
        if (static_cast<unsigned char>(text[i]) == 0xC3) {
            utf16le += '\xE9';
            utf16le += '\0';
            ++i;
        } else {
            utf16le += text[i];
            utf16le += '\0';
        }
    }
    for (const std::string& bytes : {"\xEF\xBB\xBF" + text, utf16le, text}) {
        Write(bytes);
        const wxArrayString names = Names();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0], wxString::FromUTF8("Orvelle Caf\xC3\xA9"));
    }
}

// A UTF-32 table may hold values that are no character (past U+10FFFF, or a UTF-16 surrogate half): they
// read as U+FFFD, and the toolkit, which asserts on them, never sees them.
TEST_F(CameraTable, CodePointsThatAreNoCharacterReadAsReplacements)
{
    ToolkitAssertionsFail assertionsFail;
    // Writes the signature FF FE 00 00, then four bytes per value, lowest first: A becomes 41 00
    // 00 00.
    const auto utf32le = [](const std::u32string& text) {
        std::string bytes = "\xFF\xFE";
        bytes.append(2, '\0');
        for (const char32_t c : text)
            for (int shift = 0; shift < 32; shift += 8)
                bytes += static_cast<char>((c >> shift) & 0xFF);
        return bytes;
    };
    // substr(4) drops the signature from each later piece, leaving one at the start. B needs its
    // own literal because the hex escape before it would otherwise take it as a digit.
    Write(utf32le(U"[Model1]\nCameraDisplayName=A") + utf32le(U"\x4ED30000").substr(4) +
          utf32le(U"B\n[Model2]\nCameraDisplayName=C").substr(4) + utf32le(U"\xD800").substr(4) +
          utf32le(U"\n").substr(4));
    wxLogNull quiet;
    const wxArrayString names = Names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], wxString(L"A\uFFFDB"));
    EXPECT_EQ(names[1], wxString(L"C\uFFFD"));
}

TEST_F(CameraTable, MissingTableGivesFalseAndNothing)
{
    wxArrayString names;
    // An entry present beforehand shows that a failed read leaves the array alone.
    names.Add(wxT("kept"));
    EXPECT_FALSE(GetCameraModelNames(names, wxString::FromUTF8(path)));
    EXPECT_EQ(names.size(), 1u);
}

TEST_F(CameraTable, HugeTableIsRefusedWithALogLine)
{
    {
        std::ofstream out(path, std::ios::binary);
        out << "[Model1]\nCameraDisplayName=One\n";
        // Seeking past the end leaves a gap, so the one byte written next makes the file 8 MiB
        // plus 1 byte long. The inner scope closes the stream before the table is read.
        out.seekp(8 * 1024 * 1024);
        out << "\n";
    }
    wxArrayString names;
    struct Counting : wxLog
    {
        int records = 0;
        void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++records; }
    } log;
    wxLog* previous = wxLog::SetActiveTarget(&log);
    EXPECT_FALSE(GetCameraModelNames(names, wxString::FromUTF8(path)));
    // log lives on the stack, so the previous target must return before the test ends.
    wxLog::SetActiveTarget(previous);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(log.records, 1);
}

TEST_F(CameraTable, TooDeeplyNestedTableIsRefused)
{
    // Model2 is followed by levels - 1 pieces of "/x", so nested(64) is 64 groups deep, the
    // deepest accepted here. Its name is not listed, since the key belongs to the innermost group
    // and not to Model2 itself.
    const auto nested = [](int levels) {
        std::string text = "[Model1]\nCameraDisplayName=One\n[Model2";
        for (int i = 1; i < levels; ++i)
            text += "/x";
        return text + "]\nCameraDisplayName=Deep\n";
    };
    Write(nested(64));
    EXPECT_EQ(Names().size(), 1u);
    wxLogNull quiet;
    for (int levels : {65, 400000}) {
        Write(nested(levels));
        wxArrayString names;
        EXPECT_FALSE(GetCameraModelNames(names, wxString::FromUTF8(path))) << levels;
        EXPECT_TRUE(names.empty()) << levels;
    }
}

TEST_F(CameraTable, TruncatedOrBinaryTablesNeverCrash)
{
    const std::string good =
        "\xEF\xBB\xBF[Model1]\nCameraModel=A\nCameraDisplayName=Alpha\nCameraDriver=\n"
        "[Model2]\nCameraDisplayName=Beta\nCameraManualURL=https://example.invalid/m.pdf\n";
    std::mt19937 random(42);
    wxLogNull quiet;
    for (size_t cut = 0; cut <= good.size(); cut += 5) {
        Write(good.substr(0, cut));
        wxArrayString names;
        EXPECT_TRUE(GetCameraModelNames(names, wxString::FromUTF8(path)));
        EXPECT_LE(names.size(), 2u);
    }
    for (int round = 0; round < 50; ++round) {
        std::string bytes(1 + random() % 2048, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        if (round % 2)
            bytes.insert(0, good);  // a good start followed by garbage
        Write(bytes);
        wxArrayString names;
        // Garbage may be accepted or refused, so the result is ignored and only the number of
        // names is bounded.
        GetCameraModelNames(names, wxString::FromUTF8(path));
        EXPECT_LE(names.size(), 2u);
    }
}

TEST_F(CameraTable, AFirstStartTakesTheShippedTableAndALaterOneKeepsTheUsers)
{
    const std::string shipped = folder + "/shipped.txt";
    std::ofstream(shipped) << "[Model1]\nCameraModel=A\nCameraDisplayName=Alpha\n";
    ASSERT_TRUE(SeedCameraModelTable(wxString::FromUTF8(shipped), wxString::FromUTF8(path)));
    ASSERT_EQ(1u, Names().size());
    EXPECT_EQ(wxT("Alpha"), Names()[0]);

    // A table the user (or an install log) has changed stays as it is.
    Write("[Model1]\nCameraModel=B\nCameraDisplayName=Beta\n");
    // Success is reported though nothing is copied.
    ASSERT_TRUE(SeedCameraModelTable(wxString::FromUTF8(shipped), wxString::FromUTF8(path)));
    ASSERT_EQ(1u, Names().size());
    EXPECT_EQ(wxT("Beta"), Names()[0]);

    // With the user's table gone a copy is needed, and its source is missing.
    std::remove(path.c_str());
    EXPECT_FALSE(SeedCameraModelTable(wxString::FromUTF8(folder + "/none.txt"), wxString::FromUTF8(path)));
}

TEST(CameraModelsShipped, ShippedTableListsItsModels)
{
    wxArrayString names;
    ASSERT_TRUE(GetCameraModelNames(names, wxT(VYN_SOURCE_DIR "/resources/camera.txt")));
    EXPECT_GE(names.size(), 1u);
    // Pins the base to 6298.
    EXPECT_EQ(kCameraModelMenuIdBase + 1, 6299);
}

}  // namespace
