// The variable-number-of-gradients core of methods 1 and 11 over a four-channel working image
// (red, green, blue, unused): load, bilinear pre-fill, the 64-term gradient pass and the copy of
// the outermost ring from its inner neighbour. The colours come from a pattern word.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/ip/demosaic/DemosaicSiteWalk.h"

namespace fourchannel {

constexpr int kChannels = 4;  // red, green, blue and an unused fourth
constexpr int kColours = 3;

// Gradient terms: (row 1, column 1, row 2, column 2, shift, direction bits).
constexpr int8_t kTerms[64][6] = {
    {-2, -2, 0, -1, 0, 0x01}, {-2, -2, 0, 0, 1, 0x01},  {-2, -1, -1, 0, 0, 0x01}, {-2, -1, 0, -1, 0, 0x02},
    {-2, -1, 0, 0, 0, 0x03},  {-2, -1, 0, 1, 0, 0x01},  {-2, 0, 0, -1, 0, 0x06},  {-2, 0, 0, 0, 1, 0x02},
    {-2, 0, 0, 1, 0, 0x03},   {-2, 1, -1, 0, 0, 0x04},  {-2, 1, 0, -1, 0, 0x04},  {-2, 1, 0, 0, 0, 0x06},
    {-2, 1, 0, 1, 0, 0x02},   {-2, 2, 0, 0, 1, 0x04},   {-2, 2, 0, 1, 0, 0x04},   {-1, -2, -1, 0, 0, int8_t(0x80)},
    {-1, -2, 0, -1, 0, 0x01}, {-1, -2, 1, -1, 0, 0x01}, {-1, -2, 1, 0, 0, 0x01},  {-1, -1, -1, 1, 0, int8_t(0x88)},
    {-1, -1, 1, -2, 0, 0x40}, {-1, -1, 1, -1, 0, 0x22}, {-1, -1, 1, 0, 0, 0x33},  {-1, -1, 1, 1, 1, 0x11},
    {-1, 0, -1, 2, 0, 0x08},  {-1, 0, 0, -1, 0, 0x44},  {-1, 0, 0, 1, 0, 0x11},   {-1, 0, 1, -2, 0, 0x40},
    {-1, 0, 1, -1, 0, 0x66},  {-1, 0, 1, 0, 1, 0x22},   {-1, 0, 1, 1, 0, 0x33},   {-1, 0, 1, 2, 0, 0x10},
    {-1, 1, 1, -1, 1, 0x44},  {-1, 1, 1, 0, 0, 0x66},   {-1, 1, 1, 1, 0, 0x22},   {-1, 1, 1, 2, 0, 0x10},
    {-1, 2, 0, 1, 0, 0x04},   {-1, 2, 1, 0, 0, 0x04},   {-1, 2, 1, 1, 0, 0x04},   {0, -2, 0, 0, 1, int8_t(0x80)},
    {0, -1, 0, 1, 1, int8_t(0x88)}, {0, -1, 1, -2, 0, 0x40}, {0, -1, 1, 0, 0, 0x11}, {0, -1, 2, -2, 0, 0x40},
    {0, -1, 2, -1, 0, 0x20},  {0, -1, 2, 0, 0, 0x30},   {0, -1, 2, 1, 0, 0x10},   {0, 0, 0, 2, 1, 0x08},
    {0, 0, 2, -2, 1, 0x40},   {0, 0, 2, -1, 0, 0x60},   {0, 0, 2, 0, 1, 0x20},    {0, 0, 2, 1, 0, 0x30},
    {0, 0, 2, 2, 1, 0x10},    {0, 1, 1, 0, 0, 0x44},    {0, 1, 1, 2, 0, 0x10},    {0, 1, 2, -1, 0, 0x40},
    {0, 1, 2, 0, 0, 0x60},    {0, 1, 2, 1, 0, 0x20},    {0, 1, 2, 2, 0, 0x10},    {1, -2, 1, 0, 0, int8_t(0x80)},
    {1, -1, 1, 1, 0, int8_t(0x88)}, {1, 0, 1, 2, 0, 0x08}, {1, 0, 2, -1, 0, 0x40}, {1, 0, 2, 1, 0, 0x10},
};

// Directions as (row, column) offsets: NW, N, NE, E, SE, S, SW, W.
constexpr int kDirections[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};

constexpr int ColourOf(uint32_t word, int32_t r, int32_t c) {
  return static_cast<int>((word >> ((((r * 2) & 14) + (c & 1)) * 2)) & 3);
}
constexpr int Distance(int a, int b) { return a > b ? a - b : b - a; }

// A site class's gradient terms and directions, as (row, column) offsets: worked out at compile time
// for the row loops, and turned into the offsets of SiteClass for the per-site pass. The site is
// taken far enough from row and column 0 that every offset keeps the parities.
struct FixedClass {
  struct Term {
    int dy1, dx1, dy2, dx2, colour, shift, directions;
  };
  int own = 0, count = 0;
  Term terms[64] = {};
  bool farMean[8] = {};
};

constexpr FixedClass BuildFixedClass(uint32_t word, int32_t r, int32_t c, bool farMeanEverywhere) {
  FixedClass k;
  r += 8, c += 8;
  k.own = ColourOf(word, r, c);
  for (const auto& t : kTerms) {
    const int colour = ColourOf(word, r + t[0], c + t[1]);
    if (colour >= kColours || ColourOf(word, r + t[2], c + t[3]) != colour) continue;
    const int diag = (ColourOf(word, r, c + 1) == colour && ColourOf(word, r + 1, c) == colour) ? 2 : 1;
    if (Distance(t[0], t[2]) == diag && Distance(t[1], t[3]) == diag) continue;
    k.terms[k.count++] = {t[0], t[1], t[2], t[3], colour, t[4], static_cast<uint8_t>(t[5])};
  }
  for (int d = 0; d < 8; ++d) {
    const int dr = kDirections[d][0], dc = kDirections[d][1];
    k.farMean[d] = (farMeanEverywhere || d % 2 == 0) && ColourOf(word, r + dr, c + dc) != k.own &&
                   ColourOf(word, r + 2 * dr, c + 2 * dc) == k.own;
  }
  return k;
}

// The bilinear pre-fill of a site class at compile time: the eight neighbours' colours and weights
// (axial ones count twice) and each missing colour's divisor.
struct FixedBilinear {
  int own = 0;
  int colour[3][3] = {};  // [dy + 1][dx + 1]
  int divisor[kColours] = {};
};

constexpr FixedBilinear BuildFixedBilinear(uint32_t word, int32_t r, int32_t c) {
  FixedBilinear k;
  r += 8, c += 8;
  k.own = ColourOf(word, r, c);
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) {
      k.colour[y + 1][x + 1] = ColourOf(word, r + y, c + x);
      if ((y || x) && k.colour[y + 1][x + 1] < kColours)
        k.divisor[k.colour[y + 1][x + 1]] += (y == 0 || x == 0) ? 2 : 1;
    }
  return k;
}

// Words whose layout repeats every two rows: their site classes depend on the parities alone.
constexpr bool RepeatsEveryTwoRows(uint32_t word) {
  return (word & 0xFF) == ((word >> 8) & 0xFF) && (word & 0xFFFF) == (word >> 16);
}

// What a site class (row modulo 8, column parity) reads, as offsets in pixels of the image.
struct SiteClass {
  int own;
  struct Neighbour { int32_t offset; int colour, shift; };
  std::vector<Neighbour> neighbours;  // the eight neighbours of the bilinear pass
  int32_t divisor[kColours] = {};
  int divisorShift[kColours] = {};  // the divisor's power of two, or -1
  // Both samples as offsets in values (pixel offset x channels + colour), and the directions.
  struct Term { int32_t a, b; int shift, count; uint8_t directions[8]; };
  std::vector<Term> terms;
  struct Direction { int32_t near, far; bool farMean; };
  Direction dirs[8];
};

class FourChannelVng {
 public:
  // farMeanEverywhere: the own colour of every direction whose neighbour has another colour
  // and whose cell two steps out has the site's colour is the mean of the site and that cell;
  // otherwise only the diagonal directions take such a mean.
  FourChannelVng(uint32_t word, int32_t width, int32_t height, uint16_t* image, bool farMeanEverywhere)
      : word_(word), w_(width), h_(height), img_(image), farMeanEverywhere_(farMeanEverywhere) {
    for (int rc = 0; rc < 16; ++rc) BuildClass(rc >> 1, rc & 1, classes_[rc]);
  }

  int Colour(int32_t r, int32_t c) const { return ColourOf(word_, r, c); }

  void Load(const uint16_t* plane) {
    for (int32_t r = 0; r < h_; ++r)
      for (int32_t c = 0; c < w_; ++c) Px(r, c)[Colour(r, c)] = plane[static_cast<size_t>(r) * w_ + c];
  }

  void Bilinear() {
    for (int32_t r = 1; r <= h_ - 2; ++r)
      for (int32_t c = 1; c <= w_ - 2; ++c) {
        const SiteClass& k = Class(r, c);
        uint16_t* p = Px(r, c);
        int32_t sum[kColours] = {};
        for (const auto& n : k.neighbours) sum[n.colour] += int32_t(p[n.offset * kChannels + n.colour]) << n.shift;
        for (int ch = 0; ch < kColours; ++ch) {
          if (ch == k.own || !k.divisor[ch]) continue;
          // The sums are never negative: a power-of-two divisor is a shift.
          p[ch] = static_cast<uint16_t>(k.divisorShift[ch] >= 0 ? sum[ch] >> k.divisorShift[ch] : sum[ch] / k.divisor[ch]);
        }
      }
  }

  // Reads only bilinear values: each row's results wait in the ring until the row two below is done.
  // The reference: each site through its class's lists (VngLaneRows.h has the row form).
  void Gradients(uint16_t* ring) {
    const size_t rowValues = static_cast<size_t>(w_) * kChannels;
    for (int32_t r = 2; r <= h_ - 3; ++r) {
      uint16_t* slot = ring + static_cast<size_t>(r % 3) * rowValues;
      if (r >= 5) StoreRow(r - 3, ring + static_cast<size_t>((r - 3) % 3) * rowValues);
      for (int32_t c = 2; c <= w_ - 3; ++c) GradientSite(r, c, slot + static_cast<size_t>(c) * kChannels);
    }
    for (int32_t r = h_ - 5 < 2 ? 2 : h_ - 5; r <= h_ - 3; ++r)
      StoreRow(r, ring + static_cast<size_t>(r % 3) * rowValues);
  }

  void BorderFill() {
    for (int32_t r = 1; r <= h_ - 2; ++r) {
      std::memcpy(Px(r, 0), Px(r, 1), kColours * sizeof(uint16_t));
      std::memcpy(Px(r, w_ - 1), Px(r, w_ - 2), kColours * sizeof(uint16_t));
    }
    for (int32_t c = 0; c < w_; ++c) {
      std::memcpy(Px(0, c), Px(1, c), kColours * sizeof(uint16_t));
      std::memcpy(Px(h_ - 1, c), Px(h_ - 2, c), kColours * sizeof(uint16_t));
    }
  }

  uint16_t* Px(int32_t r, int32_t c) const { return img_ + (static_cast<size_t>(r) * w_ + c) * kChannels; }

  void Store(int32_t topDown, uint8_t* out) const {
    const OutputImage image(out, w_, h_, topDown);
    for (int32_t r = 0; r < h_; ++r) {
      uint8_t* o = image.Row(r);
      const uint16_t* p = img_ + static_cast<size_t>(r) * w_ * kChannels;
      for (int32_t c = 0; c < w_; ++c, o += 3, p += kChannels) {
        o[kOutB] = static_cast<uint8_t>(p[2] >> 6);
        o[kOutG] = static_cast<uint8_t>(p[1] >> 6);
        o[kOutR] = static_cast<uint8_t>(p[0] >> 6);
      }
    }
  }

 private:
  const SiteClass& Class(int32_t r, int32_t c) const { return classes_[((r & 7) << 1) | (c & 1)]; }

  // The lists of one class, for a site at row r, column c of that class (colours repeat every
  // eight rows and two columns).
  void BuildClass(int32_t r, int32_t c, SiteClass& k) const {
    const FixedBilinear fill = BuildFixedBilinear(word_, r, c);
    const FixedClass fixed = BuildFixedClass(word_, r, c, farMeanEverywhere_);
    k.own = fixed.own;
    for (int y = -1; y <= 1; ++y)
      for (int x = -1; x <= 1; ++x) {
        const int colour = fill.colour[y + 1][x + 1], shift = (y == 0 || x == 0) ? 1 : 0;
        if ((!y && !x) || colour >= kColours) continue;
        k.neighbours.push_back({y * w_ + x, colour, shift});
      }
    for (int ch = 0; ch < kColours; ++ch) {
      k.divisor[ch] = fill.divisor[ch];
      k.divisorShift[ch] = -1;
      for (int s = 0; s < 8; ++s)
        if (k.divisor[ch] == (1 << s)) k.divisorShift[ch] = s;
    }
    for (int i = 0; i < fixed.count; ++i) {
      const FixedClass::Term& t = fixed.terms[i];
      SiteClass::Term term{(t.dy1 * w_ + t.dx1) * kChannels + t.colour, (t.dy2 * w_ + t.dx2) * kChannels + t.colour,
                           t.shift, 0, {}};
      for (int d = 0; d < 8; ++d)
        if (t.directions & (1 << d)) term.directions[term.count++] = static_cast<uint8_t>(d);
      k.terms.push_back(term);
    }
    for (int d = 0; d < 8; ++d) {
      const int dr = kDirections[d][0], dc = kDirections[d][1];
      k.dirs[d] = {dr * w_ + dc, 2 * (dr * w_ + dc), fixed.farMean[d]};
    }
  }

  void GradientSite(int32_t r, int32_t c, uint16_t* result) const {
    const SiteClass& k = Class(r, c);
    const uint16_t* p = Px(r, c);
    int32_t g[8] = {};
    for (const auto& t : k.terms) {
      const int32_t diff = std::abs(int32_t(p[t.a]) - int32_t(p[t.b])) << t.shift;
      for (int i = 0; i < t.count; ++i) g[t.directions[i]] += diff;
    }
    int32_t lo = g[0], hi = g[0];
    for (int d = 1; d < 8; ++d) lo = g[d] < lo ? g[d] : lo, hi = g[d] > hi ? g[d] : hi;
    const int32_t threshold = lo + (hi >> 1);
    int32_t sum[kColours] = {}, num = 0;
    for (int d = 0; d < 8; ++d) {
      if (g[d] > threshold) continue;
      const auto& dir = k.dirs[d];
      const uint16_t* nb = p + dir.near * kChannels;
      for (int ch = 0; ch < kColours; ++ch) {
        if (ch == k.own && dir.farMean) sum[ch] += (int32_t(p[ch]) + p[dir.far * kChannels + ch]) >> 1;
        else sum[ch] += nb[ch];
      }
      ++num;
    }
    for (int ch = 0; ch < kChannels; ++ch) result[ch] = p[ch];
    for (int ch = 0; ch < kColours; ++ch)
      if (ch != k.own) result[ch] = static_cast<uint16_t>(Clamp14(p[k.own] + (sum[ch] - sum[k.own]) / num));
  }

 public:
  int32_t Width() const { return w_; }
  int32_t Height() const { return h_; }

  // Columns 2 .. w - 3 of a gradient row from its ring slot into row r of the image.
  void StoreRow(int32_t r, const uint16_t* slot) {
    std::memcpy(Px(r, 2), slot + 2 * kChannels, static_cast<size_t>(w_ - 4) * kChannels * sizeof(uint16_t));
  }

 private:
  uint32_t word_;
  int32_t w_, h_;
  uint16_t* img_;
  bool farMeanEverywhere_;
  SiteClass classes_[16];
};

}  // namespace fourchannel
