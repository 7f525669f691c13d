/*
 * Final geometry and brightness steps on the packed 24-bit image in ctx.Rgb, each rewriting that
 * plane in place. The crop step reads fractions from the sensor's INI section, cuts the rectangle
 * out and stretches it back to the frame size, so later steps still see Width x Height. The
 * brightness step works through a 256-entry table. The last step may double the height and then
 * resamples or copies to OutWidth x OutHeight, after which the plane no longer has the frame's
 * dimensions.
 */
#include "engine/ip/CropAndResize.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/common/ImageResample.h"
#include "engine/ip/EngineState.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/SettingsReaders.h"

namespace {
int32_t Limit(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

void CopyRgbRect(const uint8_t* src, int32_t srcWidth, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t* dst) {
  if (y1 >= y2 || x1 >= x2) return;
  const size_t rowBytes = static_cast<size_t>(x2 - x1) * 3;
  for (int32_t y = y1; y < y2; ++y) {
    std::memcpy(dst, src + (static_cast<size_t>(y) * srcWidth + x1) * 3, rowBytes);
    dst += rowBytes;
  }
}

void CropAndRescale(IPContext& ctx) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  const std::string section = std::to_string(ctx.Info->SensorId);
  const std::string& file = Engine().SensorIniPath;
  if (static_cast<int32_t>(ReadIniInt(section, "Crop", 0, file)) == 0) return;
  const double cnx1 = ReadIniReal(section, "CNX1", 0.0, file);
  const double cny1 = ReadIniReal(section, "CNY1", 0.0, file);
  const double cnx2 = ReadIniReal(section, "CNX2", 1.0, file);
  const double cny2 = ReadIniReal(section, "CNY2", 1.0, file);
  // The rectangle is kept inside the frame; an empty one leaves the image as it is.
  const int32_t x1 = Limit(TruncToInt(cnx1 * w), 0, w), y1 = Limit(TruncToInt(cny1 * h), 0, h);
  const int32_t x2 = Limit(TruncToInt(cnx2 * w), 0, w), y2 = Limit(TruncToInt(cny2 * h), 0, h);
  // The defaults 0 and 1 end here, which spares a needless resample. With w = 640, fractions 0.25
  // and 0.75 give columns 160 to 479.
  if (x2 - x1 == w && y2 - y1 == h) return;
  if (x2 <= x1 || y2 <= y1) return;
  // The rectangle needs its own buffer because the resample below writes over ctx.Rgb, its source.
  std::vector<uint8_t> rect(static_cast<size_t>(x2 - x1) * static_cast<size_t>(y2 - y1) * 3);
  CopyRgbRect(ctx.Rgb, w, x1, y1, x2, y2, rect.data());
  ImageResampleBilinear(rect.data(), x2 - x1, y2 - y1, ctx.Rgb, w, h);
}

void AddBrightnessOffset(IPContext& ctx) {
  const int32_t o = TruncToInt(ctx.BrightnessOffset);
  if (o == 0) return;
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) {
    // The sum is 64-bit so that an offset near the 32-bit limits cannot overflow before clamping;
    // offset 20 turns 250 into 255.
    const int64_t v = static_cast<int64_t>(i) + o;
    table[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
  const size_t n = static_cast<size_t>(ctx.Info->Width) * static_cast<size_t>(ctx.Info->Height) * 3;
  for (size_t i = 0; i < n; ++i) ctx.Rgb[i] = table[ctx.Rgb[i]];
}

void FinalResize(IPContext& ctx) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  const size_t frameBytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
  std::vector<uint8_t> buffer;
  int32_t midHeight = h;
  if (ctx.Info->DoubleHeight != 0) {
    midHeight = 2 * h;
    buffer.resize(frameBytes * 2);
    ImageResampleBilinear(ctx.Rgb, w, h, buffer.data(), w, midHeight);
  } else {
    buffer.assign(ctx.Rgb, ctx.Rgb + frameBytes);
  }
  if (ctx.PH_Resize != 0) {
    ImageResampleLanczos(buffer.data(), w, midHeight, ctx.Rgb, ctx.OutWidth, ctx.OutHeight);
  } else {
    // Rows are not re-cut here, so OutWidth must equal w and OutHeight must not exceed midHeight.
    std::memcpy(ctx.Rgb, buffer.data(), static_cast<size_t>(ctx.OutWidth) * ctx.OutHeight * 3);
  }
}
