/*
 * Adjusts the levels of the raw Bayer frame and of the B, G, R image in place. The automatic raw
 * routines share one path: a histogram of block means gives a dark and a bright clip point, the
 * blocks beyond them give mean values by site, and the gains and offsets derived from these are
 * left in the context for ApplyChannelGainsRaw. The green-cast correction measures the image and
 * falls back on the raw black level when the cast is absent. The contrast stretch also updates
 * context values, so it must run once per frame's set of level points.
 */
#include "engine/ip/colour/ChannelLevels.h"

#include <cstring>

#include "engine/common/ByteTable.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/TailSearch.h"
#include "engine/ip/colour/RawBlocks.h"

void ApplyChannelGainsRaw(IPContext& ctx) {
  if (!IsBayerPhase(ctx.Info->BayerPhase)) return;
  uint8_t table[4][256];
  const double gains[4] = {ctx.PH_R_Gain, ctx.PH_G_Gain, ctx.PH_G_Gain, ctx.PH_B_Gain};
  const int32_t offsets[4] = {ctx.PH_R_OFfset, ctx.PH_G_Offset, ctx.PH_G_Offset, ctx.PH_B_Offset};
  // Tables are in site order R, Gr, Gb, B, the greens sharing gain and offset. The offset is added
  // after the gain, so it counts in output levels.
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < 256; ++i) table[s][i] = ClampToByte(offsets[s] + gains[s] * i);
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  const int phase = ctx.Info->BayerPhase;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = ctx.Raw + static_cast<size_t>(y) * w;
    // Row parity picks a pair of sites and column parity one of the two, so a row needs just two
    // tables: y = 3 uses entries 2 and 3 of the phase.
    const uint8_t* even = table[kPhaseSites[phase][(y & 1) << 1]];
    const uint8_t* odd = table[kPhaseSites[phase][((y & 1) << 1) | 1]];
    int32_t x = 0;
    for (; x + 1 < w; x += 2) {
      row[x] = even[row[x]];
      row[x + 1] = odd[row[x + 1]];
    }
    if (x < w) row[x] = even[row[x]];
  }
}

BlockHistogram BlockMeanHistogram(const IPContext& ctx) {
  BlockHistogram h;
  std::memset(h.count, 0, sizeof h.count);
  const RawBlocks blocks(ctx);
  for (int32_t by = 0; by < blocks.Rows(); ++by)
    for (int32_t bx = 0; bx < blocks.Cols(); ++bx) {
      const BlockSamples b = blocks.Read(ctx.Raw, by, bx);
      ++h.count[(b.s[0] + b.s[1] + b.s[2] + b.s[3]) >> 2];
    }
  return h;
}

ClipPoints HistogramClipPoints(const IPContext& ctx, const BlockHistogram& h, double darkFraction,
                               double brightFraction) {
  const double n = double(ctx.Info->Width) * double(ctx.Info->Height);
  // The fractions refer to pixels but the histogram counts blocks of four samples, hence the
  // shift; the 1 keeps a tail from being empty. For 1000 x 1000 pixels and 0.01 this is 10000 >>
  // 2, plus 1, or 2501 blocks.
  const int64_t d = (int64_t(TruncToInt(n * brightFraction)) >> 2) + 1;
  const int64_t e = (int64_t(TruncToInt(n * darkFraction)) >> 2) + 1;
  ClipPoints p{0, 0};
  // The callback accepts a pair of tails once the bright level lies above the dark one. p keeps
  // the levels of the last call, accepted or not, so callers check the distance themselves.
  SearchHalvingTails(e, d, [&](int64_t darkTail, int64_t brightTail) {
    p.dark = DarkTailLevel(h.count, darkTail) & 0xFF;
    p.bright = BrightTailLevel(h.count, brightTail);
    return p.bright > p.dark;
  });
  return p;
}

ChannelMeans DarkBrightChannelMeans(const IPContext& ctx, int32_t dark, int32_t bright) {
  uint64_t darkSum[4] = {0, 0, 0, 0}, brightSum[4] = {0, 0, 0, 0};
  uint64_t darkBlocks = 0, brightBlocks = 0;
  const RawBlocks blocks(ctx);
  for (int32_t by = 0; by < blocks.Rows(); ++by)
    for (int32_t bx = 0; bx < blocks.Cols(); ++bx) {
      const BlockSamples b = blocks.Read(ctx.Raw, by, bx);
      const int32_t m = (b.s[0] + b.s[1] + b.s[2] + b.s[3]) >> 2;
      if (m <= dark) {
        ++darkBlocks;
        for (int k = 0; k < 4; ++k) darkSum[k] += uint64_t(b.s[k]);
      } else if (m >= bright) {
        ++brightBlocks;
        for (int k = 0; k < 4; ++k) brightSum[k] += uint64_t(b.s[k]);
      }
    }
  ChannelMeans c;
  for (int k = 0; k < 4; ++k) {
    // A side without blocks takes the end of the range, which stands for no clipping.
    c.dark[k] = darkBlocks ? int32_t(darkSum[k] / darkBlocks) : 0;
    c.bright[k] = brightBlocks ? int32_t(brightSum[k] / brightBlocks) : 255;
  }
  return c;
}

void AutoBlackLevelRaw(IPContext& ctx) {
  const BlockHistogram h = BlockMeanHistogram(ctx);
  const ClipPoints p = HistogramClipPoints(ctx, h, 0.01, 0.01);
  if (p.bright - p.dark < 50) return;
  const ChannelMeans m = DarkBrightChannelMeans(ctx, p.dark, p.bright);
  // The lowest dark mean, the greens averaged, less a margin of 4, limits the black level along
  // with PH_AutoOB. Dark means R 20, Gr 18, Gb 21, B 24 give 16, 15 and 20, so f is 15.
  int32_t f = m.dark[kSiteR] - 4;
  const int32_t g = ((m.dark[kSiteGr] + m.dark[kSiteGb]) >> 1) - 4;
  if (g < f) f = g;
  if (m.dark[kSiteB] - 4 < f) f = m.dark[kSiteB] - 4;
  int32_t k = f < ctx.PH_AutoOB ? f : ctx.PH_AutoOB;
  // At 0 the gain becomes 1 and the offset 0. With k = 15 the gain is 255 / 240 = 1.0625 and the
  // offset -16, so level 15 lands at about 0 and 255 stays near 255.
  if (k <= 0) k = 0;
  const double q = 255.0 / (255 - k);  // k is at most 251: the dark means are bytes
  const int32_t o = -TruncToInt(q * k + 0.5);
  ctx.PH_R_Gain = ctx.PH_G_Gain = ctx.PH_B_Gain = q;
  ctx.PH_R_OFfset = ctx.PH_G_Offset = ctx.PH_B_Offset = o;
  ApplyChannelGainsRaw(ctx);
}

void AutoLevelsRaw(IPContext& ctx) {
  const BlockHistogram h = BlockMeanHistogram(ctx);
  const ClipPoints p = HistogramClipPoints(ctx, h, ctx.PH_ShadowRatio, ctx.PH_HighlightRatio);
  if (p.bright - p.dark < 50) return;
  ChannelMeans m = DarkBrightChannelMeans(ctx, p.dark, p.bright);
  // R and B are stretched from their dark level alone; of the bright means, that of Gb still
  // counts, in the green divisor.
  m.bright[kSiteR] = m.bright[kSiteGr] = m.bright[kSiteB] = 255;
  if (m.bright[kSiteGb] <= 25) m.bright[kSiteGb] = 25;
  for (int k = 0; k < 4; ++k)
    if (m.dark[k] >= ctx.PH_AutoOB) m.dark[k] = ctx.PH_AutoOB & 0xFF;
  const int32_t rDiv = 255 - m.dark[kSiteR], bDiv = 255 - m.dark[kSiteB];
  const int32_t gDiv = (m.bright[kSiteGr] - m.dark[kSiteGr]) + (m.bright[kSiteGb] - m.dark[kSiteGb]);
  // A dark level of 255 (or greens without range) leaves no gain to compute: the frame stays.
  if (rDiv <= 0 || bDiv <= 0 || gDiv <= 0) return;
  // Gain and offset together take the dark level to about 0 and keep 255 near 255: a red dark
  // level of 15 gives 1.0625 and -15.
  ctx.PH_R_Gain = 255.0 / rDiv;
  ctx.PH_G_Gain = 511.0 / gDiv;
  ctx.PH_B_Gain = 255.0 / bDiv;
  ctx.PH_R_OFfset = TruncToInt(-(m.dark[kSiteR] * ctx.PH_R_Gain));
  ctx.PH_G_Offset = TruncToInt((m.dark[kSiteGr] + m.dark[kSiteGb]) * ctx.PH_G_Gain * -0.5);
  ctx.PH_B_Offset = TruncToInt(-(m.dark[kSiteB] * ctx.PH_B_Gain));
  ApplyChannelGainsRaw(ctx);
}

void GreenCastCorrection(IPContext& ctx) {
  const size_t n = static_cast<size_t>(ctx.Info->Width) * static_cast<size_t>(ctx.Info->Height);
  uint8_t* px = ctx.Rgb;
  uint64_t sb = 0, sg = 0, sr = 0;
  uint64_t hist[256] = {0};
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = px + i * 3;
    sb += p[0];
    sg += p[1];
    sr += p[2];
    ++hist[(p[0] + p[1] + p[2]) / 3];
  }
  // Written as a negation so that a black image, whose ratios are NaN, also takes the fallback.
  // The fallback changes the raw frame, not the image measured here.
  if (!(double(sg) / double(sr) > 2 && double(sg) / double(sb) < 1.2)) {
    AutoBlackLevelRaw(ctx);
    return;
  }
  // Up to 1/128 of the pixels is cut at either end of the brightness range; the levels e and g
  // themselves are left out of the mid sums too.
  const int64_t t = int64_t(n) >> 7;
  int32_t e = 255, g = 0;
  int64_t sum = 0;
  for (int32_t i = 0; i < 256; ++i) {
    sum += int64_t(hist[i]);
    if (sum > t) {
      e = i;
      break;
    }
  }
  sum = 0;
  for (int32_t i = 255; i >= 1; --i) {
    sum += int64_t(hist[i]);
    if (sum > t) {
      g = i;
      break;
    }
  }
  uint64_t mr = 0, mg = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = px + i * 3;
    const int32_t mean = (p[0] + p[1] + p[2]) / 3;
    if (e < mean && mean < g) {
      mb += p[0];
      mg += p[1];
      mr += p[2];
    }
  }
  if (!(double(mg) / double(mr) > 1.7)) return;
  // A channel without mid samples would take an infinite gain: the image is left as it is.
  if (mr == 0 || mg == 0 || mb == 0) return;
  uint64_t top = mr > mg ? mr : mg;
  if (mb > top) top = mb;
  // The gains lift the channels towards the largest sum, red then being held to 0.78125 of that.
  // Mid sums R 500000, G 1000000, B 800000 give about 1.5625, 1 and 1.25.
  const double o = double(top) + 10;
  const double red = o / double(mr) * 0.78125, green = o / double(mg), blue = o / double(mb);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* p = px + i * 3;
    const int32_t b = p[0], gg = p[1], r = p[2];
    const double r1 = double(ClampToByte(r * red)), g1 = double(ClampToByte(gg * green)),
                 b1 = double(ClampToByte(b * blue));
    // Without this test a pixel whose gained values are all 0 would divide by zero below.
    if (r1 + g1 + b1 < 1) {
      p[0] = p[1] = p[2] = 0;
      continue;
    }
    // Rescaling restores the pixel's old channel sum, so the balance changes but not the
    // brightness. With the gains above, R 64, G 100, B 80 become 100 each, s is 244 / 300, and
    // each channel ends at 81.
    const double s = double(r + gg + b) / (r1 + g1 + b1);
    p[0] = ClampToByte(s * b1);
    p[1] = ClampToByte(s * g1);
    p[2] = ClampToByte(s * r1);
  }
  ctx.PH_Saturation /= 2;
  if (ctx.PH_Saturation < 0.334) ctx.PH_Saturation = 0.334;
}

void ContrastStretchRgb(IPContext& ctx) {
  if (ctx.PH_SensorCorrection & 0x20000u) return;
  const int32_t* lp = ctx.LevelPoints;
  int32_t f = TruncToInt(0.3 * lp[kHighR] + 0.59 * lp[kHighG] + 0.11 * lp[kHighB]);
  int32_t g = TruncToInt(0.3 * lp[kLowR] + 0.59 * lp[kLowG] + 0.11 * lp[kLowB]);
  int32_t m = ctx.PH_MaxACEOffset;
  // A span above 255 cannot be stretched, so white is fixed at 255 and black moves to f - 255,
  // held within 1 and PH_MaxACEOffset: f = 300 and g = 20 give 45, or 30 if that is the limit.
  if (int64_t(f) - g > 255) {
    g = f - 255;
    if (g < 1) g = 1;
    if (g > ctx.PH_MaxACEOffset) g = ctx.PH_MaxACEOffset;
    m = g;
    f = 255;
  } else if (f < ctx.PH_MinACELight) {
    f = ctx.PH_MinACELight;
  }
  const int32_t z = g < m ? g : m;
  // Level points out of order (f not above z) count as an unlimited gain, so the limit holds.
  double h = f > z ? 255.0 / (double(f) - z) : ctx.PH_MaxACEGain;
  if (ctx.PH_MaxACEGain < h) h = ctx.PH_MaxACEGain;
  // This comes after the limit, so the final gain may exceed PH_MaxACEGain by 1%.
  if (ctx.FrameMeanValue >= ctx.PH_LowLight) h *= 1.01;
  ctx.PH_SmoothSigma *= h * h;
  for (double& s : ctx.StretchGains) s *= h;
  uint8_t table[256];
  for (int32_t i = 0; i < 256; ++i) table[i] = i < z ? 0 : ClampToByte(h * (i - z));
  // The stretch is applied on top of the existing curve, so the order is old curve first, then
  // this table.
  for (uint8_t& v : ctx.LevelsCurve) v = table[v];
  // The image still has the frame's size here; the bytes beyond it are written by the resize.
  const size_t bytes = static_cast<size_t>(ctx.Info->Width) * static_cast<size_t>(ctx.Info->Height) * 3;
  MapBytes(table, ctx.Rgb, bytes);
}
