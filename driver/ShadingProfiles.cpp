// The profiles come from a smooth vignetting model rather than a table: a gain that grows with
// the square of the distance from the centre, split into a column and a row part so that the
// whole correction stays one add and one divide per sample. Integer arithmetic only, so the
// values are the same on every build.
#include "driver/ShadingProfiles.h"

#include <vector>

namespace qn7310c {
namespace {

// Vignetting strength in 1/1000 of the local numerator at the far edge; blue falls off a little
// less than red through this lens.
constexpr int64_t kRedFalloff = 100;
constexpr int64_t kBlueFalloff = 85;

int16_t RoundedRatio(int64_t num, int64_t den) { return int16_t((num + den / 2) / den); }

// Falloff share of one axis at entry i of n: strength x (distance from centre)^2 x weight,
// with the distance normalised to 1 at either end.
int16_t Falloff(int64_t strength, int i, int n, int64_t weight) {
  int64_t d = 2 * int64_t(i) - (n - 1), span = n - 1;
  return RoundedRatio(strength * d * d * weight, 1000 * span * span);
}

struct ProfileSet {
  std::vector<int16_t> cn, cr, cb, rn, rr, rb;
  ShadingProfiles view;

  ProfileSet(int columns, int rows) {
    // Numerator: columns rise steadily across the picture (same slope per pixel at both widths),
    // rows start at 621, bulge slightly and fall toward the bottom.
    const int step = 640 / (2 * columns);  // 1 at width 640, 2 at width 320
    for (int x = 0; x < columns; ++x) cn.push_back(int16_t(5 * x * step / 2));
    const int64_t n = rows - 1;
    for (int y = 0; y < rows; ++y)
      rn.push_back(int16_t((621 * n * n + 40 * y * n - 200 * int64_t(y) * y + n * n / 2) / (n * n)));
    int64_t cnMean = 0, rnMean = 0;
    for (int16_t v : cn) cnMean += v;
    for (int16_t v : rn) rnMean += v;
    cnMean /= columns;
    rnMean /= rows;
    // The cross terms of the radial model are folded in with the other axis' mean.
    for (int x = 0; x < columns; ++x) {
      cr.push_back(int16_t(cn[x] - Falloff(kRedFalloff, x, columns, cn[x] + rnMean)));
      cb.push_back(int16_t(cn[x] - Falloff(kBlueFalloff, x, columns, cn[x] + rnMean)));
    }
    for (int y = 0; y < rows; ++y) {
      rr.push_back(int16_t(rn[y] - Falloff(kRedFalloff, y, rows, rn[y] + cnMean)));
      rb.push_back(int16_t(rn[y] - Falloff(kBlueFalloff, y, rows, rn[y] + cnMean)));
    }
    view = {columns, rows, cn.data(), cr.data(), cb.data(), rn.data(), rr.data(), rb.data()};
  }
};

}  // namespace

const ShadingProfiles* ShadingProfilesForWidth(int width) {
  // Built once, safely, even when two work items start at the same moment.
  static const ProfileSet vga(320, 240), qvga(160, 120);
  if (width == 640) return &vga.view;
  if (width == 320) return &qvga.view;
  return nullptr;
}

}  // namespace qn7310c
