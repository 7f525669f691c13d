/*
 * Refines an interpolated image by comparing three candidates at each pixel: colours rebuilt from
 * a horizontal green, colours rebuilt from a vertical green, and the interpolated pixel itself.
 * TileChoice works in tiles, filling the candidates, converting them to Lab, counting how well
 * each agrees with its neighbours and writing the winner, or the mean of tied winners, back into
 * the image. All of its scratch data lives in one TileBlock that HomogeneityChoicePerPixel
 * allocates and reuses for every tile. The demosaic entry points do not go through TileChoice:
 * they call homogeneity::DemosaicInBands and fall back to bilinear.
 */
#include "engine/ip/demosaic/DemosaicVngHomogeneity.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/ip/demosaic/DemosaicBilinear.h"
#include "engine/ip/demosaic/DemosaicPatternWord.h"
#include "engine/ip/demosaic/FourChannelVng.h"
#include "engine/ip/demosaic/HomogeneityLab.h"
#include "engine/ip/demosaic/HomogeneityRows.h"
#include "engine/ip/demosaic/VngLaneRows.h"

namespace {

using fourchannel::kChannels;

using homogeneity::kStride;
using homogeneity::kTableEntries;
using homogeneity::kTile;
constexpr size_t kTilePixels = size_t(kTile) * kTile;

// The working block of one tile worker: the companding table, the two candidate tiles, the
// three Lab tiles and the three homogeneity counter tiles.
struct TileBlock {
  static constexpr size_t kBytes = kTableEntries * sizeof(float) + 2 * kTilePixels * 3 * sizeof(uint16_t) +
                                   3 * kTilePixels * 3 * sizeof(int16_t) + 3 * kTilePixels;
  // Sole owner of the memory; the pointers below are views into it and die with the block.
  std::unique_ptr<uint8_t[]> bytes;
  float* table = nullptr;
  uint16_t* candidate[2] = {};
  int16_t* lab[3] = {};
  int8_t* counters[3] = {};

  bool Allocate() {
    // Zeroed: Lab entries beyond the frame edge are read but never decide a choice.
    bytes.reset(new (std::nothrow) uint8_t[kBytes]());
    if (!bytes) return false;
    // The parts are carved in order of falling alignment, floats, then 16-bit values, then bytes,
    // so each cast pointer is aligned without padding. The steps here must add up to kBytes.
    uint8_t* p = bytes.get();
    table = reinterpret_cast<float*>(p);
    p += kTableEntries * sizeof(float);
    for (auto& c : candidate) c = reinterpret_cast<uint16_t*>(p), p += kTilePixels * 3 * sizeof(uint16_t);
    for (auto& l : lab) l = reinterpret_cast<int16_t*>(p), p += kTilePixels * 3 * sizeof(int16_t);
    for (auto& h : counters) h = reinterpret_cast<int8_t*>(p), p += kTilePixels;
    return true;
  }
};
// The table takes 65536 * 4 = 262144 bytes. Each tile pixel takes 12 bytes of candidates, 18 of
// Lab and 3 of counters, and 33 * 65536 pixels of a 256 x 256 tile give the other 2162688.
static_assert(TileBlock::kBytes == 2424832, "working block of the homogeneity choice");

inline void LabFromCompanded(const float xyz[3], int16_t* lab) {
  lab[0] = homogeneity::LabL(xyz[1]);
  lab[1] = homogeneity::LabA(xyz[0], xyz[1]);
  lab[2] = homogeneity::LabB(xyz[1], xyz[2]);
}

// Lab of a candidate pixel: each XYZ value truncated and looked up.
inline void CandidateLab(const float* table, int32_t r, int32_t g, int32_t b, int16_t* lab) {
  float xyz[3];
  for (int m = 0; m < 3; ++m) xyz[m] = homogeneity::CandidateCompanded(table, homogeneity::XyzSum(m, r, g, b));
  LabFromCompanded(xyz, lab);
}

// Lab of the interpolated image's pixel: the table interpolated between entries.
inline void InterpolatedLab(const float* table, int32_t r, int32_t g, int32_t b, int16_t* lab) {
  float xyz[3];
  for (int m = 0; m < 3; ++m) {
    const float v = homogeneity::XyzSum(m, r, g, b);
    const int32_t i = static_cast<int32_t>(v);
    // Testing the upper end first keeps table[i + 1] inside the table: 65534 is the last index
    // that interpolates.
    if (i >= int32_t(kTableEntries) - 1) xyz[m] = 1.0f;
    else if (i <= 0) xyz[m] = 0.0f;
    else xyz[m] = table[i] + (table[i + 1] - table[i]) * (v - i);
  }
  LabFromCompanded(xyz, lab);
}

inline uint16_t Clamp16(int32_t v) { return static_cast<uint16_t>(Clamp14(v)); }

// The homogeneity-directed choice over one tile, reading the raw plane and the image I.
class TileChoice {
 public:
  TileChoice(const uint16_t* plane, uint16_t* image, int32_t width, int32_t height, uint32_t word, TileBlock& block)
      : x_(plane), img_(image), w_(width), h_(height), word_(word), b_(block) {}

  // The order is fixed: the colour step subtracts greens from the two green passes, the counters
  // compare finished Lab tiles, and Choose overwrites the image only after this tile has read it
  // for the third candidate. Where tiles overlap, a later tile can read pixels an earlier one has
  // already replaced, so the order of tiles is part of the result.
  void Run(int32_t top, int32_t left) {
    top_ = top, left_ = left;
    // The green passes skip sites near the frame edge, yet the colour step reads greens there.
    // Clearing makes those reads zero instead of values left by the previous tile.
    std::memset(b_.candidate[0], 0, kTilePixels * 3 * sizeof(uint16_t));
    std::memset(b_.candidate[1], 0, kTilePixels * 3 * sizeof(uint16_t));
    HorizontalGreen();
    VerticalGreen();
    for (int d = 0; d < 3; ++d) CandidateColoursAndLab(d);
    Homogeneity();
    Choose();
  }

 private:
  int Colour(int32_t r, int32_t c) const { return fourchannel::ColourOf(word_, r, c); }
  int32_t X(int32_t r, int32_t c) const { return x_[static_cast<size_t>(r) * w_ + c]; }
  size_t T(int32_t r, int32_t c) const { return static_cast<size_t>(r - top_) * kTile + (c - left_); }
  uint16_t* Cand(int d, int32_t r, int32_t c) const { return b_.candidate[d] + T(r, c) * 3; }
  int32_t Green(int d, int32_t r, int32_t c) const { return Cand(d, r, c)[1]; }
  // Image pixels are kChannels values apart while candidate pixels are 3 apart, so an offset for
  // one does not fit the other.
  uint16_t* I(int32_t r, int32_t c) const { return img_ + (static_cast<size_t>(r) * w_ + c) * kChannels; }
  // First R or B column of row r in the tile.
  int32_t FirstNonGreen(int32_t r) const { return left_ + (Colour(r, left_) == 1 ? 1 : 0); }

  // Green is the mean of the two side greens plus a quarter of the own colour's second difference.
  // With greens 1000 and 1000, own sample 1200 and 1100 two sites away on both sides, (3200 * 2 -
  // 2200) >> 2 = 1050.
  void HorizontalGreen() {
    for (int32_t r = top_; r <= top_ + kTile - 1 && r < h_; ++r) {
      int32_t c = FirstNonGreen(r);
      // A step of 2 stays on the same colour and keeps c - 2 inside the row.
      if (c < 2) c += 2;
      for (; c < w_ - 2 && c < left_ + kTile; c += 2)
        Cand(0, r, c)[1] = Clamp16(((X(r, c - 1) + X(r, c) + X(r, c + 1)) * 2 - X(r, c - 2) - X(r, c + 2)) >> 2);
    }
  }

  void VerticalGreen() {
    // Only the frame's top and bottom need the two-row margin; an inner tile may read plane rows
    // outside itself, because X is not bound to the tile.
    for (int32_t r = top_ > 2 ? top_ : 2; r <= top_ + kTile - 1 && r < h_ - 2; ++r)
      for (int32_t c = FirstNonGreen(r); c < left_ + kTile && c < w_; c += 2)
        Cand(1, r, c)[1] = Clamp16(((X(r - 1, c) + X(r, c) + X(r + 1, c)) * 2 - X(r - 2, c) - X(r + 2, c)) >> 2);
  }

  // For d 0 and 1 this completes the candidate's red and blue; for d 2 it only converts the image.
  // The one-site margin is needed because the neighbours' greens come from the tile, not the
  // plane.
  void CandidateColoursAndLab(int d) {
    int16_t* lab = b_.lab[d];
    for (int32_t r = top_ + 1; r <= top_ + kTile - 2 && r < h_ - 1; ++r)
      for (int32_t c = left_ + 1; c <= left_ + kTile - 2 && c < w_ - 1; ++c) {
        if (d == 2) {
          const uint16_t* p = I(r, c);
          InterpolatedLab(b_.table, p[0], p[1], p[2], lab + T(r, c) * 3);
          continue;
        }
        uint16_t* p = Cand(d, r, c);
        const int own = Colour(r, c);
        if (own == 1) {
          // At a green site j is the colour of the row neighbours and k that of the column
          // neighbours.
          const int j = Colour(r, c - 1), k = Colour(r - 1, c);
          // Adds the neighbours' mean difference from green to the own green. Samples 900 and 1100
          // with greens 950 and 1150 differ by -50, so an own green of 1050 gives 1000.
          p[j] = Clamp16((X(r, c - 1) + X(r, c + 1) + 2 * X(r, c) - Green(d, r, c - 1) - Green(d, r, c + 1)) >> 1);
          p[k] = Clamp16((X(r - 1, c) + X(r + 1, c) + 2 * X(r, c) - Green(d, r - 1, c) - Green(d, r + 1, c)) >> 1);
        } else {
          p[2 - own] = Clamp16((X(r - 1, c - 1) + X(r - 1, c + 1) + X(r + 1, c - 1) + X(r + 1, c + 1) +
                                4 * Green(d, r, c) - Green(d, r - 1, c - 1) - Green(d, r - 1, c + 1) -
                                Green(d, r + 1, c - 1) - Green(d, r + 1, c + 1)) >>
                               2);
        }
        // Must precede the Lab conversion, which needs all three colours. Storing green here
        // cannot disturb later pixels, as the formulas above read candidate greens only at red and
        // blue sites.
        p[own] = static_cast<uint16_t>(X(r, c));
        CandidateLab(b_.table, p[0], p[1], p[2], lab + T(r, c) * 3);
      }
  }

  // Counts, for each candidate, how many of the four neighbours lie within both the lightness and
  // the colour limit, giving 0 to 4.
  void Homogeneity() {
    for (auto* h : b_.counters) std::memset(h, 0, kTilePixels);
    static const int kDir[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};  // left, right, up, down
    for (int32_t r = top_ + 2; r <= top_ + kTile - 3 && r < h_; ++r)
      for (int32_t c = left_ + 2; c <= left_ + kTile - 3 && c < w_; ++c) {
        const size_t t = T(r, c);
        int32_t ld[3][4];
        // A squared distance of 16-bit values can exceed 32 bits.
        int64_t ab[3][4];
        for (int d = 0; d < 3; ++d) {
          const int16_t* p = b_.lab[d] + t * 3;
          for (int i = 0; i < 4; ++i) {
            const int16_t* q = p + (static_cast<ptrdiff_t>(kDir[i][0]) * kTile + kDir[i][1]) * 3;
            ld[d][i] = std::abs(int32_t(p[0]) - q[0]);
            const int64_t da = int32_t(p[1]) - q[1], db = int32_t(p[2]) - q[2];
            ab[d][i] = da * da + db * db;
          }
        }
        // Each limit is the smaller of the horizontal candidate's worse side difference and the
        // vertical candidate's worse up or down difference. With 10 and 30 against 20 and 25 it is
        // min(30, 25) = 25. The interpolated candidate is judged by these limits but does not
        // shape them.
        const int32_t leps = std::min(std::max(ld[0][0], ld[0][1]), std::max(ld[1][2], ld[1][3]));
        const int64_t abeps = std::min(std::max(ab[0][0], ab[0][1]), std::max(ab[1][2], ab[1][3]));
        for (int d = 0; d < 3; ++d)
          for (int i = 0; i < 4; ++i) b_.counters[d][t] += (ld[d][i] <= leps && ab[d][i] <= abeps) ? 1 : 0;
      }
  }

  void Choose() {
    // The margins nest: a choice reaches counters one site away, and those reach Lab one site
    // further, which ends at h_ - 2 and w_ - 2, the last row and column the colour step fills.
    for (int32_t r = top_ + 3; r <= top_ + kTile - 4 && r < h_ - 3; ++r)
      for (int32_t c = left_ + 3; c <= left_ + kTile - 4 && c < w_ - 3; ++c) {
        int32_t hom[3] = {};
        for (int d = 0; d < 3; ++d)
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) hom[d] += b_.counters[d][T(r + dy, c + dx)];
        const int32_t best = std::max(hom[0], std::max(hom[1], hom[2]));
        uint16_t* p = I(r, c);
        const uint16_t* from[3] = {Cand(0, r, c), Cand(1, r, c), p};
        // n ends at 1 or more because best is one of the three scores. The sums are complete
        // before p is written, which matters as p is also the third candidate.
        int32_t sum[3] = {}, n = 0;
        for (int d = 0; d < 3; ++d) {
          if (hom[d] != best) continue;
          for (int ch = 0; ch < 3; ++ch) sum[ch] += from[d][ch];
          ++n;
        }
        for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<uint16_t>(sum[ch] / n);
      }
  }

  const uint16_t* x_;
  uint16_t* img_;
  int32_t w_, h_;
  uint32_t word_;
  TileBlock& b_;
  int32_t top_ = 0, left_ = 0;
};

template <int Phase, int>
void Demosaic(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out) {
  // Must follow the phase order of kPatternWords, since Phase indexes both.
  static const DemosaicRoutine kBilinear[4] = {DemosaicM4_RGGB, DemosaicM4_GRBG, DemosaicM4_BGGR, DemosaicM4_GBRG};
  constexpr uint32_t kWord = kPatternWords[Phase];
  static_assert(homogeneity::RowFormTakes(kWord), "every camera layout takes the row form");
  // Too small for the stages, or no memory for them: the plain bilinear result.
  if (width < 6 || height < 6 || !homogeneity::DemosaicInBands<kWord>(plane, width, height, topDown, out))
    kBilinear[Phase](plane, width, height, topDown, 0, out);
}

}  // namespace

void BuildCompandingTable(float* table) {
  for (size_t i = 0; i < size_t(kTableEntries); ++i) {
    // The switch falls between entries 145 (0.00885) and 146 (0.00891). Entry 16383 is 1, and
    // entries above it go on past 1.
    const double q = static_cast<double>(i) / 16383;
    table[i] = static_cast<float>(q > 0.008856 ? std::pow(q, 1.0 / 3.0) : 7.787 * q + 16.0 / 116.0);
  }
}

// On false the image is untouched. The table is built after Allocate, which hands out fresh zeroed
// memory.
bool HomogeneityChoicePerPixel(const uint16_t* plane, uint16_t* image, int32_t width, int32_t height, uint32_t word) {
  TileBlock block;
  if (!block.Allocate()) return false;
  BuildCompandingTable(block.table);
  TileChoice choice(plane, image, width, height, word, block);
  for (int32_t top = 0; top < height; top += kStride)
    for (int32_t left = 0; left < width; left += kStride) choice.Run(top, left);
  return true;
}

void HomogeneityLab(const float* table, int32_t red, int32_t green, int32_t blue, int16_t lab[3]) {
  CandidateLab(table, red, green, blue, lab);
}

void InterpolatedHomogeneityLab(const float* table, int32_t red, int32_t green, int32_t blue, int16_t lab[3]) {
  InterpolatedLab(table, red, green, blue, lab);
}

QN_DEMOSAIC_PHASES(DemosaicVngHomogeneity, Demosaic, 11)
