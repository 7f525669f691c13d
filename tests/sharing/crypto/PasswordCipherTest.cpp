// The password cipher against a reference written from its definition: the key schedule and the
// Feistel rounds, word order included, on random keys and blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "sharing/crypto/PasswordCipher.h"

namespace {

// Independent model of the cipher, written out step by step so its P and S can be compared
// directly with the tables of PasswordCipher. SetKey has to run before Encrypt, since neither
// array has an initial value.
struct ReferenceCipher {
    uint32_t P[18];
    uint32_t S[4][256];

    // Additions wrap at 32 bits and do not mix freely with the XOR, so the grouping add, XOR, add
    // must stay. For x = 0x01020304 it takes S[0][1], S[1][2], S[2][3] and S[3][4].
    uint32_t F(uint32_t x) const
    {
        return ((S[0][x >> 24] + S[1][(x >> 16) & 0xFF]) ^ S[2][(x >> 8) & 0xFF]) + S[3][x & 0xFF];
    }
    void Encrypt(uint32_t& left, uint32_t& right) const
    {
        for (int i = 0; i < 16; ++i) {
            left ^= P[i];
            right ^= F(left);
            std::swap(left, right);
        }
        // Undoes the swap of the sixteenth round, so P[16] and P[17] land on the correct halves.
        std::swap(left, right);
        right ^= P[16];
        left ^= P[17];
    }
    void SetKey(const std::vector<unsigned char>& key)
    {
        const uint32_t* initial = CipherInitialTables();
        // The shared table starts with the 18 words for P; the 1024 words for S follow.
        std::memcpy(S, initial + 18, sizeof S);
        size_t at = 0;
        for (int i = 0; i < 18; ++i) {
            uint32_t word = 0;
            for (int b = 0; b < 4; ++b) {
                word = word << 8 | key[at];
                // The position runs on from word to word. With 7 key bytes the first word takes
                // bytes 0 to 3 and the second 4, 5, 6, 0. An empty key would divide by zero here.
                at = (at + 1) % key.size();
            }
            P[i] = initial[i] ^ word;
        }
        uint32_t l = 0, r = 0;
        uint32_t* slots[18 + 1024];
        for (int i = 0; i < 18; ++i)
            slots[i] = &P[i];
        for (int i = 0; i < 1024; ++i)
            slots[18 + i] = &S[i / 256][i % 256];
        // Each result is the input of the next encryption, starting from a zero block. Encrypt
        // already reads the slots replaced so far, so the pairs must be filled in this order.
        for (int i = 0; i < 18 + 1024; i += 2) {
            Encrypt(l, r);
            *slots[i] = l;
            *slots[i + 1] = r;
        }
    }
};

}  // namespace

TEST(PasswordCipherTest, MatchesTheDefinitionForKeysOfSeveralLengths)
{
    std::mt19937 random(17);
    // 7 bytes wrap in the middle of a word; 72 fill the round keys exactly.
    for (size_t keyLength : {1, 4, 7, 8, 56, 72}) {
        std::vector<unsigned char> key(keyLength);
        for (auto& b : key)
            b = static_cast<unsigned char>(random());
        PasswordCipher cipher;
        CipherSetKey(&cipher, key.data(), static_cast<int>(key.size()));
        ReferenceCipher reference;
        reference.SetKey(key);
        // Comparing the schedules before any block tells a key setup error from an error in the
        // rounds.
        ASSERT_EQ(std::memcmp(cipher.key.P, reference.P, sizeof reference.P), 0) << keyLength;
        ASSERT_EQ(std::memcmp(cipher.key.S, reference.S, sizeof reference.S), 0) << keyLength;
        for (int i = 0; i < 20; ++i) {
            uint32_t left = random(), right = random();
            uint32_t l = left, r = right;
            reference.Encrypt(l, r);
            CipherEncryptBlock(&cipher, &left, &right);
            EXPECT_EQ(left, l);
            EXPECT_EQ(right, r);
        }
    }
}

TEST(PasswordCipherTest, DecryptReversesEncrypt)
{
    std::mt19937 random(23);
    for (int round = 0; round < 20; ++round) {
        unsigned char key[7];
        for (auto& b : key)
            b = static_cast<unsigned char>(random());
        PasswordCipher cipher;
        CipherSetKey(&cipher, key, 7);
        uint32_t left = random(), right = random();
        uint32_t l = left, r = right;
        CipherEncryptBlock(&cipher, &l, &r);
        // Without this check, a cipher that leaves the block unchanged would pass the round trip.
        EXPECT_FALSE(l == left && r == right);
        CipherDecryptBlock(&cipher, &l, &r);
        EXPECT_EQ(l, left);
        EXPECT_EQ(r, right);
    }
}

TEST(PasswordCipherTest, TablesAreFixedAndKeysDiffer)
{
    // The tables are derived, not stored: a change to them would make saved passwords unreadable.
    const uint32_t* tables = CipherInitialTables();
    EXPECT_EQ(tables, CipherInitialTables());
    std::vector<uint32_t> copy(tables, tables + kCipherTableWords);
    EXPECT_NE(copy[0], copy[1]);
    // Pinned: saved passwords of earlier runs must stay readable.
    EXPECT_EQ(tables[0], 0x447f395bu);
    PasswordCipher pinned;
    CipherSetKey(&pinned, reinterpret_cast<const unsigned char*>("ABCDEFG"), 7);
    uint32_t left = 0x01234567, right = 0x89ABCDEF;
    CipherEncryptBlock(&pinned, &left, &right);
    // The reference reads the same initial tables as the cipher, so it would follow any change to
    // them; only these fixed results reveal one.
    EXPECT_EQ(left, 0xf7317ca6u);
    EXPECT_EQ(right, 0xb19ffac3u);

    // The keys differ in the seventh byte alone, so a schedule that skipped the last byte would
    // fail. The length 7 leaves out the terminating NUL.
    const unsigned char a[] = "ABCDEFG", b[] = "ABCDEFH";
    PasswordCipher ca, cb;
    CipherSetKey(&ca, a, 7);
    CipherSetKey(&cb, b, 7);
    uint32_t l1 = 1, r1 = 2, l2 = 1, r2 = 2;
    CipherEncryptBlock(&ca, &l1, &r1);
    CipherEncryptBlock(&cb, &l2, &r2);
    EXPECT_FALSE(l1 == l2 && r1 == r2);
}
