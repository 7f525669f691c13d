/*
 * Tests the JPEG encoder from three sides: its tables and headers against libjpeg and worked
 * values, its pictures by decoding them and measuring the distance to the source, and its faster
 * code paths against a run limited to SSE2. Synthetic pictures are built in B, G, R, packed into
 * the byte layout of the mode under test and passed through a helper that expects encoding to
 * succeed. The resulting bytes are then split into segments, decoded to pixels or read back as
 * coefficients. The pictures come from fixed formulas and seeds, so a failure repeats with the
 * same bytes.
 */
#include "tools/twainfolder/JpegEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>

#include "TwainFolderTestSupport.h"
#include "platform/cpu/CpuLimit.h"

using twainfolder::JpegEncoder;
using namespace twainfolder_test;

namespace {

// A smooth test picture in B, G, R, top row first.
std::vector<uint8_t> SmoothBgr(int w, int h) {
  std::vector<uint8_t> p(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &p[(size_t(y) * size_t(w) + size_t(x)) * 3];
      // The sine and cosine swing 100 around 128, so the values stay within 28 to 228 and the cast
      // to a byte cannot wrap.
      q[0] = uint8_t(128 + 100 * std::sin(x * 0.05));
      q[1] = uint8_t(128 + 100 * std::cos(y * 0.07));
      // Red is a ramp from 20 to 219 that drops back to its start: x = 66, y = 1 gives 200 % 200 +
      // 20 = 20. These jumps are the sharp edges in an otherwise gentle picture.
      q[2] = uint8_t((x * 3 + y * 2) % 200 + 20);
    }
  return p;
}

// A linear congruential generator modulo 2^32, so the same seed gives the same bytes on every run.
// The top byte is taken because the low bits of such a generator repeat quickly; the lowest byte
// has a period of at most 256.
std::vector<uint8_t> NoiseBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> p(n);
  for (auto& b : p) {
    seed = seed * 1664525u + 1013904223u;
    b = uint8_t(seed >> 24);
  }
  return p;
}

struct Ycc {
  uint8_t y, cb, cr;
};
// Full-range JFIF conversion in doubles, kept independent of the encoder's arithmetic. Values are
// clamped before rounding: pure blue gives Cb = 0.5 * 255 + 128 = 255.5, which would round to 256
// and wrap to 0 in a byte.
Ycc ToYcc(const uint8_t* bgr) {
  const double b = bgr[0], g = bgr[1], r = bgr[2];
  auto c = [](double v) { return uint8_t(std::lround(std::min(255.0, std::max(0.0, v)))); };
  return {c(0.299 * r + 0.587 * g + 0.114 * b), c(-0.168736 * r - 0.331264 * g + 0.5 * b + 128),
          c(0.5 * r - 0.418688 * g - 0.081312 * b + 128)};
}

// Packs a BGR picture into the input layout of modes 0-3; also returns its full-size Y plane.
std::vector<uint8_t> PackForMode(int mode, const std::vector<uint8_t>& bgr, int w, int h, std::vector<uint8_t>& yPlane) {
  // The luma plane keeps the true width and height without padding, because it is later compared
  // pixel by pixel with the decoded picture.
  yPlane.assign(size_t(w) * size_t(h), 0);
  std::vector<uint8_t> out(JpegEncoder::InputBytes(mode, w, h), 0);
  // Width rounded up to even, since modes 1 and 2 store pixels in horizontal pairs: 37 becomes 38,
  // so a row has 19 pairs.
  const int ew = (w + 1) & ~1;
  // Coordinates past the right or bottom edge repeat the last column or row, which fills the
  // second half of a pair when a size is odd.
  auto at = [&](int x, int y) { return ToYcc(&bgr[(size_t(std::min(y, h - 1)) * size_t(w) + size_t(std::min(x, w - 1))) * 3]); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) yPlane[size_t(y) * size_t(w) + size_t(x)] = at(x, y).y;
  // One step covers one pixel in modes 0 and 3, a pair in mode 2 and a 2x2 square in mode 1. A
  // 31x15 picture in mode 1 therefore takes 8 rows of 16 squares.
  for (int y = 0; y < (mode == 1 ? (h + 1) / 2 : h); ++y)
    for (int x = 0; x < (mode == 0 || mode == 3 ? w : ew / 2); ++x) {
      if (mode == 0) out[size_t(y) * size_t(w) + size_t(x)] = at(x, y).y;
      if (mode == 3) {
        const Ycc v = at(x, y);
        uint8_t* q = &out[(size_t(y) * size_t(w) + size_t(x)) * 3];
        q[0] = v.y; q[1] = v.cb; q[2] = v.cr;
      }
      if (mode == 2) {
        // Four bytes per pair in the order Y, Cb, Y, Cr, with the chroma of the left pixel and no
        // averaging.
        uint8_t* q = &out[size_t(y) * size_t(ew) * 2 + size_t(x) * 4];
        q[0] = at(2 * x, y).y; q[1] = at(2 * x, y).cb; q[2] = at(2 * x + 1, y).y; q[3] = at(2 * x, y).cr;
      }
      if (mode == 1) {
        // Six bytes per 2x2 square: four luma values, left to right and top to bottom, then one Cb
        // and one Cr from the top left pixel. A row of squares takes ew / 2 * 6 = ew * 3 bytes.
        uint8_t* q = &out[size_t(y) * size_t(ew) * 3 + size_t(x) * 6];
        q[0] = at(2 * x, 2 * y).y; q[1] = at(2 * x + 1, 2 * y).y;
        q[2] = at(2 * x, 2 * y + 1).y; q[3] = at(2 * x + 1, 2 * y + 1).y;
        q[4] = at(2 * x, 2 * y).cb; q[5] = at(2 * x, 2 * y).cr;
      }
    }
  return out;
}

// Takes the pixels by value because the encoder may convert its input in place, and callers still
// need theirs for comparison. The check is an EXPECT since gtest's ASSERT macros cannot be used in
// a function that returns a value; after a failure the test goes on with whatever is in the
// output.
std::vector<uint8_t> Encode(std::vector<uint8_t> pixels, int mode, int w, int h, unsigned scale = 256) {
  std::vector<uint8_t> out;
  JpegEncoder enc;
  EXPECT_TRUE(enc.Encode(pixels.data(), pixels.size(), scale, mode, w, h, out));
  return out;
}

// Returns the payload of the first segment with this marker, or a static empty vector so that the
// reference stays valid when there is none. Otherwise it points into the list passed in, so with a
// temporary list the result must be used or copied within the same expression.
const std::vector<uint8_t>& Segment(const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& s, uint8_t marker) {
  static const std::vector<uint8_t> none;
  for (const auto& [m, payload] : s)
    if (m == marker) return payload;
  return none;
}

}  // namespace

TEST(JpegEncoder, QuantisationTablesMatchLibjpegLinearScaling) {
  // libjpeg's linear quality 25 is 256/1024 of the Annex K tables, 100 is the tables themselves.
  for (const auto& [scale, percent] : {std::pair<unsigned, int>{256, 25}, {1024, 100}, {512, 50}}) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    // jpeg_set_defaults derives its colour settings from the input colour space, so this has to be
    // set first.
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    // Percentages up to 100 leave the standard tables below 256, so passing FALSE for the baseline
    // clamp makes no difference to the values.
    jpeg_set_linear_quality(&c, percent, FALSE);
    for (int t = 0; t < 2; ++t) {
      uint16_t ours[64];
      JpegEncoder::BuildQuantTable(scale, t == 1, ours);
      // libjpeg keeps quantval in natural row order, not zigzag, so equal indexes mean that
      // BuildQuantTable uses natural order too.
      for (int i = 0; i < 64; ++i) EXPECT_EQ(ours[i], c.quant_tbl_ptrs[t]->quantval[i]) << scale << " table " << t << " at " << i;
    }
    jpeg_destroy_compress(&c);
  }
  // Scale 0 would bring every entry down to 0, which cannot serve as a divisor; the table must
  // hold ones instead.
  uint16_t ones[64];
  JpegEncoder::BuildQuantTable(0, false, ones);
  for (uint16_t q : ones) EXPECT_EQ(q, 1);
  uint16_t t256[64];
  JpegEncoder::BuildQuantTable(256, false, t256);
  // The first luma entry is 16, and 16 * 256 / 1024 = 4.
  EXPECT_EQ(t256[0], 4);
}

TEST(JpegEncoder, ReciprocalsStayBelowTheExactQuotientForPowersOfTwo) {
  // Each expected value is 32767 / q rounded down. For 4 that is 8191, one below the exact 32768 /
  // 4 = 8192; for 3 it is 10922. For 1 it is 32767, the largest value a signed 16-bit number can
  // hold.
  const std::pair<uint16_t, uint16_t> cases[] = {{1, 32767}, {2, 16383}, {4, 8191}, {128, 255}, {3, 10922}, {5, 6553}, {255, 128}};
  for (const auto& [q, r] : cases) EXPECT_EQ(JpegEncoder::Reciprocal(q), r) << q;
}

TEST(JpegEncoder, HeadersAreTheBaselineLayout) {
  const std::vector<uint8_t> colour = Encode(SmoothBgr(640, 480), 4, 640, 480);
  const std::vector<uint8_t> grey = Encode(std::vector<uint8_t>(64 * 8, 90), 0, 64, 8);
  for (const auto* file : {&colour, &grey}) {
    // The grey header takes 579 bytes and the end marker 2, so a size above 581 means there is
    // scan data as well. It also has to hold before the indexes counted from the end are used.
    ASSERT_GT(file->size(), 581u);
    EXPECT_EQ((*file)[0], 0xFF);
    EXPECT_EQ((*file)[1], 0xD8);
    EXPECT_EQ((*file)[file->size() - 2], 0xFF);
    EXPECT_EQ((*file)[file->size() - 1], 0xD9);
  }
  // Markers in order SOI DQT DHT SOF0 SOS, and the scan data starts at 589 / 579.
  const auto segs = JpegSegments(colour);
  // Four segments in all means that both quantisation tables share one DQT and all Huffman tables
  // share one DHT.
  ASSERT_EQ(segs.size(), 4u);
  EXPECT_EQ(segs[0].first, 0xDB);
  EXPECT_EQ(segs[1].first, 0xC4);
  EXPECT_EQ(segs[2].first, 0xC0);
  EXPECT_EQ(segs[3].first, 0xDA);
  // The payloads exclude the marker and length, so each segment adds 4 bytes and SOI adds 2: 130 +
  // 416 + 15 + 10 + 18 = 589.
  EXPECT_EQ(segs[0].second.size() + segs[1].second.size() + segs[2].second.size() + segs[3].second.size() + 2 + 4 * 4,
            JpegEncoder::HeaderBytes(true));
  const std::vector<uint8_t> sof = segs[2].second;
  // Precision 8, height 0x01E0 = 480, width 0x0280 = 640, then id, sampling and quantisation table
  // for each of three components. Sampling 0x21 means luma is twice as dense as chroma
  // horizontally and equal vertically.
  EXPECT_EQ(sof, (std::vector<uint8_t>{8, 0x01, 0xE0, 0x02, 0x80, 3, 1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1}));
  const auto greySegs = JpegSegments(grey);
  EXPECT_EQ(Segment(greySegs, 0xC0), (std::vector<uint8_t>{8, 0, 8, 0, 64, 1, 1, 0x11, 0}));
  EXPECT_EQ(Segment(greySegs, 0xDA), (std::vector<uint8_t>{1, 1, 0x00, 0, 63, 0}));
  size_t greyHeader = 2;
  for (const auto& s : greySegs) greyHeader += 4 + s.second.size();
  EXPECT_EQ(greyHeader, JpegEncoder::HeaderBytes(false));

  // The DQT carries both tables in zigzag order.
  const std::vector<uint8_t>& dqt = segs[0].second;
  // Two tables, each with one byte for precision and id followed by 64 entries: 2 * 65 = 130.
  ASSERT_EQ(dqt.size(), 130u);
  uint16_t luma[64], chroma[64];
  JpegEncoder::BuildQuantTable(256, false, luma);
  JpegEncoder::BuildQuantTable(256, true, chroma);
  EXPECT_EQ(dqt[0], 0);
  EXPECT_EQ(dqt[65], 1);
  for (int k = 0; k < 64; ++k) {
    EXPECT_EQ(dqt[1 + k], luma[JpegEncoder::kZigzag[k]]);
    EXPECT_EQ(dqt[66 + k], chroma[JpegEncoder::kZigzag[k]]);
  }
  // Sampling per mode.
  std::vector<uint8_t> y;
  // Byte 7 of the SOF0 payload is the first component's sampling, after precision, height, width,
  // component count and id.
  EXPECT_EQ(Segment(JpegSegments(Encode(PackForMode(1, SmoothBgr(32, 16), 32, 16, y), 1, 32, 16)), 0xC0)[7], 0x22);
  EXPECT_EQ(Segment(JpegSegments(Encode(PackForMode(2, SmoothBgr(32, 16), 32, 16, y), 2, 32, 16)), 0xC0)[7], 0x21);
  EXPECT_EQ(Segment(JpegSegments(Encode(PackForMode(3, SmoothBgr(32, 16), 32, 16, y), 3, 32, 16)), 0xC0)[7], 0x11);
}

TEST(JpegEncoder, HuffmanTablesAreTheOnesLibjpegWritesAsStandard) {
  // libjpeg writes the Annex K tables as four DHT segments when it does not optimise them.
  std::vector<uint8_t> bgr = SmoothBgr(16, 8);
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  // With a null pointer and size 0, jpeg_mem_dest allocates the buffer itself and leaves it to the
  // caller to free. Pointer and size are final after jpeg_finish_compress, which is why the copy
  // is taken there.
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = 16;
  c.image_height = 8;
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  // With optimisation on, libjpeg would build tables from this picture's statistics and there
  // would be no standard ones to compare.
  c.optimize_coding = FALSE;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < 8) {
    JSAMPROW row = &bgr[size_t(c.next_scanline) * 48];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> theirs(mem, mem + size);
  free(mem);
  jpeg_destroy_compress(&c);

  std::vector<uint8_t> theirTables;
  for (const auto& [m, payload] : JpegSegments(theirs))
    if (m == 0xC4) theirTables.insert(theirTables.end(), payload.begin(), payload.end());
  const auto ours = Segment(JpegSegments(Encode(SmoothBgr(16, 8), 4, 16, 8)), 0xC4);
  // Four tables of 17 leading bytes, plus 12 values for each DC table and 162 for each AC table:
  // 68 + 24 + 324 = 416.
  ASSERT_EQ(ours.size(), 416u);
  // Same tables, ours in the order DC0 DC1 AC0 AC1; libjpeg's in DC0 AC0 DC1 AC1.
  auto table = [](const std::vector<uint8_t>& all, uint8_t classId) {
    // Each table is a class and id byte, 16 counts by code length, then as many values as the
    // counts add up to. The sum gives the step to the next table: a DC table takes 17 + 12 = 29
    // bytes, so the second one starts at 29.
    for (size_t p = 0; p + 17 <= all.size();) {
      size_t n = 0;
      for (int i = 1; i <= 16; ++i) n += all[p + size_t(i)];
      if (all[p] == classId) return std::vector<uint8_t>(all.begin() + long(p), all.begin() + long(p + 17 + n));
      p += 17 + n;
    }
    return std::vector<uint8_t>();
  };
  for (uint8_t id : {0x00, 0x01, 0x10, 0x11}) {
    // A table missing on both sides would come back empty twice and compare equal, so its presence
    // is checked first.
    EXPECT_FALSE(table(ours, id).empty());
    EXPECT_EQ(table(ours, id), table(theirTables, id)) << int(id);
  }
}

struct DecodeCase {
  int mode, width, height;
  double minPsnr;  // of the luma (modes 0-3) or of B, G, R (mode 4) against the source
};

class JpegDecodes : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(JpegDecodes, LibjpegReadsItWithoutWarningsAndItMatchesTheSource) {
  const DecodeCase c = GetParam();
  const std::vector<uint8_t> bgr = SmoothBgr(c.width, c.height);
  std::vector<uint8_t> yPlane;
  const std::vector<uint8_t> input = c.mode == 4 ? bgr : PackForMode(c.mode, bgr, c.width, c.height, yPlane);
  const std::vector<uint8_t> file = Encode(input, c.mode, c.width, c.height);
  DecodedImage img;
  ASSERT_TRUE(DecodeJpeg(file, img, c.mode != 4));
  EXPECT_EQ(img.warnings, 0);
  // The sizes have to agree before the comparison, because the pixel loops below run over the
  // source's dimensions.
  ASSERT_EQ(img.width, c.width);
  ASSERT_EQ(img.height, c.height);
  double psnr;
  if (c.mode == 4) {
    psnr = Psnr(img.pixels.data(), bgr.data(), bgr.size());
  } else {
    std::vector<uint8_t> decodedY(size_t(c.width) * size_t(c.height));
    // Stepping by the component count picks the first component of each pixel, which is the one
    // compared with the luma plane.
    for (size_t i = 0; i < decodedY.size(); ++i) decodedY[i] = img.pixels[i * size_t(img.components)];
    psnr = Psnr(decodedY.data(), yPlane.data(), yPlane.size());
  }
  RecordProperty("psnr", std::to_string(psnr));
  EXPECT_GE(psnr, c.minPsnr);
}

// Thresholds: the PSNR measured for this picture at quality scale 256, less 2-3 dB. Mode 4 is
// lower (about 30.7 dB at 640x480) because each pair keeps only its first pixel's chroma.
INSTANTIATE_TEST_SUITE_P(
    Modes, JpegDecodes,
    ::testing::Values(DecodeCase{4, 640, 480, 28}, DecodeCase{4, 100, 36, 29}, DecodeCase{4, 33, 17, 36},
                      DecodeCase{4, 1, 1, 40}, DecodeCase{4, 2, 9, 34}, DecodeCase{0, 50, 20, 48},
                      DecodeCase{1, 34, 18, 48}, DecodeCase{1, 31, 15, 48}, DecodeCase{2, 64, 30, 40},
                      DecodeCase{2, 37, 11, 48}, DecodeCase{3, 40, 24, 48}),
    [](const auto& info) {
      // gtest accepts letters, digits and underscores in these names and needs them unique, so
      // mode and size together must differ between cases.
      return "Mode" + std::to_string(info.param.mode) + "_" + std::to_string(info.param.width) + "x" +
             std::to_string(info.param.height);
    });

TEST(JpegEncoder, CoefficientsMatchAFloatingPointDctWithinOne) {
  // Random samples exercise every size category, long zero runs after quantisation and the DC
  // predictors of all three components; libjpeg hands back the coefficients as coded.
  const int w = 48, h = 32;
  std::vector<uint8_t> ycc = NoiseBytes(size_t(w) * h * 3, 7);
  for (size_t i = 0; i < ycc.size() / 3; i += 5) ycc[i * 3] = 128;  // some flat spots
  // Mode 3 takes Y, Cb, Cr at full resolution, so the noise is used as samples directly. No colour
  // conversion or subsampling stands between the input and the reference DCT below.
  const std::vector<uint8_t> file = Encode(ycc, 3, w, h);

  jpeg_decompress_struct d;
  jpeg_error_mgr e;
  d.err = jpeg_std_error(&e);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&d, TRUE);
  // This yields the quantised integers from the file without dequantising or inverse transform, so
  // the decoder's own rounding stays out of the comparison.
  jvirt_barray_ptr* coefs = jpeg_read_coefficients(&d);
  uint16_t q[2][64];
  JpegEncoder::BuildQuantTable(256, false, q[0]);
  JpegEncoder::BuildQuantTable(256, true, q[1]);
  int worst = 0;
  for (int comp = 0; comp < 3; ++comp) {
    for (int by = 0; by < h / 8; ++by) {
      JBLOCKARRAY row = (*d.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&d), coefs[comp], JDIMENSION(by), 1, FALSE);
      for (int bx = 0; bx < w / 8; ++bx) {
        for (int v = 0; v < 8; ++v)
          for (int u = 0; u < 8; ++u) {
            // The 8x8 DCT written straight from its definition, on samples shifted by 128. A flat
            // luma block of 138 sums to 640; its DC term is 0.25 * 0.5 * 640 = 80, and divided by
            // the table entry 4 it is coded as 20.
            double sum = 0;
            for (int y = 0; y < 8; ++y)
              for (int x = 0; x < 8; ++x)
                sum += (ycc[(size_t(by * 8 + y) * w + size_t(bx * 8 + x)) * 3 + size_t(comp)] - 128.0) *
                       std::cos((2 * x + 1) * u * M_PI / 16) * std::cos((2 * y + 1) * v * M_PI / 16);
            const double cu = u ? 1 : M_SQRT1_2, cv = v ? 1 : M_SQRT1_2;
            const double expected = std::round(0.25 * cu * cv * sum / q[comp ? 1 : 0][v * 8 + u]);
            const int diff = std::abs(int(expected) - row[0][bx][v * 8 + u]);
            worst = std::max(worst, diff);
          }
      }
    }
  }
  // A quotient close to a half may round either way in the encoder's integer arithmetic, hence the
  // tolerance of one step.
  EXPECT_LE(worst, 1);
  // The coefficient arrays belong to the decompressor, so it is released after the last block has
  // been read.
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}

TEST(JpegEncoder, NoisyLargeImagesOutgrowAnyFixedBufferAndStillDecode) {
  // Random 1280x960 pictures code to several hundred kilobytes.
  const int w = 1280, h = 960;
  const std::vector<uint8_t> file = Encode(NoiseBytes(size_t(w) * h * 3, 3), 4, w, h);
  EXPECT_GT(file.size(), 153600u);
  DecodedImage img;
  ASSERT_TRUE(DecodeJpeg(file, img));
  EXPECT_EQ(img.warnings, 0);
  // Entropy-coded 0xFF bytes are always stuffed: after the header the only marker is EOI.
  for (size_t i = JpegEncoder::HeaderBytes(true); i + 2 < file.size(); ++i)
    if (file[i] == 0xFF) {
      // The loop ends before the closing EOI marker, so a 0xFF found here belongs to the scan data
      // and must be followed by a zero byte.
      ASSERT_EQ(file[i + 1], 0x00) << "at " << i;
    }
}

TEST(JpegEncoder, FlatImagesDecodeToTheirValue) {
  // A flat block has only a DC term: its code, value bits and the end-of-block code.
  for (uint8_t v : {0, 3, 125, 128, 131, 255}) {
    // At scale 1024 the luma DC divisor is 16, while a flat block's DC term is 8 * (v - 128). For
    // v = 131 that is 24 / 16 = 1.5, coded as 1 or 2 and decoded as 130 or 132, which explains the
    // tolerance of 1.
    const std::vector<uint8_t> file = Encode(std::vector<uint8_t>(24 * 16, v), 0, 24, 16, 1024);
    DecodedImage img;
    ASSERT_TRUE(DecodeJpeg(file, img));
    for (uint8_t p : img.pixels) ASSERT_NEAR(p, v, 1) << int(v);
  }
}

TEST(JpegEncoder, ModeFourTakesTheChromaOfTheFirstPixelOfEachPair) {
  // Pairs of a red and a blue pixel: both decode reddish, as only the first pixel's chroma counts.
  const int w = 16, h = 8;
  std::vector<uint8_t> bgr(size_t(w) * h * 3);
  for (int i = 0; i < w * h; ++i) {
    uint8_t* p = &bgr[size_t(i) * 3];
    if (i % 2 == 0) { p[0] = 0; p[1] = 0; p[2] = 200; } else { p[0] = 200; p[1] = 0; p[2] = 0; }
  }
  DecodedImage img;
  ASSERT_TRUE(DecodeJpeg(Encode(bgr, 4, w, h, 1024), img));
  // With the red neighbour's chroma, a blue pixel of luma 23 decodes to roughly red 163 and blue
  // 0. Its own chroma would make blue the larger of the two.
  for (int i = 0; i < w * h; ++i) EXPECT_GT(img.pixels[size_t(i) * 3 + 2], img.pixels[size_t(i) * 3]) << i;
}

TEST(JpegEncoder, RefusesWhatItCannotCode) {
  JpegEncoder enc;
  // 300 bytes are exactly a 10x10 picture at three bytes per pixel, so one more column is already
  // too much.
  std::vector<uint8_t> out, px(300, 0);
  EXPECT_FALSE(enc.Encode(px.data(), px.size(), 256, 4, 0, 10, out));
  EXPECT_FALSE(enc.Encode(px.data(), px.size(), 256, 5, 10, 10, out));
  EXPECT_FALSE(enc.Encode(px.data(), px.size(), 256, 4, 11, 10, out));  // needs 330 bytes
  EXPECT_FALSE(enc.Encode(px.data(), px.size(), 256, 0, 70000, 1, out));
  EXPECT_FALSE(enc.Encode(nullptr, 0, 256, 0, 1, 1, out));
}

TEST(JpegEncoder, FastFormsGiveTheReferenceBytesInEveryMode) {
  // Noise reaches every size category and the clamp of large AC values at low scales; the widths
  // put MCUs whole, cut and empty at the right edge, and odd widths take mode 4's side buffer.
  struct Case {
    int mode, width, height;
    unsigned scale;
  };
  const Case cases[] = {{4, 640, 48, 256}, {4, 100, 36, 256}, {4, 33, 17, 256}, {4, 2, 1, 256},  {4, 48, 16, 0},
                        {4, 64, 24, 1},    {4, 30, 10, 1024}, {4, 64, 8, 20000}, {2, 64, 30, 256}, {2, 37, 11, 1},
                        {0, 50, 20, 256},  {0, 64, 64, 0},    {1, 34, 18, 256},  {3, 40, 24, 3}};
  for (const Case& c : cases) {
    for (uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE("mode " + std::to_string(c.mode) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                   " scale " + std::to_string(c.scale) + " seed " + std::to_string(seed));
      std::vector<uint8_t> pixels = NoiseBytes(JpegEncoder::InputBytes(c.mode, c.width, c.height), seed);
      // Mode 4 runs once on noise and once on the smooth picture; the other modes get noise from
      // both seeds.
      if (seed == 2) pixels = c.mode == 4 ? SmoothBgr(c.width, c.height) : pixels;
      // Each run needs its own copy: mode 4 overwrites its input, and a second run on converted
      // pixels would code a different picture.
      std::vector<uint8_t> referencePixels = pixels, fastPixels = pixels, reference, fast;
      JpegEncoder enc;
      // The reference run is held to SSE2. The call returns the previous limit, which is put back
      // before the second run so that the faster forms can be used there.
      const CpuLevel before = SetCpuLimit(CpuLevel::kSse2);
      ASSERT_TRUE(enc.Encode(referencePixels.data(), referencePixels.size(), c.scale, c.mode, c.width, c.height,
                             reference));
      SetCpuLimit(before);
      ASSERT_TRUE(enc.Encode(fastPixels.data(), fastPixels.size(), c.scale, c.mode, c.width, c.height, fast));
      EXPECT_EQ(fast, reference);
      EXPECT_EQ(fastPixels, referencePixels);  // mode 4's conversion in place
    }
  }
}
