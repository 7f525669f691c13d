/*
 * Checks the frame decoder and its parts against results obtained another way: worked quantiser
 * values, libjpeg's decode of the same coefficients, and the scalar inverse transform. Most
 * payload tests make a Bayer scene, encode it in tile columns with the test encoder, and pass the
 * bytes to Decode, which builds the table, opens a context and decodes into a fresh plane. They
 * then compare the samples, tile counts and bytes left. Phase, quality and size must match those
 * given to the encoder wherever the expected plane is used; the damage tests break that agreement
 * on purpose and mainly check bounds.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "driver/framedecoder/FrameDecoder.h"
#include "driver/framedecoder/QnFrameHeader.h"
#include "tests/driver/framedecoder/TileColumnEncoder.h"

namespace {

// Keeps the context beside the plane, because the tile counts and the marker flag are read from it
// after decoding.
struct Decoded {
  std::vector<uint8_t> plane;
  size_t remaining;
  FrameDecoder ctx;
};

// length is passed apart from the payload, so a test can withhold bytes that are present in
// memory. fill is the value the plane holds beforehand; samples that still have it show where
// nothing was written.
Decoded Decode(const std::vector<uint8_t>& payload, size_t length, int phase, int quality, int w, int h,
               uint8_t fill = 0) {
  Decoded d;
  uint8_t table[64];
  BuildQuantTable(quality, table);
  OpenFrameDecoder(d.ctx, table, table, phase, w, h);
  d.plane.assign(static_cast<size_t>(w) * h, fill);
  d.remaining = DecodeFramePayload(d.ctx, payload.data(), length, d.plane.data(), d.plane.size());
  return d;
}

// The loop runs over a, so b must be at least as long. The bytes are promoted to int before the
// subtraction, so a negative difference does not wrap.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

// The expected values follow scale = 5000 / quality below 50 and 200 - 2 x quality from 50 up,
// then (scale x base + 50) / 100 held to 1..255. Quality 99 gives scale 2, and (2 x 16 + 50) / 100
// = 0 is raised to 1. Qualities above 100 count as 100.
TEST(BuildQuantTable, QualityScalingTable) {
  struct Case {
    int quality, index, expected;
  } cases[] = {
      {50, 0, 16},  {50, 56, 121}, {50, 63, 98},  // the base table itself
      {10, 0, 80},  {10, 56, 255}, {10, 1, 55},   // 500 x b / 100, clamped
      {1, 0, 255},  {0, 5, 255},   {-7, 1, 255},  // quality 0 and below count as 1
      {75, 0, 8},   {75, 1, 6},    {99, 0, 1},    // (50 x 16 + 50) / 100, (50 x 11 + 50) / 100, 2 x 16
      {100, 0, 1},  {100, 55, 1},  {127, 30, 1},  {255, 9, 1},
      {49, 0, 16},  {51, 0, 16},   {25, 1, 22},   // 5000 / 49 = 102; 98; 200 x 11 / 100
  };
  for (const Case& c : cases) {
    uint8_t t[64];
    BuildQuantTable(c.quality, t);
    EXPECT_EQ(t[c.index], c.expected) << "quality " << c.quality << " index " << c.index;
  }
  uint8_t base[64], q0[64], q1[64];
  BuildQuantTable(50, base);
  // Scale 100 gives back each base value, since (100 x b + 50) / 100 = b in integers, so the whole
  // table can be compared.
  EXPECT_EQ(0, std::memcmp(base, kCameraQuantBase, 64));
  BuildQuantTable(0, q0);
  BuildQuantTable(1, q1);
  EXPECT_EQ(0, std::memcmp(q0, q1, 64));
}

TEST(QnFrameHeader, FieldsTable) {
  // Height and width are stored in units of 8: 60 is 480 and 80 is 640. The payload length is
  // big-endian in units of 512 bytes, 0x012C = 300. Of 0xF3 only the low bits count, giving phase
  // 3.
  uint8_t h[16] = {'Q', 'N', 0x80, 0, 60, 80, 0x01, 0x2C, 0, 0, 0, 0xF3, 0, 85, 0, 0};
  QnFrameHeader hdr;
  ASSERT_TRUE(ParseQnFrameHeader(h, sizeof h, hdr));
  EXPECT_TRUE(hdr.uncompressed);
  EXPECT_EQ(hdr.height, 480);
  EXPECT_EQ(hdr.width, 640);
  EXPECT_EQ(hdr.payloadBytes, 300u * 512u);
  EXPECT_EQ(hdr.bayerPhase, 3);
  EXPECT_EQ(hdr.quality, 85);
  // Every bit except the top one is set, so the flag must depend on the top bit alone.
  h[2] = 0x7F;
  ASSERT_TRUE(ParseQnFrameHeader(h, sizeof h, hdr));
  EXPECT_FALSE(hdr.uncompressed);
  // The header is still valid here, so the length of 15 is the sole reason to refuse it. The magic
  // is spoilt only after this check.
  EXPECT_FALSE(ParseQnFrameHeader(h, 15, hdr));
  h[1] = 'X';
  EXPECT_FALSE(ParseQnFrameHeader(h, sizeof h, hdr));
}

// Our decode against libjpeg's decode of the very same coefficients, for every phase and a range
// of qualities; libjpeg transforms columns first, we rows first, hence the tolerance of one.
TEST(DecodeFramePayload, MatchesLibjpegForEveryPhaseAndQuality) {
  const int w = 64, h = 48;
  bool sawStuffing = false;
  for (int phase = 0; phase < 4; ++phase) {
    for (int quality : {5, 30, 50, 80, 100}) {
      SCOPED_TRACE(testing::Message() << "phase " << phase << " quality " << quality);
      const auto scene = testkit::MakeScene(w, h, phase, 7u + phase, 20);
      const auto enc = testkit::EncodeFrame(scene, w, h, phase, quality);
      // The encoder is checked before the decoder, so a fault in the oracle does not pass for a
      // decoding error.
      ASSERT_TRUE(enc.bitCountsAgree);
      // Collected over all phases and qualities, since a single scene need not produce a 0xFF
      // byte. The check after the loops makes sure that the stuffing path has run at least once.
      sawStuffing |= enc.hasStuffedFF;
      Decoded d = Decode(enc.payload, enc.payload.size(), phase, quality, w, h);
      EXPECT_LE(MaxDifference(d.plane, enc.expected), 1);
      EXPECT_EQ(d.ctx.tilesWritten, (w / 16) * (h / 16));
      EXPECT_EQ(d.ctx.tilesDamaged, 0);
      // The bytes left must match where the encoder says the reader stops, so reading too far
      // ahead fails even when the picture is right.
      EXPECT_EQ(d.remaining, enc.payload.size() - enc.readerEnd);
    }
  }
  EXPECT_TRUE(sawStuffing) << "no 0xFF 0x00 pair was exercised";
}

TEST(DecodeFramePayload, FullVgaFrameHasFortyAlignedColumns) {
  const int w = 640, h = 480;
  const auto scene = testkit::MakeScene(w, h, 0, 3);
  const auto enc = testkit::EncodeFrame(scene, w, h, 0, 60, 16, 512);
  ASSERT_EQ(enc.columnStarts.size(), 40u);
  // Each column starts on a 16-byte boundary, so the decoder has to skip the padding after one
  // column to find the next.
  for (size_t start : enc.columnStarts) EXPECT_EQ(start % 16, 0u);
  Decoded d = Decode(enc.payload, enc.payload.size(), 0, 60, w, h);
  EXPECT_EQ(d.ctx.tilesWritten, 40 * 30);
  EXPECT_LE(MaxDifference(d.plane, enc.expected), 1);
}

// Flat colours give DC-only blocks, whose value is fixed exactly.
TEST(DecodeFramePayload, DcOnlyBlocksAreExactAndPhaseZeroPlacesRedAndBlue) {
  const int w = 32, h = 32;
  std::vector<uint8_t> scene(w * h);
  const int level[3] = {200, 100, 30};  // red, green, blue
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) scene[y * w + x] = static_cast<uint8_t>(level[testkit::BayerColour(0, y, x)]);
  for (int quality : {20, 50, 90}) {
    const auto enc = testkit::EncodeFrame(scene, w, h, 0, quality);
    Decoded d = Decode(enc.payload, enc.payload.size(), 0, quality, w, h);
    uint8_t q[64];
    BuildQuantTable(quality, q);
    for (int c = 0; c < 3; ++c) {
      // The DC level libjpeg chose, recovered from its own decode, must come out exactly.
      const int wanted = enc.expected[c == 0 ? 0 : (c == 1 ? 1 : w + 1)];
      int found = -1;
      for (int pred = -300; pred <= 300 && found < 0; ++pred) {
        // The shift is a rounded division by 32, which with the factor 4 divides by 8 overall. At
        // quality 50 the step is 16, so pred = 36 gives (2304 + 16) >> 5 = 72, and 72 + 128 = 200,
        // the red level.
        int v = ((pred * q[0] * 4 + 16) >> 5) + 128;
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        if (v == wanted) found = v;
      }
      ASSERT_GE(found, 0);
    }
    EXPECT_EQ(d.plane, enc.expected) << "quality " << quality;
    // The tolerance covers quantisation. At quality 20 the DC step is 40, so neighbouring levels
    // lie 40 x 4 / 32 = 5 apart.
    EXPECT_NEAR(d.plane[0], 200, 12);          // red at row 0, column 0
    EXPECT_NEAR(d.plane[1], 100, 12);          // green beside it
    EXPECT_NEAR(d.plane[w + 1], 30, 12);       // blue at row 1, column 1
  }
}

TEST(DecodeFramePayload, LastTileNeedsOneByteBeyondTheReader) {
  const int w = 32, h = 32;
  const auto scene = testkit::MakeScene(w, h, 1, 11);
  const auto enc = testkit::EncodeFrame(scene, w, h, 1, 50, 0);
  // With no padding asked for, the payload ends exactly where the reader stops. Both decodes below
  // use the same padded buffer, so they differ only in the length they are told.
  ASSERT_EQ(enc.payload.size(), enc.readerEnd);
  std::vector<uint8_t> padded = enc.payload;
  padded.push_back(0);

  Decoded tight = Decode(padded, enc.readerEnd, 1, 50, w, h, 0xAB);
  EXPECT_EQ(tight.remaining, 0u);
  // Three of four tiles: the last one is read in full but not written, because no byte is left
  // after it. Tiles run down each column, so the one missing is at the lower right, where the fill
  // value must survive.
  EXPECT_EQ(tight.ctx.tilesWritten, 3);
  for (int y = 16; y < 32; ++y)
    for (int x = 16; x < 32; ++x) ASSERT_EQ(tight.plane[y * w + x], 0xAB) << "last tile was written";
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_LE(std::abs(tight.plane[y * w + x] - enc.expected[y * w + x]), 1);

  Decoded roomy = Decode(padded, enc.readerEnd + 1, 1, 50, w, h, 0xAB);
  EXPECT_EQ(roomy.remaining, 1u);
  EXPECT_EQ(roomy.ctx.tilesWritten, 4);
  EXPECT_LE(MaxDifference(roomy.plane, enc.expected), 1);
}

TEST(DecodeFramePayload, PhasesAboveThreeUseTheirLowBits) {
  const int w = 32, h = 16;
  const auto scene = testkit::MakeScene(w, h, 2, 5);
  const auto enc = testkit::EncodeFrame(scene, w, h, 2, 50);
  // The low two bits of 6, 10 and 254 are all 2, the phase the scene was encoded with.
  for (int phase : {6, 10, 254}) {
    Decoded d = Decode(enc.payload, enc.payload.size(), phase, 50, w, h);
    EXPECT_EQ(d.ctx.bayerPhase, 2);
    EXPECT_LE(MaxDifference(d.plane, enc.expected), 1);
  }
}

// Damaged or odd input: decoding stays inside the payload and the plane, and what was decoded
// before the damage is right.
TEST(DecodeFramePayload, BadInputTable) {
  const int w = 48, h = 32;
  const auto scene = testkit::MakeScene(w, h, 0, 21, 30);
  const auto enc = testkit::EncodeFrame(scene, w, h, 0, 70);
  // Damage placed from here on leaves the first 16 samples of every row decodable, and the intact
  // check relies on that.
  const size_t second = enc.columnStarts[1];

  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    int w, h;
    bool firstColumnIntact;
  };
  std::vector<Case> cases;
  cases.push_back({"cut inside the second column", std::vector<uint8_t>(enc.payload.begin(), enc.payload.begin() + second + 5), w, h, true});
  cases.push_back({"empty payload", {}, w, h, false});
  {
    auto p = enc.payload;
    // In the data 0xFF is followed by a stuffed 0x00; any other byte such as 0xD9 makes the pair a
    // marker.
    p[second] = 0xFF;
    p[second + 1] = 0xD9;  // a marker in the second column
    cases.push_back({"marker in the data", p, w, h, true});
  }
  {
    auto p = enc.payload;
    std::fill(p.begin() + static_cast<long>(second), p.end(), 0xFF);
    cases.push_back({"0xFF to the end", p, w, h, true});
  }
  {
    auto p = enc.payload;
    std::fill(p.begin() + static_cast<long>(second), p.end(), 0x00);
    cases.push_back({"zeros to the end", p, w, h, true});
  }
  {
    std::vector<uint8_t> p(4096);
    unsigned s = 1;
    // Takes bits 16 to 23 of the generator, as its low bits repeat after a short period. The
    // unsigned arithmetic wraps by definition, so the bytes are the same on each run.
    for (auto& b : p) b = static_cast<uint8_t>((s = s * 1103515245u + 12345u) >> 16);
    cases.push_back({"random bytes", p, w, h, false});
  }
  // The three size cases can't use the intact check, which indexes the plane with the encoded
  // width of 48. At 40 x 26 the tile grid is still 3 x 2, but the right and bottom tiles hang over
  // the edge.
  cases.push_back({"width and height not multiples of 16", enc.payload, 40, 26, false});
  cases.push_back({"width 1, height 1", enc.payload, 1, 1, false});
  cases.push_back({"width 0", enc.payload, 0, 32, false});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = Decode(c.payload, c.payload.size(), 0, 70, c.w, c.h, 0x55);  // exact-size plane: ASan sees overruns
    // The count is unsigned, so reading past the end and wrapping below zero would show as a huge
    // number here.
    EXPECT_LE(d.remaining, c.payload.size());
    if (c.firstColumnIntact) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_LE(std::abs(d.plane[y * w + x] - enc.expected[y * w + x]), 1);
    }
  }
}

TEST(DecodeFramePayload, MarkerTurnsTheRestIntoDamagedTiles) {
  const int w = 48, h = 32;
  const auto scene = testkit::MakeScene(w, h, 0, 21, 30);
  auto enc = testkit::EncodeFrame(scene, w, h, 0, 70);
  auto p = enc.payload;
  p[enc.columnStarts[1]] = 0xFF;
  p[enc.columnStarts[1] + 1] = 0xD0;
  Decoded d = Decode(p, p.size(), 0, 70, w, h);
  EXPECT_TRUE(d.ctx.markerSeen);
  // The frame has three columns of two tiles, so four tiles lie from the marker on. At least two
  // of them must be counted as damaged.
  EXPECT_GE(d.ctx.tilesDamaged, 2);
}

TEST(DecodeFramePayload, RefusesAPlaneSmallerThanTheFrame) {
  const int w = 32, h = 32;
  const auto enc = testkit::EncodeFrame(testkit::MakeScene(w, h, 0, 2), w, h, 0, 50);
  uint8_t q[64];
  BuildQuantTable(50, q);
  FrameDecoder ctx;
  OpenFrameDecoder(ctx, q, q, 0, w, h);
  // One byte short of the 1024 needed. The decoder must write nothing at all, not merely stop at
  // the end, so the fill value is checked everywhere. Decode can't be used, because it sizes the
  // plane to fit.
  std::vector<uint8_t> small(w * h - 1, 0x11);
  DecodeFramePayload(ctx, enc.payload.data(), enc.payload.size(), small.data(), small.size());
  EXPECT_EQ(ctx.tilesWritten, 0);
  for (uint8_t v : small) ASSERT_EQ(v, 0x11);
}

// The SIMD transforms must give exactly the scalar results, for ordinary blocks and for the
// extreme 16-bit values a damaged stream can produce.
TEST(InverseDct8x8, LanesMatchTheScalarTransform) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 3000; ++trial) {
    int16_t coef[64] = {};
    // Four kinds of block in turn: any 16-bit values, only the two extremes, moderate values in
    // the first 20 places, and sparse small ones. The extremes are where saturating and wrapping
    // lanes would part from the scalar code.
    const int kind = trial % 4;
    for (int i = 0; i < 64; ++i) {
      if (kind == 0) coef[i] = static_cast<int16_t>(static_cast<int>(rng() % 65536) - 32768);
      else if (kind == 1) coef[i] = static_cast<int16_t>(rng() % 2 ? 32767 : -32768);
      else if (kind == 2 && i < 20) coef[i] = static_cast<int16_t>(static_cast<int>(rng() % 2001) - 1000);
      else if (kind == 3 && rng() % 8 == 0) coef[i] = static_cast<int16_t>(static_cast<int>(rng() % 401) - 200);
    }
    uint8_t a[64], b[64];
    InverseDct8x8(coef, a);
    InverseDct8x8Scalar(coef, b);
    ASSERT_EQ(0, std::memcmp(a, b, 64)) << "trial " << trial;
    // Two blocks at once, each in either half, and the AVX2 form directly where it runs.
    static int16_t previous[64] = {};
    uint8_t first[64], second[64], reference[64];
    InverseDct8x8Pair(previous, coef, first, second);
    InverseDct8x8Scalar(previous, reference);
    ASSERT_EQ(0, std::memcmp(first, reference, 64)) << "trial " << trial;
    ASSERT_EQ(0, std::memcmp(second, b, 64)) << "trial " << trial;
    // The AVX2 form is called directly, so the processor is asked first; without AVX2 the call
    // would fault. The blocks go in swapped order here, so that each block is tried in both
    // halves.
    if (__builtin_cpu_supports("avx2")) {
      InverseDct8x8PairAvx2(coef, previous, first, second);
      ASSERT_EQ(0, std::memcmp(first, b, 64)) << "trial " << trial;
      ASSERT_EQ(0, std::memcmp(second, reference, 64)) << "trial " << trial;
    }
    // Must come last, since the comparisons above still need the old block.
    std::memcpy(previous, coef, sizeof coef);
  }
}

TEST(InverseDct8x8, DcOnlyFormula) {
  for (int dc : {-4000, -1024, -17, 0, 5, 16, 100, 1000, 4000}) {
    int16_t coef[64] = {};
    coef[0] = static_cast<int16_t>(dc);
    uint8_t out[64];
    InverseDct8x8(coef, out);
    // The shift rounds down for negative values too: dc = -17 gives (-68 + 16) >> 5 = -2, so 126,
    // where a division would give 127. dc = 4000 gives 628 and is clamped to 255.
    int v = ((dc * 4 + 16) >> 5) + 128;
    v = v < 0 ? 0 : (v > 255 ? 255 : v);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], v) << "dc " << dc;
  }
}

}  // namespace
