// A mail message read out piece by piece as the SMTP upload asks for it: the header and text part as
// prepared text, each attached file read from disk and base64-encoded block by block on the way, so
// no attachment is ever held whole in memory.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Base64 of `size` bytes, 57 bytes to a line of 76 characters ending in CRLF; the last line may be
// shorter. `out` needs Base64LinesSize(size) bytes; returns the count written.
size_t EncodeBase64Lines(const unsigned char* bytes, size_t size, char* out);
constexpr size_t Base64LinesSize(size_t size) { return (size + 2) / 3 * 4 + (size + 56) / 57 * 2; }

// Quoted-printable of UTF-8 text whose lines end in CRLF (hard breaks kept, lines over 76 characters
// broken softly, blanks before a break encoded).
std::string EncodeQuotedPrintable(const std::string& crlfText);

class MimeMessageStream
{
public:
    // `text` is sent as it stands; each file is sent base64-encoded.
    void AddText(std::string text);
    void AddFile(std::string path);

    // Fills up to `capacity` bytes of the message; 0 at its end or after a failure.
    size_t Read(char* out, size_t capacity);
    // The file that could not be opened or read to its end; empty while all is well.
    const std::string& FailedFile() const { return failedFile; }

    MimeMessageStream() = default;
    MimeMessageStream(const MimeMessageStream&) = delete;
    MimeMessageStream& operator=(const MimeMessageStream&) = delete;
    ~MimeMessageStream();

private:
    struct Segment {
        std::string text;
        std::string path;  // a file when not empty
    };
    bool Refill();

    std::vector<Segment> segments;
    size_t segment = 0;
    FILE* file = nullptr;  // the file segment being read
    // The bytes ready to hand out: a text segment itself or the encoded block of a file.
    const char* stagedData = nullptr;
    size_t stagedSize = 0;
    size_t stagedAt = 0;
    std::vector<unsigned char> block;
    std::vector<char> encoded;
    std::string failedFile;
};
