#include "views/DateOrder.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t kNoDate = std::numeric_limits<int64_t>::max();

int BitWidth(uint64_t value) { return value == 0 ? 0 : 64 - __builtin_clzll(value); }

void SortByComparing(std::vector<DatedIndex>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const DatedIndex& a, const DatedIndex& b) {
        return a.date < b.date || (a.date == b.date && a.index < b.index);
    });
}

}  // namespace

void SortByDateThenIndex(std::vector<DatedIndex>& entries, std::vector<uint64_t>& keys)
{
    if (entries.size() < 2)
        return;
    int64_t low = kNoDate;
    int64_t high = std::numeric_limits<int64_t>::min();
    long highestIndex = 0;
    bool undated = false;
    for (const DatedIndex& entry : entries) {
        highestIndex = std::max(highestIndex, entry.index);
        if (entry.date == kNoDate) {
            undated = true;
            continue;
        }
        low = std::min(low, entry.date);
        high = std::max(high, entry.date);
    }
    if (low == kNoDate)
        low = high = 0;
    // Any library's dates span far less than 2^63 milliseconds: a date's offset from the earliest (the
    // undated one past the latest) and the index are packed into one key, so the sort moves and
    // compares plain integers. Only dates too far apart for that are compared as pairs.
    const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
    const uint64_t undatedOffset = span + 1;
    const int indexBits = BitWidth(static_cast<uint64_t>(highestIndex));
    if (span >= (uint64_t{1} << 62) || BitWidth(undated ? undatedOffset : span) + indexBits > 64) {
        SortByComparing(entries);
        return;
    }
    keys.clear();
    keys.reserve(entries.size());
    for (const DatedIndex& entry : entries) {
        const uint64_t offset = entry.date == kNoDate ? undatedOffset
                                                      : static_cast<uint64_t>(entry.date) - static_cast<uint64_t>(low);
        keys.push_back(offset << indexBits | static_cast<uint64_t>(entry.index));
    }
    std::sort(keys.begin(), keys.end());
    const uint64_t indexMask = indexBits == 0 ? 0 : ~uint64_t{0} >> (64 - indexBits);
    for (size_t i = 0; i < keys.size(); ++i) {
        const uint64_t offset = keys[i] >> indexBits;
        entries[i].date =
            offset == undatedOffset ? kNoDate : static_cast<int64_t>(static_cast<uint64_t>(low) + offset);
        entries[i].index = static_cast<long>(keys[i] & indexMask);
    }
}
