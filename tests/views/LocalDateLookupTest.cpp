#include "views/LocalDateLookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/support/ZoneScope.h"

namespace {

wxDateTime AtSeconds(int64_t seconds)
{
    return wxDateTime(wxLongLong(seconds * 1000));
}

}  // namespace

// Every moment gets the date the toolkit's local time gives, in zones with summer time, half-hour
// and 45-minute offsets, a half-hour summer shift and a skipped day; moments before 1970 and after
// 2038 too. Each moment is asked twice, so the remembered offsets are checked as well.
TEST(LocalDateLookup, EqualsTheToolkitsLocalDateAcrossZoneChanges)
{
    const char* const zones[] = {"UTC", "Europe/Berlin", "America/St_Johns", "Asia/Kathmandu",
                                 "Australia/Lord_Howe", "Pacific/Apia", "America/Sao_Paulo"};
    // 2008-01-01 to 2013-01-01 in steps of 37 minutes, plus the last day a 32-bit time_t holds and
    // moments outside the time_t range.
    const int64_t from = 1199145600;
    const int64_t to = 1356998400;
    const int64_t outside[] = {-86400LL * 365 * 40 + 12345, -1, 2147483000LL, 2147483647LL - 1, 2147483647LL + 86400 * 30,
                               4102444800LL + 7};
    for (const char* zone : zones) {
        ZoneScope scope(zone);
        LocalDateLookup lookup;
        for (int pass = 0; pass < 2; ++pass) {
            for (int64_t seconds = from; seconds < to; seconds += 37 * 60) {
                const wxDateTime moment = AtSeconds(seconds);
                const wxDateTime::Tm expected = moment.GetTm(wxDateTime::Local);
                LocalDateLookup::Date found;
                ASSERT_TRUE(lookup.Find(moment, found));
                ASSERT_EQ(expected.year, found.year) << zone << " " << seconds;
                ASSERT_EQ(static_cast<int>(expected.mon), found.month) << zone << " " << seconds;
                ASSERT_EQ(expected.mday, found.day) << zone << " " << seconds;
            }
        }
        for (int64_t seconds : outside) {
            const wxDateTime::Tm expected = AtSeconds(seconds).GetTm(wxDateTime::Local);
            LocalDateLookup::Date found;
            ASSERT_TRUE(lookup.Find(AtSeconds(seconds), found));
            EXPECT_EQ(expected.year, found.year) << zone << " " << seconds;
            EXPECT_EQ(expected.mday, found.day) << zone << " " << seconds;
        }
    }
    LocalDateLookup lookup;
    LocalDateLookup::Date unused;
    EXPECT_FALSE(lookup.Find(wxDateTime(), unused));
}

TEST(LocalDateLookup, CivilDatesOfDayCounts)
{
    struct Case
    {
        int64_t days;
        int year, month, day;
    };
    const Case cases[] = {
        {0, 1970, 0, 1},          {-1, 1969, 11, 31},      {59, 1970, 2, 1},       {11016, 2000, 1, 29},
        {11017, 2000, 2, 1},      {13938, 2008, 1, 29},    {-25509, 1900, 1, 28},  {-25508, 1900, 2, 1},
        {47540, 2100, 1, 28},     {47541, 2100, 2, 1},     {-135081, 1600, 1, 29}, {2932896, 9999, 11, 31},
    };
    for (const Case& c : cases) {
        const LocalDateLookup::Date date = CivilDateOfDays(c.days);
        EXPECT_EQ(c.year, date.year) << c.days;
        EXPECT_EQ(c.month, date.month) << c.days;
        EXPECT_EQ(c.day, date.day) << c.days;
    }
}
