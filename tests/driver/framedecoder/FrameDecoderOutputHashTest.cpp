// Pins the exact bytes the decoder produces, so that reworking it for speed cannot move a single
// sample: clean frames of every size the camera sends (and the scaling range around them) at
// several qualities and all phases, and damaged payloads whose outcome (plane, bytes left, tile
// counts, marker) depends on exactly where the bit reader stands. The inputs are hashed too, so
// that a change of the oracle encoder shows as such and not as a decoder fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "driver/framedecoder/FrameDecoder.h"
#include "driver/framedecoder/TileColumnEncoder.h"

namespace {

struct Hash {
  uint64_t h = 0xcbf29ce484222325ull;
  void Add(const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
  }
  void Add(const std::vector<uint8_t>& v) { Add(v.data(), v.size()); }
  void Add(uint64_t v) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = uint8_t(v >> (8 * i));
    Add(b, 8);
  }
};

// Decodes into a plane prefilled with a pattern, so that samples the decoder leaves alone count.
void DecodeInto(Hash& out, const std::vector<uint8_t>& payload, size_t length, int phase, int quality, int w, int h) {
  uint8_t table[64];
  BuildQuantTable(quality, table);
  static FrameDecoder ctx;
  OpenFrameDecoder(ctx, table, table, phase, w, h);
  std::vector<uint8_t> plane(size_t(w) * h);
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i * 7 + 3);
  const size_t left = DecodeFramePayload(ctx, payload.data(), length, plane.data(), plane.size());
  out.Add(plane);
  out.Add(uint64_t(left));
  out.Add(uint64_t(ctx.tilesWritten));
  out.Add(uint64_t(ctx.tilesDamaged));
  out.Add(uint64_t(ctx.markerSeen));
}

TEST(FrameDecoderOutput, CleanFramesOfEverySizeQualityAndPhase) {
  struct Size {
    int w, h;
  } const sizes[] = {{160, 120}, {176, 144}, {320, 240}, {352, 288}, {640, 480}, {1280, 1024}};
  Hash inputs, outputs;
  int phase = 0;
  for (const Size& s : sizes) {
    for (int quality : {10, 50, 75, 95}) {
      // Heights like 120 end inside a tile: the encoder gets whole tiles, the decoder the real size.
      const int codedH = (s.h + 15) / 16 * 16;
      const auto scene = testkit::MakeScene(s.w, codedH, phase, unsigned(s.w + quality), quality == 95 ? 20 : 6);
      const auto enc = testkit::EncodeFrame(scene, s.w, codedH, phase, quality, 16, 512);
      inputs.Add(enc.payload);
      DecodeInto(outputs, enc.payload, enc.payload.size(), phase, quality, s.w, s.h);
      phase = (phase + 1) & 3;
    }
  }
  EXPECT_EQ(inputs.h, 0xa9f94a070dbfec9bull) << std::hex << inputs.h;
  EXPECT_EQ(outputs.h, 0x93c9df0028193cfdull) << std::hex << outputs.h;
}

TEST(FrameDecoderOutput, DamagedPayloadsEndWhereTheyEndToday) {
  const int w = 640, h = 480;
  const auto scene = testkit::MakeScene(w, h, 1, 41, 20);
  const auto enc = testkit::EncodeFrame(scene, w, h, 1, 50, 16, 512);
  Hash inputs, outputs;
  inputs.Add(enc.payload);
  const size_t n = enc.payload.size();
  // Cut short anywhere: inside a column, at a column start, a byte before the reader's end.
  for (size_t cut : {size_t(1), size_t(3), size_t(17), size_t(1000), enc.columnStarts[7], enc.columnStarts[7] + 1,
                     n / 2, enc.readerEnd - 1, enc.readerEnd, enc.readerEnd + 1})
    DecodeInto(outputs, enc.payload, cut, 1, 50, w, h);
  // A marker, a lone 0xFF before the end, a run of 0xFF, zeros, at several places.
  for (size_t at : {size_t(0), size_t(5), enc.columnStarts[3] + 2, n / 3, enc.readerEnd - 3}) {
    auto p = enc.payload;
    p[at] = 0xFF;
    p[at + 1] = 0xD4;
    DecodeInto(outputs, p, p.size(), 1, 50, w, h);
    p = enc.payload;
    std::fill(p.begin() + long(at), p.begin() + long(std::min(n, at + 40)), 0xFF);
    DecodeInto(outputs, p, p.size(), 1, 50, w, h);
    p = enc.payload;
    std::fill(p.begin() + long(at), p.begin() + long(std::min(n, at + 40)), 0x00);
    DecodeInto(outputs, p, p.size(), 1, 50, w, h);
    p = enc.payload;
    p[at] = 0xFF;
    DecodeInto(outputs, p, at + 1, 1, 50, w, h);
  }
  // Noise, with and without many 0xFF bytes, at sizes whose tiles hang over the edges.
  uint32_t s = 7;
  for (int trial = 0; trial < 12; ++trial) {
    std::vector<uint8_t> p(size_t(200 + trial * 997));
    for (auto& b : p) {
      s = s * 1103515245u + 12345u;
      b = uint8_t(s >> 16);
      if (trial % 3 == 1 && (s >> 8) % 5 == 0) b = 0xFF;
      if (trial % 3 == 2 && (s >> 8) % 7 == 0) b = 0x00;
    }
    inputs.Add(p);
    const int tw = 8 + trial * 24, th = 6 + trial * 10;
    DecodeInto(outputs, p, p.size(), trial & 3, 5 + trial * 8, tw, th);
  }
  EXPECT_EQ(inputs.h, 0xf9aca77fefd88292ull) << std::hex << inputs.h;
  EXPECT_EQ(outputs.h, 0x4ba0aca33432d75cull) << std::hex << outputs.h;
}

}  // namespace
