/*
 * Checks the text helpers against tables of literal inputs and expected results: which strings
 * pass as an e-mail address, how wide text turns into UTF-8 bytes and back, and how the raw bytes
 * of a text file are decoded. The tests stand alone and share no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/common/TextUtils.h"

TEST(TextUtils, EmailAddressNeedsAtSignFullStopAndSixCharacters)
{
    const struct { const char* text; bool valid; } cases[] = {
        {"a@b.c", false}, {"ab@c.d", true}, {"ab.c@d", true}, {"abcdef", false}, {"abc@def", false},
        {"abc.def", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidEmailAddress(c.text), c.valid) << c.text;
}

TEST(TextUtils, NarrowStringsAreUtf8AndVersionIsFixed)
{
    // The literal is split before the e because a hex escape takes in every hex digit that follows
    // it.
    const wxString wide = wxString::FromUTF8("Stra\xc3\x9f" "e \xe2\x82\xac");
    EXPECT_EQ(ToNarrowString(wide), "Stra\xc3\x9f" "e \xe2\x82\xac");
    EXPECT_EQ(FromNarrowString(ToNarrowString(wide)), wide);
    EXPECT_EQ(GetProgramVersion(), wxString("1.6.79"));
}

// Text files read as the toolkit's automatic reader reads them (the expected texts written out by code
// point), except that what is no UTF-8 never reads as UTF-8.
TEST(TextUtils, TextFileBytesReadByMarkElseStrictUtf8ElseLatin1)
{
    const struct {
        const char* what;
        // Holds a length because the UTF-16 and UTF-32 rows contain NUL bytes: mark, k, = and one
        // more unit make 8.
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"UTF-8", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", L"a\u00E9\u20AC\U0001F600"},
        {"Latin-1", "caf\xE9", L"caf\u00E9"},
        {"past U+10FFFF reads as Latin-1", "x\xF4\x9D\x9D\x9D", L"x\u00F4\u009D\u009D\u009D"},
        {"a surrogate reads as Latin-1", "x\xED\xA0\x80", L"x\u00ED\u00A0\u0080"},
        {"an overlong NUL reads as Latin-1", "x\xE0\x80\x80y", L"x\u00E0\u0080\u0080y"},
        {"UTF-8 after its mark", "\xEF\xBB\xBFk=\xC3\xA9", L"k=\u00E9"},
        {"no UTF-8 after a UTF-8 mark", "\xEF\xBB\xBFk=\xF4\x9D\x9D\x9D", L"k=\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"UTF-16 after its mark", std::string("\xFF\xFEk\0=\0\xE9\0", 8), L"k=\u00E9"},
        {"UTF-16 big-endian after its mark", std::string("\xFE\xFF\0k\0=\x20\xAC", 8), L"k=\u20AC"},
        {"UTF-16 with a lone surrogate: the toolkit reads nothing", std::string("\xFF\xFEk\0\x00\xD8=\0", 8), L""},
        {"UTF-32 after its mark", std::string("\xFF\xFE\0\0k\0\0\0\x00\xF6\x01\0", 12), L"k\U0001F600"},
        {"UTF-32 past U+10FFFF", std::string("\xFF\xFE\0\0k\0\0\0uuuu", 12), L"k\uFFFD"},
        {"empty", "", L""},
    };
    for (const auto& c : cases) {
        const wxString text = FromTextFileBytes(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(text.ToStdWstring(), c.text) << c.what;
        // Text that UTF-8 cannot carry would encode to nothing, so both forms must be empty
        // together.
        EXPECT_EQ(text.utf8_string().empty(), c.text.empty()) << c.what;
    }
}
