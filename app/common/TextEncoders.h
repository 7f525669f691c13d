// The text forms signed web-service requests and saved passwords are written in: Base64, the
// percent-encoders, hexadecimal, SHA-1 in hexadecimal, nonces, and the saved-password field (the
// password cipher's two blocks as six-bit printable text). Plain functions without state.
#pragma once
#include <cstddef>
#include <string>
#include <wx/string.h>

struct PasswordCipher;

// RFC 4648, "=" fill, no line breaks.
std::string Base64Encode(const void* bytes, size_t length);
// Keeps A-Z a-z 0-9 ! $ ' ( ) * , - . _ (and + when asked); every other byte becomes "%XX".
std::string UrlEncode(const void* bytes, size_t length, bool keepPlus = false);
inline std::string UrlEncode(const std::string& text, bool keepPlus = false)
{
    return UrlEncode(text.data(), text.size(), keepPlus);
}
// Keeps A-Z a-z 0-9 ! $ & ' ( ) * , - . / : = ? \ _ of the first count characters; every other one is
// written as "%" and the hexadecimal digits of its 16-bit code (so U+20AC gives "%20AC").
wxString UrlEncodeWide(const wxString& text, size_t count);
// Every "%" with two hexadecimal digits becomes that byte; anything else, "+" included, is copied.
std::string UrlDecode(const std::string& text);
// Two lower-case digits per byte, up to the first zero byte.
std::string HexEncode(const char* text);
// One byte per pair of digits (either case); an odd last digit is ignored.
std::string HexDecode(const std::string& hex);
std::string Sha1Hex(const void* bytes, size_t length);
// length characters of "0-9A-Z" from a cryptographic generator: services refuse a repeated nonce.
void MakeNonce(char* buffer, size_t length);

// Six-bit printable text: 0 on success, -1 without writing when the output (terminator included) is too
// small.
int EncodeSixBitText(const unsigned char* bytes, size_t length, char* output, size_t outputSize);
int DecodeSixBitText(unsigned char* output, size_t outputSize, const char* text, size_t textLength);
// Clears length bytes of output, then en- or deciphers each 8-byte block of input (two little-endian
// words; a partial last block reads its missing right word as 0).
void CipherBlocks(const PasswordCipher* cipher, const unsigned char* input, unsigned char* output, size_t length,
                  bool encrypt);

constexpr size_t kPasswordFieldMaxBytes = 15;
// The password's first 15 bytes in the two cipher blocks keyed by the first 7 characters of key, as
// 22 characters of six-bit text; an empty password gives an empty text.
std::string EncodePasswordField(const std::string& password, const std::string& key);
// The password (the bytes up to the first zero) read back from a field; never more than 16 bytes are
// deciphered, whatever the text's length. An empty text gives an empty password.
std::string DecodePasswordField(const std::string& sixBitText, const std::string& key);
