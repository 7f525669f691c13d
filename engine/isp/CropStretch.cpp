#include "engine/isp/CropStretch.h"

#include <cstddef>
#include <vector>

namespace {

constexpr int kCropped = 4;

// Source position of each output column (or row): the kept index and its fraction. The last
// kept index takes its own sample alone, so no position beyond the kept region is read.
// Equal neighbours give their own value: f x S + (1 - f) x S can round to just below S at some
// sizes, and a uniform plane must stay uniform.
struct Tap {
  int index;
  double fraction;
  bool last;
};

std::vector<Tap> Taps(int size) {
  const double factor = static_cast<double>(size) / (size - kCropped);
  std::vector<Tap> taps(static_cast<size_t>(size));
  for (int j = 0; j < size; ++j) {
    const double u = j / factor;
    const int x0 = static_cast<int>(u);
    taps[j] = {x0, u - x0, x0 >= size - kCropped - 1};
  }
  return taps;
}

bool Sizes(const ISPContext& ctx, int& w, int& h) {
  if (ctx.Rgb == nullptr || ctx.Info == nullptr) return false;
  w = ctx.Info->Width;
  h = ctx.Info->Height;
  return w > kCropped && h > 0;
}

}  // namespace

void CropStretchColumns(ISPContext& ctx) {
  int w, h;
  if (!Sizes(ctx, w, h)) return;
  const size_t stride = static_cast<size_t>(w) * 3, kept = static_cast<size_t>(w - kCropped) * 3;
  std::vector<uint8_t> source(kept * h);
  for (int r = 0; r < h; ++r)
    std::copy(ctx.Rgb + r * stride + kCropped * 3, ctx.Rgb + (r + 1) * stride, source.begin() + r * kept);
  const std::vector<Tap> taps = Taps(w);
  for (int r = 0; r < h; ++r) {
    const uint8_t* s = source.data() + r * kept;
    uint8_t* out = ctx.Rgb + r * stride;
    for (int j = 0; j < w; ++j) {
      const Tap& t = taps[j];
      const uint8_t* s0 = s + static_cast<size_t>(t.index) * 3;
      for (int k = 0; k < 3; ++k)
        out[j * 3 + k] = (t.last || s0[k] == s0[k + 3])
                             ? s0[k]
                             : static_cast<uint8_t>(t.fraction * s0[k + 3] + (1 - t.fraction) * s0[k]);
    }
  }
}

void CropStretchCorner(ISPContext& ctx) {
  int w, h;
  if (!Sizes(ctx, w, h) || h <= kCropped) return;
  const size_t stride = static_cast<size_t>(w) * 3, kept = static_cast<size_t>(w - kCropped) * 3;
  const int keptRows = h - kCropped;
  std::vector<uint8_t> source(kept * keptRows);
  for (int r = 0; r < keptRows; ++r)
    std::copy(ctx.Rgb + (r + kCropped) * stride + kCropped * 3, ctx.Rgb + (r + kCropped + 1) * stride,
              source.begin() + r * kept);
  const std::vector<Tap> columns = Taps(w), rows = Taps(h);
  auto horizontal = [&](int y, const Tap& t, int k) {
    const uint8_t* s0 = source.data() + y * kept + static_cast<size_t>(t.index) * 3;
    return (t.last || s0[k] == s0[k + 3]) ? double(s0[k]) : (1 - t.fraction) * s0[k] + t.fraction * s0[k + 3];
  };
  for (int i = 0; i < h; ++i) {
    const Tap& ty = rows[i];
    uint8_t* out = ctx.Rgb + i * stride;
    for (int j = 0; j < w; ++j)
      for (int k = 0; k < 3; ++k) {
        const double upper = horizontal(ty.index, columns[j], k);
        const double lower = ty.last ? upper : horizontal(ty.index + 1, columns[j], k);
        out[j * 3 + k] = (ty.last || lower == upper)
                             ? static_cast<uint8_t>(upper)
                             : static_cast<uint8_t>((1 - ty.fraction) * upper + ty.fraction * lower);
      }
  }
}
