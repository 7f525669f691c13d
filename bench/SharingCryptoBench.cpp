// MD5 of 64 MB through MD5Digest against EVP_Digest, and HmacSha1Base64 of 1 KB against HMAC() and
// EVP_EncodeBlock; ratio = ours / anchor.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <random>
#include <string>

#include "bench/AlternatingRatio.h"
#include "sharing/crypto/MD5Digest.h"
#include "sharing/crypto/Sha1.h"

namespace {

// Times the two hash routines used for signing against OpenSSL on identical input, each pair run
// through RunAlternating. The input comes from a generator with a fixed seed, so runs are
// comparable, and two calls return the same leading bytes. Results go to DoNotOptimize, which
// keeps the compiler from dropping the work.
std::string RandomBytes(size_t length)
{
    std::mt19937 random(1);
    std::string bytes(length, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

void Md5Of64Mb(benchmark::State& state)
{
    const std::string data = RandomBytes(64u << 20);
    MD5Digest md5;
    RunAlternating(
        state, [&] { benchmark::DoNotOptimize(md5.DigestString(data)); },
        [&] {
            unsigned char digest[16];
            unsigned int length = 0;
            EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
            benchmark::DoNotOptimize(digest);
        });
}
BENCHMARK(Md5Of64Mb)->Iterations(8)->Unit(benchmark::kMillisecond);

void HmacSha1Base64Of1Kb(benchmark::State& state)
{
    // The 40-byte key is shorter than SHA-1's 64-byte block, so HMAC pads it and does not hash it
    // first.
    const std::string data = RandomBytes(1024), key = RandomBytes(40);
    RunAlternating(
        state,
        [&] {
            // One MAC is too short to time well, so a run makes 1000 and the milliseconds of a run
            // read as microseconds per MAC.
            for (int i = 0; i < 1000; ++i)
                benchmark::DoNotOptimize(HmacSha1Base64(key.data(), 40, data.data(), 1024));
        },
        [&] {
            for (int i = 0; i < 1000; ++i) {
                // The 20-byte MAC becomes 28 Base64 characters and a closing NUL, 29 bytes in the
                // 32 of text. The string built below relies on that NUL.
                unsigned char mac[20], text[32];
                unsigned int length = 0;
                HMAC(EVP_sha1(), key.data(), 40, reinterpret_cast<const unsigned char*>(data.data()), 1024, mac, &length);
                EVP_EncodeBlock(text, mac, 20);
                benchmark::DoNotOptimize(std::string(reinterpret_cast<char*>(text)));
            }
        });
}
BENCHMARK(HmacSha1Base64Of1Kb)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
