/*
 * Parses a mail message by handing it to a Python script and reading back what the script prints,
 * and hashes files for comparison. ReadMailMessage writes message and script to temporary files,
 * runs python3 through a pipe, deletes both files and turns the output lines into a ReadMail. Each
 * line is a key followed by its values, with text in hexadecimal so that spaces and line breaks
 * survive the trip.
 */
#include "tests/peers/MailMessageReader.h"

#include "sharing/crypto/HexText.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Every value is printed as hexadecimal UTF-8 so that no character of the message can break the lines.
const char kScript[] = R"PY(
import sys, email, hashlib
from email import policy
from email.header import decode_header, make_header
def h(s): return (s or '').encode('utf-8', 'surrogateescape').hex()
def dec(v): return str(make_header(decode_header(v))) if v is not None else ''
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.compat32)
print('from', h(dec(m['From'])))
print('replyto', h(dec(m['Reply-To'])))
print('to', h(dec(m['To'])))
# The subject as the current policy reads it: unfolded, then its encoded words decoded.
s = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)['Subject']
print('subject', h(str(s) if s is not None else ''))
print('type', h(m.get_content_type()))
for part in m.walk():
    if part.is_multipart(): continue
    name = part.get_filename()
    payload = part.get_payload(decode=True) or b''
    if name is None and part.get_content_type() == 'text/plain':
        cs = part.get_content_charset() or 'us-ascii'
        print('body', h(payload.decode(cs).replace('\r\n', '\n')))
    elif name is not None:
        print('file', h(dec(name)), h(part.get_content_type()), len(payload), hashlib.sha256(payload).hexdigest())
)PY";

// Turns each pair of digits into a byte, so "4a6f" gives "Jo"; an odd last digit is ignored.
// std::stoi throws if a pair does not start with a hexadecimal digit.
std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Returns the new file's path, or an empty string on failure; the caller has to delete the file.
std::string WriteTemp(const std::string& content, const char* suffix)
{
    std::string pattern = std::string("/tmp/vyn-mail-XXXXXX") + suffix;
    // mkstemps writes the chosen name over the X's, so it needs a writable, NUL-terminated buffer,
    // and the suffix length to find them.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemps(name.data(), static_cast<int>(strlen(suffix)));
    if (fd < 0)
        return std::string();
    // A short write counts as a failure, so a truncated message is not parsed.
    const bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(fd);
    return written ? std::string(name.data()) : std::string();
}

}  // namespace

ReadMail ReadMailMessage(const std::string& message)
{
    ReadMail mail;
    const std::string messageFile = WriteTemp(message, ".eml");
    const std::string scriptFile = WriteTemp(kScript, ".py");
    if (messageFile.empty() || scriptFile.empty())
        return mail;
    const std::string command = "python3 " + scriptFile + " " + messageFile;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (pipe) {
        char chunk[4096];
        size_t got;
        // Reads to the end before pclose; closing early could break the script's output off.
        while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
            output.append(chunk, got);
        // An exception in the script gives a non-zero exit status, so parsed stays false, yet the
        // lines printed before it are still filled in below.
        mail.parsed = pclose(pipe) == 0;
    }
    unlink(messageFile.c_str());
    unlink(scriptFile.c_str());
    std::istringstream lines(output);
    std::string key;
    while (lines >> key) {
        std::string value;
        if (key == "file") {
            ReadMailAttachment file;
            std::string name, type;
            // The order must match the script's print: name, type, size, digest. Just the first
            // two are hexadecimal text.
            lines >> name >> type >> file.size >> file.sha256;
            file.fileName = FromHex(name);
            file.contentType = FromHex(type);
            mail.attachments.push_back(file);
            continue;
        }
        std::getline(lines, value);
        // getline starts at the space after the key, so " 4a6f" loses its first character. An
        // empty value leaves a lone space and becomes an empty string. If a key comes twice, as
        // with two text parts, the last one wins.
        value = FromHex(value.size() > 1 ? value.substr(1) : std::string());
        if (key == "from")
            mail.from = value;
        else if (key == "replyto")
            mail.replyTo = value;
        else if (key == "to")
            mail.to = value;
        else if (key == "subject")
            mail.subject = value;
        else if (key == "type")
            mail.contentType = value;
        else if (key == "body")
            mail.body = value;
    }
    return mail;
}

std::string FileSha256(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream content;
    // An empty file sets the fail bit on content, but str() still returns an empty string, and the
    // digest of zero bytes results.
    content << in.rdbuf();
    const std::string bytes = content.str();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return LowerHexText(digest, length);
}
