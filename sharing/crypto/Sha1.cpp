// The low-level SHA-1 calls keep the state in the caller's record with no allocation, which the EVP
// interface cannot; they are deprecated in OpenSSL 3 but kept, so their warnings are silenced here only.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "sharing/crypto/Sha1.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstring>

#include "sharing/crypto/HexText.h"

// These two checks are what permits the cast in State: the header reserves plain bytes, so that
// its users need no OpenSSL header.
static_assert(sizeof(SHA_CTX) <= sizeof(Sha1Context::state), "Sha1Context must hold OpenSSL's SHA-1 state");
static_assert(alignof(SHA_CTX) <= 8, "Sha1Context must be aligned for OpenSSL's SHA-1 state");

namespace {

SHA_CTX* State(Sha1Context* context)
{
    return reinterpret_cast<SHA_CTX*>(context->state);
}

}  // namespace

void Sha1Init(Sha1Context* context)
{
    SHA1_Init(State(context));
}

void Sha1Update(Sha1Context* context, const void* data, int length)
{
    // A negative length would turn into a huge size_t, so it is dropped here together with zero.
    if (length > 0)
        SHA1_Update(State(context), data, static_cast<size_t>(length));
}

void Sha1Final(Sha1Context* context, unsigned char digest[kSha1DigestLength])
{
    SHA1_Final(digest, State(context));
}

void Sha1Digest(const void* data, int length, unsigned char digest[kSha1DigestLength])
{
    Sha1Context context;
    Sha1Init(&context);
    Sha1Update(&context, data, length);
    Sha1Final(&context, digest);
}

// Prepares both pads and starts the inner hash, so that HmacSha1Update has just the message to
// add.
void HmacSha1Init(HmacSha1Context* context, const void* key, int keyLength)
{
    // The zeros pad a short key to a full block. A 64-byte key is used as it is; a 65-byte key
    // leaves its 20-byte digest followed by 44 zeros.
    unsigned char block[kSha1BlockLength] = {};
    if (keyLength > kSha1BlockLength)
        Sha1Digest(key, keyLength, block);
    else if (keyLength > 0)
        std::memcpy(block, key, static_cast<size_t>(keyLength));
    for (int i = 0; i < kSha1BlockLength; ++i) {
        context->innerPad[i] = block[i] ^ 0x36;
        context->outerPad[i] = block[i] ^ 0x5C;
    }
    // A plain memset on a buffer that is not read again may be optimized away; OPENSSL_cleanse is
    // not.
    OPENSSL_cleanse(block, sizeof block);
    Sha1Init(&context->sha);
    Sha1Update(&context->sha, context->innerPad, kSha1BlockLength);
}

void HmacSha1Update(HmacSha1Context* context, const void* data, int length)
{
    Sha1Update(&context->sha, data, length);
}

// Hashes the outer pad followed by the inner digest. The inner hash must be finished before
// Sha1Init, because the same state is used again for the outer one. The context is wiped at the
// end, so another MAC needs HmacSha1Init first.
void HmacSha1Final(HmacSha1Context* context, unsigned char mac[kSha1DigestLength])
{
    unsigned char inner[kSha1DigestLength];
    Sha1Final(&context->sha, inner);
    Sha1Init(&context->sha);
    Sha1Update(&context->sha, context->outerPad, kSha1BlockLength);
    Sha1Update(&context->sha, inner, kSha1DigestLength);
    Sha1Final(&context->sha, mac);
    // The pads are the key in disguise.
    OPENSSL_cleanse(context, sizeof *context);
}

void HmacSha1(const void* key, int keyLength, const void* data, int dataLength, unsigned char mac[kSha1DigestLength])
{
    HmacSha1Context context;
    HmacSha1Init(&context, key, keyLength);
    HmacSha1Update(&context, data, dataLength);
    HmacSha1Final(&context, mac);
}

std::string HmacSha1Base64(const void* key, int keyLength, const void* data, int dataLength)
{
    unsigned char mac[kSha1DigestLength];
    HmacSha1(key, keyLength, data, dataLength, mac);
    // The MAC is 20 bytes, not a multiple of three, which is where the single fill character comes
    // from.
    return Base64Text(mac, sizeof mac);
}
