/*
 * Builds a picture with known colours, turns it into camera files and measures how close a decoded
 * picture comes to it. The image from MakeScene passes through Mosaic to a Bayer plane, which
 * QniFile wraps either directly or after CompressPlane. FromBottomUpBgr brings decoded pixels back
 * to the scene's layout, so that FitSharedToneCurve and Psnr can pair both arrays by index; the
 * two images must have the same size. Mosaic and CompressPlane must be given the same phase.
 */
#include "tests/decoder/endtoend/CameraScene.h"

#include <algorithm>
#include <cmath>

#include "tests/driver/framedecoder/TileColumnEncoder.h"

namespace endtoend {

Scene MakeScene(int width, int height) {
  Scene s;
  s.image.width = width;
  s.image.height = height;
  s.image.px.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Pixel centres keep u and v strictly between 0 and 1, so red stays within 30 to 220, green
      // within 40 to 210 and blue within 40 to 210, and the casts cannot wrap.
      const double u = (x + 0.5) / width, v = (y + 0.5) / height;
      uint8_t* p = &s.image.px[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(30 + 190 * u);
      p[1] = static_cast<uint8_t>(40 + 170 * v);
      p[2] = static_cast<uint8_t>(210 - 110 * u - 60 * v);
    }
  }
  struct Spot {
    double x0, x1;
    uint8_t r, g, b;
    bool neutral;
  };
  const Spot spots[] = {{0.06, 0.26, 64, 64, 64, true},
                        {0.30, 0.50, 128, 128, 128, true},
                        {0.54, 0.74, 192, 192, 192, true},
                        {0.78, 0.96, 200, 110, 60, false}};
  // Patch edges lie on the 16-pixel tile grid of the compressed frames, so no coded block holds
  // an edge and a patch stays flat through compression.
  auto tileEdge = [](double fraction, int size) { return 16 * static_cast<int>(std::lround(fraction * size / 16)); };
  // At 160 x 120 the first patch spans x from 0.6 tiles, rounded to 1, to 2.6, rounded to 3:
  // pixels 16 to 48. Its y range comes to 64 to 96.
  for (const Spot& sp : spots) {
    Patch p{tileEdge(sp.x0, width), tileEdge(0.50, height), tileEdge(sp.x1, width), tileEdge(0.82, height),
            sp.r, sp.g, sp.b, sp.neutral};
    for (int y = p.y0; y < p.y1; ++y)
      for (int x = p.x0; x < p.x1; ++x) {
        uint8_t* q = &s.image.px[(static_cast<size_t>(y) * width + x) * 3];
        q[0] = p.r;
        q[1] = p.g;
        q[2] = p.b;
      }
    s.patches.push_back(p);
  }
  return s;
}

// The phase is masked to 0 to 3, as in CompressPlane, so 4 acts as 0. BayerColour takes the row
// before the column and its result picks the R, G or B byte.
std::vector<uint8_t> Mosaic(const RgbImage& scene, int phase) {
  std::vector<uint8_t> plane(static_cast<size_t>(scene.width) * scene.height);
  for (int y = 0; y < scene.height; ++y)
    for (int x = 0; x < scene.width; ++x)
      plane[static_cast<size_t>(y) * scene.width + x] = scene.at(x, y)[testkit::BayerColour(phase & 3, y, x)];
  return plane;
}

std::vector<uint8_t> QniFile(const std::vector<uint8_t>& payload, bool uncompressed, int quality, bool gammaOn) {
  std::vector<uint8_t> f(16, 0);
  // Whole units only: a payload of 153600 bytes is stored as 300, and an uncompressed file states
  // 0.
  const size_t units = uncompressed ? 0 : payload.size() / 512;
  f[1] = gammaOn ? 0x10 : 0;
  f[3] = static_cast<uint8_t>((uncompressed ? 0x80 : 0) | (quality & 0x7F));
  f[6] = static_cast<uint8_t>(units >> 8);
  f[7] = static_cast<uint8_t>(units);
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

std::vector<uint8_t> CompressPlane(const std::vector<uint8_t>& plane, int width, int height, int phase,
                                   int quality) {
  // Rounds up to whole tile rows: 120 becomes 128, while 480 stays and the loop below does not
  // run.
  const int padded = (height + 15) / 16 * 16;
  std::vector<uint8_t> tall(plane);
  // Repeat the last two rows so the Bayer pattern goes on unbroken (heights are even).
  for (int y = height; y < padded; ++y) {
    // Rows 120, 121 and 122 copy rows 118, 119 and 118. The source is plane and not tall, whose
    // iterators the insertion may invalidate.
    const auto src = plane.begin() + static_cast<ptrdiff_t>(height - 2 + ((y - height) & 1)) * width;
    tall.insert(tall.end(), src, src + width);
  }
  return testkit::EncodeFrame(tall, width, padded, phase & 3, quality, 16, 512).payload;
}

RgbImage FromBottomUpBgr(const uint8_t* pixels, int width, int height) {
  RgbImage img;
  img.width = width;
  img.height = height;
  img.px.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // Rows are taken as packed. This agrees with a bitmap's four-byte row alignment when width * 3
    // is a multiple of 4, as for 160.
    const uint8_t* row = pixels + static_cast<size_t>(height - 1 - y) * width * 3;
    for (int x = 0; x < width; ++x) {
      uint8_t* q = &img.px[(static_cast<size_t>(y) * width + x) * 3];
      q[0] = row[x * 3 + 2];
      q[1] = row[x * 3 + 1];
      q[2] = row[x * 3 + 0];
    }
  }
  return img;
}

std::vector<double> FitSharedToneCurve(const RgbImage& scene, const RgbImage& picture) {
  std::vector<double> sum(256, 0.0), count(256, 0.0), curve(256, 0.0);
  for (size_t i = 0; i < scene.px.size(); ++i) {
    sum[scene.px[i]] += picture.px[i];
    count[scene.px[i]] += 1;
  }
  int last = -1;
  // Values the scene lacks are filled in between their neighbours: if 40 maps to 50 and 44 to 58,
  // then 42 gets 54. Values below the first one seen take its mean.
  for (int v = 0; v < 256; ++v) {
    if (count[v] == 0) continue;
    curve[v] = sum[v] / count[v];
    if (last < 0) {
      for (int k = 0; k < v; ++k) curve[k] = curve[v];
    } else {
      for (int k = last + 1; k < v; ++k)
        curve[k] = curve[last] + (curve[v] - curve[last]) * (k - last) / static_cast<double>(v - last);
    }
    last = v;
  }
  // Values above the last one seen keep its mean. The test of last avoids reading curve[-1] for an
  // empty scene, whose curve stays zero.
  for (int k = last + 1; k < 256 && last >= 0; ++k) curve[k] = curve[last];
  return curve;
}

double Psnr(const RgbImage& scene, const RgbImage& picture, const std::vector<double>& curve) {
  double squares = 0;
  for (size_t i = 0; i < scene.px.size(); ++i) {
    const double d = picture.px[i] - curve[scene.px[i]];
    squares += d * d;
  }
  const double mse = squares / static_cast<double>(scene.px.size());
  // An exact match would divide by zero, so it gets a fixed 99 dB. A mean square error of 1 gives
  // about 48.1 dB.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

PatchStats MeasurePatch(const RgbImage& picture, const Patch& patch, int inset) {
  PatchStats st{{0, 0, 0}, 0};
  const int x0 = patch.x0 + inset, x1 = patch.x1 - inset, y0 = patch.y0 + inset, y1 = patch.y1 - inset;
  // The patch must be wider and higher than twice the inset, or no pixels are left to average.
  const double n = static_cast<double>(x1 - x0) * (y1 - y0);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) st.mean[c] += picture.at(x, y)[c] / n;
  // Deviations need the finished means, hence a second pass. They are rounded up, so even a tiny
  // rounding error in a mean can count as 1.
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c)
        st.worstDeviation =
            std::max(st.worstDeviation, static_cast<int>(std::ceil(std::fabs(picture.at(x, y)[c] - st.mean[c]))));
  return st;
}

}  // namespace endtoend
