// MD5 (RFC 1321), SHA-1 (FIPS 180) and HMAC-SHA1 (RFC 2202) against their published vectors, and
// against OpenSSL's one-shot calls on random data split at random points.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "sharing/crypto/HexText.h"
#include "sharing/crypto/MD5Digest.h"
#include "sharing/crypto/Sha1.h"
#include "tests/platform/TempFolder.h"

namespace {

// The length is passed as an int, so the data must stay below 2 GiB. Passing it explicitly also
// means that zero bytes inside the data count.
std::string Sha1HexOf(const std::string& data)
{
    unsigned char digest[kSha1DigestLength];
    Sha1Digest(data.data(), static_cast<int>(data.size()), digest);
    return LowerHexText(digest, sizeof digest);
}

// Key and data both go in with their lengths, so binary keys with zero bytes are used whole.
std::string HmacHexOf(const std::string& key, const std::string& data)
{
    unsigned char mac[kSha1DigestLength];
    HmacSha1(key.data(), static_cast<int>(key.size()), data.data(), static_cast<int>(data.size()), mac);
    return LowerHexText(mac, sizeof mac);
}

// Takes one draw per byte and keeps its low 8 bits. The caller's generator moves on, so successive
// calls differ, while a fixed seed makes every run of a test use the same bytes.
std::string RandomBytes(std::mt19937& random, size_t length)
{
    std::string bytes(length, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

}  // namespace

TEST(MD5DigestTest, Rfc1321Suite)
{
    struct Case {
        std::string text, digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // One object digests all the texts, so each DigestString call has to start from a fresh state.
    // The 62-character text leaves no room for padding in its 64-byte block, and the 80-digit one
    // is longer than a block.
    MD5Digest md5;
    for (const auto& c : cases)
        EXPECT_EQ(md5.DigestString(c.text), c.digest) << '"' << c.text << '"';
}

TEST(MD5DigestTest, ZeroByteInsideCounts)
{
    MD5Digest md5;
    // The explicit length of 5 keeps the bytes after the zero. Built from the literal alone, the
    // string would end at "ab".
    std::string withZero("ab\0cd", 5);
    EXPECT_NE(md5.DigestString(withZero), md5.DigestString("ab"));
    unsigned char digest[16];
    unsigned int length = 0;
    // The inequality above only shows that the tail matters; OpenSSL's digest of the same five
    // bytes settles the exact value.
    EVP_Digest(withZero.data(), withZero.size(), digest, &length, EVP_md5(), nullptr);
    EXPECT_EQ(md5.DigestString(withZero), LowerHexText(digest, length));
}

TEST(MD5DigestTest, FilesAreDigestedAsTheirBytes)
{
    TempFolder folder;
    MD5Digest md5;
    std::string empty = folder.file("empty");
    // Opening and closing the stream creates the file with no content. Its digest must be that of
    // empty input, not the error mark.
    std::ofstream(empty).close();
    EXPECT_EQ(md5.DigestFile(empty), "d41d8cd98f00b204e9800998ecf8427e");

    // Bytes a text-mode read would change, over more than one read block.
    std::mt19937 random(7);
    std::string bytes = RandomBytes(random, 5000) + "\r\n\x1a\r\n";
    std::string file = folder.file("data.bin");
    std::ofstream(file, std::ios::binary) << bytes;
    EXPECT_EQ(md5.DigestFile(file), md5.DigestString(bytes));

    // A file that cannot be read, here a missing one and a folder, gives "-1", which cannot be
    // mistaken for a digest of 32 hex digits.
    EXPECT_EQ(md5.DigestFile(folder.file("missing")), "-1");
    EXPECT_EQ(md5.DigestFile(folder.path()), "-1");
}

TEST(Sha1Test, Fips180VectorsAndPaddingBoundaries)
{
    EXPECT_EQ(Sha1HexOf(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Sha1HexOf("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1HexOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // 1,000,000 bytes are exactly 15625 blocks of 64, so the padding needs a block of its own.
    EXPECT_EQ(Sha1HexOf(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");

    // Padding takes at least 9 bytes, one marker and an 8-byte length. 55 + 9 = 64 just fits in
    // one block while 56 spills into a second, and 119 and 120 do the same around 128.
    for (size_t length : {55, 56, 63, 64, 65, 119, 120, 128}) {
        std::string data(length, 'x');
        unsigned char expected[20];
        SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), expected);
        EXPECT_EQ(Sha1HexOf(data), LowerHexText(expected, 20)) << length << " bytes";
    }
}

TEST(Sha1Test, PiecesAndNonPositiveLengthsChangeNothing)
{
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        // Lengths run from 0 to 699, so a round may have no data at all and no Sha1Update call.
        std::string data = RandomBytes(random, random() % 700);
        Sha1Context context;
        Sha1Init(&context);
        size_t at = 0;
        while (at < data.size()) {
            // A piece has 0 to 129 bytes, so it may be empty, end inside a block or span more than
            // one. After an empty piece the loop simply draws again.
            size_t take = std::min<size_t>(data.size() - at, random() % 130);
            Sha1Update(&context, data.data() + at, static_cast<int>(take));
            // A negative length must be ignored even with a valid pointer, leaving the running
            // digest as it was.
            Sha1Update(&context, data.data(), -5);
            at += take;
        }
        unsigned char digest[20], expected[20];
        Sha1Final(&context, digest);
        SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), expected);
        ASSERT_EQ(LowerHexText(digest, 20), LowerHexText(expected, 20)) << data.size() << " bytes";
    }
}

TEST(HmacSha1Test, Rfc2202Vectors)
{
    // The 80-byte keys exceed the 64-byte block and have to be hashed before use. The 25-byte key
    // can be written as a plain literal because it contains no zero byte. The "Truncation" row
    // expects the full 20-byte result.
    struct Case {
        std::string key, data, mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19",
         std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HmacHexOf(c.key, c.data), c.mac) << c.data;
}

TEST(HmacSha1Test, MatchesOpenSslAcrossKeyLengths)
{
    std::mt19937 random(3);
    // 64 bytes are used as they are, 65 are hashed first; an empty key is allowed.
    for (size_t keyLength : {0, 1, 20, 63, 64, 65, 200}) {
        std::string key = RandomBytes(random, keyLength);
        std::string data = RandomBytes(random, random() % 1500);
        unsigned char expected[20];
        unsigned int length = 0;
        HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
             data.size(), expected, &length);
        EXPECT_EQ(HmacHexOf(key, data), LowerHexText(expected, length)) << keyLength << "-byte key";

        HmacSha1Context context;
        HmacSha1Init(&context, key.data(), static_cast<int>(key.size()));
        // Steps of 77 bytes do not line up with the 64-byte block, so the pieces meet the block
        // boundaries at shifting offsets. The last piece is whatever remains: 200 bytes go as 77,
        // 77 and 46.
        for (size_t at = 0; at < data.size(); at += 77)
            HmacSha1Update(&context, data.data() + at, static_cast<int>(std::min<size_t>(77, data.size() - at)));
        unsigned char mac[20];
        HmacSha1Final(&context, mac);
        // The streamed result is held against OpenSSL's as well, so the one-shot and the piecewise
        // form must agree for every key length.
        EXPECT_EQ(LowerHexText(mac, 20), LowerHexText(expected, length)) << keyLength << "-byte key, streamed";
    }
}

TEST(HmacSha1Test, Base64FormIsAlways28Characters)
{
    // The 28 passed here is the length of the message, which happens to equal the length of the
    // result. The 20 bytes of the digest make six groups of three (24 characters), and the two
    // bytes left over make three characters and one "=".
    EXPECT_EQ(HmacSha1Base64("Jefe", 4, "what do ya want for nothing?", 28), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
    std::mt19937 random(5);
    for (int i = 0; i < 50; ++i) {
        std::string key = RandomBytes(random, 8), data = RandomBytes(random, 30);
        std::string text = HmacSha1Base64(key.data(), 8, data.data(), 30);
        ASSERT_EQ(text.size(), 28u);
        EXPECT_EQ(text.back(), '=');
        // Only the standard alphabet may appear, with "+" and "/" and without line breaks.
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
    }
}

TEST(HexTextTest, Base64AndHexOfShortInputs)
{
    // The lengths cover each remainder modulo 3: one byte left over gives two "=", two give one,
    // and none gives no padding.
    struct Case {
        std::string bytes, base64;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases)
        EXPECT_EQ(Base64Text(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.base64);
    const unsigned char zeros[20] = {};
    // Every byte takes two digits, so 20 zero bytes give 40 zeros. In the next check 0x0f likewise
    // keeps its leading zero as "0f".
    EXPECT_EQ(LowerHexText(zeros, 20), std::string(40, '0'));
    const unsigned char some[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(LowerHexText(some, 4), "000fa0ff");
}
