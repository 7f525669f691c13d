/*
 * Checks UTF-8 decoding, mending and validation against tables written by hand, and decoding also
 * against Python on about a hundred thousand short inputs. PythonDecodes() writes the inputs to a
 * temporary file as hex, runs python3 over it and reads the code points back, one line for each
 * input. Position is the only link between an input and its answer, so the comparing test checks
 * the counts before it uses an index. It needs python3, a shell and a writable /tmp.
 */
#include "platform/text/Utf8Decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The code points written plainly, one U+FFFD per maximal subpart (the rule Python's decoder follows too).
struct Case {
    const char* what;
    // A string built from a plain literal ends at the first NUL, so a case that contains one must
    // pass its length, as the first case does with 3.
    std::string bytes;
    std::u32string expected;
};

const std::vector<Case>& Cases()
{
    // E2 82 before z is the valid start of a character and gives a single U+FFFD. E0 80 AF gives
    // three, because 80 may not follow E0 and so each byte fails alone. A hex escape swallows
    // every hex digit after it, which is why one literal is split in front of its letter a.
    static const std::vector<Case> cases = {
        {"ASCII with a NUL", std::string("a\0b", 3), {U'a', 0, U'b'}},
        {"two bytes, lowest and highest", "\xC2\x80\xDF\xBF", {0x80, 0x7FF}},
        {"three bytes, lowest", "\xE0\xA0\x80", {0x800}},
        {"three bytes, last before the surrogates", "\xED\x9F\xBF", {0xD7FF}},
        {"three bytes, first after the surrogates", "\xEE\x80\x80", {0xE000}},
        {"three bytes, U+FFFD itself and U+FFFF", "\xEF\xBF\xBD\xEF\xBF\xBF", {0xFFFD, 0xFFFF}},
        {"four bytes, lowest", "\xF0\x90\x80\x80", {0x10000}},
        {"four bytes, an emoji", "\xF0\x9F\x98\x80", {0x1F600}},
        {"four bytes, U+10FFFF", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"past U+10FFFF, the fuzzer's bytes", "a\xF4\x9D\x9D\x9Dz", {U'a', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, U'z'}},
        {"past U+10FFFF, U+110000", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"lead bytes F5 to F7", "\xF5\x80\x80\x80\xF7\xBF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"five and six byte forms", "\xF8\x88\x80\x80\x80\xFC", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"FE and FF", "\xFE\xFF", {0xFFFD, 0xFFFD}},
        {"high surrogate", "a\xED\xA0\x80z", {U'a', 0xFFFD, 0xFFFD, 0xFFFD, U'z'}},
        {"low surrogate", "\xED\xBF\xBF", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"surrogate pair in six bytes", "\xED\xA0\xBD\xED\xB8\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"overlong NUL in two bytes", "\xC0\x80", {0xFFFD, 0xFFFD}},
        {"overlong 0x7F in two bytes", "\xC1\xBF", {0xFFFD, 0xFFFD}},
        {"overlong slash in three bytes", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"overlong U+07FF in three bytes", "\xE0\x9F\xBF", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"overlong slash in four bytes", "\xF0\x80\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"overlong U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"two-byte form cut by ASCII", "\xC3z", {0xFFFD, U'z'}},
        {"three-byte form cut after two", "a\xE2\x82z", {U'a', 0xFFFD, U'z'}},
        {"four-byte form cut after three", "\xF0\x9F\x98z", {0xFFFD, U'z'}},
        {"four-byte form cut by a new lead", "\xF0\x9F\xC3\xA9", {0xFFFD, 0xE9}},
        {"cut at the very end", "a\xF0\x9F", {U'a', 0xFFFD}},
        {"lone lead at the end", "a\xE2", {U'a', 0xFFFD}},
        {"stray continuation bytes", "\x80\xBF""a\x80", {0xFFFD, 0xFFFD, U'a', 0xFFFD}},
        {"continuation after a whole character", "\xC3\xA9\xA9", {0xE9, 0xFFFD}},
        {"E0 with a byte too low for it", "\xE0\x9F\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"F4 cut after a good second byte", "\xF4\x8F\xBF", {0xFFFD}},
        {"empty", "", {}},
    };
    return cases;
}

// Copies element by element, which gives code points only where wchar_t has 32 bits, as on Linux.
// With 16 bits an emoji would arrive as two surrogates.
std::u32string CodePoints(const std::wstring& text) { return std::u32string(text.begin(), text.end()); }

// What Python's own decoder makes of the bytes with the error handler named, as code points (one per line,
// in hex).
std::vector<std::u32string> PythonDecodes(const std::vector<std::string>& inputs, const std::string& errors)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char folder[] = "/tmp/utf8oracle-XXXXXX";
    if (!mkdtemp(folder))
        return {};
    const std::string in = std::string(folder) + "/in", out = std::string(folder) + "/out";
    {
        // The enclosing block closes the stream, so everything is on disk before python3 opens the
        // file.
        std::ofstream file(in, std::ios::binary);
        for (const std::string& bytes : inputs) {
            // Hex keeps a newline or NUL inside an input from breaking the one-line-per-input
            // layout. The byte must be unsigned: a negative char would widen to ffffffe9 instead
            // of e9, and the three-character buffer would cut that to ff.
            for (unsigned char byte : bytes) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", byte);
                file << hex;
            }
            file << '\n';
        }
    }
    // Results travel as hex numbers because an escaped byte becomes a lone surrogate, such as dc80
    // for 80, which Python refuses to write as UTF-8 text.
    const std::string script =
        "import sys\n"
        "with open(sys.argv[1]) as i, open(sys.argv[2], 'w') as o:\n"
        "    for line in i:\n"
        "        text = bytes.fromhex(line.strip()).decode('utf-8', sys.argv[3])\n"
        "        o.write(' '.join('%x' % ord(c) for c in text) + '\\n')\n";
    // The quoted EOF stops the shell from expanding anything in the script, and the outer double
    // quotes keep it one argument. The two paths and the handler name then become sys.argv[1] to
    // [3].
    const std::string command = "python3 -c \"$(cat <<'EOF'\n" + script + "EOF\n)\" " + in + " " + out + " " + errors;
    std::vector<std::u32string> decoded;
    // On failure the result stays empty, which the caller notices by its size.
    if (std::system(command.c_str()) == 0) {
        std::ifstream file(out);
        std::string line;
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::u32string text;
            unsigned long code;
            while (fields >> std::hex >> code)
                text.push_back(static_cast<char32_t>(code));
            // An empty line still adds an empty string, or all later answers would shift by one.
            decoded.push_back(text);
        }
    }
    // rmdir removes only an empty folder, so both files have to go first.
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(folder);
    return decoded;
}

TEST(Utf8Decoder, DecodesEachCaseOfTheTable)
{
    for (const Case& c : Cases()) {
        EXPECT_EQ(CodePoints(qn::DecodeUtf8(c.bytes)), c.expected) << c.what;
        // An expected U+FFFD normally marks damaged input. The exception is a case whose bytes
        // hold that character themselves, and it is recognised only when they begin with it.
        const bool wellFormed = c.expected.find(0xFFFD) == std::u32string::npos || c.bytes.find("\xEF\xBF\xBD") == 0;
        EXPECT_EQ(qn::IsWellFormedUtf8(c.bytes.data(), c.bytes.size()), wellFormed) << c.what;
    }
}

TEST(Utf8Decoder, MendedBytesAreTheDecodedTextAsUtf8)
{
    // Each U+FFFD as EF BF BD, every other code point as its bytes were.
    const struct {
        std::string bytes;
        std::string mended;
    } cases[] = {
        {"plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a\xF4\x9D\x9D\x9Dz", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
        {"\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"x\xF0\x9F\x98", "x\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qn::MendUtf8(c.bytes.data(), c.bytes.size()), c.mended);
        EXPECT_TRUE(qn::IsWellFormedUtf8(c.mended.data(), c.mended.size()));
    }
}

// Every string of one or two bytes, and three and four bytes over the bytes at the edges of the ranges
// that matter, against Python's decoder: replacing, and keeping each byte of what it cannot decode as
// U+DC00 + the byte ("surrogateescape"), which the decoder for file names does with a base of its own.
TEST(Utf8Decoder, AgreesWithPythonOverTheEdges)
{
    // The loops yield 256 + 65536 inputs of one and two bytes, then 14 x 14 x 14 = 2744 of three
    // and 38416 of four, 106952 in all.
    std::vector<std::string> inputs;
    for (int a = 0; a < 256; ++a) {
        inputs.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b)
            inputs.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
    const unsigned char leads[] = {0x7F, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5};
    // 8F/90 and 9F/A0 are here because some leads narrow the second byte: E0 needs A0 or more, ED
    // at most 9F, F0 at least 90 and F4 at most 8F.
    const unsigned char others[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xF0, 0xFF};
    for (unsigned char lead : leads)
        for (unsigned char b : others)
            for (unsigned char c : others) {
                // The casts are required, since braces do not allow narrowing from unsigned char
                // to char.
                const std::string three{static_cast<char>(lead), static_cast<char>(b), static_cast<char>(c)};
                inputs.push_back(three);
                for (unsigned char d : others)
                    inputs.push_back(three + static_cast<char>(d));
            }
    const std::vector<std::u32string> replaced = PythonDecodes(inputs, "replace");
    const std::vector<std::u32string> escaped = PythonDecodes(inputs, "surrogateescape");
    ASSERT_EQ(replaced.size(), inputs.size()) << "python3 did not decode the inputs";
    ASSERT_EQ(escaped.size(), inputs.size()) << "python3 did not decode the inputs";
    size_t differ = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        // The counter rises only on a mismatch. Both comparisons share the limit of ten messages,
        // while the final check still reports the full number.
        if (CodePoints(qn::DecodeUtf8(inputs[i])) != replaced[i] && ++differ <= 10)
            ADD_FAILURE() << "input #" << i << " decodes otherwise than in Python";
        // With base DC00 an undecodable byte 80 becomes DC80, the same value surrogateescape
        // gives.
        const std::wstring kept = qn::DecodeUtf8KeepingBytes(inputs[i].data(), inputs[i].size(), 0xDC00);
        if (CodePoints(kept) != escaped[i] && ++differ <= 10)
            ADD_FAILURE() << "input #" << i << " keeps its bytes otherwise than in Python";
    }
    EXPECT_EQ(differ, 0u);
}

}  // namespace
