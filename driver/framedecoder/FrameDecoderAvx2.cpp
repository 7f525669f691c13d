// The inverse transform of two blocks at once; this file alone is built for AVX2 and is called
// only where the processor has it.
#include "driver/framedecoder/FrameDecoder.h"

#if defined(__AVX2__)
#include "driver/framedecoder/InverseDctLanes.h"

void InverseDct8x8PairAvx2(const int16_t first[64], const int16_t second[64], uint8_t firstOut[64],
                           uint8_t secondOut[64]) {
  __m256i v[8], samples[4];
  for (int i = 0; i < 8; ++i)
    v[i] = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i * 8))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + i * 8)), 1);
  idctlanes::Transform(v, samples);
  for (int i = 0; i < 4; ++i) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(firstOut + i * 16), _mm256_castsi256_si128(samples[i]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(secondOut + i * 16), _mm256_extracti128_si256(samples[i], 1));
  }
}
#else
void InverseDct8x8PairAvx2(const int16_t first[64], const int16_t second[64], uint8_t firstOut[64],
                           uint8_t secondOut[64]) {
  InverseDct8x8(first, firstOut);
  InverseDct8x8(second, secondOut);
}
#endif
