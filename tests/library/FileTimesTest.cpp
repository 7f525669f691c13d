#include <gtest/gtest.h>
#include <ctime>
#include <string>
#include <wx/datetime.h>

#include "library/FileTimes.h"
#include "tests/support/ZoneScope.h"

namespace {

// The toolkit's own conversion of local parts (through the C library's mktime), which the library's
// dates always were.
wxDateTime ToolkitMoment(const tm& parts)
{
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(parts.tm_mday), static_cast<wxDateTime::Month>(parts.tm_mon),
                      parts.tm_year + 1900, static_cast<wxDateTime::wxDateTime_t>(parts.tm_hour),
                      static_cast<wxDateTime::wxDateTime_t>(parts.tm_min),
                      static_cast<wxDateTime::wxDateTime_t>(parts.tm_sec), 0);
}

wxDateTime OurMoment(const tm& parts)
{
    return LocalDateFromParts(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                              parts.tm_sec);
}

std::string Text(const tm& parts)
{
    char text[64];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
             parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

}  // namespace

// A photo's local date and time make the moment the toolkit makes of them, in zones with summer time,
// half-hour and quarter-hour offsets, a skipped day and permanent summer time: at moments a day and a few
// minutes apart from 1969 to 2038, and every seven minutes of the day around each change of the zone's
// offset (the local times a change skips or repeats among them).
TEST(LocalDate, PartsMakeTheToolkitsMoment)
{
    const char* const zones[] = {"UTC0",           "Europe/Berlin",   "America/New_York", "Australia/Lord_Howe",
                                 "Asia/Kolkata",   "Pacific/Chatham", "America/St_Johns", "Pacific/Apia",
                                 "Europe/London"};
    for (const char* zone : zones) {
        const ZoneScope scope(zone);
        long compared = 0, changes = 0;
        auto compare = [&](time_t moment) {
            tm parts {};
            ASSERT_TRUE(localtime_r(&moment, &parts));
            const wxDateTime expected = ToolkitMoment(parts);
            ASSERT_EQ(expected.GetValue(), OurMoment(parts).GetValue()) << zone << " " << Text(parts);
            ++compared;
        };
        const time_t from = -200 * 86400, until = static_cast<time_t>(2147483647) + 200 * 86400;
        const time_t step = 86400 + 7 * 60 + 13;
        long previousOffset = 0;
        for (time_t moment = from; moment < until; moment += step) {
            tm parts {};
            ASSERT_TRUE(localtime_r(&moment, &parts));
            if (moment != from && parts.tm_gmtoff != previousOffset) {
                ++changes;
                for (time_t near = moment - step - 3 * 3600; near < moment + 3 * 3600; near += 7 * 60)
                    compare(near);
            }
            previousOffset = parts.tm_gmtoff;
            compare(moment);
        }
        EXPECT_GT(compared, 24000) << zone;
        if (std::string(zone) != "UTC0" && std::string(zone) != "Asia/Kolkata") {
            EXPECT_GT(changes, 2) << zone;
        }
    }
}

// Local times that are not there or are there twice come out as the toolkit makes them, as do the
// parts out of range.
TEST(LocalDate, EdgesAsTheToolkitMakesThem)
{
    struct Case {
        const char* zone;
        long parts[6];
    };
    const Case cases[] = {
        {"Europe/Berlin", {2021, 3, 28, 2, 30, 0}},        // skipped
        {"Europe/Berlin", {2021, 10, 31, 2, 30, 0}},       // twice
        {"Australia/Lord_Howe", {2021, 4, 4, 1, 45, 0}},   // twice, half an hour apart
        {"Pacific/Apia", {2011, 12, 30, 12, 0, 0}},        // a day the zone skipped
        {"America/New_York", {1970, 1, 1, 0, 0, 0}},       // the toolkit's own way round mktime's -1
        {"Asia/Tokyo", {1970, 1, 1, 8, 59, 59}},           // one second before 1970 UTC
        {"Europe/Berlin", {2037, 12, 31, 23, 59, 59}},
        {"Europe/Berlin", {2038, 1, 19, 4, 14, 8}},        // past 32-bit seconds: the toolkit's arithmetic
        {"Europe/Berlin", {1965, 7, 4, 12, 30, 0}},
        {"Europe/Berlin", {999, 12, 31, 23, 59, 59}},
        {"Europe/Berlin", {2021, 2, 29, 12, 0, 0}},        // no such day
        {"Europe/Berlin", {2021, 6, 1, 24, 0, 0}},
        {"Europe/Berlin", {10000, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ZoneScope scope(c.zone);
        const long* p = c.parts;
        const bool valid = p[0] >= 1 && p[0] <= 9999 && p[3] < 24 && !(p[1] == 2 && p[2] == 29);
        wxDateTime expected;
        if (valid)
            expected = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(p[2]), static_cast<wxDateTime::Month>(p[1] - 1),
                                  static_cast<int>(p[0]), static_cast<wxDateTime::wxDateTime_t>(p[3]),
                                  static_cast<wxDateTime::wxDateTime_t>(p[4]),
                                  static_cast<wxDateTime::wxDateTime_t>(p[5]), 0);
        const wxDateTime ours = LocalDateFromParts(p[0], p[1], p[2], p[3], p[4], p[5]);
        ASSERT_EQ(valid, ours.IsValid()) << c.zone << " " << p[0] << "-" << p[1] << "-" << p[2];
        if (valid) {
            EXPECT_EQ(expected.GetValue(), ours.GetValue()) << c.zone << " " << p[0] << "-" << p[1] << "-" << p[2];
        }
    }
}
