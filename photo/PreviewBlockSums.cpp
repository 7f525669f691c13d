#include "photo/PreviewBlockSums.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void SumBytesDownReference(const unsigned char* first, size_t stride, int rows, size_t count, uint16_t* sums)
{
    for (size_t k = 0; k < count; ++k) {
        unsigned sum = 0;
        for (int r = 0; r < rows; ++r)
            sum += first[static_cast<size_t>(r) * stride + k];
        sums[k] = static_cast<uint16_t>(sum);
    }
}

#if defined(__SSE2__)
void SumBytesDown(const unsigned char* first, size_t stride, int rows, size_t count, uint16_t* sums)
{
    const __m128i zero = _mm_setzero_si128();
    size_t k = 0;
    // Two vectors of bytes a step, four sums of eight in registers while the rows stream past.
    for (; k + 32 <= count; k += 32) {
        __m128i a = zero, b = zero, c = zero, d = zero;
        const unsigned char* p = first + k;
        for (int r = 0; r < rows; ++r, p += stride) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            a = _mm_add_epi16(a, _mm_unpacklo_epi8(low, zero));
            b = _mm_add_epi16(b, _mm_unpackhi_epi8(low, zero));
            c = _mm_add_epi16(c, _mm_unpacklo_epi8(high, zero));
            d = _mm_add_epi16(d, _mm_unpackhi_epi8(high, zero));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + k), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + k + 8), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + k + 16), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + k + 24), d);
    }
    if (k < count)
        SumBytesDownReference(first + k, stride, rows, count - k, sums + k);
}
#else
void SumBytesDown(const unsigned char* first, size_t stride, int rows, size_t count, uint16_t* sums)
{
    SumBytesDownReference(first, stride, rows, count, sums);
}
#endif

// m = floor(2^32 / d) + 1 overshoots 2^32 / d by e / (d 2^32) with 0 < e <= d, so floor(n m / 2^32) is
// floor(n / d) while n e < 2^32; with n <= 255 d that holds for 255 d^2 < 2^32.
BlockDivider::BlockDivider(uint32_t value)
    : divisor(value),
      reciprocal(value != 0 && 255ULL * value * value < (1ULL << 32) ? (1ULL << 32) / value + 1 : 0)
{
}
