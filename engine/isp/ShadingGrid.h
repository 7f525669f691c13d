// The 16 x 12 gain grid of the raw shading stages: blocks of width / 16 by height / 12 samples,
// node 16 r + c at the top-left corner of block (r, c), blended bilinearly inside a block.
#pragma once

constexpr int kShadingGridColumns = 16;
constexpr int kShadingGridRows = 12;
constexpr int kShadingGridNodes = kShadingGridColumns * kShadingGridRows;

// The four nodes a 2 x 2 cell blends and its offset within the block. In the last block row
// and column the far nodes take no part: their offset reads 0 and they repeat the near nodes.
struct ShadingGridCell {
  int n00, n01, n10, n11;
  int x, y;
};

// Calls f(row, column, cell) for the top-left sample of every whole 2 x 2 cell of the frame.
// A cell takes the block it starts in; samples beyond the 16 x 12 blocks (sizes that are no
// multiple of them) join the last block row or column, whose gains do not vary across them.
// Nothing is called when the frame has no blocks (narrower than 16 or lower than 12).
template <typename F>
void ForEachShadingCell(int width, int height, F&& f) {
  const int bw = width / kShadingGridColumns, bh = height / kShadingGridRows;
  if (bw <= 0 || bh <= 0) return;
  for (int row = 0; row + 1 < height; row += 2) {
    const int r = row / bh < kShadingGridRows ? row / bh : kShadingGridRows - 1;
    const bool lastRow = r == kShadingGridRows - 1;
    const int below = lastRow ? r : r + 1;
    ShadingGridCell cell;
    cell.y = lastRow ? 0 : row - r * bh;
    for (int col = 0; col + 1 < width; col += 2) {
      const int c = col / bw < kShadingGridColumns ? col / bw : kShadingGridColumns - 1;
      const bool lastColumn = c == kShadingGridColumns - 1;
      const int right = lastColumn ? c : c + 1;
      cell.x = lastColumn ? 0 : col - c * bw;
      cell.n00 = r * kShadingGridColumns + c;
      cell.n01 = r * kShadingGridColumns + right;
      cell.n10 = below * kShadingGridColumns + c;
      cell.n11 = below * kShadingGridColumns + right;
      f(row, col, cell);
    }
  }
}

// grid[n] = the real "<prefix>_<n>" of section "common", n = 0 .. count - 1.
void ReadCommonGrid(const char* prefix, int count, double defaultValue, double* grid);
