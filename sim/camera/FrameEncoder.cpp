#include "sim/camera/FrameEncoder.h"

#include <cmath>
#include <cstdlib>

#include "sim/camera/TestScene.h"

namespace {
const int kBase[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                       26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 60, 60, 57, 51,
                       55, 55, 64, 73, 92, 79, 64, 68, 87, 68, 55, 55, 79, 108, 82, 85,
                       93, 98, 103, 102, 103, 62, 76, 114, 121, 114, 102, 120, 93, 102, 102, 98};
const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
const uint8_t kDcBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kAcBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
const uint8_t kAcValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

struct Code {
  uint16_t bits = 0;
  uint8_t length = 0;
};

void BuildCodes(const uint8_t counts[16], const uint8_t* values, Code* codes) {
  uint16_t code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    for (int i = 0; i < counts[len - 1]; ++i, ++k) codes[values[k]] = Code{code++, uint8_t(len)};
    code = static_cast<uint16_t>(code << 1);
  }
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
  long bitsUsed() const { return bitsUsed_; }
  // Raw bytes covering the first `logical` bytes written since `start` (stuffing counts double).
  size_t rawOffsetOf(size_t start, size_t logical) const {
    size_t raw = start, seen = 0;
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

int Category(int v) {
  int a = std::abs(v), s = 0;
  while (a) {
    ++s;
    a >>= 1;
  }
  return s;
}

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
    static const uint8_t dcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    BuildCodes(kDcBits, dcValues, dc);
    BuildCodes(kAcBits, kAcValues, ac);
    built = true;
  }
  std::vector<int> quant = quantTable(quality);
  std::vector<uint8_t> out;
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
        int p = b < 2 ? 0 : b - 1;
        int diff = zz[0] - predictor[p];
        predictor[p] = zz[0];
        int s = Category(diff);
        column.put(dc[s].bits, dc[s].length);
        if (s) column.put(static_cast<uint32_t>(diff < 0 ? diff - 1 : diff) & ((1u << s) - 1), s);
        int run = 0;
        for (int k = 1; k < 64; ++k) {
          if (zz[k] == 0) {
            ++run;
            continue;
          }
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
        if (run) column.put(ac[0x00].bits, ac[0x00].length);
      }
    }
    long bits = column.bitsUsed();
    column.finish();
    // The host primes 4 bytes and refills 2 whenever fewer than 16 bits remain buffered.
    long refills = bits > 16 ? (bits - 16 + 15) / 16 : 0;
    size_t readerPos = column.rawOffsetOf(start, size_t(4 + 2 * refills));
    size_t next = (readerPos + 2 + 15) & ~size_t(15);
    if (out.size() > next) next = (out.size() + 15) & ~size_t(15);  // never expected
    out.resize(next, 0);
    start = next;
  }
  out.resize(out.size() + 16, 0);  // the host's reader must stop short of the payload's end
  return out;
}
