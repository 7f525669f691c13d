// Colour stages of the light-table white balance.
#include <cmath>
#include <cstdint>

#include "engine/ip/EngineState.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/SettingsReaders.h"
#include "engine/ip/awb/AwbLightTable.h"
#include "engine/ip/awb/AwbLinearMatrix.h"
#include "engine/ip/colour/SaturationAndCurves.h"

namespace {

// Applies white-balance gains to the B, G, R bytes of ctx.Rgb in place, each entry point combining
// them with something more: position surfaces, the sensor's colour matrix or a tone stretch. The
// surface stages evaluate their polynomials at every pixel, treating 256 as a factor of 1.0 for
// intensity. The last stage instead folds gains, matrix and tone curve into tables first. Gains
// and matrix rows run R, G, B while memory runs B, G, R, so channel i belongs to px[2 - i].
uint8_t* Pixel(IPContext& ctx, int32_t y, int32_t x) {
  return ctx.Rgb + (static_cast<size_t>(y) * ctx.Info->Width + x) * 3;
}

// d moved c levels towards 0 (a negative c moves it away).
inline int64_t Core(int64_t d, int64_t c) {
  // Stopping at 0 keeps a difference from changing sign: with c = 4, 10 becomes 6 and 3 becomes 0.
  // With c = -4, 10 becomes 14, but a difference of 0 stays 0, so a neutral channel gains no
  // colour.
  if (d > 0) return d - c > 0 ? d - c : 0;
  if (d < 0) return d + c < 0 ? d + c : 0;
  return d;
}

}  // namespace

void IntensityAndRedBlueFactors(IPContext& ctx, double r, double b) {
  // The gains go over the whole image first, because the loop below reads pixels that must already
  // carry them.
  ApplyPlainTables(ctx, MakeGainTable(r), MakeGainTable(1.0), MakeGainTable(b));
  PositionPolynomial pi, pr, pb;
  ReadIntensityRBPolynomials(ctx, pi, pr, pb);
  const SplitPolynomial si = HalfScaleParts(ctx, pi), sr = HalfScaleParts(ctx, pr), sb = HalfScaleParts(ctx, pb);
  for (int32_t y = 0; y < ctx.Info->Height; ++y)
    for (int32_t x = 0; x < ctx.Info->Width; ++x) {
      uint8_t* px = Pixel(ctx, y, x);
      const int64_t i = TruncToInt(si.At(y, x)), fr = TruncToInt(sr.At(y, x)), fb = TruncToInt(sb.At(y, x));
      // Red carries two factors on the 256 scale, hence the shift by 16, while green has one and
      // shifts by 8. A red of 100 with fr = 256 and i = 512 gives 200.
      px[2] = ClampIntToByte((px[2] * fr * i) >> 16);
      px[1] = ClampIntToByte((px[1] * i) >> 8);
      px[0] = ClampIntToByte((px[0] * fb * i) >> 16);
    }
}

void ExposureSwitchedLuminance(IPContext& ctx, double r, double b) {
  const GainTable tr = MakeGainTable(r), tb = MakeGainTable(b);
  const int32_t mls = int32_t(ReadIniInt(SensorSection(ctx), "MLS", 50, Engine().SensorIniPath));
  // An index equal to MLS still uses the intensity surface; only a higher one keeps the luminance
  // alone.
  const bool keep = ctx.Info->ExposureIndex > mls;
  SplitPolynomial si;
  if (!keep) si = HalfScaleParts(ctx, ReadIntensityPolynomial(ctx));
  for (int32_t y = 0; y < ctx.Info->Height; ++y)
    for (int32_t x = 0; x < ctx.Info->Width; ++x) {
      uint8_t* px = Pixel(ctx, y, x);
      const int64_t r0 = px[2], g = px[1], b0 = px[0];
      const int64_t r1 = tr.v[r0], b1 = tb.v[b0];
      // f is the weighted sum before the gains and e the one after, so f / e undoes the brightness
      // change. The added 1 keeps e above zero for black. With 100 in all channels and red raised
      // to 150, f / e is 401 / 451 and the pixel becomes 133, 88, 88.
      const int64_t e = r1 + b1 + 2 * g + 1, f = r0 + 2 * g + b0 + 1;
      if (keep) {
        px[2] = ClampIntToByte(r1 * f / e);
        px[1] = ClampIntToByte(g * f / e);
        px[0] = ClampIntToByte(b1 * f / e);
      } else {
        // The surface and the brightness ratio merge into one factor with 256 as 1.0, so the
        // products below need a single shift.
        const int64_t k = TruncToInt(si.At(y, x) * double(f) / double(e));
        px[2] = ClampIntToByte((r1 * k) >> 8);
        px[1] = ClampIntToByte((g * k) >> 8);
        px[0] = ClampIntToByte((b1 * k) >> 8);
      }
    }
}

void MatrixWithCoringAndIntensity(IPContext& ctx, const ChannelGains& g) {
  PositionPolynomial ps, pi;
  ReadSaturationIntensityPolynomials(ctx, ps, pi);
  const SplitPolynomial s = HalfScaleParts(ctx, ps), in = HalfScaleParts(ctx, pi);
  const ColourMatrix c = ReadColourMatrix(ctx);
  const double gain[3] = {g.r, g.g, g.b};
  double t[3][3][256];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 256; ++k) {
        const double v = k * gain[j];
        // The cap comes before the coefficient, so a value of 200 with gain 1.5 enters the matrix
        // as 255, not 300.
        t[i][j][k] = c.m[i][j] * (v < 255 ? v : 255);
      }
  for (int32_t y = 0; y < ctx.Info->Height; ++y)
    for (int32_t x = 0; x < ctx.Info->Width; ++x) {
      uint8_t* px = Pixel(ctx, y, x);
      const int in0 = px[2], in1 = px[1], in2 = px[0];
      int64_t xc[3];
      for (int i = 0; i < 3; ++i) xc[i] = ClampToByte(t[i][0][in0] + t[i][1][in1] + t[i][2][in2]);
      const int64_t luma = (xc[2] + 2 * xc[1] + xc[0]) >> 2;
      const int64_t coring = TruncToInt(s.At(y, x));
      const int64_t bright = int64_t(TruncToInt(in.At(y, x) * double(luma))) >> 8;
      // The intensity surface scales only the luma; the cored colour differences are added at
      // their own size.
      px[2] = ClampIntToByte(Core(xc[0] - luma, coring) + bright);
      px[1] = ClampIntToByte(Core(xc[1] - luma, coring) + bright);
      px[0] = ClampIntToByte(Core(xc[2] - luma, coring) + bright);
    }
}

void GreenOffsetCoringThenMatrix(IPContext& ctx, const ChannelGains& g) {
  const PositionPolynomial pi = ReadCspSet(ctx, "i", 1.0), ps = ReadCspSet(ctx, "s", 1.0),
                           po = ReadCspSet(ctx, "o", 1.0);
  const SplitPolynomial si = HalfScaleParts(ctx, pi), ss = HalfScaleParts(ctx, ps), so = HalfScaleParts(ctx, po);
  const ColourMatrix c = ReadColourMatrix(ctx);
  const GainTable tr = MakeGainTable(g.r), tg = MakeGainTable(g.g), tb = MakeGainTable(g.b);
  double t[3][3][256];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 256; ++k) t[i][j][k] = c.m[i][j] * k;
  for (int32_t y = 0; y < ctx.Info->Height; ++y)
    for (int32_t x = 0; x < ctx.Info->Width; ++x) {
      uint8_t* px = Pixel(ctx, y, x);
      const int64_t r1 = tr.v[px[2]], b1 = tb.v[px[0]];
      // An offset surface of 128 leaves green alone and 138 adds 10. Luma is taken afterwards, so
      // it includes the shift.
      const int64_t g1 = ClampIntToByte(int64_t(TruncToInt(so.At(y, x) - 128)) + tg.v[px[1]]);
      const int64_t luma = (b1 + 2 * g1 + r1) >> 2;
      double iv = si.At(y, x);
      // Intensity can only brighten here, since 256 returns luma unchanged. The negated test also
      // turns a NaN into 256.
      if (!(iv > 256)) iv = 256;
      const int64_t bright = int64_t(TruncToInt(iv * double(luma))) >> 8;
      const int64_t coring = TruncToInt(ss.At(y, x));
      // These values index the 256-entry matrix tables next, so they must be clamped to bytes
      // first.
      const int cored[3] = {ClampIntToByte(Core(r1 - luma, coring) + bright),
                            ClampIntToByte(Core(g1 - luma, coring) + bright),
                            ClampIntToByte(Core(b1 - luma, coring) + bright)};
      for (int i = 0; i < 3; ++i)
        px[2 - i] = ClampToByte(t[i][0][cored[0]] + t[i][1][cored[1]] + t[i][2][cored[2]]);
    }
}

void LinearMatrixRec709Stretch(IPContext& ctx, const ChannelGains& g, double pg) {
  const ColourMatrix c = ReadColourMatrix(ctx);
  double lin[256];
  for (int k = 0; k < 256; ++k) lin[k] = std::pow(k / 255.0, 1 / pg);
  const double gain[3] = {g.r, g.g, g.b};
  LinearMatrixTables t = {};
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 256; ++k) {
      const double v = lin[k] * gain[j] * 1023;
      // The cap at 1023 keeps values in the range of the 1024-entry output table. With pg = 0.5,
      // byte 128 is about 0.252 in linear light, and a gain of 1.5 takes it to about 386.
      t.linear[j][k] = v < 1023 ? v : 1023;
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t.m[i][j] = c.m[i][j];
  uint8_t e[256];
  for (int k = 0; k < 256; ++k) {
    const double v = lin[k];
    // This is the Rec. 709 curve; 1147.5 is 255 times its slope of 4.5 near black.
    e[k] = v > 0.018 ? ClampToByte(255 * (1.099 * std::pow(v, 0.45) - 0.099)) : ClampToByte(1147.5 * v);
  }
  const size_t n = AwbPixelCount(ctx);
  uint64_t hist[256] = {0};
  for (size_t p = 0; p < n; ++p) {
    const uint8_t* px = ctx.Rgb + p * 3;
    // The histogram is taken from the pixels before gains and matrix. The weights add up to 4, so
    // the index stays within 255.
    ++hist[(e[px[2]] + 2 * e[px[1]] + e[px[0]]) >> 2];
  }
  const int64_t darkCount = TruncToInt(double(n) * ctx.PH_ShadowRatio);
  const int64_t brightCount = TruncToInt(double(n) * ctx.PH_HighlightRatio);
  int32_t black = 0, white = 0;
  int64_t sum = 0;
  for (int32_t i = 0; i < 256; ++i) {
    sum += int64_t(hist[i]);
    // A darkCount of 0 is met at once and leaves black at 0.
    if (sum >= darkCount) {
      black = i;
      break;
    }
  }
  sum = 0;
  for (int32_t i = 255; i >= 1; --i) {
    sum += int64_t(hist[i]);
    if (sum >= brightCount) {
      white = i;
      break;
    }
  }
  if (black > ctx.PH_MaxACEOffset) black = ctx.PH_MaxACEOffset;
  if (white < ctx.PH_MinACELight) white = ctx.PH_MinACELight;
  // Black 10 and white 211 give 255 / 200, a stretch of 1.275, unless the gain limit is lower.
  double stretch = 255.0 / (double(white) - black - 1);
  if (stretch > ctx.PH_MaxACEGain) stretch = ctx.PH_MaxACEGain;
  // Encoding and stretch share one table indexed by the 10-bit linear value, so each channel needs
  // one lookup after the matrix.
  for (int j = 0; j < 1024; ++j) {
    const double v = j / 1023.0;
    const double ev = v > 0.018 ? 255 * (1.099 * std::pow(v, 0.45) - 0.099) : 1147.5 * v;
    t.out[j] = ev < black ? 0 : ClampToByte((ev - black) * stretch);
  }
  ApplyLinearMatrix(ctx.Rgb, n, t);
}
