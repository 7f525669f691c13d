// Our side and an anchor run one after the other in every iteration, so both see the same machine
// load; the best time of each side gives the ratio (load from other processes only ever adds).
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace alternating {
template <typename Prepare, typename PrepareAnchor, typename Ours, typename Anchor>
void Run(benchmark::State& state, Prepare prepare, PrepareAnchor prepareAnchor, Ours ours, Anchor anchor,
         bool warm) {
  using Clock = std::chrono::steady_clock;
  double bestOurs = std::numeric_limits<double>::infinity(), bestAnchor = bestOurs;
  for (auto _ : state) {
    if (warm) {
      prepare();
      ours();
    }
    prepare();
    const auto t0 = Clock::now();
    ours();
    const auto t1 = Clock::now();
    if (warm) anchor();
    prepareAnchor();
    const auto t2 = Clock::now();
    anchor();
    const auto t3 = Clock::now();
    bestOurs = std::min(bestOurs, std::chrono::duration<double, std::micro>(t1 - t0).count());
    bestAnchor = std::min(bestAnchor, std::chrono::duration<double, std::micro>(t3 - t2).count());
  }
  state.counters["ours_us"] = bestOurs;
  state.counters["anchor_us"] = bestAnchor;
  state.counters["ratio"] = bestAnchor > 0 ? bestOurs / bestAnchor : 0;
}
}  // namespace alternating

// `prepare` runs untimed before our side in every iteration (restoring an input ours consumes).
template <typename Prepare, typename Ours, typename Anchor>
void RunAlternating(benchmark::State& state, Prepare prepare, Ours ours, Anchor anchor) {
  alternating::Run(state, prepare, [] {}, ours, anchor, false);
}

// `prepare` runs untimed before each side's run: a state both sides must start from.
template <typename Prepare, typename Ours, typename Anchor>
void RunAlternatingEachPrepared(benchmark::State& state, Prepare prepare, Ours ours, Anchor anchor) {
  alternating::Run(state, prepare, prepare, ours, anchor, false);
}

template <typename Ours, typename Anchor>
void RunAlternating(benchmark::State& state, Ours ours, Anchor anchor) {
  RunAlternating(state, [] {}, ours, anchor);
}

// For sides that work on whole frames: each side runs once untimed right before its timed run, so
// it is timed with its own data as warm as its size lets it be, not after the other side's data
// has pushed it out. A 1280x1024 demosaic touches about 5 MB, more than twice the L2: right after
// 4 MB of anything else, read or written, method 4 takes 15% longer there than right after its
// own run (7% at 640x480), and the slower anchors hardly notice, which skewed the ratio.
template <typename Prepare, typename Ours, typename Anchor>
void RunAlternatingWarm(benchmark::State& state, Prepare prepare, Ours ours, Anchor anchor) {
  alternating::Run(state, prepare, [] {}, ours, anchor, true);
}

template <typename Ours, typename Anchor>
void RunAlternatingWarm(benchmark::State& state, Ours ours, Anchor anchor) {
  RunAlternatingWarm(state, [] {}, ours, anchor);
}
