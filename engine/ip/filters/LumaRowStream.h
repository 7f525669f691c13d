// The planes of the luma-domain filters a row at a time: the same bytes as LumaPlanes (the luma
// left in the raw-frame buffer, the filtered luma in the work plane, the image rebuilt from it),
// with the colour differences kept only for the three rows a 3 x 3 window needs, so the working
// memory stays a few rows whatever the frame. Rows are split, filtered and merged in turn: row
// y is merged once row y + 1 is split, while the image still holds row y + 1 as it was.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/ip/IPContext.h"

// The forms of the row split and merge below.
enum class RowLevel { kPlain, kAvx2, kAvx512 };

class LumaRowStream {
 public:
  explicit LumaRowStream(IPContext& ctx);
  // Splits row r (0 <= r < h): its luma and differences (the latter into slot r % 3).
  void Split(int32_t r);
  const int16_t* Dr(int32_t r) const { return diff_.data() + static_cast<size_t>(r % 3) * w; }
  const int16_t* Db(int32_t r) const { return Dr(r) + 3 * static_cast<size_t>(w); }
  uint8_t* LumaRow(int32_t r) const { return luma + static_cast<size_t>(r) * w; }
  uint8_t* FilteredRow(int32_t r) const { return filtered + static_cast<size_t>(r) * w; }
  // Rebuilds row y of the image from its filtered luma and the differences dr, db.
  void Merge(int32_t y, const int16_t* dr, const int16_t* db);

  bool ok = false;
  int32_t w = 0, h = 0;
  uint8_t* rgb = nullptr;
  uint8_t* luma = nullptr;
  uint8_t* filtered = nullptr;

 private:
  std::vector<int16_t> diff_;  // three rows of R - Y, then three of B - Y
  std::vector<uint8_t> own_, lines_;
  RowLevel level_ = RowLevel::kPlain;
};

// One row of SplitLumaColourDiff and of MergeLumaColourDiff in the given form (the same double
// operations four or eight lanes at a time; the caller checks the processor runs it). Both need
// three byte rows of n at `lines`.
void SplitLumaRow(const uint8_t* px, int32_t n, uint8_t* luma, int16_t* dr, int16_t* db, uint8_t* lines,
                  RowLevel level);
void MergeLumaRow(uint8_t* px, int32_t n, const uint8_t* luma, const int16_t* dr, const int16_t* db, uint8_t* lines,
                  RowLevel level);
