// The 16 x 12 gain grid of the raw shading stages: blocks of width / 16 by height / 12 samples,
// node 16 r + c at the top-left corner of block (r, c), blended bilinearly inside a block.
#pragma once
#include <cstdint>
#include <vector>

constexpr int kShadingGridColumns = 16;
constexpr int kShadingGridRows = 12;
constexpr int kShadingGridNodes = kShadingGridColumns * kShadingGridRows;

// grid[n] = the real "<prefix>_<n>" of section "common", n = 0 .. count - 1.
void ReadCommonGrid(const char* prefix, int count, double defaultValue, double* grid);

// The grid's gains along a row of whole 2 x 2 cells: ((cw - dx) n00 + dx n01) (ch - dy) + ((cw -
// dx) n10 + dx n11) dy over the block's area, at most `limit`. A cell takes the block it starts in;
// samples beyond the 16 x 12 blocks (sizes that are no multiple of them) join the last block row
// or column, where the far nodes take no part (their offset reads 0). The block column and offset
// of each cell are fixed for the frame.
struct GridRowGains {
  std::vector<int32_t> column, offset;  // c and dx of each cell
  int cw, ch;
  double area, limit;
  GridRowGains(int width, int blockWidth, int blockHeight, double gainLimit);
  void Cells(const double* top, const double* below, int dy, int from, int to, double* out) const;
  // Cells 0 .. cells - 1 of the cell row that starts at sample row `row`, from the 192 `nodes`.
  void Row(const double* nodes, int row, int cells, double* out) const;
};
