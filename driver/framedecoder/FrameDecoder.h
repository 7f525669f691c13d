// Decoder of the camera's compressed Bayer frames.
//
// A compressed payload is baseline-JPEG entropy coding (standard luminance DC and AC Huffman
// tables for every block) of 16 x 16 Bayer tiles. Each tile is four 8 x 8 blocks: green of tile
// rows 0-7, green of rows 8-15, red, blue. Tiles are coded column by column; each tile column
// starts on a 16-byte boundary of the payload and resets the three DC predictors.
//
// Use: OpenFrameDecoder() for every frame, then one DecodeFramePayload(). One context decodes one
// frame at a time; separate contexts may run on separate threads. Wx-free, no allocation; a context
// is about 140 KB.
#pragma once
#include <cstddef>
#include <cstdint>

// The camera quantisation base table, in zigzag (coding) order.
extern const uint8_t kCameraQuantBase[64];
// Zigzag index -> natural (row-major) position in an 8 x 8 block.
extern const uint8_t kZigzagToNatural[64];

// Scales the camera base table by quality (0 counts as 1, above 100 as 100) into 64 bytes in
// zigzag order: 50 gives the base table, 100 a table of ones.
void BuildQuantTable(int quality, uint8_t table[64]);

struct FrameDecoder {
  uint16_t quant[2][64];   // zigzag order: [0] green blocks, [1] red and blue blocks
  int width = 0;
  int height = 0;
  int bayerPhase = 0;      // 0-3; other values use their low two bits
  // Tile-relative placement of every output sample: row * 16 + column, per block and sample.
  uint8_t placement[4][64];
  // The same by tile row: offsets into `tile` of the row's eight green and eight red or blue
  // samples, and whether green takes the row's even columns.
  uint8_t rowGreen[16];
  uint8_t rowChroma[16];
  bool greenFirst[16];

  // Per-frame working state.
  int16_t coef[4][64];     // natural order; blocks not decoded in a tile keep their last values
  bool hasAc[4];           // false when coef[b] holds no AC coefficient
  uint8_t tile[4][64];     // the four inverse-transformed blocks of the current tile
  // Whole tiles of up to four tile columns, 64 samples a row, on their way to the plane.
  static constexpr int kBandColumns = 4;
  static constexpr int kBandRows = 2048;  // every height a frame header can give
  uint8_t band[kBandRows * kBandColumns * 16];
  int bandX = 0;                          // plane column of the band's first sample
  int bandRows[kBandColumns] = {};        // rows of each band column that hold decoded tiles

  // Outcome of the last DecodeFramePayload call.
  int tilesWritten = 0;
  int tilesDamaged = 0;    // tiles whose coding broke off (invalid code, AC run past the block)
  bool markerSeen = false; // a 0xFF not followed by 0x00 turned the rest of the frame into 1-bits
};

// Prepares `ctx` for one frame. The tables are 64 bytes in zigzag order (BuildQuantTable).
// Never fails; a width or height below 1 decodes nothing.
void OpenFrameDecoder(FrameDecoder& ctx, const uint8_t firstTable[64], const uint8_t secondTable[64],
                      int bayerPhase, int width, int height);

// Decodes `payload` into the width x height Bayer plane (row-major, width bytes a row), tile by
// tile, for as long as its bytes last; samples of tiles that are not reached keep their previous
// values. Returns the bytes that were left when decoding stopped (0 when the payload was used
// up). Reads never go past payload + payloadBytes: beyond it the stream reads as 1-bits. Nothing
// is written when `planeBytes` is smaller than width x height.
size_t DecodeFramePayload(FrameDecoder& ctx, const uint8_t* payload, size_t payloadBytes, uint8_t* plane,
                          size_t planeBytes);

// The same results as DecodeFramePayload from the plain forms it is checked against: a bit reader
// that refills 16 bits at a time, the scalar transform, one sample written at a time.
size_t DecodeFramePayloadReference(FrameDecoder& ctx, const uint8_t* payload, size_t payloadBytes, uint8_t* plane,
                                   size_t planeBytes);

// Inverse DCT of one block of dequantised coefficients (natural order) into 64 samples, row-major:
// the 13-bit integer Loeffler-Ligtenberg-Moschytz transform, rows first. InverseDct8x8 uses SIMD
// lanes where the processor has them and gives exactly the results of InverseDct8x8Scalar.
void InverseDct8x8(const int16_t coef[64], uint8_t out[64]);
void InverseDct8x8Scalar(const int16_t coef[64], uint8_t out[64]);
// Two blocks at once, in the two halves of AVX2 registers where the processor has them and the CPU
// limit (platform/cpu/CpuLimit.h) allows them; the same results as InverseDct8x8 on each. The
// decoder's fast path honours the limit the same way.
void InverseDct8x8Pair(const int16_t first[64], const int16_t second[64], uint8_t firstOut[64], uint8_t secondOut[64]);
void InverseDct8x8PairAvx2(const int16_t first[64], const int16_t second[64], uint8_t firstOut[64],
                           uint8_t secondOut[64]);  // only where the processor has AVX2
