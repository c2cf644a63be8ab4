#include "common/files/calendar.h"

#include "common/program_settings.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The date texts read the program's date format; every test starts from a fresh record.
struct CalendarTest : ::testing::Test {
    void SetUp() override { program() = ProgramState{}; }
    void TearDown() override { program() = ProgramState{}; }
};

struct TextCase {
    const char* text;
    int day;
};

TEST_F(CalendarTest, DateTextsConvertToDayNumbers) {
    constexpr TextCase cases[] = {
        {"01/01/80", 1},
        {"12/31/79", 0},
        {"11/29/87", 2890},
        {"1/5/70", -3647},
        {"11/29/1987", 2890},   // a four-digit year converts like the two-digit form
        {"12/22/26", 17158},    // 00 to 69 are 2000 to 2069
        {"01/01/00", 7306},
        {"02/29/00", 7365},
        {"09/16/69", 32767},    // the last representable day
        {"01/01/70", -3651},    // 70 to 99 stay in the 1900s
        {"01/01/100", 7306},    // 100 to 1899 still get 1900 added
        {"00/00/00", -29250},   // an emptied date field: all zeros convert as 1900
        {"", -29250},
        {"12-25-90", 4012},     // any one character separates the numbers
        {"4/31/90", 3774},      // months are not range-checked: 31 April is 1 May
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(date_to_day(c.text), c.day);
    }
}

TEST_F(CalendarTest, DateFormatOrdersTheNumbers) {
    EXPECT_STREQ(program().date_format, "MDY/");  // as every program starts
    std::strcpy(program().date_format, "DMY.");
    EXPECT_EQ(date_to_day("25.12.90"), 4012);
    EXPECT_STREQ(day_to_text(4012), "25.12.90");
    std::strcpy(program().date_format, "YMD-");
    EXPECT_EQ(date_to_day("90-12-25"), 4012);
    EXPECT_STREQ(day_to_text(4012), "90-12-25");
}

TEST_F(CalendarTest, DayNumbersGiveDatesAndTexts) {
    struct Case {
        int day;
        const char* text;
        int month, day_of_month, year_minus_1900;
    };
    constexpr Case cases[] = {
        {0, "12/31/79", 12, 31, 79},
        {-3287, "12/31/70", 12, 31, 70},
        {2890, "11/29/87", 11, 29, 87},
        {7306, "01/01/00", 1, 1, 100},   // the year is written as its last two digits
        {17158, "12/22/26", 12, 22, 126},
        {32767, "09/16/69", 9, 16, 169},
        {-32768, "04/13/90", 4, 13, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        int m = 0, d = 0, y = 0;
        day_to_date(static_cast<int16_t>(c.day), &m, &d, &y);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day_of_month);
        EXPECT_EQ(y, c.year_minus_1900);
        EXPECT_STREQ(day_to_text(static_cast<int16_t>(c.day)), c.text);
    }
}

TEST_F(CalendarTest, TwoDigitYearsFollowTheCalendarWindow) {
    struct Case {
        int yy, year;
        bool leap;
    };
    constexpr Case cases[] = {
        {0, 2000, true}, {1, 2001, false}, {24, 2024, true}, {69, 2069, false},
        {70, 1970, false}, {88, 1988, true}, {99, 1999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yy);
        EXPECT_EQ(two_digit_year(c.yy), c.year);
        EXPECT_EQ(is_leap_year(c.year), c.leap);
    }
    EXPECT_FALSE(is_leap_year(1900));
}

TEST_F(CalendarTest, WeekdayNumbersCountMondaysToFridays) {
    struct Case {
        int day, weekday;
    };
    constexpr Case cases[] = {
        {0, 0}, {4, 4}, {5, 5}, {6, 5}, {7, 5},   // Saturday and Sunday share the next Monday's number
        {-1, 0}, {-2, 0}, {-3, -1}, {-7, -5}, {-8, -5}, {-10, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(weekday_number(static_cast<int16_t>(c.day)), c.weekday);
    }
}

TEST_F(CalendarTest, DayOfWeekFoldsInTheHolidayTable) {
    HolidayTable holidays{};
    EXPECT_EQ(day_of_week(0, holidays), 0);    // Monday 31 December 1979
    EXPECT_EQ(day_of_week(5, holidays), 5);
    EXPECT_EQ(day_of_week(6, holidays), 6);
    EXPECT_EQ(day_of_week(-1, holidays), 6);   // negative days are made non-negative
    EXPECT_EQ(day_of_week(4012, holidays), 1); // Christmas 1990 is a Tuesday
    holidays.day[7] = 4012;
    holidays.day[8] = 4016;  // 29 December 1990, a Saturday listed as a holiday is still a holiday
    EXPECT_EQ(day_of_week(4012, holidays), day_holiday);
    EXPECT_EQ(day_of_week(4016, holidays), day_holiday);
    EXPECT_FALSE(is_trading_day(4012, holidays));
    EXPECT_TRUE(is_trading_day(4011, holidays));
    EXPECT_EQ(day_of_week(0, holidays), 0);    // an entry of 0 never makes day 0 a holiday
    holidays.day[9] = -7;                      // nor does a negative entry make its day one
    EXPECT_EQ(day_of_week(-7, holidays), 0);
    // A day count past the 16-bit range (a filler day of the loaders) is never a holiday,
    // not even one that would wrap to a listed day.
    holidays.day[0] = 1;
    EXPECT_FALSE(is_trading_day(1, holidays));
    EXPECT_TRUE(is_trading_day(65536 + 1, holidays));  // a Thursday
}

// Every day the two-digit years reach, 01/01/1970 to 09/16/2069, through each of the
// calendar's operations, against the standard library's civil calendar.
TEST_F(CalendarTest, EveryDayFrom1970To2069AgreesWithTheCivilCalendar) {
    using namespace std::chrono;
    const sys_days day_zero = sys_days{year{1979} / December / 31};
    ASSERT_EQ(weekday{day_zero}, Monday);
    HolidayTable none{};
    int32_t previous_number = weekday_number(first_two_digit_day - 1);
    for (int32_t d = first_two_digit_day; d <= 32767; ++d) {
        const auto day = static_cast<int16_t>(d);
        const year_month_day civil{day_zero + days{d}};
        const int y = static_cast<int>(civil.year()), m = static_cast<int>(static_cast<unsigned>(civil.month()));
        const int dd = static_cast<int>(static_cast<unsigned>(civil.day()));

        // Day number to date, both forms.
        int month = 0, day_of_month = 0, year_minus_1900 = 0, whole_year = 0;
        day_to_date(day, &month, &day_of_month, &year_minus_1900);
        ASSERT_TRUE(month == m && day_of_month == dd && year_minus_1900 == y - 1900) << "day_to_date " << d;
        date_of_day(day, &whole_year, &month, &day_of_month);
        ASSERT_TRUE(whole_year == y && month == m && day_of_month == dd) << "date_of_day " << d;

        // Date to day number, unchecked and checked.
        ASSERT_EQ(day_count_of(y, m, dd), d);
        int16_t checked = 0;
        ASSERT_TRUE(day_of_date(y, m, dd, &checked)) << d;
        ASSERT_EQ(checked, d);
        const unsigned month_length = static_cast<unsigned>((civil.year() / civil.month() / last).day());
        ASSERT_EQ(days_in_month(y, m), static_cast<int>(month_length));

        // Weekdays, holidays and trading days.
        const int weekday_code = static_cast<int>(weekday{sys_days{civil}}.iso_encoding()) - 1;  // 0 Monday
        ASSERT_EQ(weekday_of(d), weekday_code) << d;
        ASSERT_EQ(day_of_week(day, none), weekday_code) << d;
        ASSERT_EQ(is_trading_day(d, none), weekday_code <= day_friday) << d;
        HolidayTable listed{};
        listed.day[4] = day;  // a day that is no date (0 or less) is never a holiday
        ASSERT_EQ(day_of_week(day, listed), d > 0 ? day_holiday : weekday_code) << d;
        ASSERT_EQ(is_trading_day(d, listed), d <= 0 && weekday_code <= day_friday) << d;

        // The weekday number grows by one after each weekday and stands still over a
        // weekend, so Saturday and Sunday share the following Monday's number.
        const int32_t number = weekday_number(day);
        ASSERT_EQ(number - previous_number, weekday_of(d - 1) <= day_friday ? 1 : 0) << d;
        previous_number = number;

        // The date text: two digits each, the year's last two, and back.
        char expected[16];
        std::snprintf(expected, sizeof expected, "%02d/%02d/%02d", m, dd, y % 100);
        ASSERT_STREQ(day_to_text(day), expected);
        ASSERT_EQ(date_to_day(expected), d) << expected;
    }
    EXPECT_EQ(weekday_number(0), 0);
}

TEST_F(CalendarTest, TodayComesFromTheHostDate) {
    ::setenv("QOR_TODAY", "12/22/2026", 1);
    EXPECT_EQ(today_day_number(), 17158);
    ::unsetenv("QOR_TODAY");
}

}  // namespace
