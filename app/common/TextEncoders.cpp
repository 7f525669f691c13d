/*
 * Turns bytes and text into the printable forms that requests and saved passwords need, and back.
 * Percent-encoding keeps a fixed set of characters and escapes the rest. EncodePasswordField pads
 * a password to 16 bytes, enciphers them with CipherBlocks under the key set by KeyCipher, and has
 * EncodeSixBitText make them printable. DecodePasswordField takes the same path backwards, so a
 * change to one side needs its match in the other, or saved fields no longer read back.
 */
#include "app/common/TextEncoders.h"

#include <cstring>
#include <vector>

#include "sharing/crypto/HexText.h"
#include "sharing/crypto/PasswordCipher.h"
#include "sharing/crypto/SecureRandom.h"
#include "sharing/crypto/Sha1.h"

namespace {

const char kUpperHex[] = "0123456789ABCDEF";

bool IsAlphanumeric(unsigned c)
{
    // Plain ASCII ranges do not depend on the locale, and they accept the wide codes UrlEncodeWide
    // passes, which lie outside what isalnum may be given.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void KeyCipher(PasswordCipher* cipher, const std::string& key)
{
    const size_t used = key.size() < 7 ? key.size() : 7;
    CipherSetKey(cipher, reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(used));
}

uint32_t ReadWord(const unsigned char* bytes)
{
    // Each byte is widened before its shift: as a plain int, a high byte shifted by 24 would run
    // into the sign bit.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void WriteWord(unsigned char* bytes, uint32_t word)
{
    // Lowest byte first, the mirror of ReadWord: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(word >> (8 * i));
}

}  // namespace

std::string Base64Encode(const void* bytes, size_t length)
{
    return Base64Text(static_cast<const unsigned char*>(bytes), length);
}

std::string UrlEncode(const void* bytes, size_t length, bool keepPlus)
{
    static const char kept[] = "!$'()*,-._";
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    std::string out;
    out.reserve(length * 3);
    for (size_t i = 0; i < length; ++i) {
        const unsigned c = in[i];
        // strchr also finds the terminator of the kept set, so without the zero test a 0 byte
        // would be copied instead of written as "%00".
        if (IsAlphanumeric(c) || (c != 0 && std::strchr(kept, static_cast<int>(c))) || (keepPlus && c == '+')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kUpperHex[c >> 4];
            out += kUpperHex[c & 0x0F];
        }
    }
    return out;
}

wxString UrlEncodeWide(const wxString& text, size_t count)
{
    static const wchar_t kept[] = L"!$&'()*,-./:=?\\_";
    wxString out;
    size_t done = 0;
    for (auto it = text.begin(); it != text.end() && done < count; ++it, ++done) {
        const unsigned c = static_cast<unsigned>((*it).GetValue());
        if (IsAlphanumeric(c) || (c != 0 && c < 0x80 && std::wcschr(kept, static_cast<wchar_t>(c))))
            out += *it;
        else
            out += wxString::Format(wxT("%%%02X"), c & 0xFFFF);
    }
    return out;
}

std::string UrlDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        int high, low;
        // Both digits must lie inside the text before they are read. "%41" gives "A"; in "%4" or
        // "%zz" the percent sign alone is copied and the scan goes on with the character after it.
        if (text[i] == '%' && i + 2 < text.size() && (high = HexDigitValue(text[i + 1])) >= 0 && (low = HexDigitValue(text[i + 2])) >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string HexEncode(const char* text)
{
    return LowerHexText(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

std::string HexDecode(const std::string& hex)
{
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        // As "%x" reads a pair: the leading digits count, none gives 0.
        int value = 0;
        for (size_t k = i; k < i + 2; ++k) {
            int digit = HexDigitValue(hex[k]);
            // "4G" gives the byte 0x04 and "G4" gives 0; either way the pair still yields one
            // byte.
            if (digit < 0)
                break;
            value = value * 16 + digit;
        }
        out += static_cast<char>(value);
    }
    return out;
}

std::string Sha1Hex(const void* bytes, size_t length)
{
    Sha1Context context;
    Sha1Init(&context);
    const unsigned char* at = static_cast<const unsigned char*>(bytes);
    while (length > 0) {
        // The piece length is an int, so longer input goes in by pieces of at most 1 GiB, which
        // give the same digest as one pass.
        const int take = length > (1u << 30) ? (1 << 30) : static_cast<int>(length);
        Sha1Update(&context, at, take);
        at += take;
        length -= static_cast<size_t>(take);
    }
    unsigned char digest[kSha1DigestLength];
    Sha1Final(&context, digest);
    return LowerHexText(digest, sizeof digest);
}

// Fills exactly length characters and writes no terminator; a caller that wants a C string adds
// its own.
void MakeNonce(char* buffer, size_t length)
{
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    size_t filled = 0;
    unsigned char pool[64];
    while (filled < length) {
        // Rejected bytes leave a round short of 64 characters, so the outer loop draws a new pool
        // until the buffer is full.
        FillSecureRandom(pool, sizeof pool);
        // 252 = 7 * 36: dropping the rest keeps every character equally likely.
        for (size_t i = 0; i < sizeof pool && filled < length; ++i)
            if (pool[i] < 252)
                buffer[filled++] = alphabet[pool[i] % 36];
    }
}

int EncodeSixBitText(const unsigned char* bytes, size_t length, char* output, size_t outputSize)
{
    // Three bytes take four characters, and a rest of one or two bytes takes one more than its
    // count: 16 bytes give 5 * 4 + 2 = 22.
    const size_t textLength = length / 3 * 4 + (length % 3 ? length % 3 + 1 : 0);
    if (outputSize < textLength + 1)
        return -1;
    char* out = output;
    for (size_t i = 0; i < length; i += 3) {
        const size_t group = length - i < 3 ? length - i : 3;
        unsigned top = 0;
        for (size_t k = 0; k < group; ++k) {
            *out++ = static_cast<char>((bytes[i + k] & 0x3F) + 0x20);
            // Collects the two high bits of each byte in the group's closing character: byte 0 in
            // bits 4-5, byte 1 in bits 2-3, byte 2 in bits 0-1. The single byte 0xC1 gives 0x01 +
            // 0x20 = "!" and 0x30 + 0x20 = "P".
            top |= (bytes[i + k] & 0xC0u) >> (2 * (k + 1));
        }
        *out++ = static_cast<char>(top + 0x20);
    }
    *out = '\0';
    return 0;
}

int DecodeSixBitText(unsigned char* output, size_t outputSize, const char* text, size_t textLength)
{
    // A last group of one character carries nothing.
    const size_t rest = textLength % 4;
    // The reverse of the encoder's count: 22 characters give 5 * 3 + 1 = 16 bytes. The check below
    // asks for one more, for the closing zero.
    const size_t byteCount = textLength / 4 * 3 + (rest >= 2 ? rest - 1 : 0);
    if (outputSize < byteCount + 1)
        return -1;
    unsigned char* out = output;
    for (size_t i = 0; i < textLength; i += 4) {
        const size_t group = textLength - i < 4 ? textLength - i : 4;
        if (group < 2)
            break;
        // The high bits stand in the last character of a group, even a short one, so they are
        // fetched before the bytes they complete. For "!P", t is 0x30, and 0x01 | (0x30 << 2)
        // restores 0xC1.
        const unsigned t = static_cast<unsigned char>(text[i + group - 1]) - 0x20u;
        for (size_t k = 0; k + 1 < group; ++k) {
            const unsigned s = 2 * static_cast<unsigned>(k + 1);
            const unsigned c = static_cast<unsigned char>(text[i + k]) - 0x20u;
            *out++ = static_cast<unsigned char>(c | ((t & (0xC0u >> s)) << s));
        }
    }
    *out = 0;
    return 0;
}

void CipherBlocks(const PasswordCipher* cipher, const unsigned char* input, unsigned char* output, size_t length,
                  bool encrypt)
{
    // Output is cleared before input is read, so the two must not overlap: deciphering in place
    // would work on zeros.
    std::memset(output, 0, length);
    for (size_t at = 0; at < length; at += 8) {
        unsigned char block[8] = {};
        std::memcpy(block, input + at, length - at < 8 ? length - at : 8);
        uint32_t left = ReadWord(block);
        uint32_t right = length - at >= 8 ? ReadWord(block + 4) : 0;
        if (encrypt)
            CipherEncryptBlock(cipher, &left, &right);
        else
            CipherDecryptBlock(cipher, &left, &right);
        unsigned char result[8];
        WriteWord(result, left);
        WriteWord(result + 4, right);
        std::memcpy(output + at, result, length - at < 8 ? length - at : 8);
    }
}

std::string EncodePasswordField(const std::string& password, const std::string& key)
{
    if (password.empty())
        return std::string();
    unsigned char plain[16] = {};
    // At most 15 of the 16 bytes are filled, so a zero always follows the password and
    // DecodePasswordField can find its end.
    std::memcpy(plain, password.data(), password.size() < kPasswordFieldMaxBytes ? password.size() : kPasswordFieldMaxBytes);
    PasswordCipher cipher;
    KeyCipher(&cipher, key);
    unsigned char sealed[16];
    CipherBlocks(&cipher, plain, sealed, sizeof plain, true);
    char text[32];
    EncodeSixBitText(sealed, sizeof sealed, text, sizeof text);
    std::memset(plain, 0, sizeof plain);
    return text;
}

std::string DecodePasswordField(const std::string& sixBitText, const std::string& key)
{
    if (sixBitText.empty())
        return std::string();
    // Only the two blocks are read: a longer (damaged or hostile) text cannot write past them.
    std::vector<unsigned char> bytes(sixBitText.size() + 1);
    // Decoding never yields more bytes than there are characters, so this buffer always suffices
    // and the result needs no check.
    DecodeSixBitText(bytes.data(), bytes.size(), sixBitText.data(), sixBitText.size());
    unsigned char sealed[16] = {};
    std::memcpy(sealed, bytes.data(), bytes.size() - 1 < 16 ? bytes.size() - 1 : 16);
    PasswordCipher cipher;
    KeyCipher(&cipher, key);
    unsigned char plain[16];
    CipherBlocks(&cipher, sealed, plain, sizeof sealed, false);
    // Bytes deciphered with another key may hold no zero at all, so the search for the end is
    // bounded by the block size.
    std::string password(reinterpret_cast<char*>(plain), strnlen(reinterpret_cast<char*>(plain), sizeof plain));
    std::memset(plain, 0, sizeof plain);
    return password;
}
