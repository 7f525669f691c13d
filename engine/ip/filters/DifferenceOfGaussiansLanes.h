// Type 3's kernel lane by lane, L::kCount pixels a step, on the three rows about them held as
// doubles. Included once per instruction set by engine/common/ForEachTarget.h; the includer
// defines DogPixel.
#include "engine/common/DoubleLanes.h"

template <class L>
struct DogLanes {
  using R = typename L::Reals;

  // `ring` holds 3 w doubles, with row y in slot y % 3, so each row is widened once however many
  // windows read it. Rows 0 and 1 are converted before the loop, so h must be at least 2. The
  // outermost pixels of `out` are not written.
  static DOUBLE_LANES_INLINE void Rows(const uint8_t* plane, int32_t w, int32_t h, const double* k, double sum,
                                       uint8_t* out, double* ring) {
    R taps[9];
    for (int t = 0; t < 9; ++t) taps[t] = L::Splat(k[t]);
    const R total = L::Splat(sum);
    const auto convert = [&](int32_t y) {
      const uint8_t* in = plane + static_cast<size_t>(y) * w;
      double* to = ring + static_cast<size_t>(y % 3) * w;
      L::WidenRow(in, to, w);
    };
    convert(0);
    convert(1);
    for (int32_t y = 1; y + 1 < h; ++y) {
      // Row y + 1 takes the slot of row y - 2, which no later window reads. At y = 4, row 5 goes
      // into slot 2 over row 2, and `rows` then picks slots 0, 1 and 2 for rows 3, 4 and 5.
      convert(y + 1);
      const double* rows[3];
      for (int d = 0; d < 3; ++d) rows[d] = ring + static_cast<size_t>((y - 1 + d) % 3) * w;
      const size_t row = static_cast<size_t>(y) * w;
      ForRowBlocks<L::kCount>(
          1, w - 1,
          [&](int32_t x) {
            R v = L::Splat(0);
            for (int dy = 0; dy < 3; ++dy)
              for (int dx = 0; dx < 3; ++dx) v = v + taps[3 * dy + dx] * L::Load(rows[dy] + x - 1 + dx);
            R q = v / total;
            q = L::Select(q > 0, q, L::Splat(0));
            q = L::Select(q >= 255, L::Splat(255), q);
            L::StoreBytes(out + 3 * (row + x), 3, L::Truncate(q));
          },
          [&](int32_t x) { out[3 * (row + x)] = DogPixel(plane, row + x, w, k, sum); });
    }
  }
};

void Run(const uint8_t* plane, int32_t w, int32_t h, const double* k, double sum, uint8_t* out, double* ring) {
  DogLanes<lanes::DoubleLanes<kVectorBytes / 8>>::Rows(plane, w, h, k, sum, out, ring);
}
