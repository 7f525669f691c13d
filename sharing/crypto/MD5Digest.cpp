/*
 * Computes MD5 over a string in one call or over a file in 1024-byte blocks, and writes both
 * results through LowerHexText. A failed string digest gives an empty string, a failed file digest
 * "-1", so callers test for different values.
 */
#include "sharing/crypto/MD5Digest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

#include "sharing/crypto/HexText.h"

namespace {

// Lets unique_ptr release the context on the early returns too.
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::string MD5Digest::DigestString(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr))
        return std::string();
    return LowerHexText(digest, length);
}

std::string MD5Digest::DigestFile(const std::string& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return "-1";
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || !EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr))
        return "-1";
    unsigned char block[1024];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0)
        EVP_DigestUpdate(context.get(), block, got);
    // fread returns 0 at the end of the file and on an error alike; without this test a half-read
    // file would get the digest of its beginning.
    if (std::ferror(file.get()))
        return "-1";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return LowerHexText(digest, length);
}
