// Plain means of the centre and the neighbours that pass a similarity test.
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/ip/Numeric.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"

void SelectiveMeanCross(IPContext& ctx) {
  const int32_t t = TruncToInt(ctx.PH_SmoothMaxDiff);
  if (t == 0) return;
  FilterFrame f(ctx);
  if (f.w < 3 || f.h < 3) return;
  const ptrdiff_t off[4] = {-f.w, f.w, -1, 1};
  for (int32_t y = 1; y + 1 < f.h; ++y) {
    for (int32_t x = 1; x + 1 < f.w; ++x) {
      const size_t i = static_cast<size_t>(y) * f.w + x;
      const int32_t cr = f.red[i], cg = f.green[i], cb = f.blue[i];
      int32_t sr = cr, sg = cg, sb = cb, count = 1;
      for (ptrdiff_t o : off) {
        const int32_t nr = f.red[i + o], ng = f.green[i + o], nb = f.blue[i + o];
        // One-sided on purpose: only neighbours darker by t or more stay out.
        if (cr - nr < t && cg - ng < t && cb - nb < t) {
          sr += nr;
          sg += ng;
          sb += nb;
          ++count;
        }
      }
      uint8_t* px = f.rgb + 3 * i;
      px[0] = static_cast<uint8_t>(sb / count);
      px[1] = static_cast<uint8_t>(sg / count);
      px[2] = static_cast<uint8_t>(sr / count);
    }
  }
}

void SelectiveMeanWindow(IPContext& ctx) {
  const double limit = 3 * ctx.PH_SmoothMaxDiff * ctx.PH_SmoothMaxDiff;
  if (limit == 0) return;
  const int32_t rb = TruncToInt(ctx.PH_SmoothRadius);
  if (rb < 0 || 2 * int64_t(rb) >= ctx.Info->Width || 2 * int64_t(rb) >= ctx.Info->Height) return;
  FilterFrame f(ctx);
  for (int32_t y = rb; y < f.h - rb; ++y) {
    for (int32_t x = rb; x < f.w - rb; ++x) {
      const size_t i = static_cast<size_t>(y) * f.w + x;
      const int32_t cr = f.red[i], cg = f.green[i], cb = f.blue[i];
      int32_t sr = 0, sg = 0, sb = 0, count = 0;
      for (int32_t dy = -rb; dy <= rb; ++dy) {
        const size_t row = static_cast<size_t>(y + dy) * f.w;
        for (int32_t dx = -rb; dx <= rb; ++dx) {
          const size_t j = row + x + dx;
          const int32_t nr = f.red[j], ng = f.green[j], nb = f.blue[j];
          int32_t d = (cr - nr) * (cr - nr) + (cg - ng) * (cg - ng) + (cb - nb) * (cb - nb);
          if (nr - ng > 100 && nb - ng > 100) {
            d = static_cast<int32_t>(d * 0.1);
          } else if (nr - ng > 30 && nb - ng > 40) {
            d = static_cast<int32_t>(d * 0.5);
          } else if (nr > 205 && ng > 205 && nb > 205) {
            d = static_cast<int32_t>(d * 0.7);
          }
          if (d < limit) {
            sr += nr;
            sg += ng;
            sb += nb;
            ++count;
          }
        }
      }
      if (count == 0) continue;  // a negative limit takes nothing, not even the centre
      uint8_t* px = f.rgb + 3 * i;
      px[0] = static_cast<uint8_t>(sb / count);
      px[1] = static_cast<uint8_t>(sg / count);
      px[2] = static_cast<uint8_t>(sr / count);
    }
  }
}

void SelectiveMeanCurvature(IPContext& ctx) {
  FilterFrame f(ctx);
  std::vector<uint8_t> luma;
  try {
    luma.resize(f.n);
  } catch (const std::bad_alloc&) {
    return;
  }
  ComputeLumaApprox(f.rgb, static_cast<int32_t>(f.n), luma.data());
  const int32_t t = TruncToInt(ctx.PH_SmoothSigma);
  if (f.w < 3 || f.h < 3) return;
  const ptrdiff_t w = f.w;
  const ptrdiff_t pairs[4][2] = {{-w - 1, w + 1}, {-w, w}, {-w + 1, w - 1}, {-1, 1}};
  for (int32_t y = 1; y + 1 < f.h; ++y) {
    for (int32_t x = 1; x + 1 < f.w; ++x) {
      const size_t i = static_cast<size_t>(y) * f.w + x;
      int32_t sr = f.red[i], sg = f.green[i], sb = f.blue[i], count = 1;
      for (const auto& p : pairs) {
        const int32_t k = luma[i + p[0]] + luma[i + p[1]] - 2 * luma[i];
        if (std::abs(k) < t) {
          sr += f.red[i + p[0]] + f.red[i + p[1]];
          sg += f.green[i + p[0]] + f.green[i + p[1]];
          sb += f.blue[i + p[0]] + f.blue[i + p[1]];
          count += 2;
        }
      }
      uint8_t* px = f.rgb + 3 * i;
      px[0] = ClampIntToByte(sb / count);
      px[1] = ClampIntToByte(sg / count);
      px[2] = ClampIntToByte(sr / count);
    }
  }
}
