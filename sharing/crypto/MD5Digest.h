// MD5 digests as 32 lower-case hexadecimal digits, for the services that sign their requests with MD5.
#pragma once
#include <string>

class MD5Digest {
public:
    MD5Digest() = default;
    ~MD5Digest() = default;

    // Digest of all the string's bytes (zero bytes included).
    std::string DigestString(const std::string& text);
    // Digest of the file's bytes; "-1" when the file cannot be opened or read.
    std::string DigestFile(const std::string& path);
};
