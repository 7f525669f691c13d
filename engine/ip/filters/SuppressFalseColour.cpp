// Chroma averaged over 5 x 5 in the engine's fixed-point luma/chroma space; the luma keeps
// every pixel's detail. The round trip is not exact: grey 100 comes back as (99, 98, 100).
#include <new>
#include <vector>

#include "engine/ip/filters/FalseColour.h"
#include "engine/ip/filters/FilterPlanes.h"

namespace {

struct ForwardTables {
  uint8_t kr[256], kg[256], kb[256], kcr[256], kcb[256];
};
struct InverseTables {
  int16_t ir[256], ib[256], iy[256];
  uint8_t igb[256], igr[256];
};

void BuildChromaTables(ForwardTables& t) {
  for (int i = 0; i < 256; ++i) {
    t.kr[i] = static_cast<uint8_t>(0.2989 * i);
    t.kg[i] = static_cast<uint8_t>(0.5866 * i);
    t.kb[i] = static_cast<uint8_t>(0.1145 * i);
    t.kcr[i] = static_cast<uint8_t>(0.7132 * i);
    t.kcb[i] = static_cast<uint8_t>(0.5647 * i);
  }
}

void BuildInverseChromaTables(InverseTables& t) {
  for (int i = 0; i < 256; ++i) {
    t.ir[i] = static_cast<int16_t>(1.4022 * (i - 128));
    t.ib[i] = static_cast<int16_t>(1.771 * (i - 128));
    t.iy[i] = static_cast<int16_t>(1.7047 * i);
    t.igb[i] = static_cast<uint8_t>(0.1952 * i);
    t.igr[i] = static_cast<uint8_t>(0.5096 * i);
  }
}

inline uint8_t Limited(int32_t v) { return static_cast<uint8_t>(v <= 0 ? 0 : (v >= 255 ? 255 : v)); }

}  // namespace

void RGBToLumaChroma(int32_t w, int32_t h, const uint8_t* rgb, uint8_t* y, uint8_t* cr, uint8_t* cb) {
  ForwardTables t;
  BuildChromaTables(t);
  const size_t n = w > 0 && h > 0 ? static_cast<size_t>(w) * h : 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* px = rgb + 3 * i;
    const uint8_t l = Limited(t.kr[px[2]] + t.kg[px[1]] + t.kb[px[0]]);
    y[i] = l;
    cr[i] = Limited(t.kcr[px[2]] - t.kcr[l] + 128);
    cb[i] = Limited(t.kcb[px[0]] - t.kcb[l] + 128);
  }
}

void LumaChromaToRGB(int32_t w, int32_t h, uint8_t* rgb, const uint8_t* y, const uint8_t* cr, const uint8_t* cb) {
  InverseTables t;
  BuildInverseChromaTables(t);
  const size_t n = w > 0 && h > 0 ? static_cast<size_t>(w) * h : 0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t l = y[i];
    const uint8_t r = Limited(l + t.ir[cr[i]]);
    const uint8_t b = Limited(l + t.ib[cb[i]]);
    uint8_t* px = rgb + 3 * i;
    px[0] = b;
    px[1] = Limited(t.iy[l] - t.igb[b] - t.igr[r]);
    px[2] = r;
  }
}

void ChromaMean5x5(int32_t w, int32_t h, const uint8_t* in, uint8_t* out) {
  if (w < 3 || h < 3) return;
  std::vector<int32_t> rows(static_cast<size_t>(w) * h);
  // Horizontal sums of five, then vertical sums of five of those; both mirrored.
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = in + static_cast<size_t>(y) * w;
    int32_t* s = &rows[static_cast<size_t>(y) * w];
    for (int32_t x = 0; x < w; ++x) {
      if (x >= 2 && x + 2 < w) {
        s[x] = p[x - 2] + p[x - 1] + p[x] + p[x + 1] + p[x + 2];
      } else {
        int32_t v = 0;
        for (int dx = -2; dx <= 2; ++dx) v += p[Reflect(x + dx, w)];
        s[x] = v;
      }
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    const int32_t* r[5];
    for (int dy = -2; dy <= 2; ++dy) r[dy + 2] = &rows[static_cast<size_t>(Reflect(y + dy, h)) * w];
    uint8_t* o = out + static_cast<size_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) o[x] = static_cast<uint8_t>((r[0][x] + r[1][x] + r[2][x] + r[3][x] + r[4][x]) / 25);
  }
}

void SuppressFalseColour(IPContext& ctx) {
  FilterFrame f(ctx, false);
  // The mirrored 5 x 5 window needs three samples an axis.
  if (f.w < 3 || f.h < 3) return;
  std::vector<uint8_t> means;
  try {
    means.resize(2 * f.n);
  } catch (const std::bad_alloc&) {
    return;
  }
  RGBToLumaChroma(f.w, f.h, f.rgb, f.green, f.red, f.blue);
  ChromaMean5x5(f.w, f.h, f.red, means.data());
  ChromaMean5x5(f.w, f.h, f.blue, means.data() + f.n);
  LumaChromaToRGB(f.w, f.h, f.rgb, f.green, means.data(), means.data() + f.n);
}
