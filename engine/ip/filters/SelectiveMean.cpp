// Plain means of the centre and the neighbours that pass a similarity test.
//
// The row forms test 4, 8 or 16 pixels a step in 32-bit lanes; sums and counts are whole numbers,
// exact in any order, and each mean is their quotient in floats truncated, which is the integer
// quotient while sums stay below 2^24 and counts below 2^16 (a quotient that is not whole lies at
// least 1 / count from the next whole number, far more than a float's error below 256). The
// window's scaled distance test becomes one threshold on the distance per class of neighbour,
// found from the pixel form's own expression (it grows with the distance).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <immintrin.h>

#include "engine/common/ReusedBuffer.h"
#include "engine/common/RowBlocks.h"
#include "engine/common/StoreBgr16.h"
#include "engine/common/TargetChoice.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"

namespace {

struct Planes {
  const uint8_t *red, *green, *blue;
  ptrdiff_t w;
};

inline void Write(uint8_t* px, int32_t sr, int32_t sg, int32_t sb, int32_t count) {
  px[0] = static_cast<uint8_t>(sb / count);
  px[1] = static_cast<uint8_t>(sg / count);
  px[2] = static_cast<uint8_t>(sr / count);
}

void CrossPixel(const Planes& f, size_t i, int32_t t, uint8_t* px) {
  const ptrdiff_t off[4] = {-f.w, f.w, -1, 1};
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
  Write(px, sr, sg, sb, count);
}

// The neighbour's colour distance d scaled by its class, as the test takes it.
inline int32_t ScaledDistance(int32_t d, int32_t nr, int32_t ng, int32_t nb) {
  if (nr - ng > 100 && nb - ng > 100) {
    d = static_cast<int32_t>(d * 0.1);
  } else if (nr - ng > 30 && nb - ng > 40) {
    d = static_cast<int32_t>(d * 0.5);
  } else if (nr > 205 && ng > 205 && nb > 205) {
    d = static_cast<int32_t>(d * 0.7);
  }
  return d;
}

void WindowPixel(const Planes& f, size_t i, int32_t rb, double limit, uint8_t* px) {
  const int32_t cr = f.red[i], cg = f.green[i], cb = f.blue[i];
  int32_t sr = 0, sg = 0, sb = 0, count = 0;
  for (int32_t dy = -rb; dy <= rb; ++dy) {
    const size_t row = i + dy * f.w;
    for (int32_t dx = -rb; dx <= rb; ++dx) {
      const size_t j = row + dx;
      const int32_t nr = f.red[j], ng = f.green[j], nb = f.blue[j];
      const int32_t d = (cr - nr) * (cr - nr) + (cg - ng) * (cg - ng) + (cb - nb) * (cb - nb);
      if (ScaledDistance(d, nr, ng, nb) < limit) {
        sr += nr;
        sg += ng;
        sb += nb;
        ++count;
      }
    }
  }
  if (count == 0) return;  // a negative limit takes nothing, not even the centre
  Write(px, sr, sg, sb, count);
}

void CurvaturePixel(const Planes& f, const uint8_t* luma, size_t i, int32_t t, uint8_t* px) {
  const ptrdiff_t w = f.w;
  const ptrdiff_t pairs[4][2] = {{-w - 1, w + 1}, {-w, w}, {-w + 1, w - 1}, {-1, 1}};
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
  px[0] = ClampIntToByte(sb / count);
  px[1] = ClampIntToByte(sg / count);
  px[2] = ClampIntToByte(sr / count);
}

// The settings of one call, as the row forms take them.
struct Call {
  SelectiveMeanKind kind;
  int32_t t = 0;   // the cross's and the curvature's threshold
  int32_t rb = 0;  // the window's radius
  double limit = 0;
  // The window: a neighbour passes where its distance is below the threshold of its class
  // (scaled by 0.1, 0.5, 0.7 or not at all).
  int32_t below[4] = {0, 0, 0, 0};
};

void Pixel(const Call& call, const Planes& f, const uint8_t* luma, size_t i, uint8_t* px) {
  if (call.kind == SelectiveMeanKind::kCross)
    CrossPixel(f, i, call.t, px);
  else if (call.kind == SelectiveMeanKind::kWindow)
    WindowPixel(f, i, call.rb, call.limit, px);
  else
    CurvaturePixel(f, luma, i, call.t, px);
}

// The largest distance three byte differences make.
constexpr int32_t kMaxDistance = 3 * 255 * 255;

// The least distance at which the class's scaled distance fails the test (kMaxDistance + 1 where
// none does); the scaled distance never falls as the distance grows.
int32_t FirstFailing(double limit, int cls) {
  const auto passes = [&](int32_t d) {
    const int32_t scaled = cls == 0   ? static_cast<int32_t>(d * 0.1)
                           : cls == 1 ? static_cast<int32_t>(d * 0.5)
                           : cls == 2 ? static_cast<int32_t>(d * 0.7)
                                      : d;
    return scaled < limit;
  };
  int32_t lo = 0, hi = kMaxDistance + 1;  // passes below lo, fails from hi
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (passes(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

#define FOR_EACH_TARGET_BODY "engine/ip/filters/SelectiveMeanLanes.h"
#include "engine/common/ForEachTarget.h"

// The rows of each kind's pixels: x and y from `margin` to `width - margin`, `height - margin`.
void RunPixels(const Call& call, const Planes& f, const uint8_t* luma, int32_t h, uint8_t* rgb) {
  const int32_t margin = call.kind == SelectiveMeanKind::kWindow ? call.rb : 1;
  const int32_t w = static_cast<int32_t>(f.w);
  for (int32_t y = margin; y < h - margin; ++y)
    for (int32_t x = margin; x < w - margin; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      Pixel(call, f, luma, i, rgb + 3 * i);
    }
}

void Run(IPContext& ctx, SelectiveMeanKind kind, bool reference) {
  Call call;
  call.kind = kind;
  if (kind == SelectiveMeanKind::kCross) {
    call.t = TruncToInt(ctx.PH_SmoothMaxDiff);
    if (call.t == 0) return;
  } else if (kind == SelectiveMeanKind::kWindow) {
    call.limit = 3 * ctx.PH_SmoothMaxDiff * ctx.PH_SmoothMaxDiff;
    if (call.limit == 0) return;
    call.rb = TruncToInt(ctx.PH_SmoothRadius);
    if (call.rb < 0 || 2 * int64_t(call.rb) >= ctx.Info->Width || 2 * int64_t(call.rb) >= ctx.Info->Height) return;
  }
  FilterFrame f(ctx);
  thread_local ReusedBuffer<uint8_t> lumaBuffer;
  uint8_t* luma = nullptr;
  if (kind == SelectiveMeanKind::kCurvature) {
    luma = lumaBuffer.Get(f.n);
    if (!luma) return;
    ComputeLumaApprox(f.rgb, static_cast<int32_t>(f.n), luma);
    call.t = TruncToInt(ctx.PH_SmoothSigma);
  }
  if (kind != SelectiveMeanKind::kWindow && (f.w < 3 || f.h < 3)) return;
  const Planes planes{f.red, f.green, f.blue, f.w};
  // Sums and counts within the floats' exact quotients (a window of at most 255 x 255 samples),
  // and a limit that is a number.
  const bool rows = !reference && (kind != SelectiveMeanKind::kWindow || (call.rb <= 127 && call.limit > 0));
  if (!rows) return RunPixels(call, planes, luma, f.h, f.rgb);
  if (kind == SelectiveMeanKind::kWindow)
    for (int cls = 0; cls < 4; ++cls) call.below[cls] = FirstFailing(call.limit, cls);
  auto run = sse2::Run;
#if defined(__x86_64__) || defined(__i386__)
  if (TargetChoice() == 2) run = avx512::Run;
  if (TargetChoice() == 1) run = avx2::Run;
#endif
  run(call, planes, luma, f.h, f.rgb);
}

}  // namespace

void SelectiveMeanCross(IPContext& ctx) { Run(ctx, SelectiveMeanKind::kCross, false); }
void SelectiveMeanWindow(IPContext& ctx) { Run(ctx, SelectiveMeanKind::kWindow, false); }
void SelectiveMeanCurvature(IPContext& ctx) { Run(ctx, SelectiveMeanKind::kCurvature, false); }
void SelectiveMeanReference(IPContext& ctx, SelectiveMeanKind kind) { Run(ctx, kind, true); }
