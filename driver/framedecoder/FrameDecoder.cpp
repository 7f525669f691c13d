#include "driver/framedecoder/FrameDecoder.h"

#include <cstring>

#include "platform/jpeg/StandardHuffmanTables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const uint8_t kCameraQuantBase[64] = {
    16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40, 26, 24, 22, 22, 24, 49,
    35, 37, 29, 40, 58, 51, 60, 60, 57, 51, 55, 55, 64, 73, 92, 79, 64, 68, 87, 68, 55, 55,
    79, 108, 82, 85, 93, 98, 103, 102, 103, 62, 76, 114, 121, 114, 102, 120, 93, 102, 102, 98};

const uint8_t kZigzagToNatural[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

void BuildQuantTable(int quality, uint8_t table[64]) {
  int q = quality;
  if (q <= 0) q = 1;
  if (q > 100) q = 100;
  const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
  for (int i = 0; i < 64; ++i) {
    int entry = (scale * kCameraQuantBase[i] + 50) / 100;
    if (entry < 1) entry = 1;
    if (entry > 255) entry = 255;
    table[i] = static_cast<uint8_t>(entry);
  }
}

namespace {

// Canonical Huffman decoding: codes of up to 9 bits straight from a 512-entry table, longer codes
// by comparing against the largest code of each length. The result is the same symbol the
// camera's 8-bit table and bit-by-bit tree give; only the lookup is wider.
constexpr int kFastBits = 9;

struct HuffmanTable {
  uint16_t fast[1 << kFastBits];  // (code length << 8) | symbol; 0 = longer code or none
  int32_t maxCode[18];            // largest code of each length, -1 when none
  int32_t valueOffset[17];        // symbol index minus first code of each length
  uint8_t values[256];
};

void BuildHuffmanTable(const jpegtables::HuffmanSpec& spec, HuffmanTable& t) {
  const uint8_t* bits = spec.counts;
  const uint8_t* values = spec.symbols;
  std::memset(&t, 0, sizeof t);
  std::memcpy(t.values, values, static_cast<size_t>(spec.symbolCount));
  int code = 0;
  int index = 0;
  for (int len = 1; len <= 16; ++len) {
    const int n = bits[len - 1];
    t.valueOffset[len] = index - code;
    for (int i = 0; i < n; ++i, ++index, ++code) {
      if (len <= kFastBits) {
        const int shift = kFastBits - len;
        for (int fill = 0; fill < (1 << shift); ++fill)
          t.fast[(code << shift) | fill] = static_cast<uint16_t>((len << 8) | values[index]);
      }
    }
    t.maxCode[len] = n ? code - 1 : -1;
    code <<= 1;
  }
  t.maxCode[17] = 0x7fffffff;
}

struct Tables {
  HuffmanTable dc;
  HuffmanTable ac;
  Tables() {
    BuildHuffmanTable(jpegtables::kDcLuminance, dc);
    BuildHuffmanTable(jpegtables::kAcLuminance, ac);
  }
};

const Tables& HuffmanTables() {
  static const Tables tables;
  return tables;
}

// Bits most significant first, JPEG byte stuffing, refilled two bytes at a time whenever fewer
// than 16 bits are buffered, so that every read of up to 16 bits is at hand. That rule fixes where
// the reader stands after a tile column, and so where the next column starts.
struct BitReader {
  const uint8_t* data;
  size_t length;
  size_t pos;        // next byte to fetch
  uint64_t buffer;   // low `count` bits are unread
  int count;
  bool marker;       // sticky: from a 0xFF not followed by 0x00 on, every byte reads as 0xFF

  inline uint32_t FetchByte() {
    if (marker || pos >= length) return 0xFF;
    const uint8_t b = data[pos];
    if (b != 0xFF) {
      ++pos;
      return b;
    }
    if (pos + 1 < length && data[pos + 1] == 0) {
      pos += 2;
      return 0xFF;
    }
    marker = true;  // the position stays on the 0xFF
    return 0xFF;
  }

  inline void Refill16() {
    if (!marker && pos + 2 <= length && data[pos] != 0xFF && data[pos + 1] != 0xFF) {
      buffer = (buffer << 16) | (static_cast<uint32_t>(data[pos]) << 8) | data[pos + 1];
      pos += 2;
    } else {
      buffer = (buffer << 8) | FetchByte();
      buffer = (buffer << 8) | FetchByte();
    }
    count += 16;
  }

  void StartColumn(size_t offset) {
    pos = offset;
    buffer = 0;
    count = 0;
    Refill16();
    Refill16();
  }

  inline uint32_t Peek16() const { return static_cast<uint32_t>(buffer >> (count - 16)) & 0xFFFF; }

  inline void Skip(int n) {
    count -= n;
    if (count < 16) Refill16();
  }

  inline int Bits(int n) {  // n in 1..16
    const int v = static_cast<int>((buffer >> (count - n)) & ((1u << n) - 1));
    Skip(n);
    return v;
  }

  // -1 for a bit pattern that is no code of the table.
  inline int Decode(const HuffmanTable& t) {
    const uint32_t look = Peek16();
    const uint16_t fast = t.fast[look >> (16 - kFastBits)];
    if (fast) {
      Skip(fast >> 8);
      return fast & 0xFF;
    }
    for (int len = kFastBits + 1; len <= 16; ++len) {
      const int32_t code = static_cast<int32_t>(look >> (16 - len));
      if (code <= t.maxCode[len]) {
        Skip(len);
        return t.values[(t.valueOffset[len] + code) & 0xFF];
      }
    }
    return -1;
  }
};

inline int Extend(int v, int s) { return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v; }

inline uint8_t ClampSample(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Decodes one block into coef (natural order). False when its coding breaks off.
// The predictor wraps modulo 2^32 and the coefficient keeps the low 16 bits of its product, so
// that no stream, however long, can overflow a signed value.
inline bool DecodeBlock(BitReader& br, const Tables& tables, const uint16_t* quant, uint32_t& predictor,
                        int16_t* coef) {
  std::memset(coef, 0, 64 * sizeof(int16_t));
  const int s = br.Decode(tables.dc);
  if (s < 0) return false;
  if (s > 0) predictor += static_cast<uint32_t>(Extend(br.Bits(s), s));
  coef[0] = static_cast<int16_t>(static_cast<uint16_t>(predictor * quant[0]));
  for (int k = 1; k <= 63; ++k) {
    const int rs = br.Decode(tables.ac);
    if (rs < 0) return false;
    const int r = rs >> 4;
    const int size = rs & 15;
    if (size == 0) {
      if (r != 15) break;  // end of block
      k += 15;             // sixteen zeros
      continue;
    }
    k += r;
    if (k > 63) return false;
    coef[kZigzagToNatural[k]] = static_cast<int16_t>(Extend(br.Bits(size), size) * quant[k]);
  }
  return true;
}

}  // namespace

namespace {

// One 8-point pass of the inverse DCT over the samples in[0], in[step] ... in[7 * step]. Gives the
// undescaled outputs in natural order: out[i] and out[7 - i] are even[i] +/- odd[i].
inline void InverseDct8Pass(const int16_t* in, int step, int32_t out[8]) {
  int32_t z2 = in[2 * step], z3 = in[6 * step];
  int32_t z1 = (z2 + z3) * 4433;
  const int32_t tmp2 = z1 + z3 * -15137;
  const int32_t tmp3 = z1 + z2 * 6270;
  const int32_t tmp0 = (in[0] + in[4 * step]) * 8192;
  const int32_t tmp1 = (in[0] - in[4 * step]) * 8192;
  const int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
  int32_t t0 = in[7 * step], t1 = in[5 * step], t2 = in[3 * step], t3 = in[step];
  z1 = t0 + t3;
  z2 = t1 + t2;
  z3 = t0 + t2;
  int32_t z4 = t1 + t3;
  const int32_t z5 = (z3 + z4) * 9633;
  t0 *= 2446;
  t1 *= 16819;
  t2 *= 25172;
  t3 *= 12299;
  z1 *= -7373;
  z2 *= -20995;
  z3 = z3 * -16069 + z5;
  z4 = z4 * -3196 + z5;
  t0 += z1 + z3;
  t1 += z2 + z4;
  t2 += z2 + z3;
  t3 += z1 + z4;
  out[0] = tmp10 + t3;
  out[7] = tmp10 - t3;
  out[1] = tmp11 + t2;
  out[6] = tmp11 - t2;
  out[2] = tmp12 + t1;
  out[5] = tmp12 - t1;
  out[3] = tmp13 + t0;
  out[4] = tmp13 - t0;
}

}  // namespace

void InverseDct8x8Scalar(const int16_t coef[64], uint8_t out[64]) {
  // 16-bit inputs keep every intermediate of both passes inside 32 bits.
  int16_t work[64];
  int32_t v[8];
  for (int row = 0; row < 8; ++row) {
    const int16_t* in = coef + row * 8;
    int16_t* w = work + row * 8;
    if ((in[1] | in[2] | in[3] | in[4] | in[5] | in[6] | in[7]) == 0) {
      const int16_t dc = static_cast<int16_t>(in[0] * 4);
      for (int i = 0; i < 8; ++i) w[i] = dc;
      continue;
    }
    InverseDct8Pass(in, 1, v);
    for (int i = 0; i < 8; ++i) w[i] = static_cast<int16_t>((v[i] + 1024) >> 11);
  }
  for (int col = 0; col < 8; ++col) {
    const int16_t* in = work + col;
    uint8_t* o = out + col;
    if ((in[8] | in[16] | in[24] | in[32] | in[40] | in[48] | in[56]) == 0) {
      const uint8_t value = ClampSample(((in[0] + 16) >> 5) + 128);
      for (int i = 0; i < 8; ++i) o[i * 8] = value;
      continue;
    }
    InverseDct8Pass(in, 8, v);
    for (int i = 0; i < 8; ++i) o[i * 8] = ClampSample(((v[i] + 131072) >> 18) + 128);
  }
}

#if defined(__SSE2__)
namespace {

inline void Transpose8x8(__m128i r[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

inline __m128i Pair(int16_t a, int16_t b) {
  return _mm_set_epi16(b, a, b, a, b, a, b, a);
}

// One 1-D pass over eight lanes, the same integer algorithm as the scalar code with its
// multiplications regrouped into exact 16 x 16 -> 32-bit pair products; every lane's result
// equals the scalar one. Results in out[0..7][half] as 32-bit lanes (0: lanes 0-3, 1: lanes 4-7).
inline void Pass(const __m128i in[8], __m128i out[8][2]) {
  static const __m128i k04p = Pair(8192, 8192), k04m = Pair(8192, -8192);
  static const __m128i k26a = Pair(10703, 4433), k26b = Pair(4433, -10704);
  static const __m128i kT0a = Pair(-11363, 9633), kT0b = Pair(-6436, 2260);
  static const __m128i kT1a = Pair(9633, 2261), kT1b = Pair(-11362, 6437);
  static const __m128i kT2a = Pair(-6436, -11362), kT2b = Pair(-2259, 9633);
  static const __m128i kT3a = Pair(2260, 6437), kT3b = Pair(9633, 11363);
  for (int h = 0; h < 2; ++h) {
    const __m128i p04 = h ? _mm_unpackhi_epi16(in[0], in[4]) : _mm_unpacklo_epi16(in[0], in[4]);
    const __m128i p26 = h ? _mm_unpackhi_epi16(in[2], in[6]) : _mm_unpacklo_epi16(in[2], in[6]);
    const __m128i p75 = h ? _mm_unpackhi_epi16(in[7], in[5]) : _mm_unpacklo_epi16(in[7], in[5]);  // t0, t1
    const __m128i p31 = h ? _mm_unpackhi_epi16(in[3], in[1]) : _mm_unpacklo_epi16(in[3], in[1]);  // t2, t3
    const __m128i tmp0 = _mm_madd_epi16(p04, k04p), tmp1 = _mm_madd_epi16(p04, k04m);
    const __m128i tmp3 = _mm_madd_epi16(p26, k26a), tmp2 = _mm_madd_epi16(p26, k26b);
    const __m128i tmp10 = _mm_add_epi32(tmp0, tmp3), tmp13 = _mm_sub_epi32(tmp0, tmp3);
    const __m128i tmp11 = _mm_add_epi32(tmp1, tmp2), tmp12 = _mm_sub_epi32(tmp1, tmp2);
    const __m128i t0 = _mm_add_epi32(_mm_madd_epi16(p75, kT0a), _mm_madd_epi16(p31, kT0b));
    const __m128i t1 = _mm_add_epi32(_mm_madd_epi16(p75, kT1a), _mm_madd_epi16(p31, kT1b));
    const __m128i t2 = _mm_add_epi32(_mm_madd_epi16(p75, kT2a), _mm_madd_epi16(p31, kT2b));
    const __m128i t3 = _mm_add_epi32(_mm_madd_epi16(p75, kT3a), _mm_madd_epi16(p31, kT3b));
    out[0][h] = _mm_add_epi32(tmp10, t3);
    out[7][h] = _mm_sub_epi32(tmp10, t3);
    out[1][h] = _mm_add_epi32(tmp11, t2);
    out[6][h] = _mm_sub_epi32(tmp11, t2);
    out[2][h] = _mm_add_epi32(tmp12, t1);
    out[5][h] = _mm_sub_epi32(tmp12, t1);
    out[3][h] = _mm_add_epi32(tmp13, t0);
    out[4][h] = _mm_sub_epi32(tmp13, t0);
  }
}

// Keeps the low 16 bits of each 32-bit lane, as a store into a 16-bit work block does.
inline __m128i Narrow16(__m128i lo, __m128i hi) {
  lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
  hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
  return _mm_packs_epi32(lo, hi);
}

}  // namespace

void InverseDct8x8(const int16_t coef[64], uint8_t out[64]) {
  __m128i v[8];
  for (int i = 0; i < 8; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + i * 8));
  Transpose8x8(v);  // lanes = rows
  __m128i r[8][2];
  Pass(v, r);
  const __m128i round1 = _mm_set1_epi32(1024);
  for (int i = 0; i < 8; ++i)
    v[i] = Narrow16(_mm_srai_epi32(_mm_add_epi32(r[i][0], round1), 11), _mm_srai_epi32(_mm_add_epi32(r[i][1], round1), 11));
  Transpose8x8(v);  // lanes = columns
  Pass(v, r);
  const __m128i round2 = _mm_set1_epi32(131072), bias = _mm_set1_epi32(128);
  for (int i = 0; i < 8; i += 2) {
    __m128i a = _mm_packs_epi32(_mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(r[i][0], round2), 18), bias),
                                _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(r[i][1], round2), 18), bias));
    __m128i b = _mm_packs_epi32(_mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(r[i + 1][0], round2), 18), bias),
                                _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(r[i + 1][1], round2), 18), bias));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 8), _mm_packus_epi16(a, b));
  }
}
#else
void InverseDct8x8(const int16_t coef[64], uint8_t out[64]) { InverseDct8x8Scalar(coef, out); }
#endif

void OpenFrameDecoder(FrameDecoder& ctx, const uint8_t firstTable[64], const uint8_t secondTable[64],
                      int bayerPhase, int width, int height) {
  for (int i = 0; i < 64; ++i) {
    ctx.quant[0][i] = firstTable[i];
    ctx.quant[1][i] = secondTable[i];
  }
  ctx.width = width > 0 ? width : 0;
  ctx.height = height > 0 ? height : 0;
  ctx.bayerPhase = bayerPhase & 3;
  // Green sits at the odd column of even rows for phases 0 and 2, at the even column for 1 and 3;
  // red is on the even rows for phases 0 and 1, blue for phases 2 and 3.
  const int greenEvenRow = (ctx.bayerPhase == 0 || ctx.bayerPhase == 2) ? 1 : 0;
  const bool redOnEvenRows = ctx.bayerPhase <= 1;
  const int redColumn = (ctx.bayerPhase == 0 || ctx.bayerPhase == 3) ? 0 : 1;
  const int blueColumn = 1 - redColumn;
  for (int j = 0; j < 8; ++j) {
    const int greenOffset = (j % 2 == 0) ? greenEvenRow : 1 - greenEvenRow;
    const int redRow = redOnEvenRows ? 2 * j : 2 * j + 1;
    const int blueRow = redOnEvenRows ? 2 * j + 1 : 2 * j;
    for (int k = 0; k < 8; ++k) {
      ctx.placement[0][j * 8 + k] = static_cast<uint8_t>(j * 16 + 2 * k + greenOffset);
      ctx.placement[1][j * 8 + k] = static_cast<uint8_t>((8 + j) * 16 + 2 * k + greenOffset);
      ctx.placement[2][j * 8 + k] = static_cast<uint8_t>(redRow * 16 + 2 * k + redColumn);
      ctx.placement[3][j * 8 + k] = static_cast<uint8_t>(blueRow * 16 + 2 * k + blueColumn);
    }
  }
  for (int b = 0; b < 4; ++b)
    for (int i = 0; i < 64; ++i)
      ctx.planeOffset[b][i] = static_cast<uint32_t>(ctx.placement[b][i] >> 4) * static_cast<uint32_t>(ctx.width) +
                              (ctx.placement[b][i] & 15u);
  std::memset(ctx.coef, 0, sizeof ctx.coef);
  ctx.tilesWritten = 0;
  ctx.tilesDamaged = 0;
  ctx.markerSeen = false;
}

namespace {

void WriteTile(const FrameDecoder& ctx, int tx, int ty, uint8_t* plane) {
  const int w = ctx.width;
  if (tx + 16 <= w && ty + 16 <= ctx.height && w <= 0xFFFF) {  // the offsets fit 32 bits
    uint8_t* base = plane + static_cast<size_t>(ty) * w + tx;
    for (int b = 0; b < 4; ++b) {
      const uint32_t* offset = ctx.planeOffset[b];
      const uint8_t* src = ctx.tile[b];
      for (int i = 0; i < 64; ++i) base[offset[i]] = src[i];
    }
    return;
  }
  // A tile that hangs over the right or bottom edge keeps to the plane.
  for (int b = 0; b < 4; ++b) {
    for (int i = 0; i < 64; ++i) {
      const int y = ty + (ctx.placement[b][i] >> 4);
      const int x = tx + (ctx.placement[b][i] & 15);
      if (x < w && y < ctx.height) plane[static_cast<size_t>(y) * w + x] = ctx.tile[b][i];
    }
  }
}

}  // namespace

size_t DecodeFramePayload(FrameDecoder& ctx, const uint8_t* payload, size_t payloadBytes, uint8_t* plane,
                          size_t planeBytes) {
  ctx.tilesWritten = 0;
  ctx.tilesDamaged = 0;
  ctx.markerSeen = false;
  if (!payload) payloadBytes = 0;
  if (!plane || ctx.width <= 0 || ctx.height <= 0 ||
      planeBytes / static_cast<size_t>(ctx.width) < static_cast<size_t>(ctx.height))
    return payloadBytes;

  const Tables& tables = HuffmanTables();
  BitReader br{payload, payloadBytes, 0, 0, 0, false};
  size_t passed = 0;
  for (int tx = 0; tx < ctx.width; tx += 16) {
    const size_t start = (passed + 15) & ~static_cast<size_t>(15);
    if (start >= payloadBytes) return 0;
    br.StartColumn(start);
    uint32_t predictor[3] = {0, 0, 0};
    for (int ty = 0; ty < ctx.height; ty += 16) {
      static const int kPredictorOfBlock[4] = {0, 0, 1, 2};
      static const int kTableOfBlock[4] = {0, 0, 1, 1};
      for (int b = 0; b < 4; ++b) {
        if (!DecodeBlock(br, tables, ctx.quant[kTableOfBlock[b]], predictor[kPredictorOfBlock[b]], ctx.coef[b])) {
          ++ctx.tilesDamaged;
          break;  // the blocks after this one keep the previous tile's coefficients
        }
      }
      for (int b = 0; b < 4; ++b) InverseDct8x8(ctx.coef[b], ctx.tile[b]);
      ctx.markerSeen = br.marker;
      if (br.pos >= payloadBytes) return 0;
      WriteTile(ctx, tx, ty, plane);
      ++ctx.tilesWritten;
    }
    passed = br.pos + 2;
  }
  return payloadBytes - br.pos;
}
