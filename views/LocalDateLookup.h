// The local calendar date of a photo's moment, equal to the toolkit's local broken-down time, at a
// fraction of its cost: the zone's offset is looked up once per UTC day instead of once per photo.
#pragma once

#include <cstdint>
#include <vector>
#include <wx/datetime.h>

class LocalDateLookup
{
public:
    struct Date
    {
        int year = 0;
        int month = 0;  // 0-11
        int day = 0;    // 1-31
    };

    // False for an invalid date.
    bool Find(const wxDateTime& date, Date& result);
    // The same for a moment in milliseconds since 1970 UTC.
    bool Find(int64_t milliseconds, Date& result);
    // Forgets the offsets, for a zone that may have changed.
    void Clear();

private:
    int32_t OffsetOfDay(int64_t utcDay);

    // By UTC day since 1970, grown as far as the latest day asked for (moments up to INT32_MAX
    // seconds: some 25,000 days, 100 KB at most); a flat table, as a rebuild walks thousands of days
    // and a hashed node per day cost a cache miss each.
    std::vector<int32_t> offsets;
    int64_t lastDay = INT64_MIN;
    int32_t lastOffset = 0;
    int64_t lastLocalDay = INT64_MIN;
    Date lastLocalDate;
    // The milliseconds [from, until) known to have lastLocalDate: photos of one day mostly follow each other.
    int64_t sameDateFrom = 0;
    int64_t sameDateUntil = 0;
};

// The Gregorian date of a count of days since 1970-01-01.
LocalDateLookup::Date CivilDateOfDays(int64_t days);
