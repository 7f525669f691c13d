/*
 * Smooths the raw Bayer frame in place, pass after pass, by averaging each interior sample with
 * same-colour samples in the directions where the picture changes least. The two window functions
 * compute eight gradients, four of them shared, and hand them with matching samples to one chooser
 * that sets the threshold and takes the mean. The driver picks the window function by Bayer site,
 * or uses the vector row form when width, height and settings allow it. Both routes read values
 * from before the current pass, and each pass can be dumped to a file.
 */
#include "engine/ip/GradientSmoothRaw.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/ip/GradientSmoothRows.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/colour/KeptRows.h"

namespace {

// P(dy, dx) of the window; rows[k] points at column j - 2 of row i - 2 + k.
#define P(dy, dx) static_cast<int32_t>(rows[2 + (dy)][2 + (dx)])

inline int32_t S(int32_t d) { return d * d; }
// Half weight for pairs beside the main line of a direction; the division drops the odd half, so d
// = 3 gives 4.
inline int32_t H(int32_t d) { return (d * d) / 2; }

struct Gradients {
  int32_t g[8];  // N, E, S, W, NE, SE, NW, SW
};

// Each difference is between samples two apart in a row or column, which share a colour at every
// Bayer site. That is why red, blue and green sites can use the same four gradients.
void AxialGradients(const uint8_t* const rows[5], int32_t* g) {
  g[0] = S(P(-2, 0) - P(0, 0)) + S(P(-1, 0) - P(1, 0)) + H(P(-2, -1) - P(0, -1)) + H(P(-2, 1) - P(0, 1)) +
         H(P(-1, -1) - P(1, -1)) + H(P(-1, 1) - P(1, 1));
  g[1] = S(P(0, 2) - P(0, 0)) + S(P(0, 1) - P(0, -1)) + H(P(-1, 1) - P(-1, -1)) + H(P(-1, 2) - P(-1, 0)) +
         H(P(1, 1) - P(1, -1)) + H(P(1, 2) - P(1, 0));
  g[2] = S(P(2, 0) - P(0, 0)) + S(P(1, 0) - P(-1, 0)) + H(P(2, -1) - P(0, -1)) + H(P(2, 1) - P(0, 1)) +
         H(P(1, 1) - P(-1, 1)) + H(P(1, -1) - P(-1, -1));
  g[3] = S(P(0, -2) - P(0, 0)) + S(P(0, -1) - P(0, 1)) + H(P(1, -1) - P(1, 1)) + H(P(1, -2) - P(1, 0)) +
         H(P(-1, -1) - P(-1, 1)) + H(P(-1, -2) - P(-1, 0));
}

// The threshold sits above the lowest gradient in proportion to the spread. With lo = 100, hi =
// 900, k1 = 1.5, k2 = 0.5 and r = 0 it is 400 + 150 = 550, and directions below 550 join the mean.
int32_t Choose(const uint8_t* const rows[5], const int32_t* g, const int32_t* sample, double k1, double k2,
               double r) {
  int32_t lo = g[0], hi = g[0];
  for (int k = 1; k < 8; ++k) {
    if (g[k] < lo) lo = g[k];
    if (g[k] > hi) hi = g[k];
  }
  int32_t t = TruncToInt((hi - lo) * k2 + lo * k1 + r);
  // Guarantees that at least the quietest direction passes the strict comparison below. In a flat
  // window all gradients are 0, so a threshold of 1 or more keeps all eight.
  if (t <= lo) t = lo + 1;
  int32_t sum = P(0, 0), count = 1;
  for (int k = 0; k < 8; ++k)
    if (g[k] < t) {
      sum += sample[k];
      ++count;
    }
  // At most nine bytes are summed, so the truncated mean stays within 0 to 255 and the callers'
  // cast to a byte loses nothing.
  return sum / count;
}

}  // namespace

int32_t GradientSmoothRB(const uint8_t* const rows[5], double k1, double k2, double r) {
  int32_t g[8];
  AxialGradients(rows, g);
  g[4] = S(P(-2, 2) - P(0, 0)) + S(P(-1, 1) - P(1, -1)) + H(P(0, 1) - P(1, 0)) + H(P(-1, 2) - P(0, 1)) +
         H(P(-1, 0) - P(0, -1)) + H(P(-2, 1) - P(-1, 0));
  g[5] = S(P(2, 2) - P(0, 0)) + S(P(1, 1) - P(-1, -1)) + H(P(2, 1) - P(1, 0)) + H(P(1, 2) - P(0, 1)) +
         H(P(1, 0) - P(0, -1)) + H(P(0, 1) - P(-1, 0));
  g[6] = S(P(-2, -2) - P(0, 0)) + S(P(-1, -1) - P(1, 1)) + H(P(0, -1) - P(1, 0)) + H(P(-1, 0) - P(0, 1)) +
         H(P(-1, -2) - P(0, -1)) + H(P(-2, -1) - P(-1, 0));
  g[7] = S(P(2, -2) - P(0, 0)) + S(P(1, -1) - P(-1, 1)) + H(P(0, -1) - P(-1, 0)) + H(P(2, -1) - P(1, 0)) +
         H(P(1, 0) - P(0, 1)) + H(P(1, -2) - P(0, -1));
  // Entry k must lie in the direction of g[k]. At a red or blue site the nearest diagonal samples
  // have the other colour, so the diagonals are taken at distance two.
  const int32_t sample[8] = {P(-2, 0), P(0, 2), P(2, 0), P(0, -2), P(-2, 2), P(2, 2), P(-2, -2), P(2, -2)};
  return Choose(rows, g, sample, k1, k2, r);
}

int32_t GradientSmoothG(const uint8_t* const rows[5], double k1, double k2, double r) {
  int32_t g[8];
  AxialGradients(rows, g);
  // Green has same-colour samples one step away diagonally, so these gradients use four full
  // squares. Their maximum, 4 x 65025 = 260100, is close to the 260098 of the axial sums, which
  // keeps the eight comparable.
  g[4] = S(P(-1, 1) - P(0, 0)) + S(P(-2, 2) - P(-1, 1)) + S(P(-2, 1) - P(0, -1)) + S(P(-1, 2) - P(1, 0));
  g[5] = S(P(1, 1) - P(0, 0)) + S(P(2, 2) - P(1, 1)) + S(P(2, 1) - P(0, -1)) + S(P(1, 2) - P(-1, 0));
  g[6] = S(P(-1, -1) - P(0, 0)) + S(P(-2, -2) - P(-1, -1)) + S(P(-2, -1) - P(0, 1)) + S(P(-1, -2) - P(1, 0));
  g[7] = S(P(1, -1) - P(0, 0)) + S(P(2, -2) - P(1, -1)) + S(P(2, -1) - P(0, 1)) + S(P(1, -2) - P(-1, 0));
  const int32_t sample[8] = {P(-2, 0), P(0, 2), P(2, 0), P(0, -2), P(-1, 1), P(1, 1), P(-1, -1), P(1, -1)};
  return Choose(rows, g, sample, k1, k2, r);
}
#undef P

std::string VdDumpFile(int32_t pass) {
  const char* folder = std::getenv("QN_DUMP_DIR");
  if (!folder || !*folder) return {};
  std::string path = folder;
  if (path.back() != '/') path += '/';
  return path + "VD_" + std::to_string(pass) + ".BI8";
}

namespace {
// Dumping is best effort: a failed open or write is dropped and smoothing goes on. The loop
// continues after short writes, and an existing file is truncated first.
void WriteDump(int32_t pass, const uint8_t* frame, size_t bytes) {
  const std::string path = VdDumpFile(pass);
  if (path.empty()) return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::write(fd, frame + done, bytes - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}
}  // namespace

namespace {
void Smooth(IPContext& ctx, bool reference) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  if (w <= 0 || h <= 0) return;
  const int phase = SupportedPhase(ctx.Info->BayerPhase);
  using Routine = int32_t (*)(const uint8_t* const[5], double, double, double);
  Routine table[4];
  for (int k = 0; k < 4; ++k) {
    const BayerSite s = kPhaseSites[phase][k];
    // The index is row parity times two plus column parity, the same order the pixel loop uses to
    // look up its routine.
    table[k] = (s == kSiteGr || s == kSiteGb) ? GradientSmoothG : GradientSmoothRB;
  }
  const double k1 = ctx.PH_VD_K1, k2 = ctx.PH_VD_K2, r = ctx.PH_VD_R;
  // A count of zero or less runs no pass and leaves the frame untouched.
  const int32_t passes = ctx.PH_VD_iterate < kMaxSmoothingPasses ? ctx.PH_VD_iterate : kMaxSmoothingPasses;
  const size_t n = static_cast<size_t>(w) * h;
  const bool rowForm = !reference && GradientSmoothRowFits(w, k1, k2, r) && h >= 5;
  // The row form reads the rows above its own as they were from three kept rows; the per-pixel
  // form reads a copy of the frame.
  std::vector<uint8_t> copy(rowForm ? 0 : n);
  for (int32_t p = 0; p < passes; ++p) {
    if (rowForm) {
      KeptRows kept(ctx.Raw, w);
      for (int32_t i = 2; i <= h - 3; ++i) {
        // Row i must be kept before it is overwritten, since the next two rows still need its old
        // values. The two rows below are read straight from the frame because this pass has not
        // reached them.
        kept.Keep(i);
        uint8_t* out = ctx.Raw + static_cast<size_t>(i) * w;
        const uint8_t* rows[5] = {kept.Row(i - 2), kept.Row(i - 1), kept.Row(i), out + w,
                                  out + 2 * static_cast<size_t>(w)};
        // Looks at the even-column entry of this row: green there means parity 0, otherwise the
        // greens are in the odd columns.
        const int greenParity = table[(i & 1) << 1] == GradientSmoothG ? 0 : 1;
        GradientSmoothRow(rows, w, greenParity, k1, k2, r, out);
      }
      WriteDump(p, ctx.Raw, n);
      continue;
    }
    // Refreshed every pass, so a pass builds on the previous result but never on its own output.
    copy.assign(ctx.Raw, ctx.Raw + n);
    for (int32_t i = 2; i <= h - 3; ++i) {
      const uint8_t* rows[5];
      for (int k = 0; k < 5; ++k) rows[k] = copy.data() + static_cast<size_t>(i - 2 + k) * w;
      uint8_t* out = ctx.Raw + static_cast<size_t>(i) * w;
      // The window reaches two samples each way, so the outer two rows and columns keep their
      // values, and a frame under 5 wide or high has nothing to smooth.
      for (int32_t j = 2; j <= w - 3; ++j) {
        const uint8_t* window[5] = {rows[0] + j - 2, rows[1] + j - 2, rows[2] + j - 2, rows[3] + j - 2,
                                    rows[4] + j - 2};
        out[j] = static_cast<uint8_t>(table[((i & 1) << 1) | (j & 1)](window, k1, k2, r));
      }
    }
    WriteDump(p, ctx.Raw, n);
  }
}
}  // namespace

void GradientSmoothRaw(IPContext& ctx) { Smooth(ctx, false); }
void GradientSmoothRawReference(IPContext& ctx) { Smooth(ctx, true); }
