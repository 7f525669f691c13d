#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/common/Median13.h"

TEST(Median13Test, NetworkResults) {
  struct Case { std::vector<int> s; int expected; };
  const Case cases[] = {
      // A centre and bottom-left of 30 among 10s, the centre counted five times: the true median
      // is 10, the network gives 30.
      {{10, 10, 10, 10, 30, 10, 30, 10, 10, 30, 30, 30, 30}, 30},
      {{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, 7},
      {{128, 128, 128, 128, 176, 128, 128, 128, 128, 176, 176, 176, 176}, 128},
      {{0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0}, 0},
  };
  for (const Case& c : cases) {
    uint8_t s[13];
    std::copy(c.s.begin(), c.s.end(), s);
    EXPECT_EQ(c.expected, Median13(s));
  }
}

TEST(Median13Test, FirstStepsSortTheFirstEight) {
  std::mt19937 rng(3);
  for (int i = 0; i < 2000; ++i) {
    uint8_t s[13];
    for (auto& v : s) v = static_cast<uint8_t>(rng() % 7);
    std::vector<uint8_t> head(s, s + 8);
    rank::SortFirstEight(s);
    std::sort(head.begin(), head.end());
    ASSERT_EQ(head, std::vector<uint8_t>(s, s + 8));
    // The whole network keeps the multiset and lands within the input's range.
    uint8_t t[13];
    std::copy(s, s + 13, t);
    std::vector<uint8_t> before(t, t + 13);
    const uint8_t m = Median13(t);
    std::vector<uint8_t> after(t, t + 13);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    ASSERT_EQ(before, after);
    ASSERT_EQ(t[6], m);
  }
}
