// Method 11's homogeneity-directed choice in row loops: the per-pixel form's tiles, in its order,
// each worked through once from the top with every stage a few rows behind the one before it
// (green candidates, colour candidates and their Lab, homogeneity counts, choice) over rings of
// rows, one lane per pixel and no branch on the site. Gives the per-pixel form's bytes; its
// AVX2 and AVX-512 builds are chosen at run time.
#pragma once
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "engine/ip/demosaic/FourChannelVng.h"
#include "engine/ip/demosaic/HomogeneityLab.h"
#include "engine/ip/demosaic/VngLaneRows.h"

namespace homogeneity {

// Layouts of the row form: Bayer layouts, which repeat every two rows.
constexpr bool RowFormTakes(uint32_t word) {
  if (!fourchannel::RepeatsEveryTwoRows(word)) return false;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      const int here = fourchannel::ColourOf(word, r, c);
      const bool green = here == 1;
      // Green alternates along rows and columns; a red site's diagonal neighbours are blue.
      if (green == (fourchannel::ColourOf(word, r, c + 1) == 1) ||
          green == (fourchannel::ColourOf(word, r + 1, c) == 1))
        return false;
      if (!green && (here == 3 || here + fourchannel::ColourOf(word, r + 1, c + 1) != 2)) return false;
    }
  return true;
}

// The working rows of ChooseInRows, in bytes: rings of rows of a tile's lanes and a run's overhang
// (the lane loops run whole blocks), the chosen colours of a row, and the candidates' distances
// from a row to the one below. Zeroed by the caller.
constexpr int kRing = 4;
constexpr int32_t kRunBlock = 32;
constexpr int32_t kRowLanes = kTile + kRunBlock;
constexpr size_t kChoiceScratchBytes =
    (size_t(kRing) * (2 + 2 * 3 + 1) + 3 + 3 * 2) * kRowLanes * sizeof(int32_t) +
    size_t(kRing) * 3 * 3 * kRowLanes * sizeof(int16_t);

// The companding table (BuildCompandingTable's), built once.
const float* CompandingTable();

// The choice over the interpolated four-channel `image` of the raw `plane`, for a layout that
// RowFormTakes.
void ChooseInRows(const uint16_t* plane, uint16_t* image, int32_t width, int32_t height, uint32_t word,
                  uint8_t* scratch);

// The choice in bands of tiles over an image kept as a ring of BandedImageRows(width) rows (row r
// at r % rows), fed a row at a time by the interpolation: the image rows stay in cache between the
// stages, and no frame-sized image is made. Gives ChooseInRows's image.
int32_t BandedImageRows(int32_t width);

class BandedChoice {
 public:
  BandedChoice(const uint16_t* plane, uint16_t* image, int32_t width, int32_t height, uint32_t word);
  ~BandedChoice();
  // False when the working rows cannot be had.
  bool Ready() const { return walk_ != nullptr; }
  // Runs every step that reads only the first `complete` rows of the image; gives how many leading
  // rows no step will change again.
  int32_t Advance(int32_t complete);

 private:
  int32_t Final(int32_t complete) const;
  struct Walk;
  std::unique_ptr<Walk> walk_;
};

// Takes the interpolated rows into the ring, runs the choice as they complete and writes each final
// row to the output bytes as BorderFill and StoreBgr would.
class BandSink {
 public:
  BandSink(uint16_t* ring, int32_t width, int32_t height, BandedChoice& choice, int32_t topDown, uint8_t* out,
           bool simd = HasAvx2())
      : ring_(ring), rows_(BandedImageRows(width)), w_(width), h_(height), choice_(choice),
        image_(out, width, height, topDown), simd_(simd) {}
  void Pixel(int32_t y, int32_t c, uint16_t red, uint16_t green, uint16_t blue) {
    uint16_t* px = Px(y, c);
    px[0] = red, px[1] = green, px[2] = blue;
  }
  // Columns 2 .. w - 3 of a gradient row, 16 pixels a step from column 2 on; the rest one by one.
  void Lanes(int32_t r, const uint16_t* const (&lanes)[2][fourchannel::kColours]) {
    int32_t c = 2;
    for (; c + 15 <= w_ - 3; c += 16) Interleave16(lanes, c >> 1, Px(r, c));
    uint16_t* px = Px(r, c);
    for (; c <= w_ - 3; ++c, px += fourchannel::kChannels) {
      const int parity = c & 1;
      px[0] = lanes[parity][0][c >> 1];
      px[1] = lanes[parity][1][c >> 1];
      px[2] = lanes[parity][2][c >> 1];
    }
  }
  // Rows come in order. Row 0 and h - 1 are copies.
  void RowDone(int32_t r) {
    complete_ = r + 1;
    if (complete_ == h_ - 1) complete_ = h_;
    Store(choice_.Advance(complete_));
  }

 private:
  // Pixels 2k .. 2k + 15 from the even and odd lanes k .. k + 7, each red, green, blue and the
  // unused fourth, which stays zero as the ring was made.
  static void Interleave16(const uint16_t* const (&lanes)[2][fourchannel::kColours], int32_t k, uint16_t* px) {
    const __m128i zero = _mm_setzero_si128();
    __m128i quads[2][4];  // [parity][pixel pair]: two pixels of that parity
    for (int parity = 0; parity < 2; ++parity) {
      auto load = [&](int ch) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes[parity][ch] + k)); };
      const __m128i red = load(0), green = load(1), blue = load(2);
      const __m128i rgLow = _mm_unpacklo_epi16(red, green), rgHigh = _mm_unpackhi_epi16(red, green);
      const __m128i bLow = _mm_unpacklo_epi16(blue, zero), bHigh = _mm_unpackhi_epi16(blue, zero);
      quads[parity][0] = _mm_unpacklo_epi32(rgLow, bLow);
      quads[parity][1] = _mm_unpackhi_epi32(rgLow, bLow);
      quads[parity][2] = _mm_unpacklo_epi32(rgHigh, bHigh);
      quads[parity][3] = _mm_unpackhi_epi32(rgHigh, bHigh);
    }
    auto* out = reinterpret_cast<__m128i*>(px);
    for (int q = 0; q < 4; ++q) {
      _mm_storeu_si128(out + 2 * q, _mm_unpacklo_epi64(quads[0][q], quads[1][q]));
      _mm_storeu_si128(out + 2 * q + 1, _mm_unpackhi_epi64(quads[0][q], quads[1][q]));
    }
  }
  uint16_t* Px(int32_t y, int32_t c) const {
    return ring_ + (static_cast<size_t>(y % rows_) * w_ + c) * fourchannel::kChannels;
  }
  void Store(int32_t final) {
    constexpr size_t kPixel = fourchannel::kColours * sizeof(uint16_t);
    for (; stored_ < final; ++stored_) {
      const int32_t r = stored_;
      if (r == 0 || r == h_ - 1) continue;
      std::memcpy(Px(r, 0), Px(r, 1), kPixel);
      std::memcpy(Px(r, w_ - 1), Px(r, w_ - 2), kPixel);
      uint8_t* o = image_.Row(r);
      fourchannel::StoreBgrRow(Px(r, 0), o, w_, simd_);
      if (r == 1) std::memcpy(image_.Row(0), o, 3 * static_cast<size_t>(w_));
      if (r == h_ - 2) std::memcpy(image_.Row(h_ - 1), o, 3 * static_cast<size_t>(w_));
    }
  }

  uint16_t* ring_;
  int32_t rows_, w_, h_;
  BandedChoice& choice_;
  OutputImage image_;
  bool simd_;
  int32_t complete_ = 1, stored_ = 0;
};

// Method 11 from the plane to the output bytes through the banded choice. False, with nothing
// written, when its working memory cannot be had.
template <uint32_t Word>
bool DemosaicInBands(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out,
                     bool simd = HasAvx2()) {
  // Zeroed: the store reads the unused fourth values along with the colours.
  std::unique_ptr<uint16_t[]> ring(
      new (std::nothrow) uint16_t[static_cast<size_t>(BandedImageRows(width)) * width * fourchannel::kChannels]());
  std::unique_ptr<uint16_t[]> rows(new (std::nothrow) uint16_t[fourchannel::VngFillScratchValues(width)]);
  if (!ring || !rows) return false;
  BandedChoice choice(plane, ring.get(), width, height, Word);
  if (!choice.Ready()) return false;
  BandSink sink(ring.get(), width, height, choice, topDown, out, simd);
  fourchannel::VngFillRowsTo<Word, true>(width, height, plane, rows.get(), sink);
  return true;
}

}  // namespace homogeneity
