// 640 x 480 camera frame through our decoder, beside libjpeg-turbo decoding a 640 x 480
// greyscale baseline JPEG (the same 4800 blocks) with the same quantisation table. The
// "Ratio" benchmark reports ours / libjpeg-turbo; the goal is 1.5 or less.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "driver/framedecoder/FrameDecoder.h"
#include "tests/driver/framedecoder/TileColumnEncoder.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kQuality = 75;

struct Inputs {
  std::vector<uint8_t> payload;
  std::vector<uint8_t> greyJpeg;
  Inputs() {
    const auto scene = testkit::MakeScene(kWidth, kHeight, 0, 1);
    payload = testkit::EncodeFrame(scene, kWidth, kHeight, 0, kQuality, 16, 512).payload;
    uint8_t zigzag[64];
    BuildQuantTable(kQuality, zigzag);
    unsigned int natural[64];
    for (int k = 0; k < 64; ++k) natural[kZigzagToNatural[k]] = zigzag[k];
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = kWidth;
    c.image_height = kHeight;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_add_quant_table(&c, 0, natural, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(&scene[c.next_scanline * kWidth]);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    greyJpeg.assign(mem, mem + size);
    jpeg_destroy_compress(&c);
    free(mem);
  }
};

const Inputs& TheInputs() {
  static const Inputs inputs;
  return inputs;
}

void DecodeOurs(const Inputs& in, std::vector<uint8_t>& plane) {
  uint8_t table[64];
  BuildQuantTable(kQuality, table);
  static FrameDecoder ctx;
  OpenFrameDecoder(ctx, table, table, 0, kWidth, kHeight);
  DecodeFramePayload(ctx, in.payload.data(), in.payload.size(), plane.data(), plane.size());
}

void DecodeLibjpeg(const Inputs& in, std::vector<uint8_t>& plane) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, in.greyJpeg.data(), in.greyJpeg.size());
  jpeg_read_header(&d, TRUE);
  d.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&d);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = &plane[d.output_scanline * kWidth];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}

void BM_FrameDecoder640x480(benchmark::State& state) {
  const Inputs& in = TheInputs();
  std::vector<uint8_t> plane(kWidth * kHeight);
  for (auto _ : state) {
    DecodeOurs(in, plane);
    benchmark::DoNotOptimize(plane.data());
  }
  state.counters["payload_bytes"] = static_cast<double>(in.payload.size());
}
BENCHMARK(BM_FrameDecoder640x480)->Unit(benchmark::kMicrosecond);

void BM_LibjpegGrey640x480(benchmark::State& state) {
  const Inputs& in = TheInputs();
  std::vector<uint8_t> plane(kWidth * kHeight);
  for (auto _ : state) {
    DecodeLibjpeg(in, plane);
    benchmark::DoNotOptimize(plane.data());
  }
  state.counters["jpeg_bytes"] = static_cast<double>(in.greyJpeg.size());
}
BENCHMARK(BM_LibjpegGrey640x480)->Unit(benchmark::kMicrosecond);

// Alternates the two decoders so both see the same machine load; reports their ratio.
void BM_Ratio(benchmark::State& state) {
  const Inputs& in = TheInputs();
  std::vector<uint8_t> plane(kWidth * kHeight);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    DecodeOurs(in, plane);
    auto t1 = std::chrono::steady_clock::now();
    DecodeLibjpeg(in, plane);
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(plane.data());
  }
  state.counters["ours_over_libjpeg"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMicrosecond);

}  // namespace
