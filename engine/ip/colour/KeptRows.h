// The rows a filter of two rows' reach still needs as they were while it writes its frame in
// place, top to bottom: before row y is written, Keep(y); then rows y - 2, y - 1 and y are at
// Row(). Three rows of working memory, not a copy of the frame.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

class KeptRows {
 public:
  // Rows 0 and 1 are kept at once.
  KeptRows(const uint8_t* frame, int32_t w) : frame_(frame), w_(w), rows_(3 * static_cast<size_t>(w)) {
    Keep(0);
    Keep(1);
  }
  void Keep(int32_t y) { std::memcpy(Row(y), frame_ + static_cast<size_t>(y) * w_, static_cast<size_t>(w_)); }
  uint8_t* Row(int32_t y) { return rows_.data() + static_cast<size_t>(y % 3) * w_; }

 private:
  const uint8_t* frame_;
  int32_t w_;
  std::vector<uint8_t> rows_;
};
