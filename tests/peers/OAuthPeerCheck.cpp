/*
 * Recomputes an OAuth 1.0 signature from a request's raw pieces and compares it with the one sent.
 * PeerOAuthPieces splits a query or form body, and CheckPeerOAuth turns the pieces into a
 * name-to-value map and has PeerOAuthSignature sort, join, encode and sign them. The pieces stay
 * percent-encoded throughout, because the signature covers them as they were sent; only the
 * signature value itself is decoded. The functions share no state.
 */
#include "tests/peers/OAuthPeerCheck.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstring>

std::string PeerOAuthEncode(const std::string& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps the shift below within 0 to 15 for bytes from 0x80 up: 0xE9 becomes
    // "%E9".
    for (unsigned char c : bytes) {
        // The zero test is needed because strchr also finds the terminator, which would let a NUL
        // byte through unencoded.
        const bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
            || (c != 0 && std::strchr("$-_.!*'(),", c));
        if (kept) {
            out += static_cast<char>(c);
            continue;
        }
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::string PeerOAuthDecode(const std::string& text)
{
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" without two hexadecimal digits after it is copied as it stands, and "+" is not
        // turned into a space.
        if (text[i] == '%' && i + 2 < text.size() && digit(text[i + 1]) >= 0 && digit(text[i + 2]) >= 0) {
            out += static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> PeerOAuthPieces(const std::string& form)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= form.size()) {
        size_t end = form.find('&', start);
        if (end == std::string::npos)
            end = form.size();
        // Empty pieces are dropped, so "a=1&&b=2" gives two.
        if (end > start)
            pieces.push_back(form.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string PeerOAuthValue(const std::vector<std::string>& pieces, const std::string& name)
{
    for (const auto& piece : pieces)
        if (piece.compare(0, name.size() + 1, name + "=") == 0)
            return piece.substr(name.size() + 1);
    return std::string();
}

std::string PeerOAuthSignature(const std::string& method, const std::string& baseUrl,
    const std::vector<std::string>& pieces, const std::string& key)
{
    std::vector<std::string> sorted;
    // The 16 characters include the "=", so oauth_signature_method stays in the signed text.
    for (const auto& piece : pieces)
        if (piece.compare(0, 16, "oauth_signature=") != 0)
            sorted.push_back(piece);
    std::sort(sorted.begin(), sorted.end());
    std::string joined;
    for (const auto& piece : sorted)
        joined += (joined.empty() ? "" : "&") + piece;
    // The pieces are already encoded and get encoded again here: "a=%20" enters the base text as
    // "a%3D%2520".
    const std::string base = method + "&" + PeerOAuthEncode(baseUrl) + "&" + PeerOAuthEncode(joined);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(base.data()),
        base.size(), digest, &length);
    // A 20-byte SHA-1 digest becomes 28 Base64 characters plus a terminator, well within 64.
    unsigned char text[64];
    const int written = EVP_EncodeBlock(text, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<char*>(text), static_cast<size_t>(written));
}

PeerOAuthRequest CheckPeerOAuth(const std::string& method, const std::string& baseUrl,
    const std::vector<std::string>& pieces, const std::string& consumerSecret, const std::string& tokenSecret,
    bool signatureDecoded)
{
    PeerOAuthRequest request;
    for (const auto& piece : pieces) {
        const size_t equals = piece.find('=');
        // A piece without "=" becomes a name with an empty value; a repeated name keeps its last
        // value.
        request.values[piece.substr(0, equals)] = equals == std::string::npos ? std::string() : piece.substr(equals + 1);
    }
    const std::string sent = request.Value("oauth_signature");
    const std::string signature = signatureDecoded ? sent : PeerOAuthDecode(sent);
    // The "&" in the key stays even when the token secret is empty, as before a token is issued.
    request.signatureOk = !sent.empty() && request.Value("oauth_signature_method") == "HMAC-SHA1"
        && request.Value("oauth_version") == "1.0" && request.Value("oauth_nonce").size() == 19
        && signature == PeerOAuthSignature(method, baseUrl, pieces, consumerSecret + "&" + tokenSecret);
    return request;
}
