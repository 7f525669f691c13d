// Baseline sequential JPEG encoder (Huffman, 8-bit samples, integer arithmetic) writing a whole
// image from memory in one call, with the example quantisation and Huffman tables of T.81 Annex K.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace twainfolder {

// Input layouts. For the packed modes an odd width is carried as if it were one pixel wider (the
// last pair or group holds one unused Y per row) and in mode 1 an odd height as one row higher.
enum JpegMode : int {
  kJpegGrey = 0,        // 1 byte per pixel
  kJpegYCbCr420 = 1,    // 2x2 groups: Y00 Y01 Y10 Y11 Cb Cr
  kJpegYCbCr422 = 2,    // pairs: Y0 Cb Y1 Cr
  kJpegYCbCr444 = 3,    // Y Cb Cr
  kJpegBgrTo422 = 4,    // B G R, top row first; converted to the mode-2 layout before coding
};

class JpegEncoder {
 public:
  // Encodes into `out` (replaced) and returns false for a mode, size or buffer it cannot take.
  // In mode 4 with an even width the pixels are overwritten by their mode-2 form.
  bool Encode(uint8_t* pixels, size_t pixelBytes, unsigned qualityScale, int mode, int width, int height,
              std::vector<uint8_t>& out);

  // Bytes of input the mode needs for a width x height image.
  static size_t InputBytes(int mode, int width, int height);

  // The quantisation table for a quality scale, natural order; `chroma` picks Table K.2.
  static void BuildQuantTable(unsigned qualityScale, bool chroma, uint16_t table[64]);
  // The 16-bit reciprocal the quantiser multiplies by.
  static uint16_t Reciprocal(uint16_t q);
  // Number of header bytes (SOI to SOS) for a colour or grey image.
  static size_t HeaderBytes(bool colour) { return colour ? 589 : 579; }

  static const uint8_t kZigzag[64];  // natural index of each zigzag position

 private:
  struct HuffCode {
    uint16_t code[256];
    uint8_t length[256];
  };
  void Reset(unsigned qualityScale);
  void WriteHeaders(int width, int height, int mode);
  void CodeBlock(int16_t* block, const uint16_t* recip, int16_t& predictor, const HuffCode& dc,
                 const HuffCode& ac);
  void CodeDc(int16_t dcValue, int16_t& predictor, const HuffCode& dc);
  void CodeAc(int run, int coefficient, const HuffCode& ac);
  void CodeCoefficients(const int16_t* zz, uint64_t nonzero, int16_t& predictor, const HuffCode& dc,
                        const HuffCode& ac);
  void PutBits(uint32_t bits, int count);
  void Flush();
  void Reserve(size_t bytes);
  void PutByte(uint8_t b) { *pos_++ = b; }
  void PutWord(uint16_t w) { PutByte(uint8_t(w >> 8)); PutByte(uint8_t(w)); }

  uint16_t quant_[2][64];
  uint16_t recip_[2][64];
  HuffCode dcCode_[2];
  HuffCode acCode_[2];
  // The SIMD forms of the conversion, gathering, DCT and quantisation, when the processor has them.
  bool fast_ = false;
  uint64_t accumulator_ = 0;
  int pending_ = 0;
  uint8_t* pos_ = nullptr;
  uint8_t* end_ = nullptr;
  std::vector<uint8_t>* out_ = nullptr;
};

}  // namespace twainfolder
