/*
 * Checks a handle-based tile decoder against frames made by the test encoder. A Fixture holds the
 * payload, the plane it should decode to and one quantisation table, which serves for both table
 * arguments. Opening gives a positive handle for the other calls to use, and 0 means refusal
 * throughout. Open handles occupy slots that the tests share, so each test closes what it opened.
 */
#include <gtest/gtest.h>

#include <vector>

#include "driver/framedecoder/FrameDecoder.h"
#include "tests/driver/framedecoder/TileColumnEncoder.h"
#include "platform/qn6codec/Qn6Codec.h"

namespace {

struct Fixture {
  int w = 64, h = 48, phase = 3, quality = 60;
  uint8_t table[64];
  testkit::EncodedFrame enc;
  Fixture() {
    // The encoder is given the quality, the decoder the table, so both must come from the same
    // value.
    BuildQuantTable(quality, table);
    enc = testkit::EncodeFrame(testkit::MakeScene(w, h, phase, 9), w, h, phase, quality, 16, 512);
  }
  int32_t Bytes() const { return static_cast<int32_t>(enc.payload.size()); }
};

TEST(Qn6Codec, DecodesLikeTheFrameDecoder) {
  Fixture f;
  const int32_t handle = Open_QN6_Decode(f.table, f.table, f.phase, f.w, f.h);
  ASSERT_GT(handle, 0);
  std::vector<uint8_t> plane(f.w * f.h, 0);
  EXPECT_EQ(QN6_Decode(handle, f.enc.payload.data(), f.Bytes(), plane.data()), 1);
  // An error of one level per pixel is accepted. The assertion stops at the first pixel beyond
  // that, rather than reporting up to 64 x 48 = 3072 of them.
  for (size_t i = 0; i < plane.size(); ++i) ASSERT_LE(std::abs(plane[i] - f.enc.expected[i]), 1) << i;
  EXPECT_EQ(QN6_CheckData(handle, f.enc.payload.data(), f.Bytes()), 1);
  EXPECT_EQ(Close_QN6_Decode(handle), 1);
}

TEST(Qn6Codec, CheckRejectsDamagedPayloads) {
  Fixture f;
  const int32_t handle = Open_QN6_Decode(f.table, f.table, f.phase, f.w, f.h);
  auto marker = f.enc.payload;
  // Only two bytes change and the length stays the same, so the content alone must give the damage
  // away.
  marker[f.enc.columnStarts[2] + 1] = 0xFF;
  marker[f.enc.columnStarts[2] + 2] = 0xC4;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"truncated", std::vector<uint8_t>(f.enc.payload.begin(), f.enc.payload.begin() + f.enc.columnStarts[3])},
      {"marker", marker},
      {"all 0xFF", std::vector<uint8_t>(f.enc.payload.size(), 0xFF)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QN6_CheckData(handle, c.bytes.data(), static_cast<int32_t>(c.bytes.size())), 0) << c.name;
  EXPECT_EQ(QN6_CheckData(handle, f.enc.payload.data(), 0), 0);
  EXPECT_EQ(QN6_CheckData(handle, nullptr, 100), 0);
  Close_QN6_Decode(handle);
}

TEST(Qn6Codec, HandlesAreIndicesAndStaleOnesAreRefused) {
  Fixture f;
  std::vector<uint8_t> plane(f.w * f.h, 0x33);
  for (int32_t bogus : {0, -1, 17, 1000, 0x7fffffff}) {
    EXPECT_EQ(QN6_Decode(bogus, f.enc.payload.data(), f.Bytes(), plane.data()), 0);
    EXPECT_EQ(QN6_CheckData(bogus, f.enc.payload.data(), f.Bytes()), 0);
    EXPECT_EQ(Close_QN6_Decode(bogus), 0);
  }
  const int32_t a = Open_QN6_Decode(f.table, f.table, 0, f.w, f.h);
  const int32_t b = Open_QN6_Decode(f.table, f.table, 0, f.w, f.h);
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_NE(a, b);
  EXPECT_LE(b, 16);
  EXPECT_EQ(Close_QN6_Decode(a), 1);
  EXPECT_EQ(Close_QN6_Decode(a), 0);  // closed twice
  EXPECT_EQ(QN6_Decode(a, f.enc.payload.data(), f.Bytes(), plane.data()), 0);
  // A refused decode must leave the output untouched, so the 0x33 fill is still there.
  for (uint8_t v : plane) ASSERT_EQ(v, 0x33);
  Close_QN6_Decode(b);
}

TEST(Qn6Codec, TableFillsUpAndRefusesBadOpens) {
  Fixture f;
  std::vector<int32_t> open;
  // The limit of 40 ends the loop even if opening never fails. The count of 16 holds only when no
  // handle is left open beforehand.
  for (int i = 0; i < 40; ++i) {
    const int32_t h = Open_QN6_Decode(f.table, f.table, 0, 16, 16);
    if (!h) break;
    open.push_back(h);
  }
  EXPECT_EQ(open.size(), 16u);
  // Frees the slots first, so that the refusals below come from the arguments and not from a full
  // table.
  for (int32_t h : open) Close_QN6_Decode(h);
  struct Case {
    int w, h;
    bool tables;
  } bad[] = {{0, 16, true}, {16, 0, true}, {-16, 16, true}, {16384 * 2, 16, true}, {16, 16, false}};
  for (const Case& c : bad)
    EXPECT_EQ(Open_QN6_Decode(c.tables ? f.table : nullptr, f.table, 0, c.w, c.h), 0) << c.w << "x" << c.h;
}

}  // namespace
