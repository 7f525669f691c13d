/*
 * Codes an image as a baseline JPEG in memory. Encode converts BGR input to 4:2:2 if asked, has
 * Reset build the tables and WriteHeaders emit them, then walks the image one MCU at a time. Each
 * 8x8 block is gathered, transformed, quantised and Huffman coded by CodeBlock, whose codes pass
 * through PutBits into the output; Flush ends the stream. The write position, bit accumulator and
 * tables are shared members, so the order Reset, WriteHeaders, blocks, Flush matters. Where the
 * lanes functions are available they replace the scalar steps.
 */
#include "tools/twainfolder/JpegEncoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/jpeg/StandardHuffmanTables.h"
#include "tools/twainfolder/JpegEncoderLanes.h"

namespace twainfolder {
namespace {

// Both base tables are in row order, not zigzag; WriteHeaders reorders them as it writes.
const uint8_t kLumaBase[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

const uint8_t kChromaBase[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// In the order they go into the DHT segment.
const jpegtables::HuffmanSpec* const kHuffSpecs[4] = {&jpegtables::kDcLuminance, &jpegtables::kDcChrominance,
                                                      &jpegtables::kAcLuminance, &jpegtables::kAcChrominance};
// The high four bits give the class (0 DC, 1 AC), the low four the table number that the scan
// header refers to.
const uint8_t kHuffClassId[4] = {0x00, 0x01, 0x10, 0x11};

// Significant bits of a magnitude below 256.
struct BitCountTable {
  uint8_t bits[256];
  BitCountTable() {
    bits[0] = 0;
    // Each entry builds on the one for half its index: 5, 2, 1, 0 gives 3 bits for 5.
    for (int i = 1; i < 256; ++i) bits[i] = uint8_t(bits[i >> 1] + 1);
  }
};
const BitCountTable kBitCount;

inline int MagnitudeBits(int magnitude) {
  // 300 is 0x12C: its high byte 1 has one bit, and 8 more make 9.
  return magnitude < 256 ? kBitCount.bits[magnitude] : kBitCount.bits[(magnitude >> 8) & 0xff] + 8;
}

inline uint8_t Clamp255(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// One-dimensional integer DCT over 8 values `stride` apart.
template <int kOddShift, int kEvenShift>
inline void Dct8(int16_t* p, int stride) {
  const int x0 = p[0], x1 = p[stride], x2 = p[2 * stride], x3 = p[3 * stride];
  const int x4 = p[4 * stride], x5 = p[5 * stride], x6 = p[6 * stride], x7 = p[7 * stride];
  const int s07 = x0 + x7, d07 = x0 - x7, s16 = x1 + x6, d16 = x1 - x6;
  const int s25 = x2 + x5, d25 = x2 - x5, s34 = x3 + x4, d34 = x3 - x4;
  const int t0 = s07 + s34, t3 = s07 - s34, t1 = s16 + s25, t2 = s16 - s25;
  // The weights below are cosines scaled by 1024, hence kOddShift is kEvenShift plus 10; the sums
  // here carry no such factor. Both must change together or the coefficients lose their common
  // scale.
  p[0] = int16_t((t0 + t1) >> kEvenShift);
  p[4 * stride] = int16_t((t0 - t1) >> kEvenShift);
  p[2 * stride] = int16_t((554 * t2 + 1338 * t3) >> kOddShift);
  p[6 * stride] = int16_t((554 * t3 - 1338 * t2) >> kOddShift);
  p[1 * stride] = int16_t((1420 * d07 + 1204 * d16 + 805 * d25 + 283 * d34) >> kOddShift);
  p[3 * stride] = int16_t((1204 * d07 - 283 * d16 - 1420 * d25 - 805 * d34) >> kOddShift);
  p[5 * stride] = int16_t((805 * d07 - 1420 * d16 + 283 * d25 + 1204 * d34) >> kOddShift);
  p[7 * stride] = int16_t((283 * d07 - 805 * d16 + 1204 * d25 - 1420 * d34) >> kOddShift);
}

// Where the samples of one component lie in the input, with the image's sample extent.
struct Plane {
  const uint8_t* base;
  ptrdiff_t rowStep;     // bytes between sample rows
  ptrdiff_t colStep;     // bytes between samples of a row
  int width, height;     // samples that carry image content
  // Mode 1 keeps two image rows per line: rows alternate inside a 6-byte group.
  bool interleavedRows = false;
  const uint8_t* At(int x, int y) const {
    // A group holds four Y samples, two from each row, then Cb and Cr. Sample x = 3, y = 1 lies at
    // 1 * 6 + 2 + 1 = 9.
    if (interleavedRows) return base + (y >> 1) * rowStep + (x >> 1) * 6 + (y & 1) * 2 + (x & 1);
    return base + y * rowStep + x * colStep;
  }
};

// Fills one block from the plane starting at (x0, y0), repeating the last sample of a row and the
// last row where the image ends inside the block.
void GatherBlock(const Plane& plane, int x0, int y0, int16_t* block) {
  // Only a block wholly inside the image may take the unrolled loop, which does no clamping.
  const bool inside = x0 + 8 <= plane.width && y0 + 8 <= plane.height;
  if (inside && !plane.interleavedRows) {
    const uint8_t* row = plane.base + y0 * plane.rowStep + x0 * plane.colStep;
    const ptrdiff_t c = plane.colStep;
    for (int y = 0; y < 8; ++y, row += plane.rowStep, block += 8) {
      // Subtracting 128 centres the samples on zero, as the JPEG transform expects.
      block[0] = int16_t(row[0] - 128); block[1] = int16_t(row[c] - 128);
      block[2] = int16_t(row[2 * c] - 128); block[3] = int16_t(row[3 * c] - 128);
      block[4] = int16_t(row[4 * c] - 128); block[5] = int16_t(row[5 * c] - 128);
      block[6] = int16_t(row[6 * c] - 128); block[7] = int16_t(row[7 * c] - 128);
    }
    return;
  }
  for (int y = 0; y < 8; ++y) {
    const int sy = std::min(y0 + y, plane.height - 1);
    for (int x = 0; x < 8; ++x) {
      const int sx = std::min(x0 + x, plane.width - 1);
      block[y * 8 + x] = int16_t(*plane.At(sx, sy) - 128);
    }
  }
}

// Mode 4's colour conversion of one pixel pair into Y0 Cb Y1 Cr (chroma of the first pixel).
inline void ConvertPair(const uint8_t* p, uint8_t* out) {
  // All six bytes are read before any is written, so `out` may overlap `p`; the in-place
  // conversion in Encode depends on it.
  const int b0 = p[0], g0 = p[1], r0 = p[2], b1 = p[3], g1 = p[4], r1 = p[5];
  // The luma weights add up to 256, so white stays 255. The chroma weights add up to 0, so any
  // grey gives 128.
  const uint8_t y0 = Clamp255((29 * b0 + 150 * g0 + 77 * r0) >> 8);
  const uint8_t y1 = Clamp255((29 * b1 + 150 * g1 + 77 * r1) >> 8);
  const uint8_t cb = Clamp255(((128 * b0 - 43 * r0 - 85 * g0) >> 8) + 128);
  const uint8_t cr = Clamp255(((128 * r0 - 21 * b0 - 107 * g0) >> 8) + 128);
  out[0] = y0; out[1] = cb; out[2] = y1; out[3] = cr;
}

}  // namespace

// Maps a scan position to a row-order index: position 2 is index 8, the first value of the second
// row.
const uint8_t JpegEncoder::kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

void JpegEncoder::BuildQuantTable(unsigned qualityScale, bool chroma, uint16_t table[64]) {
  const uint8_t* base = chroma ? kChromaBase : kLumaBase;
  for (int i = 0; i < 64; ++i) {
    // A scale of 1024 keeps the base value; 256 turns 16 into (4096 + 512) >> 10 = 4. The result
    // stays within 1 to 255 because the header stores one byte per entry and Reciprocal divides by
    // it.
    uint64_t q = (uint64_t(qualityScale) * base[i] + 512) >> 10;
    table[i] = uint16_t(q == 0 ? 1 : (q > 255 ? 255 : q));
  }
}

uint16_t JpegEncoder::Reciprocal(uint16_t q) {
  const uint32_t r = 32768u / q;
  // Taking one off an exact quotient makes positive halves round towards zero, as negative ones
  // do. With q = 16 it is 2047, and a coefficient of 8 gives (16376 + 16384) >> 15 = 0, where 2048
  // would give 1.
  return uint16_t((32768u % q) == 0 ? r - 1 : r);
}

size_t JpegEncoder::InputBytes(int mode, int width, int height) {
  // Subsampled layouts hold whole pixel pairs. A 5x3 image in 4:2:0 takes 6 * 3 * 2 = 36 bytes,
  // its odd last row filling a full line.
  const size_t w = size_t(width), h = size_t(height), evenW = (w + 1) & ~size_t(1);
  switch (mode) {
    case kJpegGrey: return w * h;
    case kJpegYCbCr420: return evenW * 3 * ((h + 1) / 2);
    case kJpegYCbCr422: return evenW * 2 * h;
    case kJpegYCbCr444:
    case kJpegBgrTo422: return w * 3 * h;
    default: return 0;
  }
}

// Must run before WriteHeaders, which writes quant_, and before any block, which needs the
// reciprocals and codes.
void JpegEncoder::Reset(unsigned qualityScale) {
  accumulator_ = 0;
  pending_ = 0;
  for (int t = 0; t < 2; ++t) {
    BuildQuantTable(qualityScale, t == 1, quant_[t]);
    for (int i = 0; i < 64; ++i) recip_[t][i] = Reciprocal(quant_[t][i]);
  }
  // Canonical codes of Annex C from the counts of each table.
  for (int t = 0; t < 4; ++t) {
    // kHuffSpecs lists both DC tables first, so t = 2 and 3 land in acCode_[0] and acCode_[1].
    HuffCode& hc = t < 2 ? dcCode_[t] : acCode_[t - 2];
    std::memset(&hc, 0, sizeof hc);
    jpegtables::ForEachCode(*kHuffSpecs[t], [&](uint8_t symbol, uint16_t code, int length) {
      hc.code[symbol] = code;
      hc.length[symbol] = uint8_t(length);
    });
  }
}

void JpegEncoder::Reserve(size_t bytes) {
  if (size_t(end_ - pos_) >= bytes) return;
  // Resizing may move the buffer, so the position is kept as an offset and both pointers are
  // rebuilt.
  const size_t used = size_t(pos_ - out_->data());
  out_->resize(std::max(out_->size() * 2, used + bytes + 4096));
  pos_ = out_->data() + used;
  end_ = out_->data() + out_->size();
}

void JpegEncoder::WriteHeaders(int width, int height, int mode) {
  const bool colour = mode != kJpegGrey;
  Reserve(HeaderBytes(colour));
  PutWord(0xFFD8);
  PutWord(0xFFDB);
  // Length 132 is 2 for itself plus two tables of 1 + 64 bytes. Both are written even for a grey
  // image.
  PutWord(132);
  for (int t = 0; t < 2; ++t) {
    PutByte(uint8_t(t));
    for (int k = 0; k < 64; ++k) PutByte(uint8_t(quant_[t][kZigzag[k]]));
  }
  PutWord(0xFFC4);
  // Length 418 is 2, four times 17 for the class bytes and counts, and 12 + 12 + 162 + 162
  // symbols.
  PutWord(418);
  for (int t = 0; t < 4; ++t) {
    PutByte(kHuffClassId[t]);
    for (int i = 0; i < 16; ++i) PutByte(kHuffSpecs[t]->counts[i]);
    for (int i = 0; i < kHuffSpecs[t]->symbolCount; ++i) PutByte(kHuffSpecs[t]->symbols[i]);
  }
  PutWord(0xFFC0);
  PutWord(colour ? 17 : 11);
  PutByte(8);
  PutWord(uint16_t(height));
  PutWord(uint16_t(width));
  PutByte(colour ? 3 : 1);
  // The high four bits are the horizontal factor, the low four the vertical one. They must match
  // the MCU size and block order in Encode: 0x21 means two Y blocks side by side.
  const uint8_t lumaSampling = mode == kJpegYCbCr420 ? 0x22 : (mode == kJpegYCbCr444 || !colour ? 0x11 : 0x21);
  PutByte(1); PutByte(lumaSampling); PutByte(0);
  if (colour) {
    PutByte(2); PutByte(0x11); PutByte(1);
    PutByte(3); PutByte(0x11); PutByte(1);
  }
  PutWord(0xFFDA);
  PutWord(colour ? 12 : 8);
  PutByte(colour ? 3 : 1);
  PutByte(1); PutByte(0x00);
  if (colour) {
    PutByte(2); PutByte(0x11);
    PutByte(3); PutByte(0x11);
  }
  // A baseline scan covers all coefficients, 0 to 63, without successive approximation.
  PutByte(0); PutByte(63); PutByte(0);
}

// Does not check for room: the caller must have reserved it. `count` must stay below 32 for the
// mask shift; a 16-bit code with 10 value bits makes 26.
inline void JpegEncoder::PutBits(uint32_t bits, int count) {
  accumulator_ = (accumulator_ << count) | (bits & ((1u << count) - 1));
  pending_ += count;
  while (pending_ >= 32) {
    pending_ -= 32;
    const uint32_t word = uint32_t(accumulator_ >> pending_);
    // A byte of 0xFF is one whose complement is 0.
    const uint32_t inverse = ~word;
    // Nonzero when some byte of the word is 0xFF. For 0x12FF3456 the inverse is 0xED00CBA9 and the
    // test leaves 0x00800000. Words without such a byte go out in one step.
    if (((inverse - 0x01010101u) & ~inverse & 0x80808080u) == 0) {
      const uint32_t big = __builtin_bswap32(word);
      std::memcpy(pos_, &big, 4);
      pos_ += 4;
      continue;
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
      const uint8_t b = uint8_t(word >> shift);
      *pos_++ = b;
      // A zero must follow 0xFF inside coded data, or a decoder would take it for a marker.
      if (b == 0xFF) *pos_++ = 0;
    }
  }
}

void JpegEncoder::Flush() {
  // At most 31 bits are pending: four bytes, eight if all are stuffed, plus the two-byte end
  // marker.
  Reserve(16);
  while (pending_ > 0) {
    const int take = std::min(pending_, 8);
    uint8_t b = uint8_t((accumulator_ >> (pending_ - take)) << (8 - take));
    // The last byte is filled up with ones: pending bits 101 become 10111111.
    b = uint8_t(b | ((1u << (8 - take)) - 1));
    pending_ -= take;
    *pos_++ = b;
    if (b == 0xFF) *pos_++ = 0;
  }
  accumulator_ = 0;
  *pos_++ = 0xFF;
  *pos_++ = 0xD9;
}

// A nonzero AC coefficient after `run` zeros.
inline void JpegEncoder::CodeAc(int run, int c, const HuffCode& ac) {
  // Symbol 0xF0 stands for 16 zeros, as the run field ends at 15. A run of 35 takes two of them
  // and leaves 3.
  while (run > 15) {
    PutBits(ac.code[0xF0], ac.length[0xF0]);
    run -= 16;
  }
  // Baseline AC values stop at 10 bits; only a quality scale near 0 could reach further.
  int magnitude = c < 0 ? -c : c;
  int value = c;
  if (magnitude > 1023) {
    magnitude = 1023;
    value = c < 0 ? -1023 : 1023;
  }
  const int size = MagnitudeBits(magnitude);
  // Negative values are sent as value - 1 in `size` bits: 5 goes out as 101, -5 as 010.
  const uint32_t bits = uint32_t(value < 0 ? value - 1 : value) & ((1u << size) - 1);
  const int symbol = (run << 4) | size;
  PutBits((uint32_t(ac.code[symbol]) << size) | bits, ac.length[symbol] + size);
}

inline void JpegEncoder::CodeDc(int16_t dcValue, int16_t& predictor, const HuffCode& dc) {
  // Only the change from the component's previous block is coded. From 40 to 37 the difference is
  // -3: size 2, bits 00.
  const int16_t diff = int16_t(dcValue - predictor);
  predictor = dcValue;
  const int magnitude = diff < 0 ? -diff : diff;
  const int size = MagnitudeBits(magnitude);
  const uint32_t value = uint32_t(diff < 0 ? diff - 1 : diff);
  PutBits((uint32_t(dc.code[size]) << size) | (value & ((1u << size) - 1)), dc.length[size] + size);
}

// Overwrites `block` with its transform, so it must be gathered afresh each time.
void JpegEncoder::CodeBlock(int16_t* block, const uint16_t* recip, int16_t& predictor, const HuffCode& dc,
                            const HuffCode& ac) {
  if (fast_) {
    alignas(16) int16_t zz[64];
    const uint64_t nonzero = lanes::DctQuantise(block, recip, zz);
    CodeCoefficients(zz, nonzero, predictor, dc, ac);
    return;
  }
  // Rows go first without scaling down their sums, and the column pass removes the factor 8. A
  // flat block of 10 gives 80 after the rows and 640 >> 3 = 80 as its DC value.
  for (int r = 0; r < 8; ++r) Dct8<10, 0>(block + r * 8, 1);
  for (int c = 0; c < 8; ++c) Dct8<13, 3>(block + c, 8);

  int16_t zz[64];
  for (int k = 0; k < 64; ++k) {
    const int n = kZigzag[k];
    // Multiplying by the reciprocal replaces a division; 16384 is half of 32768 and rounds. For
    // 100 with q = 16, (204700 + 16384) >> 15 = 6.
    zz[k] = int16_t((int32_t(block[n]) * recip[n] + 16384) >> 15);
  }

  CodeDc(zz[0], predictor, dc);
  int run = 0;
  for (int k = 1; k < 64; ++k) {
    const int c = zz[k];
    if (c == 0) {
      ++run;
      continue;
    }
    CodeAc(run, c, ac);
    run = 0;
  }
  // Trailing zeros are covered by one end-of-block code, which is left out when coefficient 63 is
  // nonzero.
  if (run != 0) PutBits(ac.code[0x00], ac.length[0x00]);
}

// The same codes as CodeBlock's loop, stepping from one nonzero coefficient to the next.
void JpegEncoder::CodeCoefficients(const int16_t* zz, uint64_t nonzero, int16_t& predictor, const HuffCode& dc,
                                   const HuffCode& ac) {
  CodeDc(zz[0], predictor, dc);
  // Bit 0 is the DC value, which has been coded already.
  nonzero &= ~uint64_t(1);
  int last = 0;
  while (nonzero != 0) {
    const int k = __builtin_ctzll(nonzero);
    nonzero &= nonzero - 1;
    // With nonzero values at 1 and 5 the runs are 0 and 3.
    CodeAc(k - last - 1, zz[k], ac);
    last = k;
  }
  if (last != 63) PutBits(ac.code[0x00], ac.length[0x00]);
}

// In mode kJpegBgrTo422 an even width converts inside `pixels` and destroys the caller's image.
// Invalid arguments return false before `out` or `pixels` is touched.
bool JpegEncoder::Encode(uint8_t* pixels, size_t pixelBytes, unsigned qualityScale, int mode, int width,
                         int height, std::vector<uint8_t>& out) {
  // The frame header holds width and height in 16 bits each.
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || mode < 0 || mode > 4) return false;
  if (!pixels || pixelBytes < InputBytes(mode, width, height)) return false;

  fast_ = lanes::Available();
  const int evenWidth = (width + 1) & ~1;
  std::vector<uint8_t> converted;
  const uint8_t* input = pixels;
  if (mode == kJpegBgrTo422) {
    uint8_t* dst = pixels;
    // An odd width needs an extra pixel per row, and for width 1 the 4 output bytes would not fit
    // over the 3 input bytes, so a separate buffer is used.
    if (width & 1) {
      converted.resize(size_t(evenWidth) * 2 * size_t(height));
      dst = converted.data();
    }
    // Row by row, so an odd width keeps the pairs of every row aligned (an even width gives the
    // same bytes as converting all pairs in memory order, in place).
    for (int y = 0; y < height; ++y) {
      const uint8_t* src = pixels + size_t(y) * size_t(width) * 3;
      uint8_t* row = dst + size_t(y) * size_t(evenWidth) * 2;
      // The vector routine reports how many pairs it did; the loop below finishes the rest of the
      // row.
      int x = fast_ ? 2 * lanes::ConvertPairs(src, row, width / 2) : 0;
      for (; x + 1 < width; x += 2) ConvertPair(src + x * 3, row + x * 2);
      // The lone last pixel is paired with itself to complete the group.
      if (x < width) {
        uint8_t pair[6];
        std::memcpy(pair, src + x * 3, 3);
        std::memcpy(pair + 3, src + x * 3, 3);
        ConvertPair(pair, row + x * 2);
      }
    }
    input = dst;
    mode = kJpegYCbCr422;
  }

  Reset(qualityScale);
  out.clear();
  // Half a byte per pixel plus 8192 is only a starting size; Reserve enlarges it as needed.
  out.resize(InputBytes(kJpegGrey, width, height) / 2 + 8192);
  out_ = &out;
  pos_ = out.data();
  end_ = out.data() + out.size();
  WriteHeaders(width, height, mode);

  Plane y{}, cb{}, cr{};
  int mcuW = 8, mcuH = 8;
  switch (mode) {
    case kJpegGrey:
      y = {input, width, 1, width, height};
      break;
    case kJpegYCbCr420: {
      const ptrdiff_t line = ptrdiff_t(evenWidth) * 3;
      // `line` spans two image rows, which is why Plane::At halves y.
      y = {input, line, 1, width, height, true};
      cb = {input + 4, line, 6, (width + 1) / 2, (height + 1) / 2};
      cr = {input + 5, line, 6, (width + 1) / 2, (height + 1) / 2};
      mcuW = mcuH = 16;
      break;
    }
    case kJpegYCbCr422: {
      const ptrdiff_t row = ptrdiff_t(evenWidth) * 2;
      y = {input, row, 2, width, height};
      // The chroma extent rounds up: width 5 has 3 samples, the last taken from the padded pair.
      cb = {input + 1, row, 4, (width + 1) / 2, height};
      cr = {input + 3, row, 4, (width + 1) / 2, height};
      mcuW = 16;
      break;
    }
    case kJpegYCbCr444:
      y = {input, ptrdiff_t(width) * 3, 3, width, height};
      cb = {input + 1, ptrdiff_t(width) * 3, 3, width, height};
      cr = {input + 2, ptrdiff_t(width) * 3, 3, width, height};
      break;
  }

  // Partial MCUs count as whole: width 20 with 16-pixel MCUs needs (20 + 15) / 16 = 2.
  const int mcusPerRow = (width + mcuW - 1) / mcuW;
  const int mcuRows = (height + mcuH - 1) / mcuH;
  // One DC predictor per component runs through the whole scan, as no restart markers are written.
  int16_t predY = 0, predCb = 0, predCr = 0;
  alignas(16) int16_t block[64];
  alignas(16) int16_t pairBlocks[4][64];
  // Worst case of one MCU: six blocks of 64 codes of at most 26 bits, every byte stuffed.
  const size_t mcuBudget = 6 * 64 * 4 * 2 + 64;
  for (int my = 0; my < mcuRows; ++my) {
    for (int mx = 0; mx < mcusPerRow; ++mx) {
      // This one check per MCU covers all PutBits calls for it.
      Reserve(mcuBudget);
      const int px = mx * mcuW, py = my * mcuH;
      // MCUs that cross the right or bottom edge take the scalar path, which repeats edge samples.
      // Both paths code Y, Y, Cb, Cr, as the sampling factors demand.
      if (fast_ && mode == kJpegYCbCr422 && px + 16 <= width && py + 8 <= height) {
        lanes::GatherPairBlocks(y.base + py * y.rowStep + px * 2, y.rowStep, pairBlocks);
        CodeBlock(pairBlocks[0], recip_[0], predY, dcCode_[0], acCode_[0]);
        CodeBlock(pairBlocks[1], recip_[0], predY, dcCode_[0], acCode_[0]);
        CodeBlock(pairBlocks[2], recip_[1], predCb, dcCode_[1], acCode_[1]);
        CodeBlock(pairBlocks[3], recip_[1], predCr, dcCode_[1], acCode_[1]);
        continue;
      }
      if (mode == kJpegGrey) {
        GatherBlock(y, px, py, block);
        CodeBlock(block, recip_[0], predY, dcCode_[0], acCode_[0]);
        continue;
      }
      // Clamping to the last column and row also fills a Y block that lies wholly outside the
      // image from its neighbour's edge samples.
      const int yBlocksX = mcuW / 8, yBlocksY = mcuH / 8;
      for (int by = 0; by < yBlocksY; ++by) {
        for (int bx = 0; bx < yBlocksX; ++bx) {
          GatherBlock(y, px + bx * 8, py + by * 8, block);
          CodeBlock(block, recip_[0], predY, dcCode_[0], acCode_[0]);
        }
      }
      // Chroma positions are halved just in the directions that are subsampled.
      const int cx = mode == kJpegYCbCr444 ? px : px / 2;
      const int cy = mode == kJpegYCbCr420 ? py / 2 : py;
      GatherBlock(cb, cx, cy, block);
      CodeBlock(block, recip_[1], predCb, dcCode_[1], acCode_[1]);
      GatherBlock(cr, cx, cy, block);
      CodeBlock(block, recip_[1], predCr, dcCode_[1], acCode_[1]);
    }
  }
  Flush();
  // Trims the spare room, so it has to follow Flush, which still writes through pos_.
  out.resize(size_t(pos_ - out.data()));
  // The pointers refer to the caller's vector and must not outlive this call.
  out_ = nullptr;
  pos_ = end_ = nullptr;
  return true;
}

}  // namespace twainfolder
