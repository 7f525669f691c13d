// libFuzzer target: a mail as the user types it (recipients, subject, text) and a file to attach, built
// as the SMTP sender builds it. A recipient list gives only plain addresses or none with a reason,
// nothing taken can break a header or a command, the folded subject, text and file are ASCII lines
// of bounded length, and each decodes (with a decoder written here) to exactly what went in.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mail/MimeMessageStream.h"
#include "platform/mail/SmtpMail.h"
#include "tests/fuzz/FuzzScratch.h"
#include "tests/fuzz/textreaders/FuzzChecks.h"

namespace {

// Gives the six-bit value of a base64 digit, or -1. '=' gives -1 as well, so DecodeBase64 has to
// skip padding before it asks.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Base64 with line breaks and padding; Fail on anything else.
std::string DecodeBase64(const std::string& text)
{
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '=')
            continue;
        const int value = Base64Value(c);
        if (value < 0)
            Fail("a character that is no base64");
        // Old bits are shifted out at the top of the unsigned value, which does no harm: count
        // stays below 8 between characters. For "TWE=", T and W give 1238 with 12 bits, and 1238
        // >> 4 is 77, 'M'. E then completes 'a', and the last 2 bits are dropped.
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The length counts the characters between line breaks, without the CRLF itself. Tab is the one
// control character let through.
void CheckLines(const std::string& text, size_t longest)
{
    size_t line = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n')
                Fail("a carriage return without its line feed");
            line = 0;
            // Steps over the line feed of a proper pair, so a line feed that reaches the test
            // below is a bare one.
            ++i;
            continue;
        }
        if (c == '\n' || c > 0x7e || (c < 0x20 && c != '\t'))
            Fail("a character that is not plain ASCII in an encoded part");
        if (++line > longest)
            Fail("an encoded line that is too long");
    }
}

void CheckRecipients(const std::string& typed)
{
    std::string error;
    const std::vector<std::string> addresses = SplitRecipients(typed, &error);
    // Equal answers mean either no addresses and no reason, or addresses along with a reason.
    if (addresses.empty() == error.empty())
        Fail("recipients and a reason together, or neither");
    for (const std::string& address : addresses) {
        if (!IsPlainMailAddress(address) || address.find_first_of("\r\n<>,; ") != std::string::npos)
            Fail("an address that could break a header or a command");
        // A plain substring search: an address that was altered in any way, even in letter case,
        // fails here.
        if (typed.find(address) == std::string::npos)
            Fail("an address that was not typed");
    }
}

void CheckSubject(const std::string& subject)
{
    // Header lines of at most 78 characters, each continued one starting with a blank and holding more
    // than blanks; unfolded, the value is the subject itself or a row of encoded words that decodes to it.
    const std::string field = FoldedHeaderField("Subject", subject);
    CheckLines(field, 78);
    if (field.compare(0, 9, "Subject: ") != 0)
        Fail("a subject field without its name");
    std::string value;
    // Starts behind the nine characters of "Subject: ". CheckLines has already required a line
    // feed after each carriage return, so at + 2 is the start of the continued line.
    for (size_t at = 9; at < field.size(); ++at) {
        if (field[at] != '\r') {
            value += field[at];
            continue;
        }
        const size_t next = field.find("\r\n", at + 2);
        const std::string line = field.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        if (line.empty() || line[0] != ' ' || line.find_first_not_of(' ') == std::string::npos)
            Fail("a continued line that does not start with a blank or holds blanks only");
        // Skips only the line feed. The blank that starts the next line stays in the value, where
        // it separates two encoded words or belongs to the plain subject.
        ++at;
    }
    if (value == subject)
        return;
    std::string decoded;
    for (size_t at = 0; at < value.size();) {
        if (value.compare(at, 10, "=?UTF-8?B?") != 0)
            Fail("an encoded subject that is not a row of encoded words");
        const size_t end = value.find("?=", at + 10);
        if (end == std::string::npos)
            Fail("an encoded word without its end");
        // The count includes the ten characters in front and the closing "?=". That leaves 63 for
        // base64, so at most 60 in whole groups of four, or 45 bytes of text.
        if (end - at + 2 > 75)
            Fail("an encoded word longer than 75 characters");
        decoded += DecodeBase64(value.substr(at + 10, end - at - 10));
        at = end + 2;
        // Steps over the blank between two words without decoding it, as it is no part of the
        // subject. After the last word the size test stops the read.
        if (at < value.size() && value[at++] != ' ')
            Fail("encoded words not separated by a blank");
    }
    if (decoded != subject)
        Fail("an encoded subject that decodes to another text");
    // The one-line form keeps its words.
    if (EncodeHeaderText(subject).find('\n') != std::string::npos)
        Fail("a one-line header text with a line break");
}

// Takes upper-case digits only, as quoted-printable demands, so an escape such as "=3d" fails in
// CheckText.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void CheckText(const std::string& typed)
{
    std::string crlf;  // as the sender hands the text over: every line ending CRLF
    for (size_t i = 0; i < typed.size(); ++i) {
        // Drops the carriage return of a pair, and its line feed then adds the whole CRLF. A lone
        // one of either kind becomes a CRLF too: "a\r\nb\rc" gives "a\r\nb\r\nc".
        if (typed[i] == '\r' && i + 1 < typed.size() && typed[i + 1] == '\n')
            continue;
        if (typed[i] == '\n' || typed[i] == '\r')
            crlf += "\r\n";
        else
            crlf += typed[i];
    }
    const std::string encoded = EncodeQuotedPrintable(crlf);
    CheckLines(encoded, 76);
    std::string decoded;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '=') {
            decoded += encoded[i];
            continue;
        }
        if (encoded.compare(i + 1, 2, "\r\n") == 0) {  // a soft break
            i += 2;
            continue;
        }
        // Both digits must lie inside the text, otherwise -1 leads to the failure below. "=3D"
        // gives 3 * 16 + 13 = 61, which is '=' itself.
        const int high = i + 2 < encoded.size() ? HexValue(encoded[i + 1]) : -1;
        const int low = i + 2 < encoded.size() ? HexValue(encoded[i + 2]) : -1;
        if (high < 0 || low < 0)
            Fail("an '=' that is neither an escape nor a soft break");
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (decoded != crlf)
        Fail("the quoted-printable text decodes to another text");
}

// Puts the file between two known texts, so that its encoded form can be cut out by position and
// decoded alone.
void CheckAttachment(const std::string& bytes, const std::string& text, size_t capacity)
{
    const std::string path = WriteFuzzFile("attachment.bin", bytes.data(), bytes.size());
    MimeMessageStream stream;
    stream.AddText(text);
    stream.AddFile(path);
    stream.AddText("--end--\r\n");
    std::string message;
    // Small capacities make reads end in the middle of a base64 group, a line break or one of the
    // texts.
    std::vector<char> buffer(capacity);
    for (size_t got; (got = stream.Read(buffer.data(), buffer.size())) > 0;) {
        if (got > capacity)
            Fail("a read past its buffer");
        message.append(buffer.data(), got);
        // Base64 in lines of 76 takes 78 characters for 57 bytes, below twice the size. The 1024
        // covers the closing text and short files, and the limit ends the loop on a stream that
        // never returns 0.
        if (message.size() > text.size() + bytes.size() * 2 + 1024)
            Fail("a message that does not end");
    }
    if (!stream.FailedFile().empty())
        Fail("an attachment that could be read was reported as failed");
    // The size is tested before the end is compared, so size() - 9 cannot wrap around. The cut
    // below relies on the same test.
    if (message.compare(0, text.size(), text) != 0 || message.size() < text.size() + 9 ||
        message.compare(message.size() - 9, 9, "--end--\r\n") != 0)
        Fail("the message's texts are not where they were put");
    const std::string encoded = message.substr(text.size(), message.size() - text.size() - 9);
    if (encoded.size() != Base64LinesSize(bytes.size()))
        Fail("the encoded file is not the size it is said to be");
    CheckLines(encoded, 76);
    if (DecodeBase64(encoded) != bytes)
        Fail("the attached file decodes to other bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string recipients = input.ConsumeRandomLengthString(512);
    const std::string subject = input.ConsumeRandomLengthString(512);
    const std::string text = input.ConsumeRandomLengthString(4096);
    const size_t capacity = input.ConsumeIntegralInRange<size_t>(1, 300);
    // Takes whatever is left, so it has to come after the other values are drawn.
    const std::string file = input.ConsumeRemainingBytesAsString();
    CheckRecipients(recipients);
    CheckSubject(subject);
    CheckText(text);
    CheckAttachment(file, text, capacity);
    return 0;
}
