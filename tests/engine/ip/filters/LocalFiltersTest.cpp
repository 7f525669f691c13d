// The local filters of the noise table with their worked numbers: pseudo-median, block non-local
// means, crop-and-enlarge, directional, selective, Wiener, weighted-kernel and sigma-clipped.
#include <gtest/gtest.h>

#include <random>

#include "engine/ip/filters/NoiseFilters.h"
#include "tests/engine/CpuLevels.h"
#include "tests/engine/ip/filters/FilterImage.h"

namespace {
using Filter = void (*)(IPContext&);
using Rgb = std::vector<int>;
}  // namespace

// SmoothCropEnlarge is left out of this table because it does not keep a flat frame: its own test
// below expects grey 90 to come out as 89. For the filters listed, every pixel is checked, so a
// weight sum that is slightly off, or a result cut down from 76.99, shows as 76 here, at the
// border as well as inside.
TEST(LocalFilters, FlatGreyStaysGrey) {
  const struct {
    const char* name;
    Filter f;
  } filters[] = {
      {"pseudo-median", ColourDiffPseudoMedian},
      {"nlm", BlockNonLocalMeansLuma},
      {"directional", SmoothDirectional},
      {"cross", SelectiveMeanCross},
      {"window", SelectiveMeanWindow},
      {"curvature", SelectiveMeanCurvature},
      {"wiener", WienerCross},
      {"pooled v", WienerCrossPooledVariance},
      {"pooled m", WienerCrossPooledMean},
      {"square", WienerSquareMaxVariance},
      {"green", WienerGreen},
      {"bilateral", SmoothBilateral},
      {"gauss rb", SmoothGaussianRB},
      {"binomial g", SmoothGreenBinomial},
      {"sigma", SigmaClippedMean},
  };
  for (const auto& f : filters) {
    FilterImage img(12, 10, "PH_SmoothMaxDiff=10\nPH_SmoothRadius=2\n");
    img.Grey(77);
    f.f(img.ctx);
    for (int32_t y = 0; y < img.h; ++y)
      for (int32_t x = 0; x < img.w; ++x) ASSERT_EQ(img.Rgb(x, y), (Rgb{77, 77, 77})) << f.name;
  }
}

// The ramp is built so that red is green - 20 and blue is green + 30 at each pixel. The filter
// works on those differences, so a colour ramp with constant differences has to pass through
// unchanged although its three channels all vary.
TEST(LocalFilters, PseudoMedianRestoresColourAndKeepsGreen) {
  FilterImage img(7, 7);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 7; ++x) img.Set(x, y, uint8_t(100 + x * 5), uint8_t(120 + x * 5), uint8_t(150 + x * 5));
  const auto ramp = img.Bytes();
  ColourDiffPseudoMedian(img.ctx);
  EXPECT_EQ(img.Bytes(), ramp) << "constant differences R = G - 20, B = G + 30";
  // Pixel (3, 3) held (115, 135, 165) and becomes (215, 7, 165). The filter must trust the green
  // it finds and take the differences from the surroundings: red is 7 - 20 = -13, clipped to 0,
  // and blue is 7 + 30 = 37. The old red and blue of the pixel play no part in the result.
  img.Px(3, 3)[2] = uint8_t(img.Px(3, 3)[2] + 100);
  img.Px(3, 3)[1] = 7;
  ColourDiffPseudoMedian(img.ctx);
  EXPECT_EQ(img.Rgb(3, 3), (Rgb{0, 7, 37})) << "red and blue from green 7 and the background differences";
  // The top-right cell of the window is not a leaf.
  FilterImage a(5, 5), b(5, 5);
  a.Random(11);
  b.Bytes() = a.Bytes();
  // In a 5 x 5 frame the window of the centre (2, 2) covers the whole image, so (4, 0) is its
  // top-right cell. XOR with 0xff changes any byte, since no v equals 255 - v, so the two inputs
  // are sure to differ there and equal centres mean that the cell was not read.
  b.Px(4, 0)[2] = uint8_t(b.Px(4, 0)[2] ^ 0xff);
  ColourDiffPseudoMedian(a.ctx);
  ColourDiffPseudoMedian(b.ctx);
  EXPECT_EQ(a.Rgb(2, 2), b.Rgb(2, 2));
  // No 5 x 5 window fits into a 4 x 4 frame, so the filter has to return with the bytes as they
  // were.
  FilterImage small(4, 4);
  small.Random(2);
  const auto before = small.Bytes();
  ColourDiffPseudoMedian(small.ctx);
  EXPECT_EQ(small.Bytes(), before);
}

TEST(LocalFilters, BlockNonLocalMeansBlocksAndGain) {
  // 10 x 10 with blocks of 3: the last row and column stay; 9 x 9 is filtered everywhere.
  for (int size : {9, 10}) {
    FilterImage img(size, size);
    img.Noisy(5, 40);
    const auto before = img.Bytes();
    BlockNonLocalMeansLuma(img.ctx);
    int changedLast = 0, changedInside = 0;
    for (int32_t i = 0; i < size; ++i) {
      // The saved bytes are in B, G, R order while Rgb() returns red first, hence the offsets 2,
      // 1, 0. The comparison adds 1 for each pixel of the last column that differs in any channel.
      changedLast += img.Rgb(size - 1, i) != Rgb{before[(size_t(i) * size + size - 1) * 3 + 2],
                                                 before[(size_t(i) * size + size - 1) * 3 + 1],
                                                 before[(size_t(i) * size + size - 1) * 3]};
      // This walks the diagonal and looks at green only. The % 9 keeps it inside the three whole
      // blocks: at size 10, i = 9 wraps to pixel (0, 0) instead of reaching the corner that is
      // expected to stay.
      changedInside += img.Px(i % 9, i % 9)[1] != before[(size_t(i % 9) * size + i % 9) * 3 + 1];
    }
    // Blocks of 3 cover 9 pixels. At size 10 column 9 belongs to no block and must be untouched,
    // and at size 9 the last column is column 8, inside the third block, and must change
    // somewhere.
    EXPECT_EQ(changedLast == 0, size == 10) << size;
    EXPECT_GT(changedInside, 0) << size;
  }
  // A black pixel keeps its value; a saturated colour clips under the gain.
  FilterImage img(9, 9);
  // Both odd pixels sit in a field of 200, which pulls their luma up. The gain is a factor, so
  // black stays at 0 however large it is, while red 250 reaches 255 at a gain of only 1.02 and has
  // to be clipped there rather than wrap to a small value.
  img.Grey(200);
  img.Set(4, 4, 0, 0, 0);
  img.Set(1, 1, 250, 100, 50);
  BlockNonLocalMeansLuma(img.ctx);
  EXPECT_EQ(img.Rgb(4, 4), (Rgb{0, 0, 0}));
  EXPECT_EQ(img.Px(1, 1)[2], 255);
}

TEST(LocalFilters, SmoothCropEnlargeLosesOneLevelAndShifts) {
  FilterImage img(16, 12);
  img.Grey(90);
  SmoothCropEnlarge(img.ctx);
  for (int32_t y = 0; y < img.h; ++y)
    for (int32_t x = 0; x < img.w; ++x) ASSERT_EQ(img.Rgb(x, y), (Rgb{89, 89, 89}));
  // A 7 x 7 frame is the filtered value of its centre everywhere; that value reads only cells
  // left of and above the centre, never its own column.
  FilterImage small(7, 7);
  // The black column 3 is the centre's own column. If the filter read a cell of it the sum would
  // fall well below 99, the value that plain grey 100 gives after losing its one level. The whole
  // frame is checked, so the black column itself is overwritten with 99 too.
  small.Grey(100);
  for (int32_t y = 0; y < 7; ++y) small.Set(3, y, 0, 0, 0);
  SmoothCropEnlarge(small.ctx);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(small.Rgb(x, y), (Rgb{99, 99, 99}));
  // The crop takes six columns off the width, so a frame 6 wide has nothing left to enlarge and
  // must come back as it was, even though its height of 9 would be enough.
  FilterImage six(6, 9);
  six.Random(1);
  const auto before = six.Bytes();
  SmoothCropEnlarge(six.ctx);
  EXPECT_EQ(six.Bytes(), before);
}

TEST(LocalFilters, DirectionalSmoothingMatchesItsReference) {
  // Noise, fine stripes (medians at the ends of the range) and smooth ramps, down to 3 x 3.
  const struct {
    int32_t w, h;
  } sizes[] = {{3, 3}, {4, 3}, {3, 5}, {5, 5}, {7, 4}, {8, 6}, {17, 9}, {33, 5}, {64, 3},
               {12, 32}, {9, 33}, {20, 34}, {5, 65}, {19, 97}};
  for (const auto& size : sizes)
    for (int pattern = 0; pattern < 3; ++pattern) {
      FilterImage fast(size.w, size.h), reference(size.w, size.h);
      fast.Random(uint32_t(7 + size.w));
      // The pattern test is part of the loop condition, so pattern 0 skips the loop and keeps the
      // random bytes set above. Patterns 1 and 2 overwrite each pixel.
      for (int32_t y = 0; y < size.h && pattern > 0; ++y)
        for (int32_t x = 0; x < size.w; ++x) {
          // In the larger frames 9x + 5y passes 255 and wraps, which puts hard drops into the
          // ramp: at x = 63, y = 0 the value 567 is stored as 55. The three channels get v, 255 -
          // v and v / 2, so a mix-up of channels shows as well.
          const uint8_t v = pattern == 1 ? uint8_t((x + 2 * y) % 3 ? 255 : 0) : uint8_t(9 * x + 5 * y);
          fast.Set(x, y, v, uint8_t(255 - v), uint8_t(v / 2));
        }
      const std::vector<uint8_t> input = fast.Bytes();
      reference.Bytes() = input;
      SmoothDirectionalReference(reference.ctx);
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        ScopedCpuLimit limit(level);
        // The filter works in place, so the input is put back before each processor level. Without
        // this the second level would smooth the output of the first and could not match a
        // reference that was run once.
        fast.Bytes() = input;
        SmoothDirectional(fast.ctx);
        ASSERT_EQ(fast.Bytes(), reference.Bytes())
            << CpuLevelName(level) << " " << size.w << "x" << size.h << " pattern " << pattern;
      }
    }
}

TEST(LocalFilters, DirectionalSmoothing) {
  FilterImage dot(5, 5);
  dot.Grey(0);
  dot.Set(2, 2, 255, 255, 255);
  SmoothDirectional(dot.ctx);
  // The centre ends at 51, a fifth of 255, and its right-hand neighbour picks up 25, just under a
  // tenth.
  EXPECT_EQ(dot.Rgb(2, 2), (Rgb{51, 51, 51}));
  EXPECT_EQ(dot.Rgb(3, 2), (Rgb{25, 25, 25}));
  // Edges along a column or along the second diagonal are averaged along themselves only.
  FilterImage edge(8, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) edge.Set(x, y, x < 2 ? 0 : 200, x < 2 ? 0 : 200, x < 2 ? 0 : 200);
  const auto before = edge.Bytes();
  SmoothDirectional(edge.ctx);
  EXPECT_EQ(edge.Bytes(), before);
  FilterImage diagonal(5, 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) diagonal.Set(x, y, x + y < 4 ? 0 : 90, x + y < 4 ? 0 : 90, x + y < 4 ? 0 : 90);
  const auto diag = diagonal.Bytes();
  SmoothDirectional(diagonal.ctx);
  // The edge runs between x + y = 3 and x + y = 4, so (1, 2) is the last dark pixel and (2, 2) the
  // first bright one. Averaging across the edge would give either of them a value between 0 and
  // 90.
  EXPECT_EQ(diagonal.Rgb(1, 2), (Rgb{0, 0, 0}));
  EXPECT_EQ(diagonal.Rgb(2, 2), (Rgb{90, 90, 90}));
}

TEST(LocalFilters, SelectiveMeanWindowTakesRadiiBeyondEight) {
  // PH_SmoothMaxDiff 40: L = 4800; the discounts by the neighbour's own colour as written out.
  for (int32_t r : {9, 11}) {
    // The frame is just larger than the window of 2r + 1, which leaves 3 x 2 pixels with a whole
    // window: enough to check steps along both axes while the sums stay cheap to write out. The
    // radius is given as 9.5 or 11.5 and has to work as 9 or 11, the r used for the expected
    // values.
    const int32_t w = 2 * r + 3, h = 2 * r + 2;
    FilterImage img(w, h, "PH_SmoothMaxDiff=40\nPH_SmoothRadius=" + std::to_string(r) + ".5\n");
    img.Random(r);
    const std::vector<uint8_t> in = img.Bytes();
    SelectiveMeanWindow(img.ctx);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* c = &in[(size_t(y) * w + x) * 3];
        std::vector<int> want = {c[0], c[1], c[2]};
        if (x >= r && y >= r && x < w - r && y < h - r) {
          // The count cannot stay 0: the centre is part of its own window, its difference is 0,
          // and 0 is below 4800 under each of the discounts. The division below therefore needs no
          // test.
          int sum[3] = {0, 0, 0}, count = 0;
          for (int32_t dy = -r; dy <= r; ++dy)
            for (int32_t dx = -r; dx <= r; ++dx) {
              const uint8_t* n = &in[(size_t(y + dy) * w + x + dx) * 3];
              const int nb = n[0], ng = n[1], nr = n[2];
              int d = (c[2] - nr) * (c[2] - nr) + (c[1] - ng) * (c[1] - ng) + (c[0] - nb) * (c[0] - nb);
              // The order of the tests matters, as a strongly magenta neighbour also meets the
              // second condition and must get the factor 0.1, not 0.5. The product is cut to an
              // integer before it is compared with the limit, and the tests look at the
              // neighbour's colour alone, not at the centre's.
              if (nr - ng > 100 && nb - ng > 100) d = int(d * 0.1);
              else if (nr - ng > 30 && nb - ng > 40) d = int(d * 0.5);
              else if (nr > 205 && ng > 205 && nb > 205) d = int(d * 0.7);
              if (d < 4800) {
                for (int k = 0; k < 3; ++k) sum[k] += n[k];
                ++count;
              }
            }
          for (int k = 0; k < 3; ++k) want[k] = sum[k] / count;
        }
        const uint8_t* got = img.Px(x, y);
        ASSERT_EQ(want, (std::vector<int>{got[0], got[1], got[2]})) << "r " << r << " at " << x << "," << y;
      }
  }
}

TEST(LocalFilters, SelectiveMeans) {
  // The figure 123 is (95 + 200 + 100 + 100) / 4 = 123.75, cut down. The sample of 80 is left out,
  // while 200 is taken in although it lies farther from the centre's 100. With 0.5 the centre
  // keeps its 100.
  const struct {
    const char* maxDiff;
    int centre;
  } cross[] = {{"10", 123}, {"10.9", 123}, {"0.5", 100}};
  for (const auto& c : cross) {
    FilterImage img(3, 3, std::string("PH_SmoothMaxDiff=") + c.maxDiff + "\n");
    img.Grey(100);
    img.Set(1, 0, 95, 95, 95);
    img.Set(1, 2, 80, 80, 80);
    img.Set(0, 1, 200, 200, 200);
    SelectiveMeanCross(img.ctx);
    EXPECT_EQ(img.Px(1, 1)[1], c.centre) << c.maxDiff;
  }
  // d = 300 stays out, d = 281 comes in (L = 300); a magenta neighbour counts a tenth.
  const struct {
    const char* maxDiff;
    uint8_t r, g, b;
    int centre;
  } window[] = {
      {"10", 110, 110, 110, 100}, {"10", 110, 109, 110, 101}, {"40", 230, 20, 230, 114}, {"36", 230, 20, 230, 100}};
  // The limit is 3 * 10 * 10 = 300 and must not be reached. Grey 110 gives d = 3 * 100 = 300 and
  // stays out; green 109 gives 100 + 81 + 100 = 281, so blue becomes (800 + 110) / 9 = 101. For
  // (230, 20, 230) d is 40200, a tenth of it 4020: below 4800 for 40, giving (800 + 230) / 9 =
  // 114, but above 3888 for 36.
  for (const auto& c : window) {
    FilterImage img(3, 3, std::string("PH_SmoothMaxDiff=") + c.maxDiff + "\nPH_SmoothRadius=1\n");
    img.Grey(100);
    img.Set(2, 1, c.r, c.g, c.b);
    SelectiveMeanWindow(img.ctx);
    EXPECT_EQ(img.Px(1, 1)[0], c.centre) << c.maxDiff << " " << int(c.g);
  }
  // A ramp is unchanged by the curvature test; with a threshold of 0 nothing is taken.
  for (const char* sigma : {"3", "0"}) {
    FilterImage img(6, 6, std::string("PH_SmoothSigma=") + sigma + "\n");
    // The values run from 0 to 75, so the ramp does not wrap in uint8_t. A wrap would add a real
    // edge, and the frame would no longer have zero curvature.
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 6; ++x)
        img.Set(x, y, uint8_t(10 * x + 5 * y), uint8_t(10 * x + 5 * y), uint8_t(10 * x + 5 * y));
    const auto before = img.Bytes();
    SelectiveMeanCurvature(img.ctx);
    EXPECT_EQ(img.Bytes(), before) << sigma;
  }
}

TEST(LocalFilters, WienerWorkedNumbers) {
  // The cross holds 160 and four times 100: mean 112, variance 576. Sigma 3 keeps (576 - 9) / 576
  // of the centre's excess of 48, so 112 + 47.25 gives 159. Sigma 30 has a noise variance of 900,
  // above 576, so only the mean is left. The 3 x 3 square has mean 106.67 and variance 355.6,
  // which gives 158.65 and 106 in the same way. Sigma 0 keeps the centre.
  const struct {
    const char* sigma;
    int cross, square;
  } cases[] = {{"3", 159, 158}, {"30", 112, 106}, {"0", 160, 160}};
  for (const auto& c : cases) {
    // The channels are equal here, so pooling their variances or means changes nothing and the
    // three cross forms share one expected value. The red frame further down is what tells pooled
    // means apart.
    const Filter crosses[] = {WienerCross, WienerCrossPooledVariance, WienerCrossPooledMean};
    for (Filter f : crosses) {
      FilterImage img(3, 3, std::string("PH_SmoothSigma=") + c.sigma + "\n");
      img.Grey(100);
      img.Set(1, 1, 160, 160, 160);
      f(img.ctx);
      EXPECT_EQ(img.Rgb(1, 1), (Rgb{c.cross, c.cross, c.cross})) << c.sigma;
    }
    FilterImage img(3, 3, std::string("PH_SmoothSigma=") + c.sigma + "\n");
    img.Grey(100);
    img.Set(1, 1, 160, 160, 160);
    WienerSquareMaxVariance(img.ctx);
    EXPECT_EQ(img.Rgb(1, 1), (Rgb{c.square, c.square, c.square})) << c.sigma;
    img.Grey(100);
    img.Set(1, 1, 160, 160, 160);
    // Only green is filtered, and its result is the mean of the square, 960 / 9 = 106, for each of
    // the three sigmas in the table.
    WienerGreen(img.ctx);
    EXPECT_EQ(img.Rgb(1, 1), (Rgb{160, 106, 160}));
  }
  const struct {
    const char* sigma;
    Rgb pooled;
  } red[] = {{"3", {199, 0, 0}}, {"100", {66, 66, 66}}};
  // A flat red frame has no variance within a channel, so WienerCross leaves it and the second
  // filter still starts from (200, 0, 0). With one mean for the three channels it is 66.67 and the
  // variance about 8889. Sigma 3 keeps 99.9 % of the excess and red comes to 199.87, cut to 199;
  // sigma 100 has a noise variance of 10000, above 8889, and all channels fall to 66.
  for (const auto& c : red) {
    FilterImage img(3, 3, std::string("PH_SmoothSigma=") + c.sigma + "\n");
    img.Fill(200, 0, 0);
    WienerCross(img.ctx);
    EXPECT_EQ(img.Rgb(1, 1), (Rgb{200, 0, 0}));
    WienerCrossPooledMean(img.ctx);
    EXPECT_EQ(img.Rgb(1, 1), c.pooled) << c.sigma;
  }
}

TEST(LocalFilters, BilateralMatchesItsReference) {
  // Band widths that cut the differences of noise in all three bands, and radii 0 to 5.
  const struct {
    double maxDiff, radius, sigma;
  } settings[] = {{10, 2, 1}, {40, 2, 0}, {3, 1, 0.5}, {100, 5, 2}, {1e300, 2, 1}, {25, 0, 1}, {0.5, 3, 1e-200}};
  const struct {
    int32_t w, h;
  } sizes[] = {{1, 1}, {3, 3}, {5, 5}, {6, 5}, {7, 7}, {9, 6}, {12, 11}, {13, 7}, {40, 6}, {75, 9}};
  // Noise, whose sums fall anywhere; a flat frame with a few steps, whose sums are often whole
  // numbers (the float sums then leave the byte to the double ones); wholly random bytes.
  enum class Scene { kNoisy, kSteps, kRandom };
  // Radius 5 needs an 11 x 11 window, and of these sizes only 12 x 11 has room for it, so that
  // entry must stay if radius 5 is to be compared on filtered pixels. The smaller frames check
  // that both forms agree on which pixels to leave alone.
  for (const auto& size : sizes)
    for (const auto& setting : settings)
      for (Scene scene : {Scene::kNoisy, Scene::kSteps, Scene::kRandom}) {
        FilterImage fast(size.w, size.h), reference(size.w, size.h);
        if (scene == Scene::kNoisy) fast.Noisy(uint32_t(size.w + 3 * size.h));
        if (scene == Scene::kRandom) fast.Random(uint32_t(size.w * 7 + size.h));
        if (scene == Scene::kSteps)
          for (int32_t y = 0; y < size.h; ++y)
            for (int32_t x = 0; x < size.w; ++x) {
              // The largest v is 100 + 7 * 14 + 3 * 2 = 204, in the 75 x 9 frame, so the steps
              // stay small and neither v + 1 nor v - 2 wraps.
              const uint8_t v = uint8_t(100 + 7 * (x / 5) + 3 * (y / 4));
              fast.Set(x, y, v, uint8_t(v + 1), uint8_t(v - 2));
            }
        const std::vector<uint8_t> input = fast.Bytes();
        reference.Bytes() = input;
        for (FilterImage* img : {&fast, &reference}) {
          img->ctx.PH_SmoothMaxDiff = setting.maxDiff;
          img->ctx.PH_SmoothRadius = setting.radius;
          img->ctx.PH_SmoothSigma = setting.sigma;
        }
        SmoothBilateralReference(reference.ctx);
        for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
          ScopedCpuLimit limit(level);
          fast.Bytes() = input;
          SmoothBilateral(fast.ctx);
          ASSERT_EQ(fast.Bytes(), reference.Bytes()) << CpuLevelName(level) << " " << size.w << "x" << size.h
                                                     << " band " << setting.maxDiff << " radius " << setting.radius
                                                     << " scene " << int(scene);
        }
      }
}

TEST(LocalFilters, WeightedKernels) {
  const struct {
    uint8_t v;
    int centre;
  } bilateral[] = {{105, 100}, {109, 101}, {110, 101}, {117, 103}, {118, 100}, {200, 100}};
  // The limit of 10 is not compared with one channel's difference as it stands: a grey neighbour
  // 17 levels away is still averaged in and gives 103, while one 18 levels away is dropped and the
  // centre stays at 100.
  for (const auto& c : bilateral) {
    FilterImage img(3, 3, "PH_SmoothMaxDiff=10\nPH_SmoothRadius=1\nPH_SmoothSigma=1\n");
    img.Grey(100);
    img.Set(2, 1, c.v, c.v, c.v);
    SmoothBilateral(img.ctx);
    EXPECT_EQ(img.Px(1, 1)[1], c.centre) << int(c.v);
  }
  // Radius 7.5 works as 5: an 11 x 11 frame gets its centre only.
  FilterImage wide(11, 11, "PH_SmoothMaxDiff=50\nPH_SmoothRadius=7.5\n");
  wide.Noisy(3);
  const auto before = wide.Bytes();
  SmoothBilateral(wide.ctx);
  int changed = 0;
  for (size_t i = 0; i < before.size(); ++i) changed += before[i] != wide.Bytes()[i];
  // One pixel has three bytes, so at most 3 may change. With radius 5 the window fits at (5, 5)
  // alone. If 7 were used no window would fit and nothing would change, which is why the lower
  // bound is tested as well.
  EXPECT_GT(changed, 0);
  EXPECT_LE(changed, 3);
  FilterImage off(5, 5, "PH_SmoothMaxDiff=0\n");
  off.Noisy(4);
  const auto offBefore = off.Bytes();
  SmoothBilateral(off.ctx);
  EXPECT_EQ(off.Bytes(), offBefore);

  // The Gaussian weights for sigma 1 are 1 in the centre, 0.607 beside it and 0.368 at the
  // corners, 4.898 in sum, so 90 / 4.898 = 18.4 is cut to 18. Green keeps its 90. The box mean
  // below is 95 / 9 = 10.6, cut to 10, and the binomial kernel gives its centre 4 of 16 parts: 80
  // / 4 = 20.
  FilterImage rb(3, 3, "PH_SmoothSigma=1\n");
  rb.Grey(0);
  rb.Set(1, 1, 90, 90, 90);
  SmoothGaussianRB(rb.ctx);
  EXPECT_EQ(rb.Rgb(1, 1), (Rgb{18, 90, 18}));
  FilterImage box(3, 3, "PH_SmoothSigma=0\n");
  box.Grey(0);
  box.Set(1, 1, 95, 95, 95);
  SmoothGaussianRB(box.ctx);
  EXPECT_EQ(box.Rgb(1, 1), (Rgb{10, 95, 10})) << "sigma 0: the box mean";
  FilterImage bin(3, 3);
  bin.Grey(0);
  bin.Set(1, 1, 80, 80, 80);
  SmoothGreenBinomial(bin.ctx);
  EXPECT_EQ(bin.Rgb(1, 1), (Rgb{80, 20, 80}));
}

TEST(LocalFilters, SigmaClippedMeanWindows) {
  // Element 4 is the centre, and samples count when they lie within two standard deviations of it,
  // not of the mean. In the second window the deviation is about 80, so the zeros, 255 away from
  // the centre, are dropped and the centre alone remains. In the third the lone 255 is 155 away
  // against a limit of 97 and goes. In the last the limit is 188, so all nine stay and average to
  // 100.
  const struct {
    int32_t v[9];
    int result;
  } cases[] = {
      {{7, 7, 7, 7, 7, 7, 7, 7, 7}, 7},
      {{0, 0, 0, 0, 255, 0, 0, 0, 0}, 255},
      {{255, 100, 100, 100, 100, 100, 100, 100, 100}, 100},
      {{10, 20, 30, 40, 50, 60, 70, 80, 90}, 50},
      {{100, 110, 120, 100, 110, 120, 100, 110, 120}, 110},
      {{0, 0, 0, 0, 100, 200, 200, 200, 200}, 100},
  };
  for (const auto& c : cases) EXPECT_EQ(SigmaClippedMean9(c.v), c.result) << c.v[0] << " " << c.v[4];
  FilterImage img(3, 3);
  img.Grey(100);
  img.Set(0, 0, 255, 255, 255);
  SigmaClippedMean(img.ctx);
  EXPECT_EQ(img.Rgb(1, 1), (Rgb{100, 100, 100}));
}

TEST(LocalFilters, SigmaClippedMeanMatchesItsReference) {
  // Widths about the four- and eight-pixel blocks, down to 3 x 3; noise, white noise, a few levels
  // (many ties), and flat steps, whose flat windows keep their samples at exactly two deviations.
  const struct {
    int32_t w, h;
  } sizes[] = {{3, 3}, {4, 3}, {5, 4}, {6, 3}, {7, 5}, {9, 3}, {10, 4}, {11, 3}, {12, 5}, {17, 4}, {18, 3},
               {19, 6}, {33, 5}, {64, 4}, {3, 17}};
  enum class Scene { kNoisy, kRandom, kLevels, kSteps };
  for (const auto& size : sizes)
    for (Scene scene : {Scene::kNoisy, Scene::kRandom, Scene::kLevels, Scene::kSteps}) {
      FilterImage fast(size.w, size.h), reference(size.w, size.h);
      if (scene == Scene::kNoisy) fast.Noisy(uint32_t(size.w + 5 * size.h));
      if (scene == Scene::kRandom) fast.Random(uint32_t(size.w * 3 + size.h));
      if (scene == Scene::kLevels) {
        std::mt19937 gen(uint32_t(size.w * 11 + size.h));
        const uint8_t levels[] = {0, 50, 100, 255};
        for (uint8_t& b : fast.Bytes()) b = levels[gen() % 4];
      }
      if (scene == Scene::kSteps)
        for (int32_t y = 0; y < size.h; ++y)
          for (int32_t x = 0; x < size.w; ++x) {
            // Each step is 5 pixels wide and 4 high, so a 3 x 3 window fits inside one and is flat
            // in all three channels. Its deviation is 0 and its samples lie exactly on the limit,
            // where a strict comparison would throw all of them out.
            const uint8_t v = uint8_t(60 + 40 * (x / 5) + 25 * (y / 4));
            fast.Set(x, y, v, uint8_t(v / 2), uint8_t(255 - v));
          }
      const std::vector<uint8_t> input = fast.Bytes();
      reference.Bytes() = input;
      SigmaClippedMeanReference(reference.ctx);
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        ScopedCpuLimit limit(level);
        fast.Bytes() = input;
        SigmaClippedMean(fast.ctx);
        ASSERT_EQ(fast.Bytes(), reference.Bytes())
            << CpuLevelName(level) << " " << size.w << "x" << size.h << " scene " << int(scene);
      }
    }
}

TEST(LocalFilters, SmoothCropEnlargeMatchesItsReference) {
  // Cropped widths of 1 to 18, about 16, 32 and 64 (the 16- and 32-pixel blocks, the last one
  // overlapping) and a wide one; noise, white noise, hard stripes, and levels in steps of 25 on
  // black, whose sums often come out at whole numbers, where the reference's rounding decides.
  for (int32_t w : {7, 8, 9, 10, 11, 13, 14, 15, 17, 18, 21, 22, 23, 24, 37, 38, 39, 40, 69, 70, 71, 101, 134})
    for (int scene = 0; scene < 4; ++scene) {
      // The heights run from 7 to 10. As with the width, six rows go in the crop, so between one
      // and four rows are left to enlarge.
      const int32_t h = 7 + w % 4;
      FilterImage fast(w, h), reference(w, h);
      if (scene == 0) fast.Noisy(uint32_t(w));
      if (scene == 1) fast.Random(uint32_t(3 * w + 1));
      if (scene == 2)
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) {
            const uint8_t v = (x + y) % 3 ? 255 : 0;
            fast.Set(x, y, v, uint8_t(255 - v), uint8_t(x * 13));
          }
      if (scene == 3) {
        std::mt19937 gen(static_cast<uint32_t>(w));
        const uint8_t levels[] = {0, 0, 0, 25, 50, 125, 200, 250};
        for (uint8_t& b : fast.Bytes()) b = levels[gen() % 8];
      }
      const std::vector<uint8_t> input = fast.Bytes();
      reference.Bytes() = input;
      SmoothCropEnlargeReference(reference.ctx);
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        ScopedCpuLimit limit(level);
        fast.Bytes() = input;
        SmoothCropEnlarge(fast.ctx);
        ASSERT_EQ(fast.Bytes(), reference.Bytes()) << CpuLevelName(level) << " " << w << "x" << h << " scene " << scene;
      }
    }
}
