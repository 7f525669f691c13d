// SHA-1 (FIPS 180) and HMAC-SHA1 (RFC 2104), streaming and one-shot, over OpenSSL's SHA-1. Contexts are
// plain records the caller owns (normally on its stack); nothing here keeps global state or allocates,
// except HmacSha1Base64 for its text. Lengths are signed counts: zero or less absorbs nothing.
#pragma once
#include <cstdint>
#include <string>

constexpr int kSha1DigestLength = 20;
constexpr int kSha1BlockLength = 64;

// Holds OpenSSL's SHA-1 state: byte count, chaining values H0-H4 and the unfinished block.
struct Sha1Context {
    alignas(8) unsigned char state[96];
};

struct HmacSha1Context {
    Sha1Context sha;
    unsigned char innerPad[kSha1BlockLength];
    unsigned char outerPad[kSha1BlockLength];
};

void Sha1Init(Sha1Context* context);
void Sha1Update(Sha1Context* context, const void* data, int length);
// Pads, absorbs the bit length and writes the digest; the context is spent.
void Sha1Final(Sha1Context* context, unsigned char digest[kSha1DigestLength]);
void Sha1Digest(const void* data, int length, unsigned char digest[kSha1DigestLength]);

// A key longer than a block is first replaced by its SHA-1 digest; an empty key is allowed.
void HmacSha1Init(HmacSha1Context* context, const void* key, int keyLength);
void HmacSha1Update(HmacSha1Context* context, const void* data, int length);
void HmacSha1Final(HmacSha1Context* context, unsigned char mac[kSha1DigestLength]);
void HmacSha1(const void* key, int keyLength, const void* data, int dataLength, unsigned char mac[kSha1DigestLength]);
// The MAC as Base64: always 28 characters, the last one "=".
std::string HmacSha1Base64(const void* key, int keyLength, const void* data, int dataLength);
