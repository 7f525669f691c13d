// Megapixels per second of TwainFolder's encoder (mode 4, quality scale 256) and of libjpeg-turbo
// at the same tables (linear quality 25), 4:2:2, integer DCT, standard Huffman tables, from
// B, G, R rows. Both get a fresh copy of the pixels each time, as ours converts them in place; the
// ratio runs both in every iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "bench/AlternatingRatio.h"
#include "tools/twainfolder/JpegEncoder.h"

namespace {

std::vector<uint8_t> Picture(int w, int h) {
  std::vector<uint8_t> p(size_t(w) * size_t(h) * 3);
  uint32_t s = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      uint8_t* q = &p[(size_t(y) * size_t(w) + size_t(x)) * 3];
      const int noise = int(s >> 28) - 8;  // a photo-like gradient with a little sensor noise
      q[0] = uint8_t(std::min(255, std::max(0, x * 255 / w + noise)));
      q[1] = uint8_t(std::min(255, std::max(0, y * 255 / h + noise)));
      q[2] = uint8_t(std::min(255, std::max(0, ((x ^ y) & 0x3f) * 3 + noise)));
    }
  return p;
}

// libjpeg-turbo's encode of the same pixels at the same tables, into its own memory.
unsigned long EncodeWithLibjpegTurbo(const uint8_t* pixels, int w, int h) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  jpeg_set_linear_quality(&c, 25, FALSE);
  c.comp_info[0].h_samp_factor = 2;
  c.comp_info[0].v_samp_factor = 1;
  c.optimize_coding = FALSE;
  c.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&pixels[size_t(c.next_scanline) * size_t(w) * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  benchmark::DoNotOptimize(mem);
  free(mem);
  return size;
}

void MegapixelRate(benchmark::State& state, int w, int h) {
  state.counters["MP/s"] = benchmark::Counter(double(w) * h * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void Ours(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const std::vector<uint8_t> source = Picture(w, h);
  std::vector<uint8_t> pixels(source.size()), out;
  twainfolder::JpegEncoder encoder;
  for (auto _ : state) {
    std::memcpy(pixels.data(), source.data(), source.size());
    encoder.Encode(pixels.data(), pixels.size(), 256, twainfolder::kJpegBgrTo422, w, h, out);
    benchmark::DoNotOptimize(out.data());
  }
  MegapixelRate(state, w, h);
  state.counters["bytes"] = double(out.size());
}

void LibjpegTurbo(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const std::vector<uint8_t> source = Picture(w, h);
  std::vector<uint8_t> pixels(source.size());
  unsigned long size = 0;
  for (auto _ : state) {
    std::memcpy(pixels.data(), source.data(), source.size());
    size = EncodeWithLibjpegTurbo(pixels.data(), w, h);
  }
  MegapixelRate(state, w, h);
  state.counters["bytes"] = double(size);
}

// Both encoders in every iteration. Ours converts its pixels in place, so they are restored before
// it, untimed; libjpeg-turbo only reads them.
void Ratio(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const std::vector<uint8_t> source = Picture(w, h);
  std::vector<uint8_t> pixels(source.size()), out;
  twainfolder::JpegEncoder encoder;
  unsigned long anchorBytes = 0;
  RunAlternating(
      state, [&] { std::memcpy(pixels.data(), source.data(), source.size()); },
      [&] {
        encoder.Encode(pixels.data(), pixels.size(), 256, twainfolder::kJpegBgrTo422, w, h, out);
        benchmark::DoNotOptimize(out.data());
      },
      [&] { anchorBytes = EncodeWithLibjpegTurbo(source.data(), w, h); });
  state.counters["bytes"] = double(out.size());
  state.counters["anchor_bytes"] = double(anchorBytes);
}

}  // namespace

BENCHMARK(Ours)->Args({640, 480})->Args({1280, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(LibjpegTurbo)->Args({640, 480})->Args({1280, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(Ratio)->Args({640, 480})->Args({1280, 960})->Unit(benchmark::kMillisecond);
