// The streamed message against the same bytes encoded in one piece: whatever the block and buffer
// sizes, the stream gives exactly the text and the base64 lines of the whole files.
#include "platform/mail/MimeMessageStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/TempFolder.h"

namespace {

// The plain reading of base64 in lines of 76 characters, one group at a time.
std::string ReferenceBase64Lines(const std::string& bytes)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out, line;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Joins up to three bytes into 24 bits and cuts them into four 6-bit indexes. The single
        // byte "M" (0x4D) gives v = 0x4D0000, indexes 19 and 16, and so "TQ==".
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 2]);
        line += table[v >> 18];
        line += table[(v >> 12) & 63];
        line += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
        line += i + 2 < bytes.size() ? table[v & 63] : '=';
        // Groups add four characters, so a line meets 76 exactly after 19 groups, which are 57
        // input bytes.
        if (line.size() == 76) {
            out += line + "\r\n";
            line.clear();
        }
    }
    // A short last line gets its CRLF too. Empty input gives no line at all, and 57 bytes give one
    // line with no empty one after it.
    if (!line.empty())
        out += line + "\r\n";
    return out;
}

// Repeatable pseudo-random bytes: the same size and seed give the same content, which lets a test
// rebuild what it wrote to a file. Unsigned overflow wraps by definition.
std::string Bytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes bits 23 to 30, because the low bits of such a generator repeat after short
        // periods.
        c = static_cast<char>(state >> 23);
    }
    return bytes;
}

// Read gives 0 at the end and also after a failure, so a caller that must tell them apart asks
// FailedFile.
std::string ReadAll(MimeMessageStream& stream, size_t capacity)
{
    std::string out;
    std::vector<char> buffer(capacity);
    size_t got;
    while ((got = stream.Read(buffer.data(), capacity)) > 0)
        out.append(buffer.data(), got);
    return out;
}

TEST(MimeMessageStreamTest, Base64LinesMatchTheReferenceAtEverySize)
{
    std::vector<size_t> sizes;
    // Passes the line ends at 57, 114, 171 and 228 bytes with every padding case around them.
    for (size_t n = 0; n <= 240; ++n)
        sizes.push_back(n);
    for (size_t n : {57u * 1150u - 1u, 57u * 1150u, 57u * 1150u + 1u, 1000000u})
        sizes.push_back(n);
    for (size_t size : sizes) {
        const std::string bytes = Bytes(size, static_cast<unsigned>(size));
        // One byte more than announced, filled with a marker, so that writing past the computed
        // size shows below. For 58 bytes that size is 78 + 6 = 84: a full line with CRLF, then
        // "xx==" with CRLF.
        std::vector<char> out(Base64LinesSize(size) + 1, '#');
        const size_t written =
            EncodeBase64Lines(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data());
        ASSERT_EQ(written, Base64LinesSize(size)) << size;
        ASSERT_EQ(std::string(out.data(), written), ReferenceBase64Lines(bytes)) << size;
        ASSERT_EQ(out[written], '#') << size;
    }
}

TEST(MimeMessageStreamTest, StreamGivesTextAndWholeFilesWhateverTheBufferSize)
{
    TempFolder folder;
    // Sizes around the stream's own block of 57 x 1150 bytes, and an empty file.
    const std::vector<size_t> sizes = {0, 1, 57 * 1150, 57 * 1150 + 2, 3 * 57 * 1150 + 100};
    std::string expected;
    MimeMessageStream stream;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::string head = "--part " + std::to_string(i) + "\r\n\r\n";
        const std::string bytes = Bytes(sizes[i], static_cast<unsigned>(i));
        const std::string path = folder.file("f" + std::to_string(i));
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is read.
        std::ofstream(path, std::ios::binary) << bytes;
        // Text follows each file, so a file's base64 must be padded and closed with CRLF before
        // the next part begins. The empty file adds nothing after its head.
        stream.AddText(head);
        stream.AddFile(path);
        expected += head + ReferenceBase64Lines(bytes);
    }
    stream.AddText("--end--\r\n");
    expected += "--end--\r\n";
    EXPECT_EQ(ReadAll(stream, 65536), expected);
    EXPECT_TRUE(stream.FailedFile().empty());

    // A buffer of 1 splits each CRLF, 77 ends between CR and LF of a full line, and 512 KB is more
    // than the whole message of 269246 bytes.
    for (size_t capacity : {1u, 77u, 512u * 1024u}) {
        MimeMessageStream again;
        again.AddText("head\r\n");
        again.AddFile(folder.file("f4"));
        // Size and seed must match those that wrote f4 in the loop above, both taken from index 4.
        EXPECT_EQ(ReadAll(again, capacity), "head\r\n" + ReferenceBase64Lines(Bytes(sizes[4], 4))) << capacity;
    }
}

// A file that cannot be read ends the stream where it stands and is named, so the sender can abort
// instead of handing on a message that looks complete.
TEST(MimeMessageStreamTest, UnreadableFileStopsTheStream)
{
    TempFolder folder;
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing", folder.file("missing.jpg")},
        {"a folder", folder.path()},
    };
    // The two cases can fail at different points: a missing file cannot be opened, while Linux
    // lets a folder be opened for reading and fails the read.
    for (const Case& c : cases) {
        MimeMessageStream stream;
        stream.AddText("head\r\n");
        stream.AddFile(c.path);
        stream.AddText("tail\r\n");
        EXPECT_EQ(ReadAll(stream, 4096), "head\r\n") << c.what;
        EXPECT_EQ(stream.FailedFile(), c.path) << c.what;
        // Asking again after the failure must not go on with the tail.
        char byte;
        EXPECT_EQ(stream.Read(&byte, 1), 0u) << c.what;
    }
}

// The cases pin down what is escaped: the equals sign, bytes beyond ASCII, a lone CR, and a blank
// or tab at the end of a line, which mail transport may strip. A CRLF stays a line break.
TEST(MimeMessageStreamTest, QuotedPrintableKeepsLinesShortAndEncodesWhatMust)
{
    struct Case {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a=b", "a=3Db"},
        {"blank at end \r\nnext", "blank at end=20\r\nnext"},
        {"tab at end\t", "tab at end=09"},
        {"\xC3\xBC", "=C3=BC"},
        {"a\rb", "a=0Db"},
        {"\r\n\r\n", "\r\n\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeQuotedPrintable(c.text), c.encoded) << c.text;

    const std::string longLine(200, 'x');
    // The 200 letters need soft breaks, and the 70 equals signs grow to 210 characters as =3D. The
    // measured length includes the "=" that ends a soft-broken line.
    const std::string encoded = EncodeQuotedPrintable(longLine + "\r\n" + std::string(70, '=') );
    size_t start = 0;
    while (start < encoded.size()) {
        size_t end = encoded.find("\r\n", start);
        if (end == std::string::npos)
            end = encoded.size();
        EXPECT_LE(end - start, 76u) << encoded.substr(start, end - start);
        start = end + 2;
    }
}

}  // namespace
