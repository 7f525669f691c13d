// Fingerprints of engine outputs, so that a faster form of a routine can be held to the exact
// bytes the routine gave before. FNV-1a over the bytes, and frames of every size the camera
// delivers plus a few odd ones that reach the edge handling.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace enginehash {

struct FrameSize {
  int32_t width, height;
};

// The camera's frame sizes and its still size, then small and odd ones.
constexpr FrameSize kFrameSizes[] = {{640, 480}, {352, 288}, {320, 240}, {176, 144}, {160, 120},
                                     {1280, 960}, {1, 1},   {7, 5},     {9, 2},     {33, 17}};

inline void Mix(uint64_t& hash, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * UINT64_C(0x100000001b3);
}

constexpr uint64_t kSeed = UINT64_C(0xcbf29ce484222325);

// Deterministic noise from a seed (a plain LCG: the same on every library and platform).
struct Noise {
  uint64_t state;
  uint32_t Next() {
    state = state * UINT64_C(6364136223846793005) + UINT64_C(1442695040888963407);
    return static_cast<uint32_t>(state >> 33);
  }
};

inline std::string Hex(uint64_t v) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

}  // namespace enginehash
