// The selective means N pixels a step in 32-bit lanes. Included once per instruction set by
// engine/common/ForEachTarget.h; the includer defines Call, Planes and Pixel, the pixel form,
// which takes the rows too short for a step.

// The vector types of each width (a vector size may not depend on a template parameter).
template <int N>
struct SelectiveTypes;
// `I`, `F` and `B` have the same number of lanes, as `__builtin_convertvector` requires; for n 8
// they take 32, 32 and 8 bytes.
#define SELECTIVE_TYPES(n)                                 \
  template <>                                              \
  struct SelectiveTypes<n> {                               \
    typedef int32_t I __attribute__((vector_size(4 * n))); \
    typedef float F __attribute__((vector_size(4 * n)));   \
    typedef uint8_t B __attribute__((vector_size(n)));     \
  };
SELECTIVE_TYPES(4)
SELECTIVE_TYPES(8)
SELECTIVE_TYPES(16)
#undef SELECTIVE_TYPES

template <int N>
struct SelectiveLanes {
  using I = typename SelectiveTypes<N>::I;
  using F = typename SelectiveTypes<N>::F;
  using B = typename SelectiveTypes<N>::B;

  // (The compilers widen a byte vector lane by lane; the widening loads are one instruction.)
  static inline __attribute__((always_inline)) I Load(const uint8_t* p) {
    // Each branch reads exactly N bytes, so a block that ends at the last pixel of a plane doesn't
    // read beyond it.
    if constexpr (N == 16) {
      return reinterpret_cast<I>(_mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    } else if constexpr (N == 8) {
      return reinterpret_cast<I>(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    } else {
      // `memcpy` takes the four bytes from any alignment; interleaving with zero twice then widens
      // them without sign, so 200 stays 200.
      int32_t v;
      std::memcpy(&v, p, 4);
      const __m128i zero = _mm_setzero_si128();
      return reinterpret_cast<I>(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero));
    }
  }
  static inline __attribute__((always_inline)) I Splat(int32_t v) { return I{} + v; }
  // Needs lanes of all ones or all zeros in m, which is what vector comparisons give.
  static inline __attribute__((always_inline)) I Select(I m, I a, I b) { return (a & m) | (b & ~m); }
  // s / c of whole numbers, truncated, through floats (exact within the includer's bounds).
  static inline __attribute__((always_inline)) I Quotient(I s, I c) {
    return __builtin_convertvector(__builtin_convertvector(s, F) / __builtin_convertvector(c, F), I);
  }
  // Writes every third byte, so three calls at px, px + 1 and px + 2 interleave the channels.
  static inline __attribute__((always_inline)) void Store(uint8_t* p, I v) {
    for (int k = 0; k < N; ++k) p[3 * k] = static_cast<uint8_t>(v[k]);
  }

  // Gives N neighbouring pixels from i on the values `Pixel` would give them. The neighbours of
  // all N must lie inside the frame, which the margin in `Run` ensures.
  static inline __attribute__((always_inline)) void Block(const Call& call, const Planes& f, const uint8_t* luma,
                                                          size_t i, uint8_t* px) {
    const ptrdiff_t w = f.w;
    const I cr = Load(f.red + i), cg = Load(f.green + i), cb = Load(f.blue + i);
    // The cross and the curvature count the centre unconditionally, so their divisor is at least
    // 1.
    I sr = cr, sg = cg, sb = cb, count = Splat(1);
    if (call.kind == SelectiveMeanKind::kCross) {
      const I t = Splat(call.t);
      const ptrdiff_t off[4] = {-w, w, -1, 1};
      for (ptrdiff_t o : off) {
        const I nr = Load(f.red + i + o), ng = Load(f.green + i + o), nb = Load(f.blue + i + o);
        // A comparison yields -1 where it holds and 0 elsewhere: as a mask it keeps or clears the
        // neighbour, and subtracting it from the count adds 1.
        const I pass = (cr - nr < t) & (cg - ng < t) & (cb - nb < t);
        sr += nr & pass;
        sg += ng & pass;
        sb += nb & pass;
        count -= pass;
      }
    } else if (call.kind == SelectiveMeanKind::kWindow) {
      const int32_t rb = call.rb;
      const I below0 = Splat(call.below[0]), below1 = Splat(call.below[1]), below2 = Splat(call.below[2]),
              below3 = Splat(call.below[3]);
      // The window starts from nothing because its loop visits the centre too. The centre's
      // distance is 0 and the row forms run only with a limit above 0, so it passes and the count
      // can't be 0.
      sr = sg = sb = count = Splat(0);
      for (int32_t dy = -rb; dy <= rb; ++dy)
        for (int32_t dx = -rb; dx <= rb; ++dx) {
          const size_t j = i + dy * w + dx;
          const I nr = Load(f.red + j), ng = Load(f.green + j), nb = Load(f.blue + j);
          const I er = cr - nr, eg = cg - ng, eb = cb - nb;
          const I d = er * er + eg * eg + eb * eb;
          const I rg = nr - ng, bg = nb - ng;
          // The nesting keeps the order of `ScaledDistance`, where the first class that fits wins.
          // With a limit of 300 the unscaled class passes distances below 300 and the halved one
          // below 600, since 599 x 0.5 truncates to 299.
          const I below = Select(
              (rg > 100) & (bg > 100), below0,
              Select((rg > 30) & (bg > 40), below1, Select((nr > 205) & (ng > 205) & (nb > 205), below2, below3)));
          const I pass = d < below;
          sr += nr & pass;
          sg += ng & pass;
          sb += nb & pass;
          count -= pass;
        }
    } else {
      const I t = Splat(call.t), two = Splat(2);
      const ptrdiff_t pairs[4][2] = {{-w - 1, w + 1}, {-w, w}, {-w + 1, w - 1}, {-1, 1}};
      const I centre = Load(luma + i);
      for (const auto& p : pairs) {
        const I k = Load(luma + i + p[0]) + Load(luma + i + p[1]) - (centre << 1);
        // The shift gives -1 for a negative k and 0 otherwise, and the next step turns that into
        // |k|: for -6, the exclusive or gives 5 and subtracting -1 gives 6.
        const I sign = k >> 31;
        const I pass = ((k ^ sign) - sign) < t;
        sr += (Load(f.red + i + p[0]) + Load(f.red + i + p[1])) & pass;
        sg += (Load(f.green + i + p[0]) + Load(f.green + i + p[1])) & pass;
        sb += (Load(f.blue + i + p[0]) + Load(f.blue + i + p[1])) & pass;
        // A pair enters or stays out as a whole, so it adds two samples.
        count += two & pass;
      }
    }
    const I qb = Quotient(sb, count), qg = Quotient(sg, count), qr = Quotient(sr, count);
    // Keeping the low byte of each lane loses nothing, as a mean of bytes is at most 255.
    if constexpr (N == 16) {
      StoreBgr16(px, _mm512_cvtepi32_epi8(reinterpret_cast<__m512i>(qb)),
                 _mm512_cvtepi32_epi8(reinterpret_cast<__m512i>(qg)),
                 _mm512_cvtepi32_epi8(reinterpret_cast<__m512i>(qr)));
    } else {
      Store(px, qb);
      Store(px + 1, qg);
      Store(px + 2, qr);
    }
  }

  // Pixels nearer to the border than the margin are not written.
  static inline __attribute__((always_inline)) void Run(const Call& call, const Planes& f, const uint8_t* luma,
                                                        int32_t h, uint8_t* rgb) {
    const int32_t margin = call.kind == SelectiveMeanKind::kWindow ? call.rb : 1;
    const int32_t w = static_cast<int32_t>(f.w);
    for (int32_t y = margin; y < h - margin; ++y) {
      const size_t row = static_cast<size_t>(y) * w;
      // Both callbacks read the planes and luma and write only `rgb`, so the result doesn't depend
      // on which of them takes a pixel.
      ForRowBlocks<N>(
          margin, w - margin, [&](int32_t x) { Block(call, f, luma, row + x, rgb + 3 * (row + x)); },
          [&](int32_t x) { Pixel(call, f, luma, row + x, rgb + 3 * (row + x)); });
    }
  }
};

// The entry point of each instruction set, with one 32-bit lane for every four bytes of its
// vector; the includer picks among them at run time.
void Run(const Call& call, const Planes& f, const uint8_t* luma, int32_t h, uint8_t* rgb) {
  SelectiveLanes<kVectorBytes / 4>::Run(call, f, luma, h, rgb);
}
