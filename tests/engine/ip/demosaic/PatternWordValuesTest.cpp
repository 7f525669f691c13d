// Method 1 on small random planes in all four phases: every output byte against the bilinear pass,
// the 64 gradient terms, the threshold, the direction sums and the border fill as written out here
// from the method's description, on their own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/demosaic/DemosaicFamilies.h"

namespace {

// (row 1, column 1, row 2, column 2, shift, direction bits) with directions NW, N, NE, E, SE, S, SW, W.
const int kTerms[64][6] = {
    {-2, -2, 0, -1, 0, 0x01}, {-2, -2, 0, 0, 1, 0x01},  {-2, -1, -1, 0, 0, 0x01}, {-2, -1, 0, -1, 0, 0x02},
    {-2, -1, 0, 0, 0, 0x03},  {-2, -1, 0, 1, 0, 0x01},  {-2, 0, 0, -1, 0, 0x06},  {-2, 0, 0, 0, 1, 0x02},
    {-2, 0, 0, 1, 0, 0x03},   {-2, 1, -1, 0, 0, 0x04},  {-2, 1, 0, -1, 0, 0x04},  {-2, 1, 0, 0, 0, 0x06},
    {-2, 1, 0, 1, 0, 0x02},   {-2, 2, 0, 0, 1, 0x04},   {-2, 2, 0, 1, 0, 0x04},   {-1, -2, -1, 0, 0, 0x80},
    {-1, -2, 0, -1, 0, 0x01}, {-1, -2, 1, -1, 0, 0x01}, {-1, -2, 1, 0, 0, 0x01},  {-1, -1, -1, 1, 0, 0x88},
    {-1, -1, 1, -2, 0, 0x40}, {-1, -1, 1, -1, 0, 0x22}, {-1, -1, 1, 0, 0, 0x33},  {-1, -1, 1, 1, 1, 0x11},
    {-1, 0, -1, 2, 0, 0x08},  {-1, 0, 0, -1, 0, 0x44},  {-1, 0, 0, 1, 0, 0x11},   {-1, 0, 1, -2, 0, 0x40},
    {-1, 0, 1, -1, 0, 0x66},  {-1, 0, 1, 0, 1, 0x22},   {-1, 0, 1, 1, 0, 0x33},   {-1, 0, 1, 2, 0, 0x10},
    {-1, 1, 1, -1, 1, 0x44},  {-1, 1, 1, 0, 0, 0x66},   {-1, 1, 1, 1, 0, 0x22},   {-1, 1, 1, 2, 0, 0x10},
    {-1, 2, 0, 1, 0, 0x04},   {-1, 2, 1, 0, 0, 0x04},   {-1, 2, 1, 1, 0, 0x04},   {0, -2, 0, 0, 1, 0x80},
    {0, -1, 0, 1, 1, 0x88},   {0, -1, 1, -2, 0, 0x40},  {0, -1, 1, 0, 0, 0x11},   {0, -1, 2, -2, 0, 0x40},
    {0, -1, 2, -1, 0, 0x20},  {0, -1, 2, 0, 0, 0x30},   {0, -1, 2, 1, 0, 0x10},   {0, 0, 0, 2, 1, 0x08},
    {0, 0, 2, -2, 1, 0x40},   {0, 0, 2, -1, 0, 0x60},   {0, 0, 2, 0, 1, 0x20},    {0, 0, 2, 1, 0, 0x30},
    {0, 0, 2, 2, 1, 0x10},    {0, 1, 1, 0, 0, 0x44},    {0, 1, 1, 2, 0, 0x10},    {0, 1, 2, -1, 0, 0x40},
    {0, 1, 2, 0, 0, 0x60},    {0, 1, 2, 1, 0, 0x20},    {0, 1, 2, 2, 0, 0x10},    {1, -2, 1, 0, 0, 0x80},
    {1, -1, 1, 1, 0, 0x88},   {1, 0, 1, 2, 0, 0x08},    {1, 0, 2, -1, 0, 0x40},   {1, 0, 2, 1, 0, 0x10},
};
// Row step, then column step. Entry d belongs to bit d of a term's direction bits, and the even
// entries are the diagonals, which the direction sums below rely on.
const int kDirections[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};

// One value per colour, indexed 0 red, 1 green, 2 blue; colours not yet worked out stay zero.
struct Pixel {
  int v[3] = {0, 0, 0};
};

// The method as described, top-down B, G, R bytes.
std::vector<uint8_t> MethodOne(const std::vector<uint16_t>& plane, int w, int h, uint32_t word) {
  // The word holds sixteen two-bit colours, two columns for each of eight rows, lowest bits first.
  // The low byte 0x94 reads 0, 1, 1, 2: red and green in row 0, green and blue in row 1.
  auto colour = [&](int r, int c) { return int((word >> ((((r * 2) & 14) + (c & 1)) * 2)) & 3); };
  std::vector<Pixel> img(size_t(w) * h);
  auto at = [&](std::vector<Pixel>& im, int r, int c) -> Pixel& { return im[size_t(r) * w + c]; };
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) at(img, r, c).v[colour(r, c)] = plane[size_t(r) * w + c];
  // Bilinear: cardinal neighbours weigh 2, diagonal ones 1; only the samples themselves are read.
  std::vector<Pixel> bilinear = img;
  // The outer ring is left with only its own sample per site until the fill at the end, so later
  // steps may read nothing else there.
  for (int r = 1; r < h - 1; ++r)
    for (int c = 1; c < w - 1; ++c)
      for (int k = 0; k < 3; ++k) {
        if (k == colour(r, c)) continue;
        int sum = 0, weight = 0;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc) {
            if ((dr == 0 && dc == 0) || colour(r + dr, c + dc) != k) continue;
            const int s = (dr == 0 || dc == 0) ? 1 : 0;
            sum += plane[size_t(r + dr) * w + c + dc] << s;
            weight += 1 << s;
          }
        // For green at a red site the weights add up to 8: neighbours 10, 10, 10 and 11 give 82 /
        // 8 = 10, truncated.
        at(bilinear, r, c).v[k] = sum / weight;
      }
  // Gradients, threshold and direction sums; every read sees the bilinear image.
  std::vector<Pixel> out = bilinear;
  // The terms and the diagonal sums reach two sites out, so the second ring keeps its bilinear
  // values.
  for (int r = 2; r < h - 2; ++r)
    for (int c = 2; c < w - 2; ++c) {
      const int k0 = colour(r, c);
      const Pixel p = at(bilinear, r, c);
      int g[8] = {0};
      for (const auto& t : kTerms) {
        const int k = colour(r + t[0], c + t[1]);
        // A term counts only if both ends are sites of the same colour. The values compared are
        // therefore original samples, even where an end lies on the unfilled outer ring.
        if (colour(r + t[2], c + t[3]) != k) continue;
        // This selects which diagonal pairs are dropped. For green at a red or blue site diag is
        // 2, so the pair (-2, -1) and (0, 1) is skipped while (-2, -1) and (-1, 0) stays; in the
        // other cases it is the pairs one step apart both ways that go.
        const int diag = (colour(r, c + 1) == k && colour(r + 1, c) == k) ? 2 : 1;
        if (std::abs(t[0] - t[2]) == diag && std::abs(t[1] - t[3]) == diag) continue;
        const int diff = std::abs(at(bilinear, r + t[0], c + t[1]).v[k] - at(bilinear, r + t[2], c + t[3]).v[k])
                         << t[4];
        for (int d = 0; d < 8; ++d)
          if (t[5] & (1 << d)) g[d] += diff;
      }
      int gmin = g[0], gmax = g[0];
      for (int d = 1; d < 8; ++d) gmin = std::min(gmin, g[d]), gmax = std::max(gmax, g[d]);
      // With a smallest gradient of 100 and a largest of 600 the limit is 400. It is never below
      // gmin, so at least one direction passes and num is not zero; on a flat patch all eight
      // pass.
      const int thold = gmin + (gmax >> 1);
      int sum[3] = {0, 0, 0}, num = 0;
      for (int d = 0; d < 8; ++d) {
        if (g[d] > thold) continue;
        const int dr = kDirections[d][0], dc = kDirections[d][1];
        for (int k = 0; k < 3; ++k) {
          // On a diagonal from a red or blue site the neighbour lacks the centre's colour but the
          // site two steps out has it, so that sample is averaged with the centre. Otherwise the
          // neighbour's bilinear value is used, and one step never leaves the area the bilinear
          // pass filled.
          if (k == k0 && d % 2 == 0 && colour(r + dr, c + dc) != k0 && colour(r + 2 * dr, c + 2 * dc) == k0)
            sum[k] += (p.v[k0] + at(bilinear, r + 2 * dr, c + 2 * dc).v[k0]) >> 1;
          else
            sum[k] += at(bilinear, r + dr, c + dc).v[k];
        }
        ++num;
      }
      for (int k = 0; k < 3; ++k) {
        if (k == k0) continue;
        // The sums are subtracted before the single division, which truncates towards zero. With a
        // centre of 1000, sums of 3100 and 3001 and two directions, 99 / 2 = 49 gives 1049;
        // dividing each sum first would give 1050.
        const int v = p.v[k0] + (sum[k] - sum[k0]) / num;
        at(out, r, c).v[k] = v < 0 ? 0 : v > 16383 ? 16383 : v;
      }
    }
  // The outer ring repeats its inner neighbour: columns first, then whole rows.
  for (int r = 1; r < h - 1; ++r) {
    at(out, r, 0) = at(out, r, 1);
    at(out, r, w - 1) = at(out, r, w - 2);
  }
  // This must follow the column fill: the corner (0, 0) copies (1, 0), which by then holds the
  // values of (1, 1).
  for (int c = 0; c < w; ++c) {
    at(out, 0, c) = at(out, 1, c);
    at(out, h - 1, c) = at(out, h - 2, c);
  }
  std::vector<uint8_t> bytes(size_t(w) * h * 3);
  for (size_t i = 0; i < out.size(); ++i)
    for (int k = 0; k < 3; ++k) bytes[i * 3 + size_t(2 - k)] = uint8_t(out[i].v[k] >> 6);
  return bytes;
}

}  // namespace

TEST(PatternWordDemosaic, EveryByteFromTheGradientTermsInEachPhase) {
  // One word per phase, in the order red-green, green-red, blue-green, green-blue for the top
  // row's first two sites. The four bytes of each word are equal, so the pattern repeats every two
  // rows.
  const uint32_t words[4] = {0x94949494u, 0x61616161u, 0x16161616u, 0x49494949u};
  // The odd sizes make the last row or column fall on the other half of the pattern from the even
  // ones.
  for (const auto& size : {std::make_pair(6, 6), std::make_pair(9, 9), std::make_pair(8, 7), std::make_pair(7, 8)})
    for (int phase = 0; phase < 4; ++phase)
      for (unsigned seed = 0; seed < 3; ++seed) {
        const int w = size.first, h = size.second;
        // Full-range noise, and smooth ramps where the threshold picks few directions.
        std::vector<uint16_t> plane = RandomPlane(w, h, 900 + seed * 17 + unsigned(phase * 5 + w), 16383);
        // The ramp peaks at 800 * 8 + 300 * 8 + 255 = 9055 on the 9x9 plane, within 14 bits.
        if (seed == 2)
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
              plane[size_t(y) * w + x] = uint16_t(800 * x + 300 * y + (plane[size_t(y) * w + x] & 255));
        // The expected bytes do not depend on the processor level, so one result serves every
        // level below.
        const std::vector<uint8_t> want = MethodOne(plane, w, h, words[phase]);
        for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
          // The limit lasts for one pass of the loop, so each level runs the routine afresh on the
          // same plane.
          ScopedCpuLimit limit(level);
          const std::vector<uint8_t> got = RunDemosaic(Routine(1, phase), plane, w, h);
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              const uint8_t* g = PixelAt(got, w, y, x);
              const uint8_t* e = PixelAt(want, w, y, x);
              ASSERT_EQ((std::vector<int>{g[0], g[1], g[2]}), (std::vector<int>{e[0], e[1], e[2]}))
                  << CpuLevelName(level) << " phase " << phase << " " << w << "x" << h << " seed " << seed << " at "
                  << x << "," << y;
            }
        }
      }
}
