// The request and password-field encoders; expected texts computed with Python's base64 and
// urllib.parse.quote over the same kept set ("~" always encoded).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "app/common/TextEncoders.h"

TEST(TextEncodersTest, PercentAndBase64AgainstPython)
{
    struct Case {
        std::string bytes, encoded, encodedKeepPlus, base64;
    } cases[] = {
        {"a b+c", "a%20b%2Bc", "a%20b+c", "YSBiK2M="},
        {"\xe9", "%E9", "%E9", "6Q=="},
        {"Tom & Jerry/~x=1?", "Tom%20%26%20Jerry%2F%7Ex%3D1%3F", "Tom%20%26%20Jerry%2F%7Ex%3D1%3F",
         "VG9tICYgSmVycnkvfng9MT8="},
        {std::string("\0\xff%", 3), "%00%FF%25", "%00%FF%25", "AP8l"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlEncode(c.bytes), c.encoded);
        // With true as second argument a plus sign stays as it is; the first row shows the
        // difference, %2B against +.
        EXPECT_EQ(UrlEncode(c.bytes, true), c.encodedKeepPlus);
        EXPECT_EQ(Base64Encode(c.bytes.data(), c.bytes.size()), c.base64);
    }
    // All 95 printable ASCII characters. Besides letters and digits, only ! $ ' ( ) * , - . and _
    // come through unencoded.
    std::string printable;
    for (int c = 0x20; c < 0x7f; ++c)
        printable += static_cast<char>(c);
    EXPECT_EQ(UrlEncode(printable),
              "%20!%22%23$%25%26'()*%2B,-.%2F0123456789%3A%3B%3C%3D%3E%3F%40ABCDEFGHIJKLMNOPQRSTUVWXYZ%5B%5C%5D%5E_%60"
              "abcdefghijklmnopqrstuvwxyz%7B%7C%7D%7E");
}

TEST(TextEncodersTest, WideEncodingAndDecoding)
{
    // The wide form differs from UrlEncode: / = and & stay, and the euro sign U+20AC becomes % and
    // its four hex digits, not three UTF-8 bytes.
    EXPECT_EQ(UrlEncodeWide(wxString::FromUTF8("a/b=c&d \xe2\x82\xac"), 100), wxT("a/b=c&d%20%20AC"));
    EXPECT_EQ(UrlEncodeWide(wxT("abc def"), 3), wxT("abc"));

    // An incomplete or invalid escape is kept as text, and a plus sign is not turned into a space.
    struct Case {
        std::string text, decoded;
    } cases[] = {{"100%", "100%"}, {"%zz", "%zz"}, {"%41%42", "AB"}, {"a+b%2b", "a+b+"}, {"%4", "%4"}, {"%e9", "\xe9"}};
    for (const auto& c : cases)
        EXPECT_EQ(UrlDecode(c.text), c.decoded) << c.text;
}

TEST(TextEncodersTest, HexAndSha1)
{
    // The literal is split because \xab followed by c would be read as one longer escape. Encoding
    // stops at the zero byte, so "def" is missing from the result.
    EXPECT_EQ(HexEncode("\x01\xab" "c\0def"), "01ab63");
    // Capital digits are accepted and the odd last digit is dropped.
    EXPECT_EQ(HexDecode("01AB63f"), "\x01\xab" "c");
    // Digits that are not hexadecimal count as a zero byte.
    EXPECT_EQ(HexDecode("zz"), std::string(1, '\0'));
    EXPECT_EQ(Sha1Hex("abc", 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Hex("", 0).size(), 40u);
}

TEST(TextEncodersTest, NoncesUseTheAlphabetAndDoNotRepeat)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        char nonce[19];
        MakeNonce(nonce, sizeof nonce);
        // Takes all 19 bytes with an explicit length, since no terminating zero is written; one
        // would fail the alphabet check.
        std::string text(nonce, sizeof nonce);
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
        seen.insert(text);
    }
    // All within the same second.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(TextEncodersTest, SixBitTextSizesAndRoundTrip)
{
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(i * 37 + 200);
    char text[40];
    // 16 bytes are five groups of three, giving 20 characters, and one byte over, giving 2 more.
    // With the final zero that needs 23, so room for 22 is refused.
    EXPECT_EQ(EncodeSixBitText(bytes, 16, text, 22), -1);
    ASSERT_EQ(EncodeSixBitText(bytes, 16, text, 23), 0);
    EXPECT_EQ(std::string(text).size(), 22u);
    // From 0x20 to 0x5F there are 64 characters, one for each six-bit value.
    for (char c : std::string(text)) {
        EXPECT_GE(c, 0x20);
        EXPECT_LE(c, 0x5F);
    }
    unsigned char back[17];
    // Decoding these 22 characters asks for 17 bytes of room although the data has 16.
    EXPECT_EQ(DecodeSixBitText(back, 16, text, 22), -1);
    ASSERT_EQ(DecodeSixBitText(back, 17, text, 22), 0);
    EXPECT_EQ(std::memcmp(back, bytes, 16), 0);

    for (size_t length : {1, 2, 3, 4, 5}) {
        ASSERT_EQ(EncodeSixBitText(bytes, length, text, sizeof text), 0);
        // One byte left over adds 2 characters and two add 3, so 4 bytes give 4 + 2 = 6 and 5
        // bytes give 7.
        EXPECT_EQ(std::string(text).size(), length / 3 * 4 + (length % 3 ? length % 3 + 1 : 0));
        ASSERT_EQ(DecodeSixBitText(back, sizeof back, text, std::strlen(text)), 0);
        EXPECT_EQ(std::memcmp(back, bytes, length), 0) << length;
    }
}

TEST(TextEncodersTest, PasswordFields)
{
    const std::string key = "VYNSAVEPW";
    // A password is cut to 15 bytes, so the 20-byte one reads back as its first 15. The last row
    // counts bytes and not letters.
    struct Case {
        std::string password, readBack;
    } cases[] = {
        {"a", "a"},
        {"fifteen-bytes!!", "fifteen-bytes!!"},
        {"twenty-byte-password", "twenty-byte-pas"},
        {"p\xc3\xa4ss", "p\xc3\xa4ss"},
    };
    for (const auto& c : cases) {
        std::string field = EncodePasswordField(c.password, key);
        // The field has the same length for each password here: 22 characters, the six-bit form of
        // 16 bytes.
        EXPECT_EQ(field.size(), 22u) << c.password;
        // 44 is two digits for each of the 22 characters, which also proves that no zero byte cuts
        // the field short.
        EXPECT_EQ(HexEncode(field.c_str()).size(), 44u);
        EXPECT_EQ(DecodePasswordField(field, key), c.readBack);
        EXPECT_EQ(DecodePasswordField(HexDecode(HexEncode(field.c_str())), key), c.readBack);
    }
    EXPECT_EQ(EncodePasswordField("", key), "");
    EXPECT_EQ(DecodePasswordField("", key), "");
    // Only the first 7 characters of the key count.
    EXPECT_EQ(EncodePasswordField("secret", "VYNSAVEXX"), EncodePasswordField("secret", key));
    // Here the first character of the key differs, so the field must differ as well.
    EXPECT_NE(EncodePasswordField("secret", "XYNSAVEPW"), EncodePasswordField("secret", key));
    // A damaged, overlong field reads as some text of at most 16 bytes, nothing more.
    EXPECT_LE(DecodePasswordField(std::string(500, '_'), key).size(), 16u);
    // The same bound holds for a field that is too short and whose bytes lie outside 0x20 to 0x5F.
    EXPECT_LE(DecodePasswordField(std::string(3, '\x7f'), key).size(), 16u);
}
