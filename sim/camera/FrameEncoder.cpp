/*
 * Compresses a mosaic plane by sorting each tile's samples into blocks of one colour, then
 * transforming, quantising and Huffman coding them into one growing buffer. Tiles are walked down
 * a column before moving right. Each column gets a new BitWriter and zeroed predictors, so it can
 * be decoded without the one before. After a column the buffer is resized to the position where
 * the host's reader will start the next, which depends on the number of bits written.
 */
#include "sim/camera/FrameEncoder.h"

#include <cmath>
#include <cstdlib>

#include "platform/jpeg/StandardHuffmanTables.h"
#include "sim/camera/TestScene.h"

namespace {
// Steps are in coding order: entry k divides the coefficient at kZigzag[k], not the one at index
// k.
const int kBase[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                       26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 60, 60, 57, 51,
                       55, 55, 64, 73, 92, 79, 64, 68, 87, 68, 55, 55, 79, 108, 82, 85,
                       93, 98, 103, 102, 103, 62, 76, 114, 121, 114, 102, 120, 93, 102, 102, 98};
// Maps a coding position to row * 8 + column; position 2 gives 8, which is row 1, column 0.
const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
struct Code {
  uint16_t bits = 0;
  uint8_t length = 0;
};

// Symbols absent from the spec keep length 0, and put() writes nothing for them.
void BuildCodes(const jpegtables::HuffmanSpec& spec, Code* codes) {
  jpegtables::ForEachCode(spec, [&](uint8_t symbol, uint16_t code, int length) { codes[symbol] = Code{code, uint8_t(length)}; });
}

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1));
      ++bitsUsed_;
      if (++fill_ == 8) flushByte();
    }
  }
  // Pads the last byte with 1-bits.
  void finish() {
    while (fill_ != 0) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | 1);
      if (++fill_ == 8) flushByte();
    }
  }
  // Counts code bits only, neither the padding of finish() nor stuffed zero bytes; the refill sum
  // in encode relies on that.
  long bitsUsed() const { return bitsUsed_; }
  // Raw bytes covering the first `logical` bytes written since `start` (stuffing counts double).
  size_t rawOffsetOf(size_t start, size_t logical) const {
    size_t raw = start, seen = 0;
    // An FF 00 pair is one logical byte but two raw ones, because the reader drops the stuffed
    // zero.
    while (seen < logical && raw < out_.size()) {
      raw += (out_[raw] == 0xFF && raw + 1 < out_.size() && out_[raw + 1] == 0) ? 2 : 1;
      ++seen;
    }
    return raw + (logical - seen);  // beyond the coded bytes, padding bytes count one each
  }

 private:
  void flushByte() {
    out_.push_back(acc_);
    if (acc_ == 0xFF) out_.push_back(0);
    acc_ = 0;
    fill_ = 0;
  }
  std::vector<uint8_t>& out_;
  uint8_t acc_ = 0;
  int fill_ = 0;
  long bitsUsed_ = 0;
};

// The number of bits in the magnitude: 0 gives 0, 1 gives 1 and -5 gives 3.
int Category(int v) {
  int a = std::abs(v), s = 0;
  while (a) {
    ++s;
    a >>= 1;
  }
  return s;
}

// Transforms the rows into tmp, then the columns. The scaling is orthonormal, so a flat block of
// 100 gives 800 in out[0] and zero elsewhere, up to rounding.
void ForwardDct(const double in[64], double out[64]) {
  static double c[8][8];
  static bool ready = false;
  if (!ready) {
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x) c[u][x] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * M_PI / 16);
    ready = true;
  }
  double tmp[64];
  for (int y = 0; y < 8; ++y)
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int x = 0; x < 8; ++x) s += c[u][x] * in[y * 8 + x];
      tmp[y * 8 + u] = s;
    }
  for (int u = 0; u < 8; ++u)
    for (int v = 0; v < 8; ++v) {
      double s = 0;
      for (int y = 0; y < 8; ++y) s += c[v][y] * tmp[y * 8 + u];
      out[v * 8 + u] = s;
    }
}
}  // namespace

std::vector<int> FrameEncoder::quantTable(int quality) {
  // Clamping to at least 1 also keeps the division below from dividing by zero. Quality 50 gives
  // scale 100, the base table itself; 20 gives 250, so a base of 16 becomes 40; 100 gives 0, and
  // each step is then raised to 1.
  int q = quality <= 0 ? 1 : quality > 100 ? 100 : quality;
  int scale = q < 50 ? 5000 / q : 200 - 2 * q;
  std::vector<int> t(64);
  for (int i = 0; i < 64; ++i) {
    int e = (scale * kBase[i] + 50) / 100;
    t[i] = e < 1 ? 1 : e > 255 ? 255 : e;
  }
  return t;
}

std::vector<uint8_t> FrameEncoder::encode(const uint8_t* plane, int width, int height, int phase, int quality) {
  static Code dc[256], ac[256];
  static bool built = false;
  if (!built) {
    BuildCodes(jpegtables::kDcLuminance, dc);
    BuildCodes(jpegtables::kAcLuminance, ac);
    built = true;
  }
  std::vector<int> quant = quantTable(quality);
  std::vector<uint8_t> out;
  // Tiles may reach past the right or bottom edge; the last column or row is repeated there.
  auto sample = [&](int x, int y) -> double {
    x = x < width ? x : width - 1;
    y = y < height ? y : height - 1;
    return plane[size_t(y) * width + x];
  };
  size_t start = 0;
  for (int tx = 0; tx < width; tx += 16) {
    BitWriter column(out);
    int predictor[3] = {0, 0, 0};
    for (int ty = 0; ty < height; ty += 16) {
      for (int b = 0; b < 4; ++b) {
        double block[64];
        // Red and blue occur in every other row, so row 2 * j is tried first and the next one
        // taken if neither of its first two pixels has the colour. Tile origins are multiples of
        // 16, so the colour pattern is the same in each tile.
        for (int j = 0; j < 8; ++j) {
          // The tile row of block row j, and the column of this block's colour in that row.
          int row = b == 0 ? j : b == 1 ? 8 + j : 2 * j;
          int colour = b < 2 ? 1 : b == 2 ? 0 : 2;
          if (b >= 2 && TestScene::colourAt(phase, 0, row) != colour && TestScene::colourAt(phase, 1, row) != colour)
            ++row;
          int offset = TestScene::colourAt(phase, 0, row) == colour ? 0 : 1;
          for (int k = 0; k < 8; ++k) block[j * 8 + k] = sample(tx + 2 * k + offset, ty + row) - 128.0;
        }
        double coef[64];
        ForwardDct(block, coef);
        int zz[64];
        for (int k = 0; k < 64; ++k) zz[k] = static_cast<int>(std::lround(coef[kZigzag[k]] / quant[k]));
        // Both green blocks share predictor 0; red uses 1 and blue 2.
        int p = b < 2 ? 0 : b - 1;
        int diff = zz[0] - predictor[p];
        predictor[p] = zz[0];
        int s = Category(diff);
        column.put(dc[s].bits, dc[s].length);
        // Negative values are sent as the low s bits of diff - 1: -5 has s = 3 and is sent as 010.
        if (s) column.put(static_cast<uint32_t>(diff < 0 ? diff - 1 : diff) & ((1u << s) - 1), s);
        int run = 0;
        for (int k = 1; k < 64; ++k) {
          if (zz[k] == 0) {
            ++run;
            continue;
          }
          // Each 0xF0 code stands for 16 zeros: a run of 35 writes two and leaves 3 for the next
          // symbol.
          while (run > 15) {
            column.put(ac[0xF0].bits, ac[0xF0].length);
            run -= 16;
          }
          int size = Category(zz[k]);
          if (size > 10) size = 10;  // the table stops at 10 bits
          int v = zz[k];
          int limit = (1 << size) - 1;
          v = v > limit ? limit : v < -limit ? -limit : v;
          int rs = (run << 4) | size;
          column.put(ac[rs].bits, ac[rs].length);
          column.put(static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((1u << size) - 1), size);
          run = 0;
        }
        // One end-of-block code replaces the trailing zeros; a block whose last coefficient is not
        // zero gets none.
        if (run) column.put(ac[0x00].bits, ac[0x00].length);
      }
    }
    long bits = column.bitsUsed();
    column.finish();
    // The host primes 4 bytes and refills 2 whenever fewer than 16 bits remain buffered.
    long refills = bits > 16 ? (bits - 16 + 15) / 16 : 0;
    // For example, 100 bits need 6 refills, so the reader has taken 16 logical bytes. With start 0
    // and no stuffing, the next column begins at (16 + 2 + 15) rounded down to 32.
    size_t readerPos = column.rawOffsetOf(start, size_t(4 + 2 * refills));
    size_t next = (readerPos + 2 + 15) & ~size_t(15);
    if (out.size() > next) next = (out.size() + 15) & ~size_t(15);  // never expected
    out.resize(next, 0);
    start = next;
  }
  out.resize(out.size() + 16, 0);  // the host's reader must stop short of the payload's end
  return out;
}
