// The timeline's order: by date, photos of the same moment in list order.
#pragma once

#include <cstdint>
#include <vector>

struct DatedIndex
{
    int64_t date;  // INT64_MAX: no date, after every other
    long index;
};

// Sorts by (date, index); indexes must not be negative. `keys` is working memory, kept by a caller
// that sorts often so that each sort need not ask for it again.
void SortByDateThenIndex(std::vector<DatedIndex>& entries, std::vector<uint64_t>& keys);
