// The row, column, diagonal and cross edge-weighted means of a row's interior sites, and method 7's green
// detail along a row, in double lanes, each lane's products, sums, roots and quotients in the pixel
// form's order (square roots and quotients
// round correctly in every lane, so each lane gives the pixel form's double). Included once per
// instruction set by engine/common/ForEachTarget.h; the includer includes DemosaicEdgeWeighted.h,
// RowBlocks.h, GreenDetailAt and the headers DoubleLanes.h names first.
#include "engine/common/DoubleLanes.h"

template <class L>
struct EdgeWeightedMeanLanes {
  using R = typename L::Reals;
  using I = typename L::Ints;
  static constexpr int N = L::kCount;
  typedef uint16_t Samples __attribute__((vector_size(2 * N)));

  static DOUBLE_LANES_INLINE I LoadSamples(const uint16_t* p) {
    Samples s;
    std::memcpy(&s, p, sizeof s);
    return __builtin_convertvector(s, I);
  }
  static DOUBLE_LANES_INLINE R Real(I v) { return L::ToReals(v); }
  static DOUBLE_LANES_INLINE R Sqrt(R v) {
    if constexpr (N == 8) return reinterpret_cast<R>(_mm512_sqrt_pd(reinterpret_cast<__m512d>(v)));
    else if constexpr (N == 4) return reinterpret_cast<R>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(v)));
    else return reinterpret_cast<R>(_mm_sqrt_pd(reinterpret_cast<__m128d>(v)));
  }
  // Weight of a near sample from the halved difference across the site, squared, and its difference
  // along its own side.
  static DOUBLE_LANES_INLINE R SideWeight(R across, I along) {
    const R e = Real(along);
    return L::Splat(1.0) / Sqrt((L::Splat(1.0) + across) + (e * e) * 0.0625);
  }
  static DOUBLE_LANES_INLINE R Across(I a, I b) {
    const R d = Real(a - b);
    return (d * d) * 0.25;
  }
  static DOUBLE_LANES_INLINE void StoreCapped(int32_t* out, R q) {
    I v = L::Truncate(q);
    v = L::SelectInt(v > kMaxSample, L::SplatInt(kMaxSample), v);
    std::memcpy(out, &v, sizeof v);
  }
  static DOUBLE_LANES_INLINE void Mean2(const uint16_t* c, ptrdiff_t step, int32_t* out) {
    const I a = LoadSamples(c - step), b = LoadSamples(c + step);
    const I aFar = LoadSamples(c - 3 * step), bFar = LoadSamples(c + 3 * step);
    const R s = Across(a, b);
    const R wa = SideWeight(s, aFar - b), wb = SideWeight(s, bFar - a);
    StoreCapped(out, (Real(a) * wa + Real(b) * wb) / (wa + wb));
  }
  // Over the four near samples at c + o[0 .. 3] (NW, NE, SW, SE of the diagonals; N, W, E, S of the
  // cross) and their far samples at c + f[0 .. 3].
  static DOUBLE_LANES_INLINE void Mean4(const uint16_t* c, const ptrdiff_t (&o)[4], const ptrdiff_t (&f)[4],
                                        int32_t* out) {
    const I nw = LoadSamples(c + o[0]), ne = LoadSamples(c + o[1]);
    const I sw = LoadSamples(c + o[2]), se = LoadSamples(c + o[3]);
    const I nwFar = LoadSamples(c + f[0]), neFar = LoadSamples(c + f[1]);
    const I swFar = LoadSamples(c + f[2]), seFar = LoadSamples(c + f[3]);
    const R s1 = Across(nw, se), s2 = Across(ne, sw);
    const R wNw = SideWeight(s1, nwFar - se), wSe = SideWeight(s1, seFar - nw);
    const R wNe = SideWeight(s2, neFar - sw), wSw = SideWeight(s2, swFar - ne);
    const R num = wSe * Real(se) + wSw * Real(sw) + wNe * Real(ne) + wNw * Real(nw);
    const R den = wSe + wSw + wNe + wNw;
    StoreCapped(out, num / den);
  }

  // Columns x0 .. x1 - 1 of the row at `row`, whose sites all lie three rows and columns inside the
  // plane: the means along the row, along the column, over the diagonals and, where cm is given,
  // over the cross.
  static DOUBLE_LANES_INLINE void Row(const uint16_t* row, ptrdiff_t stride, int32_t x0, int32_t x1, int32_t* hm,
                                      int32_t* vm, int32_t* dm, int32_t* cm) {
    const ptrdiff_t s = stride;
    const ptrdiff_t diagonal[4] = {-s - 1, -s + 1, s - 1, s + 1}, diagonalFar[4] = {-3 * s - 3, -3 * s + 3, 3 * s - 3, 3 * s + 3};
    const ptrdiff_t cross[4] = {-s, -1, 1, s}, crossFar[4] = {-3 * s, -3, 3, 3 * s};
    ForRowBlocks<N>(
        x0, x1,
        [&](int32_t x) {
          Mean2(row + x, 1, hm + x);
          Mean2(row + x, s, vm + x);
          Mean4(row + x, diagonal, diagonalFar, dm + x);
          if (cm) Mean4(row + x, cross, crossFar, cm + x);
        },
        [&](int32_t x) {
          const uint16_t* c = row + x;
          hm[x] = EdgeWeightedMean2(c[-1], c[1], c[-3], c[3]);
          vm[x] = EdgeWeightedMean2(c[-s], c[s], c[-3 * s], c[3 * s]);
          dm[x] = EdgeWeightedMean4(c[diagonal[0]], c[diagonal[1]], c[diagonal[2]], c[diagonal[3]], c[diagonalFar[0]],
                                    c[diagonalFar[1]], c[diagonalFar[2]], c[diagonalFar[3]]);
          if (cm)
            cm[x] = EdgeWeightedMean4(c[cross[0]], c[cross[1]], c[cross[2]], c[cross[3]], c[crossFar[0]], c[crossFar[1]],
                                      c[crossFar[2]], c[crossFar[3]]);
        });
  }

  // Columns x0 .. x1 - 1 of the detail row at `detail` (rows `width` apart) into the green bytes of
  // the output row; the tail goes site by site, as a repeated block would add the detail twice.
  static DOUBLE_LANES_INLINE void Detail(const uint8_t* detail, int32_t width, int32_t x0, int32_t x1, uint8_t* out) {
    static const double k[3][3] = {{-0.624, -0.225, -0.624}, {-0.225, 3.396, -0.225}, {-0.624, -0.225, -0.624}};
    int32_t x = x0;
    for (; x + N <= x1; x += N) {
      R s = L::Splat(0);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) s = s + k[dy + 1][dx + 1] * Real(L::LoadBytes(detail + dy * width + x + dx));
      I g;
      for (int i = 0; i < N; ++i) g[i] = out[3 * (x + i) + kOutG];
      I v = L::Truncate(Real(g) + s);
      v = L::SelectInt(v < 0, L::SplatInt(0), L::SelectInt(v > 255, L::SplatInt(255), v));
      const auto small = (s < 10.0) & (s > -10.0);
      v = L::SelectInt(__builtin_convertvector(small, I), g, v);
      L::StoreBytes(out + 3 * x + kOutG, 3, v);
    }
    for (; x < x1; ++x) GreenDetailAt(detail + x, width, out + 3 * x);
  }
};

void DetailRow(const uint8_t* detail, int32_t width, int32_t x0, int32_t x1, uint8_t* out) {
  EdgeWeightedMeanLanes<lanes::DoubleLanes<kVectorBytes / 8>>::Detail(detail, width, x0, x1, out);
}

void MeansRow(const uint16_t* row, ptrdiff_t stride, int32_t x0, int32_t x1, int32_t* hm, int32_t* vm, int32_t* dm,
              int32_t* cm) {
  EdgeWeightedMeanLanes<lanes::DoubleLanes<kVectorBytes / 8>>::Row(row, stride, x0, x1, hm, vm, dm, cm);
}
