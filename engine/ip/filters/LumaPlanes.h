// The planes of the luma-domain filters: the luma in the raw-frame buffer, the filtered luma in
// the first bytes of the work plane, and two colour-difference planes of their own, whose storage
// each thread keeps for its next call.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/ip/IPContext.h"
#include "engine/ip/filters/FilterPlanes.h"

class LumaPlanes {
 public:
  // Splits the image; `ok` is false when the planes cannot be had (the image is then left alone).
  explicit LumaPlanes(IPContext& ctx);
  LumaPlanes(const LumaPlanes&) = delete;
  LumaPlanes& operator=(const LumaPlanes&) = delete;
  ~LumaPlanes();
  // Rebuilds every pixel from the filtered luma and the (possibly changed) differences.
  void Merge();
  bool ok = false;
  int32_t w = 0, h = 0;
  size_t n = 0;
  uint8_t* rgb = nullptr;
  uint8_t* luma = nullptr;      // Y as split
  uint8_t* filtered = nullptr;  // Y'
  std::vector<int16_t> dr, db;  // at least n values each

 private:
  std::vector<uint8_t> own_;
};
