// Method 11's work assembled from OpenCV operations, stage for stage, as the anchor of its ratio:
// OpenCV's VNG alone does only one of the method's stages. Its bytes are not the method's (the
// operations round, clamp and treat the edges their own way); its amount and kind of work per
// stage are. Where it differs:
// - pre-fill: OpenCV's bilinear demosaic of the 16-bit plane, as ours; but OpenCV's VNG below
//   reads the mosaic, not this pre-fill, so nothing reads the pre-fill after it is made.
// - VNG: OpenCV's, on the bytes the plane was made from (it takes no 16-bit input); ours works on
//   the 14-bit pre-filled image. Its result is widened to the working floats with the stage after.
// - border: the one-pixel ring copied from its inner neighbour, as ours.
// - green candidates: a 5-tap row filter and a 5-tap column filter of the plane, as ours, kept at
//   every site (ours too computes every lane) and replaced by the sample at green sites; in single
//   precision where ours is 32-bit integer, so the plane is widened to floats once here.
// - colour candidates: the colour differences (sample minus candidate green) at the red and the
//   blue sites, each spread by a separable 3 x 3 bilinear filter and added to the green: the
//   method's two-neighbour and four-diagonal averages of differences; clamped, merged per pixel.
// - Lab: cv::cvtColor of each candidate from linear floats (single precision, as ours), scaled to
//   ours (64 times L, a and b) and rounded to 16 bits as ours stores them. OpenCV's Lab uses its
//   own D65 matrix and interpolates its cube root; ours looks the candidates' up in a table and
//   interpolates only the interpolated image's. The three images are then split into planes.
// - homogeneity counts: the L and ab distances of each candidate to its right and lower
//   neighbours, once (ours too keeps a row's distances down for the next row's up), the thresholds
//   from the horizontal candidate's left/right and the vertical one's up/down, and a count per
//   candidate of the four directions within both. ab distances are squared in floats.
// - choice: 3 x 3 sums of the counts, the largest of the three, and the per-pixel average of the
//   candidates that reach it (two blends), in floats where ours divides integers.
// - the green, colour, Lab, count and choice stages go tile by tile as ours: tiles of 256 that
//   step by 250, each finishing its pixels three in from its edges, so about 5% of that work is
//   done twice on both sides. Ours goes through each tile in rows with every stage a few rows
//   behind the one before; each OpenCV operation goes through a whole tile before the next.
// - output: bytes in bottom-up row order, as ours with the row-order flag 0.
#pragma once
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>

class VngHomogeneityAnchor {
 public:
  enum Stage { kPreFill, kVng, kBorder, kGreen, kColours, kCandidateLab, kInterpolatedLab, kCounts, kChoice, kOutput,
               kStages };
  static constexpr const char* kStageNames[kStages] = {"prefill", "vng",      "border", "green",  "colours",
                                                       "cand_lab", "interp_lab", "counts", "choice", "output"};

  // An RGGB frame as 14-bit samples (`plane`) and as the bytes it was made from.
  VngHomogeneityAnchor(const uint16_t* plane, const uint8_t* bytes, int width, int height)
      : w_(width), h_(height), plane_(height, width, CV_16UC1, const_cast<uint16_t*>(plane)),
        bytes_(height, width, CV_8UC1, const_cast<uint8_t*>(bytes)) {
    redSites_ = cv::Mat::zeros(h_, w_, CV_32F);
    blueSites_ = cv::Mat::zeros(h_, w_, CV_32F);
    greenSites_ = cv::Mat::zeros(h_, w_, CV_8U);
    for (int r = 0; r < h_; ++r)
      for (int c = 0; c < w_; ++c) {
        if ((r & 1) == 0 && (c & 1) == 0) redSites_.at<float>(r, c) = 1;
        else if ((r & 1) == 1 && (c & 1) == 1) blueSites_.at<float>(r, c) = 1;
        else greenSites_.at<uint8_t>(r, c) = 255;
      }
  }

  // The 24-bit output, bottom-up, into `out`; each stage's time added to `stageUs` when given.
  void Run(uint8_t* out, double* stageUs = nullptr) {
    using Clock = std::chrono::steady_clock;
    auto mark = Clock::now();
    auto lap = [&](Stage s) {
      if (!stageUs) return;
      const auto now = Clock::now();
      stageUs[s] += std::chrono::duration<double, std::micro>(now - mark).count();
      mark = now;
    };

    cv::demosaicing(plane_, preFill_, cv::COLOR_BayerBG2BGR);
    lap(kPreFill);

    cv::demosaicing(bytes_, vng_, cv::COLOR_BayerBG2BGR_VNG);
    lap(kVng);

    vng_.convertTo(candidate_[2], CV_32FC3, 1.0 / 255);
    cv::Mat& image = candidate_[2];
    image.col(1).copyTo(image.col(0));
    image.col(w_ - 2).copyTo(image.col(w_ - 1));
    image.row(1).copyTo(image.row(0));
    image.row(h_ - 2).copyTo(image.row(h_ - 1));
    lap(kBorder);

    plane_.convertTo(samples_, CV_32F, 1.0 / 16383);
    for (int top = 0; top < h_; top += kStride)
      for (int left = 0; left < w_; left += kStride) {
        const cv::Rect tile(left, top, std::min(kTile, w_ - left), std::min(kTile, h_ - top));
        if (tile.width > 6 && tile.height > 6) ChooseInTile(tile, lap);
      }
    for (int r = 0; r < h_; ++r) {
      cv::Mat row(1, w_, CV_8UC3, out + size_t(h_ - 1 - r) * w_ * 3);
      image.row(r).convertTo(row, CV_8UC3, 255);
    }
    lap(kOutput);
  }

  // Tiles as ours has them: 256 on a side, 250 apart, each finishing its pixels three in from its
  // edges, so that the working images stay in the caches between the operations.
  static constexpr int kTile = 256, kStride = 250;

 private:
  template <typename Lap>
  void ChooseInTile(const cv::Rect& tile, Lap& lap) {
    static const cv::Mat kGreenTaps = (cv::Mat_<float>(1, 5) << -0.25f, 0.5f, 0.5f, 0.5f, -0.25f);
    const int tw = tile.width, th = tile.height;
    const cv::Mat samples = samples_(tile);
    // Filters of an ROI read the frame's samples around it, as ours reads the plane.
    cv::filter2D(samples, green_[0], CV_32F, kGreenTaps, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    cv::filter2D(samples, green_[1], CV_32F, kGreenTaps.t(), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    for (cv::Mat& g : green_) {
      Clamp(g);
      samples.copyTo(g, greenSites_(tile));
    }
    lap(kGreen);

    static const cv::Mat kSpread = (cv::Mat_<float>(1, 3) << 0.5f, 1.0f, 0.5f);
    for (int d = 0; d < 2; ++d) {
      cv::subtract(samples, green_[d], difference_);
      cv::multiply(difference_, redSites_(tile), redDifference_);
      cv::multiply(difference_, blueSites_(tile), blueDifference_);
      cv::sepFilter2D(redDifference_, red_, CV_32F, kSpread, kSpread, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
      cv::sepFilter2D(blueDifference_, blue_, CV_32F, kSpread, kSpread, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
      cv::add(red_, green_[d], red_);
      cv::add(blue_, green_[d], blue_);
      Clamp(red_);
      Clamp(blue_);
      const cv::Mat bgr[3] = {blue_, green_[d], red_};
      cv::merge(bgr, 3, candidate_[d]);
    }
    lap(kColours);

    for (int d = 0; d < 2; ++d) ToLab(candidate_[d], d);
    lap(kCandidateLab);
    const cv::Mat image = candidate_[2](tile);
    ToLab(image, 2);
    lap(kInterpolatedLab);

    // Distances of each pixel to its right neighbour (tw - 1 columns) and to the one below (th - 1
    // rows); a pixel's left and up distances are its neighbour's right and down.
    for (int d = 0; d < 3; ++d) {
      const cv::Mat* p = lab_[d];
      const cv::Rect here(0, 0, tw - 1, th), right(1, 0, tw - 1, th), top(0, 0, tw, th - 1), below(0, 1, tw, th - 1);
      cv::absdiff(p[0](here), p[0](right), lAcross_[d]);
      cv::absdiff(p[0](top), p[0](below), lDown_[d]);
      AbDistance(p, here, right, abAcross_[d]);
      AbDistance(p, top, below, abDown_[d]);
    }
    // Over the tile's pixels one in from its edges: the distances left, right, up and down.
    const cv::Rect left(0, 1, tw - 2, th - 2), rightOf(1, 1, tw - 2, th - 2), up(1, 0, tw - 2, th - 2),
        down(1, 1, tw - 2, th - 2);
    auto direction = [&](const cv::Mat* across, const cv::Mat* downward, int d, int i) {
      return i == 0 ? across[d](left) : i == 1 ? across[d](rightOf) : i == 2 ? downward[d](up) : downward[d](down);
    };
    cv::max(direction(lAcross_, lDown_, 0, 0), direction(lAcross_, lDown_, 0, 1), lEpsAcross_);
    cv::max(direction(lAcross_, lDown_, 1, 2), direction(lAcross_, lDown_, 1, 3), lEps_);
    cv::min(lEps_, lEpsAcross_, lEps_);
    cv::max(direction(abAcross_, abDown_, 0, 0), direction(abAcross_, abDown_, 0, 1), abEpsAcross_);
    cv::max(direction(abAcross_, abDown_, 1, 2), direction(abAcross_, abDown_, 1, 3), abEps_);
    cv::min(abEps_, abEpsAcross_, abEps_);
    // A comparison's 255 read as a signed byte is -1: subtracting it counts one.
    for (int d = 0; d < 3; ++d) {
      counts_[d].create(th - 2, tw - 2, CV_8S);
      counts_[d].setTo(0);
      for (int i = 0; i < 4; ++i) {
        cv::compare(direction(lAcross_, lDown_, d, i), lEps_, withinL_, cv::CMP_LE);
        cv::compare(direction(abAcross_, abDown_, d, i), abEps_, withinAb_, cv::CMP_LE);
        cv::bitwise_and(withinL_, withinAb_, within_);
        cv::subtract(counts_[d], cv::Mat(within_.size(), CV_8S, within_.data, within_.step), counts_[d]);
      }
    }
    lap(kCounts);

    // The 3 x 3 sums and the choice at the pixels three in: two in from the counts' edges.
    const cv::Rect inCounts(2, 2, tw - 6, th - 6), inTile(3, 3, tw - 6, th - 6);
    for (int d = 0; d < 3; ++d)
      cv::boxFilter(cv::Mat(counts_[d].size(), CV_8U, counts_[d].data, counts_[d].step), homogeneity_[d], CV_16U,
                    cv::Size(3, 3), cv::Point(-1, -1), false, cv::BORDER_REPLICATE);
    cv::max(homogeneity_[0](inCounts), homogeneity_[1](inCounts), best_);
    cv::max(best_, homogeneity_[2](inCounts), best_);
    for (int d = 0; d < 3; ++d) {
      cv::compare(homogeneity_[d](inCounts), best_, within_, cv::CMP_EQ);
      within_.convertTo(weight_[d], CV_32F, 1.0 / 255);
    }
    cv::blendLinear(candidate_[0](inTile), candidate_[1](inTile), weight_[0], weight_[1], pair_);
    cv::add(weight_[0], weight_[1], weight_[0]);
    cv::Mat chosen = image(inTile);
    cv::blendLinear(pair_, chosen, weight_[0], weight_[2], chosen);
    lap(kChoice);
  }

  static void Clamp(cv::Mat& m) {
    cv::max(m, 0.0, m);
    cv::min(m, 1.0, m);
  }

  void ToLab(const cv::Mat& candidate, int d) {
    cv::cvtColor(candidate, labFloat_, cv::COLOR_LBGR2Lab);
    labFloat_.convertTo(labShort_, CV_16SC3, 64);
    cv::split(labShort_, lab_[d]);
  }

  // Squared ab distance between the pixels of `a` and `b` in the candidate's planes.
  void AbDistance(const cv::Mat* p, const cv::Rect& a, const cv::Rect& b, cv::Mat& out) {
    cv::subtract(p[1](a), p[1](b), da_, cv::noArray(), CV_32F);
    cv::subtract(p[2](a), p[2](b), db_, cv::noArray(), CV_32F);
    cv::multiply(da_, da_, da_);
    cv::multiply(db_, db_, db_);
    cv::add(da_, db_, out);
  }

  int w_, h_;
  cv::Mat plane_, bytes_;
  cv::Mat redSites_, blueSites_, greenSites_;
  cv::Mat preFill_, vng_, samples_, green_[2], difference_, redDifference_, blueDifference_, red_, blue_;
  cv::Mat candidate_[3], labFloat_, labShort_, lab_[3][3];
  cv::Mat lAcross_[3], lDown_[3], abAcross_[3], abDown_[3], da_, db_;
  cv::Mat lEps_, lEpsAcross_, abEps_, abEpsAcross_, withinL_, withinAb_, within_, counts_[3];
  cv::Mat homogeneity_[3], best_, weight_[3], pair_;
};
