/*
 * Runs OpenSSL's Blowfish rounds over tables prepared here. CipherInitialTables builds the
 * starting tables once, CipherSetKey mixes them with the key into the caller's BF_KEY, and the two
 * block functions then transform a pair of 32-bit halves in place. CipherSetKey has to come first;
 * after it the block functions just read the cipher.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include "sharing/crypto/PasswordCipher.h"

#include <openssl/evp.h>

#include <cstring>

static_assert(sizeof(BF_LONG) == sizeof(uint32_t), "the cipher works on 32-bit words");
static_assert(BF_ROUNDS == 16, "the cipher has 16 rounds");

namespace {

struct InitialTables {
    uint32_t words[kCipherTableWords];

    // SHA-256 of a fixed label and a block counter, read big-endian: the same values in every run, so
    // that a password saved by one run is read by the next.
    InitialTables()
    {
        // The label's closing zero byte is hashed too, since sizeof counts it. Changing the label,
        // the counter's byte order or the word order changes the tables, and passwords saved
        // before could no longer be decrypted.
        static const char label[] = "VynManager saved-password cipher tables";
        int filled = 0;
        for (uint32_t counter = 0; filled < kCipherTableWords; ++counter) {
            unsigned char input[sizeof label + 4];
            std::memcpy(input, label, sizeof label);
            for (int i = 0; i < 4; ++i)
                input[sizeof label + i] = static_cast<unsigned char>(counter >> (24 - 8 * i));
            unsigned char digest[32];
            unsigned int length = 0;
            EVP_Digest(input, sizeof input, digest, &length, EVP_sha256(), nullptr);
            // A digest gives 8 words and 1042 are needed: 130 digests fill 1040 and the 131st
            // supplies the last two, hence the second condition.
            for (int i = 0; i + 4 <= 32 && filled < kCipherTableWords; i += 4)
                words[filled++] = (uint32_t(digest[i]) << 24) | (uint32_t(digest[i + 1]) << 16) |
                                  (uint32_t(digest[i + 2]) << 8) | uint32_t(digest[i + 3]);
        }
    }
};

}  // namespace

const uint32_t* CipherInitialTables()
{
    // Built on the first call; C++ makes this initialization happen once even when threads arrive
    // together.
    static const InitialTables tables;
    return tables.words;
}

void CipherSetKey(PasswordCipher* cipher, const unsigned char* key, int keyLength)
{
    const uint32_t* initial = CipherInitialTables();
    BF_KEY& k = cipher->key;
    std::memcpy(k.S, initial + 18, sizeof k.S);
    int at = 0;
    for (int i = 0; i < 18; ++i) {
        uint32_t word = 0;
        if (keyLength > 0) {
            // Takes four key bytes per round key, wrapping at the end: the key "abc" gives "abca",
            // "bcab", "cabc", and so on.
            for (int b = 0; b < 4; ++b) {
                word = (word << 8) | key[at];
                at = (at + 1) % keyLength;
            }
        }
        k.P[i] = initial[i] ^ word;
    }
    // The block is carried through both loops, and each encryption already uses the entries
    // replaced before it. The order, round keys first and then S-boxes, is therefore part of the
    // result: 9 + 512 encryptions in sequence.
    BF_LONG block[2] = {0, 0};
    for (int i = 0; i < 18; i += 2) {
        BF_encrypt(block, &k);
        k.P[i] = block[0];
        k.P[i + 1] = block[1];
    }
    for (int i = 0; i < 4 * 256; i += 2) {
        BF_encrypt(block, &k);
        k.S[i] = block[0];
        k.S[i + 1] = block[1];
    }
}

void CipherEncryptBlock(const PasswordCipher* cipher, uint32_t* left, uint32_t* right)
{
    BF_LONG block[2] = {*left, *right};
    BF_encrypt(block, &cipher->key);
    *left = block[0];
    *right = block[1];
}

void CipherDecryptBlock(const PasswordCipher* cipher, uint32_t* left, uint32_t* right)
{
    // Undoes CipherEncryptBlock when the cipher was set with the same key.
    BF_LONG block[2] = {*left, *right};
    BF_decrypt(block, &cipher->key);
    *left = block[0];
    *right = block[1];
}
