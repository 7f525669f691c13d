// Where red, blue and the two greens sit in a 2 x 2 cell of the raw plane, by Bayer phase.
#pragma once
#include <cstddef>
#include <cstdint>

// Sample offsets within the cell: row * 2 + column.
struct CellSites {
  int red, blue, green1, green2;  // green1 on the cell's first row
};

// False for a phase outside 0..3: it names no layout.
inline bool CellSitesOf(int phase, CellSites& sites) {
  static const CellSites kSites[4] = {{0, 3, 1, 2}, {1, 2, 0, 3}, {3, 0, 1, 2}, {2, 1, 0, 3}};
  if (static_cast<unsigned>(phase) > 3u) return false;
  sites = kSites[phase];
  return true;
}

// Offset of a cell site from the cell's top-left sample in a plane of `width` samples a row.
inline long SiteOffset(int site, long width) { return (site >> 1) * width + (site & 1); }

// Every sample of a width x height plane through the table of its colour (both greens through
// `green`); an odd last row or column keeps the layout of the whole cells.
inline void MapRawSites(uint8_t* raw, int width, int height, const CellSites& s, const uint8_t* red,
                        const uint8_t* green, const uint8_t* blue) {
  const uint8_t* site[4];
  site[s.red] = red;
  site[s.blue] = blue;
  site[s.green1] = green;
  site[s.green2] = green;
  for (int row = 0; row < height; ++row) {
    uint8_t* line = raw + static_cast<size_t>(row) * static_cast<size_t>(width);
    const uint8_t* even = site[(row & 1) * 2];
    const uint8_t* odd = site[(row & 1) * 2 + 1];
    int col = 0;
    for (; col + 1 < width; col += 2) {
      line[col] = even[line[col]];
      line[col + 1] = odd[line[col + 1]];
    }
    if (col < width) line[col] = even[line[col]];
  }
}
