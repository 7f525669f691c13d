// The reversible 64-bit block cipher saved passwords are stored with: the Blowfish structure (16-round
// Feistel network, 18 round keys, four 256-entry S-boxes) run by OpenSSL, but started from fixed initial
// tables of our own, so it is not interchangeable with Blowfish. Keeps no global state.
#pragma once
#include <openssl/blowfish.h>

#include <cstdint>

struct PasswordCipher {
    BF_KEY key;
};

// Keys the cipher: the key bytes repeat cyclically over the round keys (an empty key leaves the initial
// ones), then the tables are replaced by a chain of encryptions starting from the zero block.
void CipherSetKey(PasswordCipher* cipher, const unsigned char* key, int keyLength);
void CipherEncryptBlock(const PasswordCipher* cipher, uint32_t* left, uint32_t* right);
void CipherDecryptBlock(const PasswordCipher* cipher, uint32_t* left, uint32_t* right);
// The cipher's fixed starting tables: 18 round keys, then the four S-boxes one after the other.
const uint32_t* CipherInitialTables();
constexpr int kCipherTableWords = 18 + 4 * 256;
