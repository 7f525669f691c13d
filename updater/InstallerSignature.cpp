/*
 * Reads a signed installer from its end: the fixed trailer first, then the signature whose length
 * it gives, then the bytes in front of both, which are digested and checked with the PEM key.
 * Reads go through the caller's descriptor at absolute offsets, so the answer is about the open
 * file, whatever its path names later. The key is loaded only once the layout has passed, so a
 * file without the magic is Unsigned even where no key exists.
 */
#include "updater/InstallerSignature.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

EVP_PKEY* ReadPublicKey(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    EVP_PKEY* key = PEM_read_PUBKEY(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    return key;
}

// pread may deliver fewer bytes than asked, so the loop goes on until size bytes are in; end of
// file fails like a read error.
bool ReadAt(int fd, off_t offset, void* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, static_cast<char*>(buffer) + done, size - done, offset + off_t(done));
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

SignatureCheck VerifyInstallerSignature(int fd, const std::string& publicKeyPath)
{
    struct stat info{};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return SignatureCheck::Unreadable;
    const off_t trailerSize = 4 + off_t(kSignatureMagicSize);
    if (info.st_size < trailerSize)
        return SignatureCheck::Unsigned;
    unsigned char trailer[4 + kSignatureMagicSize];
    if (!ReadAt(fd, info.st_size - trailerSize, trailer, sizeof trailer))
        return SignatureCheck::Unreadable;
    if (std::memcmp(trailer + 4, kSignatureMagic, kSignatureMagicSize) != 0)
        return SignatureCheck::Unsigned;
    // Put together byte by byte, so the host's byte order does not matter: 00 01 00 00 gives 256.
    const uint32_t signatureSize = uint32_t(trailer[0]) | uint32_t(trailer[1]) << 8 | uint32_t(trailer[2]) << 16 |
                                   uint32_t(trailer[3]) << 24;
    // The length comes from the file itself, so it is bounded before it sizes a buffer; the last
    // test keeps signedSize from going below 0.
    if (signatureSize == 0 || signatureSize > 16384 || off_t(signatureSize) > info.st_size - trailerSize)
        return SignatureCheck::Invalid;
    // A file of 1000 bytes with a 256-byte signature has 1000 - 12 - 256 = 732 signed bytes, and
    // the signature starts at offset 732.
    const off_t signedSize = info.st_size - trailerSize - off_t(signatureSize);
    std::vector<unsigned char> signature(signatureSize);
    if (!ReadAt(fd, signedSize, signature.data(), signature.size()))
        return SignatureCheck::Unreadable;

    EVP_PKEY* key = ReadPublicKey(publicKeyPath);
    if (!key)
        return SignatureCheck::NoKey;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    SignatureCheck result = SignatureCheck::Invalid;
    if (context && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1) {
        // Digesting in pieces of 1 MiB keeps memory use independent of the installer's size.
        std::vector<unsigned char> chunk(1 << 20);
        off_t offset = 0;
        bool readable = true;
        while (offset < signedSize) {
            const size_t size = size_t(std::min<off_t>(off_t(chunk.size()), signedSize - offset));
            if (!ReadAt(fd, offset, chunk.data(), size) || EVP_DigestVerifyUpdate(context, chunk.data(), size) != 1) {
                readable = false;
                break;
            }
            offset += off_t(size);
        }
        if (!readable)
            result = SignatureCheck::Unreadable;
        else if (EVP_DigestVerifyFinal(context, signature.data(), signature.size()) == 1)
            result = SignatureCheck::Valid;
    }
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return result;
}

const char* DescribeSignatureCheck(SignatureCheck check)
{
    switch (check) {
    case SignatureCheck::Valid: return "signature valid";
    case SignatureCheck::Unsigned: return "not signed";
    case SignatureCheck::Invalid: return "signature does not verify";
    case SignatureCheck::NoKey: return "no product key";
    case SignatureCheck::Unreadable: return "file unreadable";
    }
    return "";
}
