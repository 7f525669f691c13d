#include "driver/framedecoder/FrameDecoder.h"

#include <cstring>
#include <type_traits>

#include "platform/cpu/CpuLimit.h"
#include "platform/jpeg/StandardHuffmanTables.h"

#if defined(__SSE2__)
#include "driver/framedecoder/InverseDctLanes.h"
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

inline int Extend(int v, int s) { return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v; }

// A code and the value bits after it in one lookup, where both fit in kSymbolBits bits: wider than
// the code table, as most AC codes of the camera's qualities then come with their value bits.
constexpr int kSymbolBits = 11;

struct FastSymbol {
  int16_t value;  // the extended value bits; 0 for a size of 0 (a size is never extended to 0)
  uint8_t run;    // AC: zeros before the value; 15 for sixteen zeros, kEndOfBlockRun for an end of block
  uint8_t bits;   // code length + value bits; 0 = decode the long way
};
// Takes the coefficient index past the block from any index.
constexpr uint8_t kEndOfBlockRun = 64;

void BuildFastSymbols(const HuffmanTable& t, bool ac, FastSymbol out[1 << kSymbolBits]);

struct Tables {
  FastSymbol acFast[1 << kSymbolBits];  // first: the hottest read then needs no offset in its address
  FastSymbol dcFast[1 << kSymbolBits];
  HuffmanTable dc;
  HuffmanTable ac;
  Tables() {
    BuildHuffmanTable(jpegtables::kDcLuminance, dc);
    BuildHuffmanTable(jpegtables::kAcLuminance, ac);
    BuildFastSymbols(dc, false, dcFast);
    BuildFastSymbols(ac, true, acFast);
  }
};

const Tables& HuffmanTables() {
  static const Tables tables;
  return tables;
}

// The symbol whose code starts the 16 bits `look`, and its code length; -1 when no code does.
inline int MatchCode(const HuffmanTable& t, uint32_t look, int& length) {
  const uint16_t fast = t.fast[look >> (16 - kFastBits)];
  if (fast) {
    length = fast >> 8;
    return fast & 0xFF;
  }
  for (int len = kFastBits + 1; len <= 16; ++len) {
    const int32_t code = static_cast<int32_t>(look >> (16 - len));
    if (code <= t.maxCode[len]) {
      length = len;
      return t.values[(t.valueOffset[len] + code) & 0xFF];
    }
  }
  return -1;
}

void BuildFastSymbols(const HuffmanTable& t, bool ac, FastSymbol out[1 << kSymbolBits]) {
  for (int i = 0; i < (1 << kSymbolBits); ++i) {
    out[i] = FastSymbol{0, 0, 0};
    int length;
    const int symbol = MatchCode(t, static_cast<uint32_t>(i) << (16 - kSymbolBits), length);
    if (symbol < 0) continue;
    const int size = ac ? (symbol & 15) : symbol;
    if (length + size > kSymbolBits) continue;
    const int bits = (i >> (kSymbolBits - length - size)) & ((1 << size) - 1);
    int run = ac ? symbol >> 4 : 0;
    if (ac && size == 0 && run != 15) run = kEndOfBlockRun;
    out[i] = FastSymbol{static_cast<int16_t>(size ? Extend(bits, size) : 0), static_cast<uint8_t>(run),
                        static_cast<uint8_t>(length + size)};
  }
}

// Bits most significant first, JPEG byte stuffing, refilled two bytes at a time whenever fewer
// than 16 bits are buffered, so that every read of up to 16 bits is at hand. That rule fixes where
// the reader stands after a tile column, and so where the next column starts. This is the
// reference; FastBitReader gives the same bits and reports the same positions.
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

  size_t Position() const { return pos; }
  bool MarkerSeen() const { return marker; }
  void EndColumn() {}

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
    int length;
    const int symbol = MatchCode(t, Peek16(), length);
    if (symbol >= 0) Skip(length);
    return symbol;
  }
};

inline uint8_t ClampSample(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Decodes one block into coef (natural order). False when its coding breaks off.
// The predictor wraps modulo 2^32 and the coefficient keeps the low 16 bits of its product, so
// that no stream, however long, can overflow a signed value.
inline bool DecodeBlock(BitReader& br, const Tables& tables, const uint16_t* quant, uint32_t& predictor,
                        int16_t* coef, bool& hasAc) {
  hasAc = true;  // the reference transforms every block in full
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


// The same bits as BitReader, fetched up to eight bytes at a time into a 64-bit buffer. It reads
// ahead of BitReader, so positions and the marker are reported as BitReader would have them: from
// the bits consumed, BitReader's fetch count follows (two priming refills, then one refill each
// time fewer than 16 bits are left), and from that its byte position.
struct FastBitReader {
  const uint8_t* data;
  size_t length;
  size_t start = 0;          // first byte of the column
  size_t pos = 0;            // next byte to fetch
  uint64_t buffer = 0;       // unread bits from the top; the bits below them are zero
  int bits = 0;
  size_t fetched = 0;        // bytes fetched in this column, a stuffed 0xFF 0x00 counting as one
  size_t stuffedEnd = 0;     // `fetched` just after the last stuffed 0xFF; 0 for none
  bool stopped = false;      // the data ended or a marker came: the rest reads as 1-bits
  bool stoppedByMarker = false;
  size_t stoppedAt = 0;      // `fetched` when the data stopped; `pos` no longer moves from then on
  bool marker = false;       // BitReader's sticky flag, as of the end of the last column

  FastBitReader(const uint8_t* d, size_t n) : data(d), length(n) {}

  void StartColumn(size_t offset) {
    start = pos = offset;
    buffer = 0;
    bits = 0;
    fetched = 0;
    stuffedEnd = 0;
    stopped = stoppedByMarker = marker;
    stoppedAt = 0;
    Refill();
  }

  // Tops the buffer up to more than 56 bits: eight bytes at once where none of them is 0xFF.
  inline void Refill() {
    if (!stopped && pos + 8 <= length) {
      uint64_t v;
      std::memcpy(&v, data + pos, 8);
      v = __builtin_bswap64(v);
      // Exact per byte: the high bit of each byte of `ff` is set where v holds 0xFF.
      const uint64_t inverted = ~v;
      const uint64_t ff =
          ~(((inverted & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | inverted) & 0x8080808080808080ull;
      const int room = (64 - bits) >> 3;
      if (!ff || (__builtin_clzll(ff) >> 3) >= room) {
        buffer |= (v & (~0ull << (64 - 8 * room))) >> bits;
        bits += 8 * room;
        pos += static_cast<size_t>(room);
        fetched += static_cast<size_t>(room);
        return;
      }
    }
    RefillBytes();
  }

  // Byte by byte, with the stuffing and stop rules.
  __attribute__((noinline)) void RefillBytes() {
    while (bits <= 56) {
      if (stopped) {
        const int room = (64 - bits) >> 3;
        buffer |= (~0ull << (64 - 8 * room)) >> bits;
        bits += 8 * room;
        fetched += static_cast<size_t>(room);
        return;
      }
      uint32_t b;
      if (pos >= length) {
        StopHere(false);
        continue;
      }
      if (data[pos] != 0xFF) {
        b = data[pos++];
      } else if (pos + 1 < length && data[pos + 1] == 0) {
        pos += 2;
        b = 0xFF;
        stuffedEnd = fetched + 1;
      } else {
        StopHere(true);  // the position stays on the 0xFF
        continue;
      }
      buffer |= static_cast<uint64_t>(b) << (56 - bits);
      bits += 8;
      ++fetched;
    }
  }

  void StopHere(bool byMarker) {
    stopped = true;
    stoppedByMarker = byMarker;
    stoppedAt = fetched;
  }

  inline void Ensure32() {
    if (bits < 32) Refill();
  }

  // BitReader's fetch count for the bits consumed so far; with 32 bits buffered it is below ours.
  size_t ReferenceFetches() {
    Ensure32();
    const size_t consumed = 8 * fetched - static_cast<size_t>(bits);
    return consumed > 16 ? 4 + 2 * ((consumed - 16 + 15) / 16) : 4;
  }

  size_t Position() {
    const size_t f = ReferenceFetches();
    const size_t known = stopped ? stoppedAt : fetched;  // `pos` is where `known` fetches end
    if (f >= known) return pos;
    if (f >= stuffedEnd) return pos - (known - f);
    // A stuffed byte lies among the fetches to take back: step back over them one by one. Inside
    // a column's data a 0x00 after 0xFF is always the second byte of a stuffed pair.
    size_t p = pos;
    for (size_t n = known; n > f; --n) p -= (p >= start + 2 && data[p - 1] == 0 && data[p - 2] == 0xFF) ? 2 : 1;
    return p;
  }

  bool MarkerSeen() {
    if (marker) return true;
    const size_t f = ReferenceFetches();  // tops the buffer up first, so that `stopped` is current
    return stopped && stoppedByMarker && f > stoppedAt;
  }
  void EndColumn() { marker = MarkerSeen(); }
};

inline void ClearBlock(int16_t* coef) {
#if defined(__SSE2__)
  // Plain stores: a string instruction's start-up costs more than the 128 bytes themselves.
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(coef + i), zero);
#else
  std::memset(coef, 0, 64 * sizeof(int16_t));
#endif
}

// DecodeBlock's results from FastBitReader, with a code and its value bits taken in one lookup
// wherever both fit in kSymbolBits. hasAc is false only when no AC coefficient was written.
inline bool DecodeBlock(FastBitReader& br, const Tables& tables, const uint16_t* quant, uint32_t& predictor,
                        int16_t* coef, bool& hasAc) {
  ClearBlock(coef);
  // The hot state in locals, so that it stays in registers; the reader sees it when refilling.
  uint64_t buffer = br.buffer;
  int bits = br.bits;
  int k = 1;  // the next coefficient; past 1 once any AC symbol was taken
  auto ensure32 = [&] {
    if (bits >= 32) return;
    br.buffer = buffer;
    br.bits = bits;
    br.Refill();
    buffer = br.buffer;
    bits = br.bits;
  };
  auto consume = [&](int n) {
    buffer <<= n;
    bits -= n;
  };
  auto take = [&](int n) {  // n in 1..16
    const int v = static_cast<int>(buffer >> (64 - n));
    consume(n);
    return v;
  };
  auto decodeLong = [&](const HuffmanTable& t) {  // a code with its value bits past kSymbolBits
    int length;
    const int symbol = MatchCode(t, static_cast<uint32_t>(buffer >> 48), length);
    if (symbol >= 0) consume(length);
    return symbol;
  };
  auto finish = [&](bool ok) {
    br.buffer = buffer;
    br.bits = bits;
    hasAc = k > 1;  // also after sixteen zeros alone: the full transform gives the same samples
    return ok;
  };

  ensure32();
  const FastSymbol& dc = tables.dcFast[buffer >> (64 - kSymbolBits)];
  if (dc.bits) {
    consume(dc.bits);
    predictor += static_cast<uint32_t>(dc.value);
  } else {
    const int s = decodeLong(tables.dc);
    if (s < 0) return finish(false);
    if (s > 0) predictor += static_cast<uint32_t>(Extend(take(s), s));
  }
  coef[0] = static_cast<int16_t>(static_cast<uint16_t>(predictor * quant[0]));
  for (;;) {
    // A code with its value bits in the table takes at most kSymbolBits bits.
    if (bits < kSymbolBits) ensure32();
    const FastSymbol e = tables.acFast[buffer >> (64 - kSymbolBits)];
    if (e.bits) {
      // Sixteen zeros write one zero on the way; an end of block, or zeros, past the block end it.
      const int at = k + e.run;
      if (at <= 63) {
        consume(e.bits);
        coef[kZigzagToNatural[at]] = static_cast<int16_t>(e.value * quant[at]);
        k = at + 1;
        if (k > 63) return finish(true);
        continue;
      }
      if (e.value == 0) {
        consume(e.bits);
        return finish(true);
      }
      // A value past the block goes the long way, which fails it with its value bits unread.
    }
    ensure32();
    const int rs = decodeLong(tables.ac);
    if (rs < 0) return finish(false);
    const int r = rs >> 4;
    const int size = rs & 15;
    if (size == 0) {
      if (r != 15) return finish(true);  // end of block
      k += 16;                           // sixteen zeros
      if (k > 63) return finish(true);
      continue;
    }
    k += r;
    if (k > 63) return finish(false);
    coef[kZigzagToNatural[k]] = static_cast<int16_t>(Extend(take(size), size) * quant[k]);
    if (++k > 63) return finish(true);
  }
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
void InverseDct8x8(const int16_t coef[64], uint8_t out[64]) {
  __m128i v[8], samples[4];
  for (int i = 0; i < 8; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + i * 8));
  idctlanes::Transform(v, samples);
  for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 16), samples[i]);
}
#else
void InverseDct8x8(const int16_t coef[64], uint8_t out[64]) { InverseDct8x8Scalar(coef, out); }
#endif

void InverseDct8x8Pair(const int16_t first[64], const int16_t second[64], uint8_t firstOut[64], uint8_t secondOut[64]) {
  if (HasAvx2()) return InverseDct8x8PairAvx2(first, second, firstOut, secondOut);
  InverseDct8x8(first, firstOut);
  InverseDct8x8(second, secondOut);
}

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
  // The same placement row by row: tile row r interleaves a green block row with a red or blue one.
  for (int r = 0; r < 16; ++r) {
    const bool red = (r % 2 == 0) == redOnEvenRows;
    ctx.rowGreen[r] = static_cast<uint8_t>((r / 8) * 64 + (r % 8) * 8);
    ctx.rowChroma[r] = static_cast<uint8_t>((red ? 2 : 3) * 64 + (r / 2) * 8);
    ctx.greenFirst[r] = ((r % 2 == 0) ? greenEvenRow : 1 - greenEvenRow) == 0;
  }
  std::memset(ctx.coef, 0, sizeof ctx.coef);
  for (bool& b : ctx.hasAc) b = false;
  ctx.tilesWritten = 0;
  ctx.tilesDamaged = 0;
  ctx.markerSeen = false;
}

namespace {

// Any tile, also one that hangs over the right or bottom edge: sample by sample, inside the plane.
void WriteTilePlaced(const FrameDecoder& ctx, int tx, int ty, uint8_t* plane) {
  const int w = ctx.width;
  for (int b = 0; b < 4; ++b) {
    for (int i = 0; i < 64; ++i) {
      const int y = ty + (ctx.placement[b][i] >> 4);
      const int x = tx + (ctx.placement[b][i] & 15);
      if (x < w && y < ctx.height) plane[static_cast<size_t>(y) * w + x] = ctx.tile[b][i];
    }
  }
}

// A whole tile, one 16-sample row at a time, to `out` with rows `stride` bytes apart.
void WriteTileRows(const FrameDecoder& ctx, uint8_t* out, size_t stride) {
  const uint8_t* tile = &ctx.tile[0][0];
  for (int r = 0; r < 16; ++r, out += stride) {
    const uint8_t* green = tile + ctx.rowGreen[r];
    const uint8_t* chroma = tile + ctx.rowChroma[r];
#if defined(__SSE2__)
    const __m128i g = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(green));
    const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chroma));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), ctx.greenFirst[r] ? _mm_unpacklo_epi8(g, c) : _mm_unpacklo_epi8(c, g));
#else
    const int gAt = ctx.greenFirst[r] ? 0 : 1;
    for (int k = 0; k < 8; ++k) {
      out[2 * k + gAt] = green[k];
      out[2 * k + 1 - gAt] = chroma[k];
    }
#endif
  }
}

// Copies the band's rows to the plane: whole 64-byte rows while all its columns reached them.
void FlushBand(FrameDecoder& ctx, uint8_t* plane) {
  const size_t w = static_cast<size_t>(ctx.width);
  int common = ctx.bandRows[0], most = 0;
  for (int c = 0; c < FrameDecoder::kBandColumns; ++c) {
    common = ctx.bandRows[c] < common ? ctx.bandRows[c] : common;
    most = ctx.bandRows[c] > most ? ctx.bandRows[c] : most;
  }
  uint8_t* out = plane + static_cast<size_t>(ctx.bandX);
  const uint8_t* in = ctx.band;
  const size_t whole = static_cast<size_t>(FrameDecoder::kBandColumns) * 16;
  int y = 0;
  if (ctx.bandX + static_cast<int>(whole) <= ctx.width)
    for (; y < common; ++y, out += w, in += whole) std::memcpy(out, in, whole);
  for (; y < most; ++y, out += w, in += whole)
    for (int c = 0; c < FrameDecoder::kBandColumns; ++c)
      if (y < ctx.bandRows[c]) std::memcpy(out + 16 * c, in + 16 * c, 16);
  for (int& rows : ctx.bandRows) rows = 0;
}

// What the inverse transform gives for a block whose AC coefficients are all zero.
inline uint8_t DcOnlySample(int16_t dc) {
  return ClampSample(((static_cast<int16_t>(dc * 4) + 16) >> 5) + 128);
}

// kReference: the bit reader, transform and tile writes that define the results, one sample at a
// time; otherwise the fast ones, which give the same bytes.
template <bool kReference>
size_t DecodeFrame(FrameDecoder& ctx, const uint8_t* payload, size_t payloadBytes, uint8_t* plane, size_t planeBytes) {
  ctx.tilesWritten = 0;
  ctx.tilesDamaged = 0;
  ctx.markerSeen = false;
  if (!payload) payloadBytes = 0;
  if (!plane || ctx.width <= 0 || ctx.height <= 0 ||
      planeBytes / static_cast<size_t>(ctx.width) < static_cast<size_t>(ctx.height))
    return payloadBytes;

  const Tables& tables = HuffmanTables();
  using Reader = typename std::conditional<kReference, BitReader, FastBitReader>::type;
  Reader br = [&] {
    if constexpr (kReference) return BitReader{payload, payloadBytes, 0, 0, 0, false};
    else return FastBitReader(payload, payloadBytes);
  }();
  // Whole tiles go through a band four tile columns wide, so that the plane gets whole cache lines
  // instead of a 16-byte piece of every line a tile column crosses.
  const bool banded = !kReference && ctx.height <= FrameDecoder::kBandRows;
  const bool pairs = !kReference && HasAvx2();
  for (int& rows : ctx.bandRows) rows = 0;
  auto leave = [&](size_t left) {
    if (banded) FlushBand(ctx, plane);
    return left;
  };
  size_t passed = 0;
  for (int tx = 0; tx < ctx.width; tx += 16) {
    const size_t start = (passed + 15) & ~static_cast<size_t>(15);
    if (start >= payloadBytes) return leave(0);
    br.StartColumn(start);
    uint32_t predictor[3] = {0, 0, 0};
    const bool wholeColumn = tx + 16 <= ctx.width;
    const int slot = (tx / 16) % FrameDecoder::kBandColumns;
    if (slot == 0) ctx.bandX = tx;
    for (int ty = 0; ty < ctx.height; ty += 16) {
      static const int kPredictorOfBlock[4] = {0, 0, 1, 2};
      static const int kTableOfBlock[4] = {0, 0, 1, 1};
      for (int b = 0; b < 4; ++b) {
        if (!DecodeBlock(br, tables, ctx.quant[kTableOfBlock[b]], predictor[kPredictorOfBlock[b]], ctx.coef[b],
                         ctx.hasAc[b])) {
          ++ctx.tilesDamaged;
          break;  // the blocks after this one keep the previous tile's coefficients
        }
      }
      if (kReference) {
        for (int b = 0; b < 4; ++b) InverseDct8x8Scalar(ctx.coef[b], ctx.tile[b]);
      } else {
        for (int b = 0; b < 4; b += 2) {
          if (pairs && ctx.hasAc[b] && ctx.hasAc[b + 1]) {
            InverseDct8x8PairAvx2(ctx.coef[b], ctx.coef[b + 1], ctx.tile[b], ctx.tile[b + 1]);
            continue;
          }
          for (int i = b; i < b + 2; ++i) {
            if (ctx.hasAc[i]) InverseDct8x8(ctx.coef[i], ctx.tile[i]);
            else std::memset(ctx.tile[i], DcOnlySample(ctx.coef[i][0]), 64);
          }
        }
      }
      ctx.markerSeen = br.MarkerSeen();
      if (br.Position() >= payloadBytes) return leave(0);
      if (kReference || !wholeColumn || ty + 16 > ctx.height) {
        WriteTilePlaced(ctx, tx, ty, plane);
      } else if (banded) {
        WriteTileRows(ctx, ctx.band + static_cast<size_t>(ty) * FrameDecoder::kBandColumns * 16 + 16 * slot,
                      FrameDecoder::kBandColumns * 16);
        ctx.bandRows[slot] = ty + 16;
      } else {
        WriteTileRows(ctx, plane + static_cast<size_t>(ty) * ctx.width + tx, static_cast<size_t>(ctx.width));
      }
      ++ctx.tilesWritten;
    }
    br.EndColumn();
    passed = br.Position() + 2;
    if (banded && slot == FrameDecoder::kBandColumns - 1) FlushBand(ctx, plane);
  }
  return leave(payloadBytes - br.Position());
}

}  // namespace

size_t DecodeFramePayload(FrameDecoder& ctx, const uint8_t* payload, size_t payloadBytes, uint8_t* plane,
                          size_t planeBytes) {
  return DecodeFrame<false>(ctx, payload, payloadBytes, plane, planeBytes);
}

size_t DecodeFramePayloadReference(FrameDecoder& ctx, const uint8_t* payload, size_t payloadBytes, uint8_t* plane,
                                   size_t planeBytes) {
  return DecodeFrame<true>(ctx, payload, payloadBytes, plane, planeBytes);
}
