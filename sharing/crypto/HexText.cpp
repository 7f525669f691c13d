/*
 * Writes bytes as lower-case hexadecimal or Base64 text and reads single hexadecimal digits, with
 * no state between calls.
 */
#include "sharing/crypto/HexText.h"

#include <openssl/evp.h>

#include <climits>

std::string LowerHexText(const unsigned char* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(length * 2, '0');
    for (size_t i = 0; i < length; ++i) {
        // High half first: 0xA5 becomes "a5".
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return text;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Base64Text(const unsigned char* bytes, size_t length)
{
    std::string text;
    // EVP_EncodeBlock takes an int count: encode in whole groups of three bytes that stay below it.
    const size_t chunk = 3 * (INT_MAX / 8);
    while (length > 0) {
        size_t take = length < chunk ? length : chunk;
        size_t at = text.size();
        // The extra byte takes the zero that EVP_EncodeBlock writes after its text; the second
        // resize cuts it off. For 20 bytes: 22 / 3 * 4 + 1 = 29, then 28. Fill characters can
        // appear just in the last chunk, as earlier ones are multiples of three.
        text.resize(at + (take + 2) / 3 * 4 + 1);
        int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[at]), bytes, static_cast<int>(take));
        text.resize(at + static_cast<size_t>(written));
        bytes += take;
        length -= take;
    }
    return text;
}
