// Our side and an anchor run one after the other in every iteration, so both see the same machine
// load; the best time of each side gives the ratio (load from other processes only ever adds).
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>

// `prepare` runs untimed before our side in every iteration (restoring an input ours consumes).
template <typename Prepare, typename Ours, typename Anchor>
void RunAlternating(benchmark::State& state, Prepare prepare, Ours ours, Anchor anchor) {
  using Clock = std::chrono::steady_clock;
  double bestOurs = std::numeric_limits<double>::infinity(), bestAnchor = bestOurs;
  for (auto _ : state) {
    prepare();
    const auto t0 = Clock::now();
    ours();
    const auto t1 = Clock::now();
    anchor();
    const auto t2 = Clock::now();
    bestOurs = std::min(bestOurs, std::chrono::duration<double, std::micro>(t1 - t0).count());
    bestAnchor = std::min(bestAnchor, std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  state.counters["ours_us"] = bestOurs;
  state.counters["anchor_us"] = bestAnchor;
  state.counters["ratio"] = bestAnchor > 0 ? bestOurs / bestAnchor : 0;
}

template <typename Ours, typename Anchor>
void RunAlternating(benchmark::State& state, Ours ours, Anchor anchor) {
  RunAlternating(state, [] {}, ours, anchor);
}
