/*
 * Produces a mail message as a stream of bytes from an ordered list of text and file segments.
 * Read() copies from a staged range and calls Refill() when it runs dry; Refill() stages either a
 * text segment in place or the next block of a file, base64-encoded. One file is open at a time,
 * and its buffers are reused for the next. The first failure ends the stream for good and leaves
 * the path in failedFile.
 */
#include "platform/mail/MimeMessageStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Whole lines of input per file read: about 64 KB in, 88 KB out.
constexpr size_t kLineBytes = 57;
// A whole number of lines, 65,550 bytes in and 89,700 out, so that padding or a short line can
// appear only in a file's last block, never in the middle of the attachment.
constexpr size_t kBlockBytes = kLineBytes * 1150;

// Each 12-bit half of a 3-byte group as its two characters, so a group costs two lookups.
struct PairTable {
    uint16_t pair[4096];
    PairTable()
    {
        for (unsigned v = 0; v < 4096; ++v) {
            const char two[2] = {kBase64[v >> 6], kBase64[v & 63]};
            std::memcpy(&pair[v], two, 2);
        }
    }
};
const PairTable kPairs;

inline char* EncodeGroups(const unsigned char* in, size_t groups, char* out)
{
    for (size_t g = 0; g < groups; ++g, in += 3, out += 4) {
        const unsigned v = (unsigned(in[0]) << 16) | (unsigned(in[1]) << 8) | in[2];
        // The upper 12 bits give the first two characters and the lower 12 the rest: bytes 4D 61
        // 6E split into 4D6 and 16E, which give "TW" and "Fu".
        std::memcpy(out, &kPairs.pair[v >> 12], 2);
        std::memcpy(out + 2, &kPairs.pair[v & 4095], 2);
    }
    return out;
}

char Hex(unsigned v) { return "0123456789ABCDEF"[v & 15]; }

}  // namespace

size_t EncodeBase64Lines(const unsigned char* bytes, size_t size, char* out)
{
    char* at = out;
    while (size >= kLineBytes) {
        at = EncodeGroups(bytes, kLineBytes / 3, at);
        *at++ = '\r';
        *at++ = '\n';
        bytes += kLineBytes;
        size -= kLineBytes;
    }
    // Input that ends on a full line already has its CRLF; going on would add a blank line.
    if (size == 0)
        return static_cast<size_t>(at - out);
    at = EncodeGroups(bytes, size / 3, at);
    bytes += size / 3 * 3;
    // The leftover bytes are padded to four characters: 4D alone gives "TQ==", 4D 61 gives "TWE=".
    switch (size % 3) {
    case 1:
        *at++ = kBase64[bytes[0] >> 2];
        *at++ = kBase64[(bytes[0] & 3) << 4];
        *at++ = '=';
        *at++ = '=';
        break;
    case 2:
        *at++ = kBase64[bytes[0] >> 2];
        *at++ = kBase64[((bytes[0] & 3) << 4) | (bytes[1] >> 4)];
        *at++ = kBase64[(bytes[1] & 15) << 2];
        *at++ = '=';
        break;
    default:
        break;
    }
    *at++ = '\r';
    *at++ = '\n';
    return static_cast<size_t>(at - out);
}

std::string EncodeQuotedPrintable(const std::string& crlfText)
{
    std::string out;
    out.reserve(crlfText.size() + crlfText.size() / 8);
    size_t lineLength = 0;
    auto put = [&](const char* piece, size_t length) {
        // A soft break keeps every line at 76 characters or fewer, its "=" included.
        if (lineLength + length > 75) {
            out += "=\r\n";
            lineLength = 0;
        }
        out.append(piece, length);
        lineLength += length;
    };
    for (size_t i = 0; i < crlfText.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(crlfText[i]);
        // Only a CR followed by LF is a hard break; a lone CR or LF falls through and is written
        // as =0D or =0A.
        if (c == '\r' && i + 1 < crlfText.size() && crlfText[i + 1] == '\n') {
            out += "\r\n";
            lineLength = 0;
            ++i;
            continue;
        }
        const bool atLineEnd = i + 1 == crlfText.size() || crlfText[i + 1] == '\r';
        const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !atLineEnd);
        if (literal) {
            const char one = static_cast<char>(c);
            put(&one, 1);
        } else {
            const char three[3] = {'=', Hex(c >> 4), Hex(c)};
            // Passed as one piece so that a soft break never splits an escape. It may fall between
            // the bytes of one UTF-8 character, which decoding joins again.
            put(three, 3);
        }
    }
    return out;
}

MimeMessageStream::~MimeMessageStream()
{
    if (file)
        std::fclose(file);
}

// Add every segment before the first Read(): stagedData may point into a segment's own string,
// which appending here or growing the vector could move. Neighbouring texts are merged into one
// segment.
void MimeMessageStream::AddText(std::string text)
{
    if (!segments.empty() && segments.back().path.empty())
        segments.back().text += text;
    else
        segments.push_back({std::move(text), std::string()});
}

void MimeMessageStream::AddFile(std::string path) { segments.push_back({std::string(), std::move(path)}); }

size_t MimeMessageStream::Read(char* out, size_t capacity)
{
    size_t done = 0;
    while (done < capacity) {
        if (stagedAt < stagedSize) {
            const size_t take = std::min(capacity - done, stagedSize - stagedAt);
            std::memcpy(out + done, stagedData + stagedAt, take);
            stagedAt += take;
            done += take;
            continue;
        }
        // Refill() may return true with nothing staged, as for an empty file, so the loop simply
        // asks again. After a failure Read() still returns what it has copied, and the next call
        // returns 0; check FailedFile() then.
        if (!Refill())
            break;
    }
    return done;
}

bool MimeMessageStream::Refill()
{
    if (!failedFile.empty() || segment >= segments.size())
        return false;
    Segment& current = segments[segment];
    stagedAt = 0;
    stagedSize = 0;
    if (current.path.empty()) {
        stagedData = current.text.data();
        stagedSize = current.text.size();
        ++segment;
        return true;
    }
    if (!file) {
        file = std::fopen(current.path.c_str(), "rb");
        if (!file) {
            failedFile = current.path;
            return false;
        }
        block.resize(kBlockBytes);
        encoded.resize(Base64LinesSize(kBlockBytes));
    }
    const size_t got = std::fread(block.data(), 1, kBlockBytes, file);
    stagedData = encoded.data();
    stagedSize = EncodeBase64Lines(block.data(), got, encoded.data());
    // A short read means end of file or an error, and ferror must be asked before fclose. A file
    // of exactly 65,550 bytes fills one block, and the next read gets 0 bytes, stages nothing and
    // moves on to the next segment.
    if (got < kBlockBytes) {
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        file = nullptr;
        if (failed) {
            failedFile = current.path;
            // Bytes read in the failing call are dropped, so a truncated block is not sent as if
            // the file had ended there.
            stagedSize = 0;
            return false;
        }
        ++segment;
    }
    return true;
}
