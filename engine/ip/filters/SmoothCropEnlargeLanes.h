// The crop-and-enlarge kernel's rows in exact thousandths, 16 (AVX2) or 32 (AVX-512) pixels a block.
// Included once per instruction set by engine/common/ForEachTarget.h; only the AVX2 and AVX-512
// sets instantiate it. The includer defines kPairs, kWordRowLead and RowScalar.

// The 32-bit lanes of one register, B bytes wide.
template <int B, typename = void>
struct CropLanes;

template <typename D>
struct CropLanes<64, D> {
  using V = __m512i;
  static inline V Load(const int16_t* p) { return _mm512_loadu_si512(p); }
  static inline V Splat(int32_t v) { return _mm512_set1_epi32(v); }
  static inline V Zero() { return _mm512_setzero_si512(); }
  static inline V Add(V a, V b) { return _mm512_add_epi32(a, b); }
  static inline V Madd(V a, V b) { return _mm512_madd_epi16(a, b); }
  static inline V Mul(V a, V b) { return _mm512_mullo_epi32(a, b); }
  static inline V Or(V a, V b) { return _mm512_or_si512(a, b); }
  template <int n>
  static inline V Right(V a) { return _mm512_srli_epi32(a, n); }
  template <int n>
  static inline V Left(V a) { return _mm512_slli_epi32(a, n); }
  // Bit i set where lane i of a equals that of b and is not zero.
  static inline uint32_t SameNonZero(V a, V b) {
    return _mm512_cmpeq_epi32_mask(a, b) & _mm512_cmpneq_epi32_mask(a, _mm512_setzero_si512());
  }
  // The low 16 bits of each lane, in order.
  static inline void StoreWords(uint8_t* out, V v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtepi32_epi16(v));
  }
};

template <typename D>
struct CropLanes<32, D> {
  using V = __m256i;
  static inline V Load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static inline V Splat(int32_t v) { return _mm256_set1_epi32(v); }
  static inline V Zero() { return _mm256_setzero_si256(); }
  static inline V Add(V a, V b) { return _mm256_add_epi32(a, b); }
  static inline V Madd(V a, V b) { return _mm256_madd_epi16(a, b); }
  static inline V Mul(V a, V b) { return _mm256_mullo_epi32(a, b); }
  static inline V Or(V a, V b) { return _mm256_or_si256(a, b); }
  template <int n>
  static inline V Right(V a) { return _mm256_srli_epi32(a, n); }
  template <int n>
  static inline V Left(V a) { return _mm256_slli_epi32(a, n); }
  static inline uint32_t SameNonZero(V a, V b) {
    const V same = _mm256_andnot_si256(_mm256_cmpeq_epi32(a, _mm256_setzero_si256()), _mm256_cmpeq_epi32(a, b));
    return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(same)));
  }
  static inline void StoreWords(uint8_t* out, V v) {
    // Lanes 0-3 and 4-7 packed in each half; quad-words 0 and 2 hold them in order.
    const V packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
  }
};

// Columns 3 .. w - 4 of one row into `line` (column 3 first) from the word rows of dy = -2 .. 1
// (each from kWordRowLead samples before its row); p is the row in its plane. The even columns'
// pair sums in one register, the odd ones' in another. Needs w - 6 >= B / 2: the last block
// overlaps the one before.
template <int B>
void CropRowLanes(const int16_t* const rows[4], const uint8_t* p, const ptrdiff_t offset[16], int32_t w, uint8_t* line) {
  using L = CropLanes<B>;
  constexpr int kLanes = B / 4, kPixels = B / 2;
  const int32_t x1 = w - 3;
  for (int32_t start = 3; start < x1; start += kPixels) {
    const int32_t x = start + kPixels <= x1 ? start : x1 - kPixels;
    typename L::V even = L::Zero(), odd = L::Zero();
    for (const TapPair& t : kPairs) {
      const int16_t* q = rows[t.row] + kWordRowLead + x + t.dx;
      const typename L::V weights = L::Splat(static_cast<int32_t>(static_cast<uint32_t>(t.second) << 16 | uint16_t(t.first)));
      even = L::Add(even, L::Madd(L::Load(q), weights));
      odd = L::Add(odd, L::Madd(L::Load(q + 1), weights));
    }
    // floor(S / 1000) = floor(floor(S / 8) / 125), the latter by a multiply for S <= 998 * 255.
    const typename L::V qe = L::template Right<22>(L::Mul(L::template Right<3>(even), L::Splat(33555)));
    const typename L::V qo = L::template Right<22>(L::Mul(L::template Right<3>(odd), L::Splat(33555)));
    const uint32_t wholeEven = L::SameNonZero(even, L::Mul(qe, L::Splat(1000)));
    const uint32_t wholeOdd = L::SameNonZero(odd, L::Mul(qo, L::Splat(1000)));
    L::StoreWords(line + x - 3, L::Or(qe, L::template Left<8>(qo)));
    for (uint64_t m = wholeEven | static_cast<uint64_t>(wholeOdd) << kLanes; m; m &= m - 1) {
      const int bit = __builtin_ctzll(m);
      const int32_t c = x + (bit < kLanes ? 2 * bit : 2 * (bit - kLanes) + 1);
      RowScalar(p, offset, c, c + 1, line + c - 3, 1);
    }
  }
}

// Source row r of plane p (w samples a row) into words, from sample r w - kWordRowLead to the
// row's end.
inline void CropWordRow(const uint8_t* p, int32_t w, int32_t r, int16_t* words) {
  const uint8_t* from = p + static_cast<ptrdiff_t>(r) * w - kWordRowLead;
  const int32_t n = w + kWordRowLead;
  for (int32_t i = 0; i < n; ++i) words[i] = from[i];
}

template <int B>
void CropInterleave(const uint8_t* const lines[3], int32_t count, uint8_t* out) {
  InterleaveRow<::lanes::Lanes16>(lines[0], lines[1], lines[2], count, out);
}
