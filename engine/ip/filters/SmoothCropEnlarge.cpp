// A 16-tap kernel behind and above the pixel, a frame of 3 cut off, the rest enlarged back. Taps
// are addressed by storage position, so left of column 0 they read the end of the row above.
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/common/DemosaicRows.h"
#include "engine/common/ImageResample.h"
#include "engine/common/ReusedBuffer.h"
#include "engine/common/TargetChoice.h"
#include "engine/common/WordLanes.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "platform/cpu/CpuLimit.h"

namespace {
struct Tap {
  int dy, dx;
  double weight;
};
constexpr Tap kTaps[16] = {
    {-2, -4, 0.048}, {-2, -3, 0.069}, {-2, -2, 0.056}, {-2, -1, 0.022}, {-1, -5, 0.029}, {-1, -4, 0.073},
    {-1, -3, 0.113}, {-1, -2, 0.096}, {-1, -1, 0.050}, {0, -4, 0.055},  {0, -3, 0.112},  {0, -2, 0.105},
    {0, -1, 0.058},  {1, -3, 0.040},  {1, -2, 0.042},  {1, -1, 0.030},
};

uint8_t Limit(double v) { return v <= 0 ? 0 : (v >= 255 ? 255 : static_cast<uint8_t>(v)); }

// Columns x0 .. x1 - 1 of one plane's row into out, `stride` bytes apart.
void RowScalar(const uint8_t* p, const ptrdiff_t offset[16], int32_t x0, int32_t x1, uint8_t* out, int stride) {
  for (int32_t x = x0; x < x1; ++x) {
    double v = 0;
    for (int t = 0; t < 16; ++t) v += kTaps[t].weight * p[x + offset[t]];
    out[(x - x0) * stride] = Limit(v);
  }
}

// The lane forms (AVX2, AVX-512) sum the taps exactly in thousandths (the weights are 0.001 W) by word pairs,
// even and odd columns apart: the double sum is within 1e-12 of S / 1000, so it truncates to
// S / 1000 unless that is a whole number, where the reference's rounding decides; those few
// pixels are summed again tap by tap. Word rows hold a plane's row from 8 samples before its
// start, so that reads left of column 0 find the row above as the reference does.
constexpr int kWordRowLead = 8;
struct TapPair {
  int row;  // 0 .. 3 for dy -2 .. 1
  int dx;   // of the first tap; the second is dx + 1
  int16_t first, second;
};
constexpr TapPair kPairs[9] = {{0, -4, 48, 69}, {0, -2, 56, 22}, {1, -5, 29, 73}, {1, -3, 113, 96}, {1, -1, 50, 0},
                               {2, -4, 55, 112}, {2, -2, 105, 58}, {3, -3, 40, 42},  {3, -1, 30, 0}};

// Every tap once in the pairs, at a thousand times its weight.
constexpr bool PairsHoldTheTaps() {
  int found = 0;
  for (const TapPair& p : kPairs)
    for (int k = 0; k < 2; ++k) {
      const int16_t thousandths = k ? p.second : p.first;
      if (thousandths == 0) continue;
      for (const Tap& t : kTaps)
        if (t.dy == p.row - 2 && t.dx == p.dx + k) {
          const double d = t.weight * 1000 - thousandths;
          if (d > 1e-9 || d < -1e-9) return false;
          ++found;
        }
    }
  return found == 16;
}
static_assert(PairsHoldTheTaps(), "the word pairs must hold the 16 taps");

#define FOR_EACH_TARGET_BODY "engine/ip/filters/SmoothCropEnlargeLanes.h"
#include "engine/common/ForEachTarget.h"

// The row steps of one instruction set's form.
struct CropForm {
  void (*wordRow)(const uint8_t* p, int32_t w, int32_t r, int16_t* words);
  void (*row)(const int16_t* const rows[4], const uint8_t* p, const ptrdiff_t offset[16], int32_t w, uint8_t* line);
  void (*interleave)(const uint8_t* const lines[3], int32_t count, uint8_t* out);
  int32_t pixels;  // a block's; the cropped row must hold one
};

// None (pixels 0) on the baseline.
CropForm ChooseCropForm() {
#if defined(__x86_64__) || defined(__i386__)
  if (TargetChoice() == 2) return {avx512::CropWordRow, avx512::CropRowLanes<64>, avx512::CropInterleave<64>, 32};
  if (TargetChoice() == 1) return {avx2::CropWordRow, avx2::CropRowLanes<32>, avx2::CropInterleave<32>, 16};
#endif
  return {nullptr, nullptr, nullptr, 0};
}

// The cropped image's rows by a lane form, one at a time in order. Per plane a ring of the
// four word rows a row reads (slot r & 3 holds row r), and a line of filtered bytes, interleaved
// into the row once all three are done.
class CroppedRows {
 public:
  CroppedRows(const FilterFrame& f, const ptrdiff_t offset[16], const CropForm& form)
      : form_(form),
        planes_{f.blue, f.green, f.red},
        w_(f.w),
        cw_(f.w - 6),
        offset_(offset),
        wordRow_(static_cast<size_t>(f.w) + kWordRowLead) {
    thread_local ReusedBuffer<int16_t> wordBuffer;
    thread_local ReusedBuffer<uint8_t> lineBuffer;
    words_ = wordBuffer.Get(3 * 4 * wordRow_);
    lines_ = lineBuffer.Get(6 * static_cast<size_t>(cw_));  // the three lines, then the row
  }
  bool ok() const { return words_ && lines_; }

  // Cropped row r (image row r + 3) into out, 3 cw bytes.
  void Row(int32_t r, uint8_t* out) {
    const int32_t y = r + 3;
    for (int c = 0; c < 3; ++c) {
      for (int32_t k = std::max(loaded_ + 1, y - 2); k <= y + 1; ++k) form_.wordRow(planes_[c], w_, k, Slot(c, k));
      const int16_t* const rows[4] = {Slot(c, y - 2), Slot(c, y - 1), Slot(c, y), Slot(c, y + 1)};
      form_.row(rows, planes_[c] + static_cast<size_t>(y) * w_, offset_, w_, lines_ + c * static_cast<size_t>(cw_));
    }
    loaded_ = y + 1;
    const uint8_t* const line[3] = {lines_, lines_ + cw_, lines_ + 2 * cw_};
    form_.interleave(line, cw_, out);
  }
  // For the enlargement: each row into the object's own row.
  static const uint8_t* Next(void* self, int r) {
    CroppedRows& rows = *static_cast<CroppedRows*>(self);
    uint8_t* const out = rows.lines_ + 3 * static_cast<size_t>(rows.cw_);
    rows.Row(r, out);
    return out;
  }

 private:
  int16_t* Slot(int c, int32_t r) { return words_ + (static_cast<size_t>(c) * 4 + (r & 3)) * wordRow_; }
  CropForm form_;
  const uint8_t* planes_[3];
  int32_t w_, cw_;
  const ptrdiff_t* offset_;
  size_t wordRow_;
  int16_t* words_;
  uint8_t* lines_;
  int32_t loaded_ = 0;  // word rows up to this one are in their slots (row 0 is never read)
};

void Enlarge(IPContext& ctx, bool fast) {
  FilterFrame f(ctx);
  if (f.w < 7 || f.h < 7) return;
  const int32_t cw = f.w - 6, ch = f.h - 6;
  ptrdiff_t offset[16];
  for (int t = 0; t < 16; ++t) offset[t] = static_cast<ptrdiff_t>(kTaps[t].dy) * f.w + kTaps[t].dx;
  const CropForm form = fast ? ChooseCropForm() : CropForm{nullptr, nullptr, nullptr, 0};
  if (form.pixels > 0 && cw >= form.pixels) {
    CroppedRows rows(f, offset, form);
    if (!rows.ok()) return;
    // Each cropped row made as the enlargement reaches it, where it can; else the whole image first.
    if (ImageEnlargeBilinearRows(CroppedRows::Next, &rows, cw, ch, f.rgb, f.w, f.h)) return;
    thread_local ReusedBuffer<uint8_t> croppedBuffer;
    uint8_t* const cropped = croppedBuffer.Get(static_cast<size_t>(cw) * ch * 3);
    if (!cropped) return;
    for (int32_t r = 0; r < ch; ++r) rows.Row(r, cropped + static_cast<size_t>(r) * cw * 3);
    ImageResampleBilinear(cropped, cw, ch, f.rgb, f.w, f.h);
    return;
  }
  // Every byte is written before it is read.
  thread_local ReusedBuffer<uint8_t> croppedBuffer;
  uint8_t* const cropped = croppedBuffer.Get(static_cast<size_t>(cw) * ch * 3);
  if (!cropped) return;
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  for (int32_t y = 3; y <= f.h - 4; ++y) {
    uint8_t* out = cropped + static_cast<size_t>(y - 3) * cw * 3;
    for (int c = 0; c < 3; ++c) RowScalar(planes[c] + static_cast<size_t>(y) * f.w, offset, 3, f.w - 3, out + c, 3);
  }
  (fast ? ImageEnlargeBilinear : ImageResampleBilinear)(cropped, cw, ch, f.rgb, f.w, f.h);
}

}  // namespace

void SmoothCropEnlarge(IPContext& ctx) { Enlarge(ctx, true); }

void SmoothCropEnlargeReference(IPContext& ctx) { Enlarge(ctx, false); }
