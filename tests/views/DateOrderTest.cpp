/*
 * Checks SortByDateThenIndex against a plain comparison sort of the same entries. Each test sorts
 * one copy in place with that function and another with ComparedPairwise, then compares the two
 * entry by entry. Hand-picked lists come first, then random ones full of equal dates.
 */
#include "views/DateOrder.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

// The largest value, so plain comparison already puts undated entries last.
constexpr int64_t kNoDate = std::numeric_limits<int64_t>::max();
constexpr int64_t kEarliest = std::numeric_limits<int64_t>::min();

std::vector<DatedIndex> ComparedPairwise(std::vector<DatedIndex> entries)
{
    std::sort(entries.begin(), entries.end(), [](const DatedIndex& a, const DatedIndex& b) {
        // The index breaks ties, so it does not matter that std::sort is not stable: indexes 5, 9,
        // 2, 7 of the same-moment case come out 9, 2, 5, 7.
        return a.date < b.date || (a.date == b.date && a.index < b.index);
    });
    return entries;
}

}  // namespace

// Found by the vector's comparison, so beside the type rather than in the file's own namespace.
static bool operator==(const DatedIndex& a, const DatedIndex& b) { return a.date == b.date && a.index == b.index; }

TEST(DateOrder, SortsByDateThenListPositionWhateverTheSpanOfDates)
{
    const int64_t year2010 = 1262304000000;  // milliseconds
    struct Case
    {
        const char* what;
        std::vector<DatedIndex> entries;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"one photo", {{year2010, 4}}},
        {"backwards", {{year2010 + 3, 0}, {year2010 + 2, 1}, {year2010 + 1, 2}, {year2010, 3}}},
        {"same moment keeps list order", {{year2010, 5}, {year2010 - 1, 9}, {year2010, 2}, {year2010, 7}}},
        {"undated last in list order", {{kNoDate, 3}, {year2010, 8}, {kNoDate, 1}, {year2010 - 86400000, 0}}},
        {"only undated", {{kNoDate, 2}, {kNoDate, 0}, {kNoDate, 1}}},
        {"before 1970", {{-5000, 1}, {-86400000000, 0}, {0, 3}, {7, 2}}},
        {"index zero only", {{20, 0}, {10, 0}}},
        {"dates too far apart to pack",
         {{kEarliest, 3}, {kNoDate - 1, 2}, {0, 1}, {kNoDate, 0}, {kEarliest, 1}}},
        {"wide span and many positions", {{year2010, 1L << 40}, {-(1LL << 50), 5}, {(1LL << 50), 1L << 30}, {0, 0}}},
    };
    // Shared by the cases, so each call after the first gets whatever the one before left in it.
    std::vector<uint64_t> keys;
    for (const Case& c : cases) {
        std::vector<DatedIndex> sorted = c.entries;
        SortByDateThenIndex(sorted, keys);
        EXPECT_TRUE(sorted == ComparedPairwise(c.entries)) << c.what;
    }
}

TEST(DateOrder, RandomListsOfFewDistinctDatesMatchAPairwiseSort)
{
    std::mt19937_64 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<DatedIndex> entries;
        const long count = static_cast<long>(random() % 3000);
        const int64_t base = static_cast<int64_t>(random() % 4000000000000ULL) - 1000000000000LL;
        for (long i = 0; i < count; ++i) {
            const uint64_t pick = random() % 64;
            // Pick 0 is undated and 1 to 63 lie that many hours after base, so a list of 2999 has
            // at most 64 distinct dates.
            entries.push_back({pick == 0 ? kNoDate : base + static_cast<int64_t>(pick) * 3600000, i});
        }
        // Indexes were handed out in rising order; unshuffled, equal dates would already stand in
        // list order and a lost tie-break could pass.
        std::shuffle(entries.begin(), entries.end(), random);
        std::vector<DatedIndex> sorted = entries;
        std::vector<uint64_t> keys;
        SortByDateThenIndex(sorted, keys);
        ASSERT_TRUE(sorted == ComparedPairwise(entries)) << "round " << round;
    }
}
