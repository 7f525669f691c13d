// Demosaic method 5 of the second engine on small planes in all four phases: every interior byte
// against the eight gradients, the threshold, the simple and detailed regimes, the side chosen on
// equal gradients and the reciprocal table, as written out here from the method's description,
// on their own. Planes of few levels tie gradients and make both regimes and flat areas common.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "engine/isp/DemosaicStage.h"
#include "engine/isp/IspSettings.h"
#include "tests/engine/isp/IspTestSupport.h"

namespace {

enum Kind { R, Gr, Gb, B };
enum Dir { N, E, S, W, NE, SE, SW, NW };

int Clamp8(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Bytes B, G, R of the pixel at (y, x); the result is its regime: 0 flat, 1 simple, 2 detailed.
int Vng(const std::vector<uint8_t>& raw, int w, int y, int x, Kind kind, int out[3]) {
  auto P = [&](int dy, int dx) { return int(raw[size_t(y + dy) * w + x + dx]); };
  auto F = [&](int ay, int ax, int by, int bx) { return std::abs(P(ay, ax) - P(by, bx)); };
  auto H = [&](int ay, int ax, int by, int bx) { return F(ay, ax, by, bx) >> 1; };
  auto avg2 = [](int a, int b) { return (a + b) >> 1; };
  auto avg4 = [](int a, int b, int c, int d) { return (a + b + c + d) >> 2; };
  const bool green = kind == Gr || kind == Gb;
  int g[8];
  g[N] = F(-1, 0, 1, 0) + F(-2, 0, 0, 0) + H(-2, -1, 0, -1) + H(-2, 1, 0, 1) + H(-1, -1, 1, -1) + H(-1, 1, 1, 1);
  g[E] = F(0, 1, 0, -1) + F(0, 2, 0, 0) + H(-1, 2, -1, 0) + H(1, 2, 1, 0) + H(-1, 1, -1, -1) + H(1, 1, 1, -1);
  g[S] = F(1, 0, -1, 0) + F(2, 0, 0, 0) + H(2, -1, 0, -1) + H(2, 1, 0, 1) + H(1, -1, -1, -1) + H(1, 1, -1, 1);
  g[W] = F(0, -1, 0, 1) + F(0, -2, 0, 0) + H(-1, -2, -1, 0) + H(1, -2, 1, 0) + H(-1, -1, -1, 1) + H(1, -1, 1, 1);
  if (!green) {
    g[NE] = F(-1, 1, 1, -1) + F(-2, 2, 0, 0) + H(-1, 0, 0, -1) + H(0, 1, 1, 0) + H(-2, 1, -1, 0) + H(-1, 2, 0, 1);
    g[SE] = F(1, 1, -1, -1) + F(2, 2, 0, 0) + H(2, 1, 1, 0) + H(1, 0, 0, -1) + H(0, 1, -1, 0) + H(1, 2, 0, 1);
    g[SW] = F(1, -1, -1, 1) + F(2, -2, 0, 0) + H(0, -1, -1, 0) + H(1, 0, 0, 1) + H(2, -1, 1, 0) + H(1, -2, 0, -1);
    g[NW] = F(-1, -1, 1, 1) + F(-2, -2, 0, 0) + H(0, -1, 1, 0) + H(-1, 0, 0, 1) + H(-1, -2, 0, -1) + H(-2, -1, -1, 0);
  } else {
    g[NE] = F(-1, 1, 0, 0) + F(-2, 2, -1, 1) + F(-2, 1, 0, -1) + F(-1, 2, 1, 0);
    g[SE] = F(1, 1, 0, 0) + F(2, 2, 1, 1) + F(2, 1, 0, -1) + F(1, 2, -1, 0);
    g[SW] = F(1, -1, 0, 0) + F(2, -2, 1, -1) + F(2, -1, 0, 1) + F(1, -2, -1, 0);
    g[NW] = F(-1, -1, 0, 0) + F(-2, -2, -1, -1) + F(-2, -1, 0, 1) + F(-1, -2, 1, 0);
  }
  int mn = g[0], mx = g[0];
  for (int d = 1; d < 8; ++d) mn = std::min(mn, g[d]), mx = std::max(mx, g[d]);
  int T = (4 * (mx - mn) + 24 * mn) >> 4;
  if (T <= mn) T = mn + 1;
  int Q = 4 * mn;
  if (mx < 30) Q = 0, T = mx + 1;
  const bool simple = Q < mx;
  // The smoother of two diagonals, the second named when they are equal.
  auto side = [&](Dir first, Dir second) { return g[first] < g[second] ? first : second; };
  int SX = 0, S1 = 0, S2 = 0, n = 0;  // S1: G (R or B site) or A; S2: D or V
  for (int d = 0; d < 8; ++d) {
    if (g[d] >= T) continue;
    ++n;
    if (!green) {
      auto estimate = [&](Dir first, Dir second, int ay, int ax) {  // D at the green beside, (ay, ax)
        const Dir s = side(first, second);
        const int sy = (s == NW || s == NE) ? -1 : 1, sx = (s == NW || s == SW) ? -1 : 1;
        if (simple) {
          if (ay == 0) return avg2(P(-1, ax), P(1, ax));  // E, W: the two beside in the column
          return avg2(P(ay, -1), P(ay, 1));
        }
        if (g[s] < T) return P(sy, sx);
        // The two greens beside s along the axis: above and below for N and S, left and right for E and W.
        const int along = ay != 0 ? avg2(P(sy - 1, sx), P(sy + 1, sx)) : avg2(P(sy, sx - 1), P(sy, sx + 1));
        return Clamp8(P(sy, sx) + P(ay, ax) - along);
      };
      switch (d) {
        case N:
          SX += P(-2, 0), S1 += P(-1, 0), S2 += estimate(NW, NE, -1, 0);
          break;
        case E:
          SX += P(0, 2), S1 += P(0, 1), S2 += estimate(NE, SE, 0, 1);
          break;
        case S:
          SX += P(2, 0), S1 += P(1, 0), S2 += estimate(SW, SE, 1, 0);
          break;
        case W:
          SX += P(0, -2), S1 += P(0, -1), S2 += estimate(NW, SW, 0, -1);
          break;
        case NE:
          SX += P(-2, 2), S1 += avg4(P(-2, 1), P(-1, 0), P(-1, 2), P(0, 1)), S2 += P(-1, 1);
          break;
        case SE:
          SX += P(2, 2), S1 += avg4(P(0, 1), P(1, 0), P(1, 2), P(2, 1)), S2 += P(1, 1);
          break;
        case SW:
          SX += P(2, -2), S1 += avg4(P(0, -1), P(1, -2), P(1, 0), P(2, -1)), S2 += P(1, -1);
          break;
        case NW:
          SX += P(-2, -2), S1 += avg4(P(-2, -1), P(-1, -2), P(-1, 0), P(0, -1)), S2 += P(-1, -1);
          break;
      }
    } else {
      auto vertical = [&](int row, Dir first, Dir second) {  // A at (row / 2, 0), row -2 or 2
        if (simple) return avg4(P(row, -1), P(row, 1), P(0, -1), P(0, 1));
        const Dir s = side(first, second);
        const int sx = (s == NW || s == SW) ? -1 : 1;
        if (g[s] < T) return avg2(P(0, sx), P(row, sx));
        return Clamp8(avg2(P(0, 0), P(row, 0)) + avg2(P(row, sx), P(0, sx)) - P(row / 2, sx));
      };
      auto horizontal = [&](int column, Dir first, Dir second) {  // V at (0, column / 2), column -2 or 2
        if (simple) return avg4(P(-1, column), P(-1, 0), P(1, column), P(1, 0));
        const Dir s = side(first, second);
        const int sy = (s == NW || s == NE) ? -1 : 1;
        if (g[s] < T) return avg2(P(sy, column), P(sy, 0));
        return Clamp8(avg2(P(0, column), P(0, 0)) + avg2(P(sy, column), P(sy, 0)) - P(sy, column / 2));
      };
      switch (d) {
        case N:
          SX += P(-2, 0), S1 += vertical(-2, NW, NE), S2 += P(-1, 0);
          break;
        case S:
          SX += P(2, 0), S1 += vertical(2, SW, SE), S2 += P(1, 0);
          break;
        case E:
          SX += P(0, 2), S1 += P(0, 1), S2 += horizontal(2, NE, SE);
          break;
        case W:
          SX += P(0, -2), S1 += P(0, -1), S2 += horizontal(-2, NW, SW);
          break;
        case NE:
          SX += P(-1, 1), S1 += avg2(P(0, 1), P(-2, 1)), S2 += avg2(P(-1, 0), P(-1, 2));
          break;
        case SE:
          SX += P(1, 1), S1 += avg2(P(0, 1), P(2, 1)), S2 += avg2(P(1, 0), P(1, 2));
          break;
        case SW:
          SX += P(1, -1), S1 += avg2(P(0, -1), P(2, -1)), S2 += avg2(P(1, 0), P(1, -2));
          break;
        case NW:
          SX += P(-1, -1), S1 += avg2(P(0, -1), P(-2, -1)), S2 += avg2(P(-1, 0), P(-1, -2));
          break;
      }
    }
  }
  const int reciprocal[9] = {0, 256, 128, 85, 64, 51, 42, 36, 32};
  const int C = P(0, 0);
  const int y1 = Clamp8(C + (((S1 - SX) * reciprocal[n]) >> 8)), y2 = Clamp8(C + (((S2 - SX) * reciprocal[n]) >> 8));
  switch (kind) {
    case R:
      out[0] = y2, out[1] = y1, out[2] = C;
      break;
    case B:
      out[0] = C, out[1] = y1, out[2] = y2;
      break;
    case Gr:
      out[0] = y2, out[1] = C, out[2] = y1;
      break;
    case Gb:
      out[0] = y1, out[1] = C, out[2] = y2;
      break;
  }
  return mx < 30 ? 0 : simple ? 1 : 2;
}

}  // namespace

TEST(VngDemosaicMethod, EveryInteriorByteFromTheGradientsRegimesAndTiesInEachPhase) {
  const Kind kinds[4][4] = {{R, Gr, Gb, B}, {Gr, R, B, Gb}, {B, Gb, Gr, R}, {Gb, B, R, Gr}};
  isptest::TempFolder folder;
  SetCurrentSettings(folder.Write("sensor.ini", "[48]\nCI=5\n"), "48");
  int regimes[3] = {0, 0, 0};  // flat, simple, detailed sites met
  for (const auto& size : {std::make_pair(7, 7), std::make_pair(9, 9), std::make_pair(8, 6), std::make_pair(6, 9)})
    for (int phase = 0; phase < 4; ++phase)
      for (unsigned seed = 0; seed < 12; ++seed) {
        const int w = size.first, h = size.second;
        std::mt19937 rng(seed * 977 + unsigned(phase * 31 + w * h));
        std::vector<uint8_t> raw(size_t(w) * h);
        // Noise over the whole range; three levels a small step apart (flat areas and ties); a
        // base level with a few raised samples (the detailed regime).
        const int step = seed % 3 == 1 ? int(2 + seed) : 40;
        for (uint8_t& v : raw)
          v = uint8_t(seed % 3 == 0   ? rng() & 0xFF
                      : seed % 3 == 1 ? 100 + int(rng() % 3) * step
                                      : 120 + int(rng() % 4) * 6);
        IPImageInfo info{};
        info.Width = w;
        info.Height = h;
        info.BayerPhase = phase;
        std::vector<uint8_t> rgb(size_t(w) * h * 3, 0xAA);
        ISPContext ctx;
        ctx.Info = &info;
        ctx.Raw = raw.data();
        ctx.Width = w;
        ctx.Height = h;
        ctx.Rgb = rgb.data();
        DemosaicStage(ctx, 0);
        for (int y = 2; y <= h - 3; ++y)
          for (int x = 2; x <= w - 3; ++x) {
            int want[3];
            ++regimes[Vng(raw, w, y, x, kinds[phase][(y & 1) * 2 + (x & 1)], want)];
            const uint8_t* got = &rgb[(size_t(y) * w + x) * 3];
            ASSERT_EQ((std::vector<int>{got[0], got[1], got[2]}), (std::vector<int>{want[0], want[1], want[2]}))
                << "phase " << phase << " " << w << "x" << h << " seed " << seed << " at " << x << "," << y;
          }
      }
  // The planes reach every regime, and each often enough to hold its rules.
  for (int count : regimes) EXPECT_GE(count, 100);
}
