#include "views/LocalDateLookup.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// A UTC day in which the zone changes its offset: its photos are converted one by one.
constexpr int32_t kChangingOffset = INT32_MIN;
// A day whose offset is not looked up yet: no zone is that far from UTC.
constexpr int32_t kUnknownOffset = INT32_MAX;
constexpr int64_t kLastTableDay = INT32_MAX / kSecondsPerDay;

int64_t FloorDivide(int64_t value, int64_t divisor)
{
    const int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

int32_t OffsetAt(time_t moment)
{
    struct tm local;
    if (!localtime_r(&moment, &local))
        return kChangingOffset;
    return static_cast<int32_t>(local.tm_gmtoff);
}

}  // namespace

LocalDateLookup::Date CivilDateOfDays(int64_t days)
{
    // Eras of 400 years repeat the calendar exactly; March-based years put the leap day last.
    const int64_t shifted = days + 719468;
    const int64_t era = FloorDivide(shifted, 146097);
    const int64_t dayOfEra = shifted - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t marchMonth = (5 * dayOfYear + 2) / 153;
    LocalDateLookup::Date date;
    date.day = static_cast<int>(dayOfYear - (153 * marchMonth + 2) / 5 + 1);
    date.month = static_cast<int>(marchMonth < 10 ? marchMonth + 2 : marchMonth - 10);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 1 ? 1 : 0));
    return date;
}

// The same offset at both ends of a UTC day holds throughout it: no zone changes its offset and
// back again within one day.
int32_t LocalDateLookup::OffsetOfDay(int64_t utcDay)
{
    if (utcDay == lastDay)
        return lastOffset;
    const auto lookUp = [utcDay] {
        const time_t start = static_cast<time_t>(utcDay * kSecondsPerDay);
        const int32_t first = OffsetAt(start);
        const int32_t last = OffsetAt(start + kSecondsPerDay - 1);
        return first == last ? first : kChangingOffset;
    };
    if (utcDay < 0 || utcDay > kLastTableDay)
        return lookUp();
    const size_t day = static_cast<size_t>(utcDay);
    if (day >= offsets.size())
        offsets.resize(day + 1, kUnknownOffset);
    if (offsets[day] == kUnknownOffset)
        offsets[day] = lookUp();
    lastDay = utcDay;
    lastOffset = offsets[day];
    return lastOffset;
}

bool LocalDateLookup::Find(const wxDateTime& date, Date& result)
{
    return date.IsValid() && Find(date.GetValue().GetValue(), result);
}

bool LocalDateLookup::Find(int64_t milliseconds, Date& result)
{
    if (milliseconds >= sameDateFrom && milliseconds < sameDateUntil) {
        result = lastLocalDate;
        return true;
    }
    // The toolkit converts moments outside what every time_t holds its own way: ask it.
    if (milliseconds < 0 || milliseconds / 1000 >= INT32_MAX) {
        const wxDateTime date{wxLongLong(milliseconds)};
        if (!date.IsValid())
            return false;
        const wxDateTime::Tm tm = date.GetTm(wxDateTime::Local);
        result.year = tm.year;
        result.month = static_cast<int>(tm.mon);
        result.day = tm.mday;
        return true;
    }
    const int64_t seconds = milliseconds / 1000;
    const int32_t offset = OffsetOfDay(seconds / kSecondsPerDay);
    if (offset == kChangingOffset) {
        const time_t moment = static_cast<time_t>(seconds);
        struct tm local;
        if (!localtime_r(&moment, &local))
            return false;
        result.year = local.tm_year + 1900;
        result.month = local.tm_mon;
        result.day = local.tm_mday;
        return true;
    }
    const int64_t localDay = FloorDivide(seconds + offset, kSecondsPerDay);
    if (localDay != lastLocalDay) {
        lastLocalDate = CivilDateOfDays(localDay);
        lastLocalDay = localDay;
    }
    // Where the local day and the UTC day of this one offset overlap, every moment has this date.
    const int64_t utcDayStart = seconds / kSecondsPerDay * kSecondsPerDay;
    sameDateFrom = std::max(localDay * kSecondsPerDay - offset, utcDayStart) * 1000;
    sameDateUntil = std::min((localDay + 1) * kSecondsPerDay - offset, utcDayStart + kSecondsPerDay) * 1000;
    result = lastLocalDate;
    return true;
}

void LocalDateLookup::Clear()
{
    offsets.clear();
    lastDay = INT64_MIN;
    lastLocalDay = INT64_MIN;
    sameDateFrom = sameDateUntil = 0;
}
