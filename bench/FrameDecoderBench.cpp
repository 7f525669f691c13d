// The camera frame decoder beside libjpeg-turbo doing the same work: a 640 x 480 camera frame is
// 4,800 blocks in 1,200 tiles; the anchor is a 640 x 480 greyscale baseline JPEG made of those very
// 4,800 blocks of samples (each tile's two green, red and blue blocks side by side), coded with the
// same quantisation table and the same standard Huffman tables, so both sides decode about the same
// amount of entropy-coded data into the same number of samples. Run at quality 50 and 75.
//
// The process pins itself to the core it starts on; the "Ratio" benchmarks alternate the two
// decoders on the same inputs and report ours / libjpeg-turbo. The "Scaling" benchmark gives the
// decoder's nanoseconds per pixel from 160 x 120 to 1280 x 1024, at quality 50 and 75.
//
// Each benchmark cycles through different frames, as a camera stream does: decoding the same few
// frames over and over lets the branch predictor learn their run of codes, which flatters small
// frames most (a single repeated 320 x 240 frame decoded a quarter faster per pixel than a 640 x 480
// one, and so did a cycle of eight). So every size cycles through at least as many pixels as
// 64 frames of 320 x 240, and through at least eight frames.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include <jpeglib.h>

#include "driver/framedecoder/FrameDecoder.h"
#include "tests/driver/framedecoder/TileColumnEncoder.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

const bool kPinned = [] {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cpu = sched_getcpu();
  if (cpu < 0) return false;
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}();

// The tile's four blocks as the camera codes them, laid out as a 16 x 16 square of the grey image:
// green of tile rows 0-7 | green of rows 8-15 over red | blue.
std::vector<uint8_t> BlocksAsGreyImage(const std::vector<uint8_t>& plane, int w, int h, int phase) {
  std::vector<uint8_t> grey(plane.size());
  for (int ty = 0; ty < h; ty += 16)
    for (int tx = 0; tx < w; tx += 16) {
      int filled[4] = {0, 0, 0, 0};
      for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
          const int colour = testkit::BayerColour(phase, r, c);
          const int block = colour == 1 ? r / 8 : (colour == 0 ? 2 : 3);
          const int i = filled[block]++;
          const int gx = tx + (block & 1) * 8 + i % 8, gy = ty + (block >> 1) * 8 + i / 8;
          grey[size_t(gy) * w + gx] = plane[size_t(ty + r) * w + tx + c];
        }
    }
  return grey;
}

std::vector<uint8_t> GreyJpeg(const std::vector<uint8_t>& image, int w, int h, int quality) {
  uint8_t zigzag[64];
  BuildQuantTable(quality, zigzag);
  unsigned int natural[64];
  for (int k = 0; k < 64; ++k) natural[kZigzagToNatural[k]] = zigzag[k];
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_add_quant_table(&c, 0, natural, 100, TRUE);
  c.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&image[size_t(c.next_scanline) * w]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  free(mem);
  return out;
}

constexpr int kMinFrames = 8;
constexpr double kDistinctPixels = 64.0 * 320 * 240;
int FrameCount(int w, int h) { return std::max(kMinFrames, int(std::ceil(kDistinctPixels / (double(w) * h)))); }

struct Frame {
  std::vector<uint8_t> payload;  // as the camera sends it: padded to 512-byte units
  size_t codedBytes = 0;         // the entropy-coded part of it
  std::vector<uint8_t> greyJpeg;
};

struct Inputs {
  int width, height, quality;
  std::vector<Frame> frames;
  Inputs(int w, int h, int q) : width(w), height(h), quality(q) {
    // A height like 120 ends inside a tile row: the camera codes whole tiles.
    const int codedHeight = (h + 15) / 16 * 16;
    frames.resize(size_t(FrameCount(w, h)));
    for (int i = 0; i < Count(); ++i) {
      const auto scene = testkit::MakeScene(w, codedHeight, 0, unsigned(1 + i));
      const auto enc = testkit::EncodeFrame(scene, w, codedHeight, 0, q, 16, 512);
      frames[i].payload = enc.payload;
      frames[i].codedBytes = enc.readerEnd;
      if (codedHeight == h) frames[i].greyJpeg = GreyJpeg(BlocksAsGreyImage(scene, w, h, 0), w, h, q);
    }
  }
  int Count() const { return int(frames.size()); }
  double MeanCodedBytes() const {
    double sum = 0;
    for (const Frame& f : frames) sum += double(f.codedBytes);
    return sum / Count();
  }
  double MeanJpegBytes() const {
    double sum = 0;
    for (const Frame& f : frames) sum += double(f.greyJpeg.size());
    return sum / Count();
  }
};

const Inputs& InputsFor(int w, int h, int quality) {
  static std::map<std::vector<int>, Inputs> cache;
  auto it = cache.find({w, h, quality});
  if (it == cache.end()) it = cache.emplace(std::vector<int>{w, h, quality}, Inputs(w, h, quality)).first;
  return it->second;
}

void DecodeOurs(const Inputs& in, int frame, std::vector<uint8_t>& plane) {
  uint8_t table[64];
  BuildQuantTable(in.quality, table);
  static FrameDecoder ctx;
  OpenFrameDecoder(ctx, table, table, 0, in.width, in.height);
  const std::vector<uint8_t>& payload = in.frames[frame].payload;
  DecodeFramePayload(ctx, payload.data(), payload.size(), plane.data(), plane.size());
}

void DecodeLibjpeg(const Inputs& in, int frame, std::vector<uint8_t>& plane) {
  const std::vector<uint8_t>& jpeg = in.frames[frame].greyJpeg;
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), jpeg.size());
  jpeg_read_header(&d, TRUE);
  d.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&d);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = &plane[size_t(d.output_scanline) * in.width];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}

void Sizes(benchmark::State& state, const Inputs& in) {
  state.counters["coded_bytes"] = in.MeanCodedBytes();
  state.counters["jpeg_bytes"] = in.MeanJpegBytes();
  state.counters["pinned"] = kPinned;
}

void BM_FrameDecoder640x480(benchmark::State& state) {
  const Inputs& in = InputsFor(kWidth, kHeight, int(state.range(0)));
  std::vector<uint8_t> plane(size_t(kWidth) * kHeight);
  int frame = 0;
  for (auto _ : state) {
    DecodeOurs(in, frame = (frame + 1) % in.Count(), plane);
    benchmark::DoNotOptimize(plane.data());
  }
  Sizes(state, in);
}
BENCHMARK(BM_FrameDecoder640x480)->ArgName("q")->Arg(50)->Arg(75)->Unit(benchmark::kMicrosecond);

void BM_LibjpegGrey640x480(benchmark::State& state) {
  const Inputs& in = InputsFor(kWidth, kHeight, int(state.range(0)));
  std::vector<uint8_t> plane(size_t(kWidth) * kHeight);
  int frame = 0;
  for (auto _ : state) {
    DecodeLibjpeg(in, frame = (frame + 1) % in.Count(), plane);
    benchmark::DoNotOptimize(plane.data());
  }
  Sizes(state, in);
}
BENCHMARK(BM_LibjpegGrey640x480)->ArgName("q")->Arg(50)->Arg(75)->Unit(benchmark::kMicrosecond);

// Alternates the two decoders so both see the same machine load; reports their ratio, and the
// best single decode of each side.
void BM_Ratio(benchmark::State& state) {
  const Inputs& in = InputsFor(kWidth, kHeight, int(state.range(0)));
  std::vector<uint8_t> plane(size_t(kWidth) * kHeight);
  double ours = 0, theirs = 0, bestOurs = 1e9, bestTheirs = 1e9;
  int frame = 0;
  for (auto _ : state) {
    frame = (frame + 1) % in.Count();
    auto t0 = std::chrono::steady_clock::now();
    DecodeOurs(in, frame, plane);
    auto t1 = std::chrono::steady_clock::now();
    DecodeLibjpeg(in, frame, plane);
    auto t2 = std::chrono::steady_clock::now();
    const double a = std::chrono::duration<double>(t1 - t0).count(), b = std::chrono::duration<double>(t2 - t1).count();
    ours += a;
    theirs += b;
    bestOurs = std::min(bestOurs, a);
    bestTheirs = std::min(bestTheirs, b);
    benchmark::DoNotOptimize(plane.data());
  }
  state.counters["ours_over_libjpeg"] = theirs > 0 ? ours / theirs : 0;
  state.counters["best_ours_us"] = bestOurs * 1e6;
  state.counters["best_libjpeg_us"] = bestTheirs * 1e6;
  state.counters["best_ratio"] = bestOurs / bestTheirs;
  Sizes(state, in);
}
BENCHMARK(BM_Ratio)->ArgName("q")->Arg(50)->Arg(75)->Unit(benchmark::kMicrosecond);

void BM_Scaling(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const Inputs& in = InputsFor(w, h, int(state.range(2)));
  std::vector<uint8_t> plane(size_t(w) * h);
  double best = 1e9;
  int frame = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    DecodeOurs(in, frame = (frame + 1) % in.Count(), plane);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    benchmark::DoNotOptimize(plane.data());
  }
  state.counters["best_ns_per_pixel"] = best * 1e9 / (double(w) * h);
  state.counters["coded_bits_per_pixel"] = 8.0 * in.MeanCodedBytes() / (double(w) * h);
}
// Frame sizes from 160 x 120 to 1280 x 1024, each at quality 50 and 75.
void ScalingArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h", "q"});
  for (int quality : {50, 75})
    for (int w : {160, 320, 640, 1280}) b->Args({w, w == 1280 ? 1024 : w * 3 / 4, quality});
}
BENCHMARK(BM_Scaling)->Apply(ScalingArgs)->Unit(benchmark::kMicrosecond);

}  // namespace
