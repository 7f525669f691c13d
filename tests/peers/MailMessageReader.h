// Reads a received e-mail message with Python's email package (the oracle: not our own parser): the
// decoded From, Reply-To, To and Subject, the text body and each attachment's file name, size and SHA-256.
#pragma once
#include <string>
#include <vector>

struct ReadMailAttachment {
    std::string fileName;
    std::string contentType;
    size_t size = 0;
    std::string sha256;  // lower-case hexadecimal
};

struct ReadMail {
    bool parsed = false;
    std::string from, replyTo, to, subject, contentType;
    std::string body;  // the text/plain part, decoded, with "\n" line ends
    std::vector<ReadMailAttachment> attachments;
};

ReadMail ReadMailMessage(const std::string& message);
// SHA-256 of a file's bytes, lower-case hexadecimal; empty when it cannot be read.
std::string FileSha256(const std::string& path);
