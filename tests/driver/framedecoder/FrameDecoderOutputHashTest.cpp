// Pins the exact bytes the decoder produces, so that reworking it for speed cannot move a single
// sample: clean frames of every size the camera sends (and the scaling range around them) at
// several qualities and all phases, and damaged payloads whose outcome (plane, bytes left, tile
// counts, marker) depends on exactly where the bit reader stands. The inputs are hashed too, so
// that a change of the oracle encoder shows as such and not as a decoder fault. Every CPU limit
// the processor runs must give the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "driver/framedecoder/FrameDecoder.h"
#include "tests/driver/framedecoder/TileColumnEncoder.h"
#include "tests/engine/CpuLevels.h"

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
  const std::vector<CpuLevel> levels = CpuLevelsThisProcessorRuns();
  Hash inputs;
  std::vector<Hash> outputs(levels.size());
  int phase = 0;
  for (const Size& s : sizes) {
    for (int quality : {10, 50, 75, 95}) {
      // Heights like 120 end inside a tile: the encoder gets whole tiles, the decoder the real size.
      const int codedH = (s.h + 15) / 16 * 16;
      const auto scene = testkit::MakeScene(s.w, codedH, phase, unsigned(s.w + quality), quality == 95 ? 20 : 6);
      const auto enc = testkit::EncodeFrame(scene, s.w, codedH, phase, quality, 16, 512);
      inputs.Add(enc.payload);
      for (size_t l = 0; l < levels.size(); ++l) {
        ScopedCpuLimit limit(levels[l]);
        DecodeInto(outputs[l], enc.payload, enc.payload.size(), phase, quality, s.w, s.h);
      }
      phase = (phase + 1) & 3;
    }
  }
  EXPECT_EQ(inputs.h, 0xa9f94a070dbfec9bull) << std::hex << inputs.h;
  for (size_t l = 0; l < levels.size(); ++l)
    EXPECT_EQ(outputs[l].h, 0x93c9df0028193cfdull) << CpuLevelName(levels[l]) << " " << std::hex << outputs[l].h;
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

// The fast decoder against the plain reference on payloads that stop, break or stuff bytes at
// every kind of place: both must leave the same plane, bytes, counts and marker.
TEST(FrameDecoderOutput, FastPathMatchesTheReference) {
  struct Input {
    std::vector<uint8_t> payload;
    size_t length;
    int phase, quality, w, h;
  };
  std::vector<Input> inputs;
  const auto scene = testkit::MakeScene(96, 64, 2, 9, 40);
  const auto enc = testkit::EncodeFrame(scene, 96, 64, 2, 97, 16, 512);
  ASSERT_TRUE(enc.hasStuffedFF);
  for (size_t cut = 0; cut <= enc.payload.size(); cut += 13) inputs.push_back({enc.payload, cut, 2, 97, 96, 64});
  for (size_t at = 0; at + 1 < enc.readerEnd; at += 29) {
    auto p = enc.payload;
    p[at] = 0xFF;
    p[at + 1] = uint8_t(0xC0 + at % 64);
    inputs.push_back({p, p.size(), 2, 97, 96, 64});
    p = enc.payload;
    p[at] ^= 0x5A;  // a flipped byte: codes go wrong somewhere after it
    inputs.push_back({p, p.size(), 2, 97, 96, 64});
  }
  uint32_t s = 99;
  for (int trial = 0; trial < 60; ++trial) {
    std::vector<uint8_t> p(size_t(64 + trial * 61));
    for (size_t i = 0; i < p.size(); ++i) {
      s = s * 1103515245u + 12345u;
      p[i] = uint8_t(s >> 16);
      // Mostly well-stuffed streams, so that the readers run long and meet many stuffed bytes.
      if (trial % 4 != 3 && (s >> 9) % 6 == 0) p[i] = 0xFF;
      if (trial % 4 != 3 && i > 0 && p[i - 1] == 0xFF) p[i] = 0x00;
    }
    inputs.push_back({p, p.size(), trial & 3, 1 + trial, 16 + 16 * (trial % 7), 16 + 8 * (trial % 5)});
  }
  for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
    for (const Input& in : inputs) {
      ScopedCpuLimit limit(level);
      SCOPED_TRACE(testing::Message() << CpuLevelName(level) << ", " << in.w << "x" << in.h << " of " << in.length
                                      << " bytes");
      uint8_t table[64];
      BuildQuantTable(in.quality, table);
      static FrameDecoder fast, reference;
      OpenFrameDecoder(fast, table, table, in.phase, in.w, in.h);
      OpenFrameDecoder(reference, table, table, in.phase, in.w, in.h);
      std::vector<uint8_t> a(size_t(in.w) * in.h, 0x3C), b = a;
      const size_t leftA = DecodeFramePayload(fast, in.payload.data(), in.length, a.data(), a.size());
      const size_t leftB = DecodeFramePayloadReference(reference, in.payload.data(), in.length, b.data(), b.size());
      ASSERT_EQ(leftA, leftB);
      ASSERT_EQ(fast.tilesWritten, reference.tilesWritten);
      ASSERT_EQ(fast.tilesDamaged, reference.tilesDamaged);
      ASSERT_EQ(fast.markerSeen, reference.markerSeen);
      ASSERT_EQ(a, b);
    }
  }
}

}  // namespace
