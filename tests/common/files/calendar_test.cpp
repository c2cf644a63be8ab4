#include "common/files/calendar.h"

#include "common/files/system_parameters.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct CalendarTest : ::testing::Test {
    void SetUp() override {
        std::strcpy(date_format, "MDY/");
        holiday_table = HolidayTable{};
    }
    void TearDown() override { holiday_table = HolidayTable{}; }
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
    std::strcpy(date_format, "DMY.");
    EXPECT_EQ(date_to_day("25.12.90"), 4012);
    EXPECT_STREQ(day_to_text(4012), "25.12.90");
    std::strcpy(date_format, "YMD-");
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

TEST_F(CalendarTest, TextsRoundTripOverTheWholeRange) {
    // Every day from 1970 to the end of the range reads back from its own text.
    for (int d = -3651; d <= 32767; ++d)
        ASSERT_EQ(date_to_day(day_to_text(static_cast<int16_t>(d))), d) << day_to_text(static_cast<int16_t>(d));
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
    EXPECT_EQ(day_of_week(0), 0);    // Monday 31 December 1979
    EXPECT_EQ(day_of_week(5), 5);
    EXPECT_EQ(day_of_week(6), 6);
    EXPECT_EQ(day_of_week(-1), 6);   // negative days are made non-negative
    EXPECT_EQ(day_of_week(4012), 1); // Christmas 1990 is a Tuesday
    holiday_table.day[7] = 4012;
    holiday_table.day[8] = 4016;     // 29 December 1990, a Saturday listed as a holiday is still a holiday
    EXPECT_EQ(day_of_week(4012), day_holiday);
    EXPECT_EQ(day_of_week(4016), day_holiday);
    EXPECT_FALSE(is_trading_day(4012));
    EXPECT_EQ(day_of_week(0), 0);    // an entry of 0 never makes day 0 a holiday
    holiday_table.day[9] = -7;       // nor does a negative entry make its day one
    EXPECT_EQ(day_of_week(-7), 0);
}

TEST_F(CalendarTest, TodayComesFromTheHostDate) {
    ::setenv("QOR_TODAY", "12/22/2026", 1);
    EXPECT_EQ(today_day_number(), 17158);
    ::unsetenv("QOR_TODAY");
}

}  // namespace
