#include "engine/ip/LevelsAndCurves.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/ip/LevelCounts.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/TailSearch.h"
#include "engine/common/BayerSites.h"
#include "engine/common/DemosaicRows.h"

namespace {
constexpr double kInv255 = 0.00392156862745098;
constexpr double kInv65535 = 1.5259021896696422e-05;
constexpr double kPi = 3.141592653589793;

int64_t TruncToInt64(double v) {
  if (!(v == v)) return 0;
  if (v >= 9.0e18) return INT64_C(9000000000000000000);
  if (v <= -9.0e18) return -INT64_C(9000000000000000000);
  return static_cast<int64_t>(v);
}

// Mean level over lo + 1 .. hi - 2 of the summed histograms, or the middle of lo and hi.
int MeanLevel(const Histogram a, const Histogram b, int lo, int hi) {
  uint64_t weighted = 0, count = 0;
  for (int i = std::max(lo + 1, 0); i <= std::min(hi - 2, 255); ++i) {
    uint64_t n = static_cast<uint64_t>(a[i]) + (b ? b[i] : 0u);
    weighted += n * static_cast<uint64_t>(i);
    count += n;
  }
  return count ? static_cast<int>(weighted / count) : (lo + hi) / 2;
}

// Level points index 256-entry curves; a search that found nothing (256) reads the last entry.
inline int CurveIndex(int level) { return level < 0 ? 0 : (level > 255 ? 255 : level); }

double ClampReal(double v, double lo, double hi) {
  if (!(v > lo)) return lo;
  return v > hi ? hi : v;
}
}  // namespace

double SCurve(double r, int32_t degrees) {
  return ClampReal((std::sin((r - 8192) * degrees * kPi / 180 / 16384) + 1) * 8192, 0, 16383);
}

void CountBayerHistogramsReference(const IPContext& ctx, Histogram hR, Histogram hGr, Histogram hGb, Histogram hB) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  const int phase = SupportedPhase(ctx.Info->BayerPhase);
  uint32_t* hist[4] = {hR, hGr, hGb, hB};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) ++hist[SiteAt(phase, y, x)][ctx.Raw[static_cast<size_t>(y) * w + x]];
}

void CountBayerHistograms(const IPContext& ctx, Histogram hR, Histogram hGr, Histogram hGb, Histogram hB) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  const int phase = SupportedPhase(ctx.Info->BayerPhase);
  // Four counts per site, taken in turn from eight samples read at once: a run of equal samples
  // (a flat area) then comes back to a count only every eighth sample, after its last store landed.
  // The counts lie 1 KB + 64 bytes apart: at whole multiples of 4 KB a store to one count would
  // hold up loads from the same place in another.
  constexpr int kParts = 4, kStride = 256 + 16;
  std::vector<uint32_t> counts(4 * kParts * kStride, 0);
  auto part = [&](int site, int k) { return counts.data() + (kParts * site + k) * kStride; };
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = ctx.Raw + static_cast<size_t>(y) * w;
    const BayerSite evenSite = SiteAt(phase, y, 0), oddSite = SiteAt(phase, y, 1);
    uint32_t *e0 = part(evenSite, 0), *e1 = part(evenSite, 1), *e2 = part(evenSite, 2), *e3 = part(evenSite, 3);
    uint32_t *o0 = part(oddSite, 0), *o1 = part(oddSite, 1), *o2 = part(oddSite, 2), *o3 = part(oddSite, 3);
    int32_t x = 0;
    for (; x + 7 < w; x += 8) {
      uint64_t v;
      std::memcpy(&v, row + x, 8);  // little-endian: byte k is sample x + k
      ++e0[v & 0xFF];
      ++o0[(v >> 8) & 0xFF];
      ++e1[(v >> 16) & 0xFF];
      ++o1[(v >> 24) & 0xFF];
      ++e2[(v >> 32) & 0xFF];
      ++o2[(v >> 40) & 0xFF];
      ++e3[(v >> 48) & 0xFF];
      ++o3[v >> 56];
    }
    for (; x + 1 < w; x += 2) {
      ++e0[row[x]];
      ++o0[row[x + 1]];
    }
    if (x < w) ++e0[row[x]];
  }
  uint32_t* hist[4] = {hR, hGr, hGb, hB};
  for (int site = 0; site < 4; ++site) {
    const uint32_t *c0 = part(site, 0), *c1 = part(site, 1), *c2 = part(site, 2), *c3 = part(site, 3);
    for (int v = 0; v < 256; ++v) hist[site][v] += c0[v] + c1[v] + c2[v] + c3[v];
  }
}

namespace {
// The searches on whole histograms, one a site (R, Gr, Gb, B).
struct HistogramSearch {
  const uint32_t* h[4];
  int Low(int site, int64_t c) const { return DarkTailLevel(h[site], c); }
  int High(int site, int64_t d) const { return BrightTailLevel(h[site], d); }
  int Mean(int first, int second, int lo, int hi) const {
    return MeanLevel(h[first], second < 0 ? nullptr : h[second], lo, hi);
  }
};

// `means` false leaves the mid levels out (as zero).
template <class Search>
void FindLevelPointsWith(IPContext& ctx, Search& search, double shadowFraction, double highlightFraction,
                         bool means = true) {
  const double n = static_cast<double>(ctx.Info->Width) * static_cast<double>(ctx.Info->Height);
  const int64_t c = (TruncToInt64(n * shadowFraction) >> 2) + 1;
  const int64_t d = (TruncToInt64(n * highlightFraction) >> 2) - 1;
  int32_t* p = ctx.LevelPoints;
  SearchHalvingTails(c, d, [&](int64_t darkTail, int64_t brightTail) {
    p[kLowR] = search.Low(kSiteR, darkTail);
    p[kLowB] = search.Low(kSiteB, darkTail);
    p[kLowGr] = search.Low(kSiteGr, darkTail);
    p[kLowGb] = search.Low(kSiteGb, darkTail);
    p[kHighR] = search.High(kSiteR, brightTail);
    p[kHighB] = search.High(kSiteB, brightTail);
    p[kHighGr] = search.High(kSiteGr, brightTail);
    p[kHighGb] = search.High(kSiteGb, brightTail);
    return p[kLowR] < p[kHighR] && p[kLowB] < p[kHighB] && p[kLowGr] < p[kHighGr] && p[kLowGb] < p[kHighGb];
  });
  p[kLowG] = (p[kLowGr] + p[kLowGb]) / 2;
  p[kHighG] = (p[kHighGr] + p[kHighGb]) / 2;
  if (!means) {
    p[kMidR] = p[kMidG] = p[kMidB] = 0;
    return;
  }
  p[kMidR] = search.Mean(kSiteR, -1, p[kLowR], p[kHighR]);
  p[kMidG] = search.Mean(kSiteGr, kSiteGb, p[kLowG], p[kHighG]);
  p[kMidB] = search.Mean(kSiteB, -1, p[kLowB], p[kHighB]);
}

// Both searches of the levels step: first with 1% tails (their points left in `first`; the step
// uses no mid level of it), then with the frame's ratios (in ctx.LevelPoints).
template <class Search>
void BothLevelSearches(IPContext& ctx, Search& search, int32_t (&first)[kLevelPointCount]) {
  FindLevelPointsWith(ctx, search, 0.01, 0.01, false);
  std::memcpy(first, ctx.LevelPoints, sizeof first);
  FindLevelPointsWith(ctx, search, ctx.PH_ShadowRatio, ctx.PH_HighlightRatio);
}

uint64_t Samples(const SiteCounts (&sites)[4], const uint16_t (&buckets)[4]) {
  uint64_t n = 0;
  for (int s = 0; s < 4; ++s)
    for (int b = 0; b < 16; ++b)
      if ((buckets[s] >> b) & 1) n += sites[s].bucket[b];
  return n;
}
}  // namespace

void FindLevelPoints(IPContext& ctx, const Histogram hR, const Histogram hGr, const Histogram hGb,
                     const Histogram hB, double shadowFraction, double highlightFraction) {
  HistogramSearch search{{hR, hGr, hGb, hB}};
  FindLevelPointsWith(ctx, search, shadowFraction, highlightFraction);
}

void FrameLevelPointsReference(IPContext& ctx, int32_t (&first)[kLevelPointCount]) {
  Histogram h[4] = {};
  CountBayerHistograms(ctx, h[0], h[1], h[2], h[3]);
  HistogramSearch search{{h[0], h[1], h[2], h[3]}};
  BothLevelSearches(ctx, search, first);
}

void FrameLevelPoints(IPContext& ctx, int32_t (&first)[kLevelPointCount]) {
  // Buckets first, with the exact counts of those the last frame's searches read (the next frame
  // of a stream mostly needs the same); then the exact counts of the buckets the searches land in
  // besides, as long as that is a small part of the frame (a search may land elsewhere once it
  // sees exact counts: a few rounds). Which buckets are exact changes only the work, never a level.
  thread_local uint16_t lastRead[4] = {};
  SiteCounts sites[4];
  if (CountBuckets(ctx, sites, lastRead)) {
    const uint64_t frame = static_cast<uint64_t>(ctx.Info->Width) * static_cast<uint64_t>(ctx.Info->Height);
    for (int round = 0; round < 4; ++round) {
      LevelSearch search(sites);
      BothLevelSearches(ctx, search, first);
      uint16_t wanted[4];
      bool done = true;
      for (int s = 0; s < 4; ++s) {
        wanted[s] = static_cast<uint16_t>(search.read[s] | search.missing[s]);
        done &= search.missing[s] == 0;
      }
      if (done) {
        std::copy(search.read, search.read + 4, lastRead);
        return;
      }
      if (Samples(sites, wanted) > frame / 4) break;
      CountBucketLevels(ctx, sites, wanted);
    }
  }
  std::fill(lastRead, lastRead + 4, uint16_t{0});
  FrameLevelPointsReference(ctx, first);
}

void BuildIdentityCurves(const IPContext&, ChannelCurve cR, ChannelCurve cGr, ChannelCurve cGb, ChannelCurve cB) {
  for (int i = 0; i < 256; ++i) {
    const uint16_t v = static_cast<uint16_t>(i * 16383 / 255);
    cR[i] = cGr[i] = cGb[i] = cB[i] = v;
  }
}

namespace {
// The gamma of every level above black, v = level / 255, for the settings of `ctx`. The powers
// depend on the settings alone: they are worked out once and kept while the settings stay the same.
const double* GammaValues(const IPContext& ctx) {
  struct Table {
    bool filled = false;
    double settings[6];
    double y[256];
  };
  thread_local Table last;
  const double settings[6] = {ctx.PH_MonitorGamma, ctx.PH_MLL, ctx.PH_LLS, ctx.PH_GS, ctx.PH_GO, ctx.PH_Gamma};
  // Settings equal bit for bit give the same powers bit for bit.
  if (last.filled && std::memcmp(settings, last.settings, sizeof settings) == 0) return last.y;
  last.filled = true;
  std::memcpy(last.settings, settings, sizeof settings);
  last.y[0] = 0;
  for (int j = 1; j < 256; ++j) {
    const double v = j * kInv255;
    if (ctx.PH_MonitorGamma > 0) {
      const double u = v <= ctx.PH_MLL ? v * ctx.PH_LLS : ctx.PH_GS * std::pow(v, 0.45) - ctx.PH_GO;
      last.y[j] = std::pow(u, ctx.PH_MonitorGamma);
    } else {
      last.y[j] = std::pow(v, ctx.PH_Gamma);
    }
  }
  return last.y;
}
}  // namespace

void BuildChannelCurves(const IPContext& ctx, ChannelCurve cR, ChannelCurve cGr, ChannelCurve cGb, ChannelCurve cB) {
  const int32_t* p = ctx.LevelPoints;
  double off = TruncToInt(ctx.PH_Brightness * 64);
  const int bR = ctx.BlackLevels[0], bGr = ctx.BlackLevels[1], bGb = ctx.BlackLevels[2], bB = ctx.BlackLevels[3];
  const int bG = (bGr + bGb) / 2;
  const int dR = std::max(p[kHighR] - bR, 0), dG = std::max(p[kHighG] - bG, 0), dB = std::max(p[kHighB] - bB, 0);
  const int lR = std::max(p[kLowR] - bR, 0), lG = std::max(p[kLowG] - bG, 0), lB = std::max(p[kLowB] - bB, 0);

  const int hiY = TruncToInt(0.11 * dB + 0.59 * dG + 0.3 * dR);
  const double m = 255 * std::pow(ctx.PH_MinACELight * kInv255, 2.2);
  const int hi = hiY > m ? hiY : TruncToInt(m);
  const int lo = TruncToInt(0.11 * lB + 0.59 * lG + 0.3 * lR);

  int lift;
  double gain;
  if (ctx.FrameMeanValue < ctx.PH_LowLight) {
    lift = std::min(lo, 25);
    gain = std::min(255.0 / (static_cast<double>(hi) - lift), 1.6);
  } else if (static_cast<int64_t>(hi) - lo <= 40) {
    lift = 0;
    gain = 1.0;
  } else {
    lift = std::min(lo, 40);
    gain = std::min(255.0 / (static_cast<double>(hi) - lift), ctx.PH_GMNSG);
  }
  off = off - 64.0 * lift;
  const double k = ctx.PH_Contrast * gain;

  uint16_t* curves[4] = {cR, cGr, cGb, cB};
  const int black[4] = {bR, bGr, bGb, bB};
  const double* tone = GammaValues(ctx);
  // The curves depend on these alone; frames of a steady scene keep them from call to call, so
  // the last ones are kept (the S-curve costs a sine per entry).
  struct Key {
    double off, k, tone[6];
    int32_t black[4], degrees;
  };
  struct Last {
    bool filled = false;
    Key key;
    uint16_t curves[4][256];
  };
  thread_local Last last;
  Key key;
  std::memset(&key, 0, sizeof key);  // the padding too: keys are compared as bytes
  key.off = off;
  key.k = k;
  const double toneSettings[6] = {ctx.PH_MonitorGamma, ctx.PH_MLL, ctx.PH_LLS, ctx.PH_GS, ctx.PH_GO, ctx.PH_Gamma};
  std::memcpy(key.tone, toneSettings, sizeof key.tone);
  std::memcpy(key.black, black, sizeof key.black);
  key.degrees = ctx.PH_SDegree;
  if (!last.filled || std::memcmp(&key, &last.key, sizeof key) != 0) {
    for (int s = 0; s < 4; ++s) {
      for (int i = 0; i < 256; ++i) {
        if (i <= black[s]) {
          last.curves[s][i] = 0;
          continue;
        }
        const double y = tone[i - black[s]];
        double r = ClampReal(off + k * (16383 * y - off), 0, 16383);
        if (ctx.PH_SDegree > 0) r = SCurve(r, ctx.PH_SDegree);
        last.curves[s][i] = static_cast<uint16_t>(r);
      }
    }
    std::memcpy(&last.key, &key, sizeof key);
    last.filled = true;
  }
  for (int s = 0; s < 4; ++s) std::memcpy(curves[s], last.curves[s], sizeof last.curves[s]);
}

void ApplyChannelCurvesReference(IPContext& ctx, const ChannelCurve cR, const ChannelCurve cGr,
                                 const ChannelCurve cGb, const ChannelCurve cB) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  const int phase = SupportedPhase(ctx.Info->BayerPhase);
  const uint16_t* curves[4] = {cR, cGr, cGb, cB};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      ctx.WorkPlane[i] = curves[SiteAt(phase, y, x)][ctx.Raw[i]];
    }
}

namespace {
// Sixty-four samples at a time while whole blocks fit; returns the first column not done. Each
// curve is looked up as its low and high bytes, each 256-byte half-table in two 128-byte permutes
// chosen by the sample's top bit; odd columns take the odd site's curve.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int32_t CurveRowAvx512(const uint8_t* src, uint16_t* dst,
                                                                                  int32_t w, const uint8_t* planes) {
  // planes: even low, even high, odd low, odd high bytes, 256 each.
  __m512i t[16];
  for (int k = 0; k < 16; ++k) t[k] = _mm512_loadu_si512(planes + 64 * k);
  const __mmask64 oddLanes = 0xAAAAAAAAAAAAAAAAull;
  const __m512i lowHalves = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
  const __m512i highHalves = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
  int32_t x = 0;
  for (; x + 64 <= w; x += 64) {
    const __m512i idx = _mm512_loadu_si512(src + x);
    const __mmask64 top = _mm512_movepi8_mask(idx);
    __m512i byte[2];
    for (int half = 0; half < 2; ++half) {
      const __m512i* e = t + 4 * half;
      const __m512i* o = t + 8 + 4 * half;
      __m512i v = _mm512_permutex2var_epi8(e[0], idx, e[1]);
      v = _mm512_mask_mov_epi8(v, top, _mm512_permutex2var_epi8(e[2], idx, e[3]));
      v = _mm512_mask_mov_epi8(v, oddLanes & ~top, _mm512_permutex2var_epi8(o[0], idx, o[1]));
      byte[half] = _mm512_mask_mov_epi8(v, oddLanes & top, _mm512_permutex2var_epi8(o[2], idx, o[3]));
    }
    // Words in 128-bit lanes: lo holds samples 0-7, 16-23, 32-39, 48-55; hi the others.
    const __m512i lo = _mm512_unpacklo_epi8(byte[0], byte[1]), hi = _mm512_unpackhi_epi8(byte[0], byte[1]);
    _mm512_storeu_si512(dst + x, _mm512_permutex2var_epi64(lo, lowHalves, hi));
    _mm512_storeu_si512(dst + x + 32, _mm512_permutex2var_epi64(lo, highHalves, hi));
  }
  return x;
}

// Byte 2j of a word vector takes the low byte of sample j (first operand), byte 2j + 1 its high
// byte (second operand); the second vector holds samples 32-63.
struct WordOrder {
  uint8_t bytes[2][64];
};
constexpr WordOrder MakeWordOrder() {
  WordOrder o{};
  for (int half = 0; half < 2; ++half)
    for (int j = 0; j < 32; ++j) {
      o.bytes[half][2 * j] = static_cast<uint8_t>(32 * half + j);
      o.bytes[half][2 * j + 1] = static_cast<uint8_t>(64 + 32 * half + j);
    }
  return o;
}
alignas(64) constexpr WordOrder kWordOrder = MakeWordOrder();

// One curve for every site (the levels step gives all four the same black level): half the
// permutes of the form above. planes: low bytes, then high bytes, 256 each.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int32_t OneCurveRowAvx512(const uint8_t* src, uint16_t* dst,
                                                                                     int32_t w, const uint8_t* planes) {
  __m512i t[8];
  for (int k = 0; k < 8; ++k) t[k] = _mm512_loadu_si512(planes + 64 * k);
  const __m512i first = _mm512_load_si512(kWordOrder.bytes[0]), second = _mm512_load_si512(kWordOrder.bytes[1]);
  int32_t x = 0;
  for (; x + 64 <= w; x += 64) {
    const __m512i idx = _mm512_loadu_si512(src + x);
    const __mmask64 top = _mm512_movepi8_mask(idx);
    const __m512i lo = _mm512_mask_mov_epi8(_mm512_permutex2var_epi8(t[0], idx, t[1]), top,
                                            _mm512_permutex2var_epi8(t[2], idx, t[3]));
    const __m512i hi = _mm512_mask_mov_epi8(_mm512_permutex2var_epi8(t[4], idx, t[5]), top,
                                            _mm512_permutex2var_epi8(t[6], idx, t[7]));
    _mm512_storeu_si512(dst + x, _mm512_permutex2var_epi8(lo, first, hi));
    _mm512_storeu_si512(dst + x + 32, _mm512_permutex2var_epi8(lo, second, hi));
  }
  if (x < w) {  // the last part block: only its samples are read and written
    const __mmask64 lanes = (__mmask64{1} << (w - x)) - 1;
    const __m512i idx = _mm512_maskz_loadu_epi8(lanes, src + x);
    const __mmask64 top = _mm512_movepi8_mask(idx);
    const __m512i lo = _mm512_mask_mov_epi8(_mm512_permutex2var_epi8(t[0], idx, t[1]), top,
                                            _mm512_permutex2var_epi8(t[2], idx, t[3]));
    const __m512i hi = _mm512_mask_mov_epi8(_mm512_permutex2var_epi8(t[4], idx, t[5]), top,
                                            _mm512_permutex2var_epi8(t[6], idx, t[7]));
    _mm512_mask_storeu_epi16(dst + x, static_cast<__mmask32>(lanes), _mm512_permutex2var_epi8(lo, first, hi));
    _mm512_mask_storeu_epi16(dst + x + 32, static_cast<__mmask32>(lanes >> 32),
                             _mm512_permutex2var_epi8(lo, second, hi));
    x = w;
  }
  return x;
}

// Sixteen samples at a time while whole blocks fit, each looked up by a gather from its site's
// 32-bit entries (odd columns 256 entries on); returns the first column not done.
__attribute__((target("avx2"))) int32_t CurveRowGathered(const uint8_t* src, uint16_t* dst, int32_t w,
                                                          const uint32_t* entries) {
  const __m256i oddSite = _mm256_setr_epi32(0, 256, 0, 256, 0, 256, 0, 256);
  const int* table = reinterpret_cast<const int*>(entries);
  int32_t x = 0;
  for (; x + 16 <= w; x += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    const __m256i first = _mm256_add_epi32(_mm256_cvtepu8_epi32(bytes), oddSite);
    const __m256i second = _mm256_add_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(bytes, 8)), oddSite);
    // Entries are at most 16 bits: the unsigned pack keeps them; it interleaves the halves.
    const __m256i words = _mm256_packus_epi32(_mm256_i32gather_epi32(table, first, 4),
                                              _mm256_i32gather_epi32(table, second, 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_permute4x64_epi64(words, 0xD8));
  }
  return x;
}

// Eight samples read at once, four results stored at once: the loads and stores per sample drop to
// about one table read.
inline void CurveEight(const uint8_t* src, uint16_t* dst, const uint16_t* even, const uint16_t* odd) {
  uint64_t v;
  std::memcpy(&v, src, 8);
  const uint64_t lo = uint64_t(even[v & 0xFF]) | uint64_t(odd[(v >> 8) & 0xFF]) << 16 |
                      uint64_t(even[(v >> 16) & 0xFF]) << 32 | uint64_t(odd[(v >> 24) & 0xFF]) << 48;
  const uint64_t hi = uint64_t(even[(v >> 32) & 0xFF]) | uint64_t(odd[(v >> 40) & 0xFF]) << 16 |
                      uint64_t(even[(v >> 48) & 0xFF]) << 32 | uint64_t(odd[v >> 56]) << 48;
  std::memcpy(dst, &lo, 8);
  std::memcpy(dst + 4, &hi, 8);
}

// Forty-eight samples at a time through one curve: thirty-two by byte shuffles, which keep the
// vector units busy, and sixteen by plain lookups, which keep the load ports busy; together they
// take less time than either alone (or than gathers). Returns the first column not done.
//
// A shuffle of piece k of the lower half takes every sample below 16 (k + 1) and none from 128 up;
// the exclusive or of pieces k..7 is the entry of a sample of block k, so piece k holds the
// difference of blocks k and k + 1. The upper half (the samples' top bit flipped) likewise.
__attribute__((target("avx2"))) int32_t OneCurveRowShuffled(const uint8_t* src, uint16_t* dst, int32_t w,
                                                             const CurvePieces& pieces, const uint16_t* curve) {
  const __m256i clampTo = _mm256_set1_epi8(static_cast<char>(0x8F)), start = _mm256_set1_epi8(0x70);
  const __m256i topBit = _mm256_set1_epi8(static_cast<char>(0x80)), sixteen = _mm256_set1_epi8(16);
  const __m256i* low = reinterpret_cast<const __m256i*>(pieces.low);
  const __m256i* high = reinterpret_cast<const __m256i*>(pieces.high);
  int32_t x = 0;
  for (; x + 48 <= w; x += 48) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
    // Lower half: v + 0x70 - 16 k has its top bit clear for blocks 0..k; upper half alike.
    __m256i a = _mm256_add_epi8(_mm256_min_epu8(v, clampTo), start);
    __m256i b = _mm256_add_epi8(_mm256_min_epu8(_mm256_xor_si256(v, topBit), clampTo), start);
    __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
      lo = _mm256_xor_si256(lo, _mm256_shuffle_epi8(_mm256_load_si256(low + k), a));
      hi = _mm256_xor_si256(hi, _mm256_shuffle_epi8(_mm256_load_si256(high + k), a));
      lo = _mm256_xor_si256(lo, _mm256_shuffle_epi8(_mm256_load_si256(low + 8 + k), b));
      hi = _mm256_xor_si256(hi, _mm256_shuffle_epi8(_mm256_load_si256(high + 8 + k), b));
      // Kept in this order: regrouped, the exclusive ors wait on every shuffle at once, which
      // spills them to the stack.
      asm("" : "+x"(lo), "+x"(hi));
      a = _mm256_sub_epi8(a, sixteen);
      b = _mm256_sub_epi8(b, sixteen);
      asm("" : "+x"(a), "+x"(b));
    }
    const __m256i first = _mm256_unpacklo_epi8(lo, hi), second = _mm256_unpackhi_epi8(lo, hi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x + 16), _mm256_permute2x128_si256(first, second, 0x31));
    CurveEight(src + x + 32, dst + x + 32, curve, curve);
    CurveEight(src + x + 40, dst + x + 40, curve, curve);
  }
  return x;
}

void MakeCurvePieces(const ChannelCurve c, CurvePieces& pieces) {
  for (int b = 0; b < 16; ++b)
    for (int j = 0; j < 16; ++j) {
      uint16_t v = c[16 * b + j];
      if ((b & 7) != 7) v ^= c[16 * (b + 1) + j];
      pieces.low[b][j] = pieces.low[b][16 + j] = static_cast<uint8_t>(v);
      pieces.high[b][j] = pieces.high[b][16 + j] = static_cast<uint8_t>(v >> 8);
    }
}

bool SameCurve(const ChannelCurve a, const ChannelCurve b) { return std::memcmp(a, b, 256 * sizeof a[0]) == 0; }
}  // namespace

CurveRowMapper::CurveRowMapper(IPContext& ctx, const ChannelCurve cR, const ChannelCurve cGr, const ChannelCurve cGb,
                               const ChannelCurve cB)
    : raw_(ctx.Raw), plane_(ctx.WorkPlane), w_(ctx.Info->Width), phase_(SupportedPhase(ctx.Info->BayerPhase)) {
  const uint16_t* given[4] = {cR, cGr, cGb, cB};
  for (int s = 0; s < 4; ++s) std::memcpy(curves_[s], given[s], sizeof curves_[s]);
  wide_ = HasAvx512Vbmi() && w_ >= 64;
  const bool oneCurve = SameCurve(cR, cGr) && SameCurve(cR, cGb) && SameCurve(cR, cB);
  alike_ = wide_ && oneCurve;
  shuffled_ = !wide_ && oneCurve && HasAvx2() && w_ >= 48;
  gathered_ = !wide_ && !shuffled_ && HasAvx2() && w_ >= 16;
  if (shuffled_) MakeCurvePieces(cR, pieces_);
  if (gathered_)
    for (int r = 0; r < 2; ++r)
      for (int side = 0; side < 2; ++side) {
        const uint16_t* c = curves_[SiteAt(phase_, r, side)];
        for (int i = 0; i < 256; ++i) entries_[r][256 * side + i] = c[i];
      }
  // The two row kinds' curves split into byte planes for the wide forms.
  if (alike_)
    for (int i = 0; i < 256; ++i) {
      planes_[0][i] = static_cast<uint8_t>(cR[i]);
      planes_[0][256 + i] = static_cast<uint8_t>(cR[i] >> 8);
    }
  else if (wide_)
    for (int r = 0; r < 2; ++r)
      for (int side = 0; side < 2; ++side) {
        const uint16_t* c = curves_[SiteAt(phase_, r, side)];
        for (int i = 0; i < 256; ++i) {
          planes_[r][512 * side + i] = static_cast<uint8_t>(c[i]);
          planes_[r][512 * side + 256 + i] = static_cast<uint8_t>(c[i] >> 8);
        }
      }
}

void CurveRowMapper::MapRows(int32_t y0, int32_t y1) {
  if (y1 > y0) MapRowsInto(y0, y1 - y0, plane_ + static_cast<size_t>(y0) * w_);
}

void CurveRowMapper::MapRowsInto(int32_t y0, int32_t n, uint16_t* rows) {
  if (n <= 0) return;
  // One curve for every site: the run of rows is one run of samples, with at most one part block.
  if ((alike_ || shuffled_) && static_cast<int64_t>(n) * w_ <= INT32_MAX) {
    const uint8_t* src = raw_ + static_cast<size_t>(y0) * w_;
    const int32_t count = n * w_;
    int32_t x = alike_ ? OneCurveRowAvx512(src, rows, count, planes_[0])
                       : OneCurveRowShuffled(src, rows, count, pieces_, curves_[0]);
    for (; x + 7 < count; x += 8) CurveEight(src + x, rows + x, curves_[0], curves_[0]);
    for (; x < count; ++x) rows[x] = curves_[0][src[x]];
    return;
  }
  for (int32_t i = 0; i < n; ++i) MapRow(y0 + i, rows + static_cast<size_t>(i) * w_);
}

void CurveRowMapper::MapRow(int32_t y, uint16_t* dst) {
  const int32_t w = w_;
  {
    const uint8_t* src = raw_ + static_cast<size_t>(y) * w;
    const uint16_t* even = curves_[SiteAt(phase_, y, 0)];
    const uint16_t* odd = curves_[SiteAt(phase_, y, 1)];
    int32_t x = alike_      ? OneCurveRowAvx512(src, dst, w, planes_[0])
                : wide_     ? CurveRowAvx512(src, dst, w, planes_[y & 1])
                : shuffled_ ? OneCurveRowShuffled(src, dst, w, pieces_, even)
                : gathered_ ? CurveRowGathered(src, dst, w, entries_[y & 1])
                            : 0;
    for (; x + 7 < w; x += 8) CurveEight(src + x, dst + x, even, odd);
    for (; x + 1 < w; x += 2) {
      dst[x] = even[src[x]];
      dst[x + 1] = odd[src[x + 1]];
    }
    if (x < w) dst[x] = even[src[x]];
  }
}

void ApplyChannelCurves(IPContext& ctx, const ChannelCurve cR, const ChannelCurve cGr, const ChannelCurve cGb,
                        const ChannelCurve cB) {
  CurveRowMapper(ctx, cR, cGr, cGb, cB).MapRows(0, ctx.Info->Height);
}

namespace {
// The byte curve of the summed channel curves, kept from the last call while its inputs stay the
// same (it costs a power per entry).
void LevelsCurveOf(IPContext& ctx, const ChannelCurve cR, const ChannelCurve cGr, const ChannelCurve cGb,
                   const ChannelCurve cB) {
  struct Last {
    bool filled = false;
    double preGamma;
    uint16_t curves[4][256];
    uint8_t levels[256];
  };
  thread_local Last last;
  const uint16_t* curves[4] = {cR, cGr, cGb, cB};
  bool same = last.filled && std::memcmp(&last.preGamma, &ctx.PH_PreGamma, sizeof last.preGamma) == 0;
  for (int s = 0; s < 4 && same; ++s) same = std::memcmp(last.curves[s], curves[s], sizeof last.curves[s]) == 0;
  if (!same) {
    for (int i = 0; i < 256; ++i) {
      const double sum = static_cast<double>(cR[i]) + cGr[i] + cGb[i] + cB[i];
      last.levels[i] = static_cast<uint8_t>(TruncToInt(255 * std::pow(sum * kInv65535, ctx.PH_PreGamma)) & 0xFF);
    }
    for (int s = 0; s < 4; ++s) std::memcpy(last.curves[s], curves[s], sizeof last.curves[s]);
    last.preGamma = ctx.PH_PreGamma;
    last.filled = true;
  }
  std::memcpy(ctx.LevelsCurve, last.levels, sizeof last.levels);
}
}  // namespace

void LevelsAndCurves(IPContext& ctx) {
  SiteCurves curves;
  LevelsAndCurves(ctx, curves);
  ApplyChannelCurves(ctx, curves.c[0], curves.c[1], curves.c[2], curves.c[3]);
}

void LevelsAndCurves(IPContext& ctx, SiteCurves& curves) {
  uint16_t *cR = curves.c[0], *cGr = curves.c[1], *cGb = curves.c[2], *cB = curves.c[3];
  int32_t first[kLevelPointCount];
  FrameLevelPoints(ctx, first);
  const int32_t* p = ctx.LevelPoints;
  const int highR1 = first[kHighR], highG1 = first[kHighG], highB1 = first[kHighB];
  const int lowR1 = first[kLowR], lowG1 = first[kLowG], lowB1 = first[kLowB];

  const int f = std::min({p[kMidR], p[kMidG], p[kMidB]});
  const int l = std::min({p[kLowR], p[kLowG], p[kLowB]});

  double a = f - 255 * std::pow(0.5, 1 / (ctx.PH_PreGamma * ctx.PH_Gamma));
  if (a < 0) a = 0;
  if (a > l) a = l;
  ctx.RgbBlackLevel = 0;
  const int32_t black = TruncToInt(a);
  for (int32_t& b : ctx.BlackLevels) b = black;

  if ((ctx.DebugFlags & kDebugIdentityCurves) || (ctx.PH_SensorCorrection & (0x100000u | 0x4000u)) ||
      ctx.PH_Gamma_Priority != 0) {
    BuildIdentityCurves(ctx, cR, cGr, cGb, cB);
  } else if (ctx.PH_PreGamma >= 1.0) {
    BuildChannelCurves(ctx, cR, cGr, cGb, cB);
  } else if (f > ctx.PH_MidTone) {
    BuildIdentityCurves(ctx, cR, cGr, cGb, cB);
  } else {
    ctx.PH_MonitorGamma = 0;
    ctx.PH_Gamma = std::log(0.5) / std::log(f * kInv255 + 0.001);
    if (ctx.PH_Gamma < 0.7) ctx.PH_Gamma = 0.7;
    ctx.PH_SmoothSigma = ctx.PH_SmoothSigma / ctx.PH_Gamma;
    BuildChannelCurves(ctx, cR, cGr, cGb, cB);
  }

  LevelsCurveOf(ctx, cR, cGr, cGb, cB);

  const int rHi = cR[CurveIndex(highR1)] >> 6, gHi = cGb[CurveIndex(highG1)] >> 6, bHi = cB[CurveIndex(highB1)] >> 6;
  const int rLo = cR[CurveIndex(lowR1)] >> 6, gLo = cGb[CurveIndex(lowG1)] >> 6, bLo = cB[CurveIndex(lowB1)] >> 6;

  int32_t* q = ctx.LevelPoints;
  const int highGb = q[kHighGb], lowGb = q[kLowGb];
  q[kHighR] = cR[CurveIndex(q[kHighR])] >> 6;
  q[kHighG] = cGb[CurveIndex(highGb)] >> 6;
  q[kHighB] = cB[CurveIndex(q[kHighB])] >> 6;
  q[kLowR] = cR[CurveIndex(q[kLowR])] >> 6;
  q[kLowG] = cGb[CurveIndex(lowGb)] >> 6;
  q[kLowB] = cB[CurveIndex(q[kLowB])] >> 6;

  auto spread = [](int r, int g, int b) { return (r - g) * (r - g) + (r - b) * (r - b) + (g - b) * (g - b); };
  ctx.NearGray = (spread(rHi, gHi, bHi) < ctx.PH_MinPureColor && spread(rLo, gLo, bLo) < ctx.PH_MinPureColor) ? 1 : 0;

  const double x = ctx.PH_NormalizeNarrowHistoRange * 256;
  if (rHi - rLo < x && gHi - gLo < x && bHi - bLo < x) {
    ctx.NarrowHistogram = 1;
    ctx.PH_CI_NR = 1;
    ctx.PH_BAR_INTERPOLATE = 2;
    ctx.PH_CI_R = 16777216;
  } else {
    ctx.NarrowHistogram = 0;
  }
}
