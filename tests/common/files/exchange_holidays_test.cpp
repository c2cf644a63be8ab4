#include "common/files/exchange_holidays.h"

#include "common/files/system_parameters.h"
#include "common/program_settings.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int16_t day(int year, int month, int day_of_month) {
    int16_t d = 0;
    EXPECT_TRUE(day_of_date(year, month, day_of_month, &d)) << year << "-" << month << "-" << day_of_month;
    return d;
}

std::string us(int16_t d) {
    int y = 0, m = 0, dd = 0;
    date_of_day(d, &y, &m, &dd);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", m, dd, y);
    return text;
}

std::vector<std::string> slots_of(const HolidayTable& table) {
    std::vector<std::string> out;
    for (const int16_t d : table.day) out.push_back(d > 0 ? us(d) : "-");
    return out;
}

// The table of a year, slot by slot: the eight named holidays, then Martin Luther King Day
// and Juneteenth in the two Other slots.
TEST(ExchangeHolidaysTest, EachYearsTableFollowsTheExchangesRules) {
    struct Case {
        int year;
        std::vector<std::string> slots;
    };
    const Case cases[] = {
        // A new parameter file's holidays are 1990's, and the rules give them too.
        {1990, {"01/01/1990", "02/19/1990", "04/13/1990", "05/28/1990", "07/04/1990", "09/03/1990", "11/22/1990",
                "12/25/1990", "-", "-"}},
        {1997, {"01/01/1997", "02/17/1997", "03/28/1997", "05/26/1997", "07/04/1997", "09/01/1997", "11/27/1997",
                "12/25/1997", "-", "-"}},
        // Martin Luther King Day from 1998; Independence Day on a Saturday closes the Friday.
        {1998, {"01/01/1998", "02/16/1998", "04/10/1998", "05/25/1998", "07/03/1998", "09/07/1998", "11/26/1998",
                "12/25/1998", "01/19/1998", "-"}},
        // Independence Day on a Sunday closes the Monday, Christmas on a Saturday the Friday.
        {1999, {"01/01/1999", "02/15/1999", "04/02/1999", "05/31/1999", "07/05/1999", "09/06/1999", "11/25/1999",
                "12/24/1999", "01/18/1999", "-"}},
        // New Year's Day 2000 is a Saturday: the Friday before stays open, and the slot
        // holds that Saturday, so it is never 0.
        {2000, {"01/01/2000", "02/21/2000", "04/21/2000", "05/29/2000", "07/04/2000", "09/04/2000", "11/23/2000",
                "12/25/2000", "01/17/2000", "-"}},
        {2021, {"01/01/2021", "02/15/2021", "04/02/2021", "05/31/2021", "07/05/2021", "09/06/2021", "11/25/2021",
                "12/24/2021", "01/18/2021", "-"}},
        // Juneteenth from 2022, on a Sunday closed the Monday; Christmas on a Sunday too.
        {2022, {"01/01/2022", "02/21/2022", "04/15/2022", "05/30/2022", "07/04/2022", "09/05/2022", "11/24/2022",
                "12/26/2022", "01/17/2022", "06/20/2022"}},
        {2024, {"01/01/2024", "02/19/2024", "03/29/2024", "05/27/2024", "07/04/2024", "09/02/2024", "11/28/2024",
                "12/25/2024", "01/15/2024", "06/19/2024"}},
        {2025, {"01/01/2025", "02/17/2025", "04/18/2025", "05/26/2025", "07/04/2025", "09/01/2025", "11/27/2025",
                "12/25/2025", "01/20/2025", "06/19/2025"}},
        {2026, {"01/01/2026", "02/16/2026", "04/03/2026", "05/25/2026", "07/03/2026", "09/07/2026", "11/26/2026",
                "12/25/2026", "01/19/2026", "06/19/2026"}},
        // Juneteenth on a Saturday closes the Friday before.
        {2027, {"01/01/2027", "02/15/2027", "03/26/2027", "05/31/2027", "07/05/2027", "09/06/2027", "11/25/2027",
                "12/24/2027", "01/18/2027", "06/18/2027"}},
        // A New Year's Day on a Sunday closes the Monday after.
        {2023, {"01/02/2023", "02/20/2023", "04/07/2023", "05/29/2023", "07/04/2023", "09/04/2023", "11/23/2023",
                "12/25/2023", "01/16/2023", "06/19/2023"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(slots_of(exchange_holiday_table(c.year)), c.slots);
    }
    // The 1990 table is the one a new parameter file gets from its date texts.
    program() = ProgramState{};
    EXPECT_EQ(exchange_holiday_table(1990), default_parameters(3, 5, 3, 1, 17158).holidays);
}

// Every year a table can hold: each slot a day of its year, the list of closings the
// weekdays among them in date order, and no slot 0 among the eight named ones.
TEST(ExchangeHolidaysTest, EveryYearsTableAndListAgree) {
    for (int y = first_table_year; y <= last_table_year; ++y) {
        SCOPED_TRACE(y);
        const HolidayTable table = exchange_holiday_table(y);
        std::vector<int16_t> weekdays;
        for (int k = 0; k < holiday_slot_count; ++k) {
            const int16_t d = table.day[static_cast<size_t>(k)];
            if (k < 8) {
                ASSERT_GT(d, 0) << holiday_slot_label(k);
            }
            if (d <= 0) continue;
            int hy = 0, hm = 0, hd = 0;
            date_of_day(d, &hy, &hm, &hd);
            ASSERT_EQ(hy, y) << us(d);
            if (is_weekend(d)) {
                ASSERT_TRUE(k == 0 && weekday_of(d) == 5) << us(d);  // only a Saturday New Year's Day
                continue;
            }
            weekdays.push_back(d);
            ASSERT_STREQ(exchange_holiday_name(d), holiday_slot_holiday(k)) << us(d);
        }
        std::sort(weekdays.begin(), weekdays.end());
        ASSERT_EQ(exchange_holidays(y), weekdays);
    }
    // The closings of every year the two-digit years reach are weekdays of that year.
    for (int y = 1970; y <= 2069; ++y) {
        const std::vector<int16_t> holidays = exchange_holidays(y);
        ASSERT_GE(holidays.size(), 7u) << y;  // a Saturday New Year closes nothing; MLK Day came in 1998
        ASSERT_TRUE(std::is_sorted(holidays.begin(), holidays.end())) << y;
        for (const int16_t h : holidays) {
            int hy = 0, hm = 0, hd = 0;
            date_of_day(h, &hy, &hm, &hd);
            ASSERT_EQ(hy, y) << us(h);
            ASSERT_FALSE(is_weekend(h)) << us(h);
        }
    }
    // Late in 2069 the days run out of the 16-bit range.
    std::vector<std::string> late;
    for (const int16_t d : exchange_holidays(2069)) late.push_back(us(d));
    EXPECT_EQ(late, (std::vector<std::string>{"01/01/2069", "01/21/2069", "02/18/2069", "04/12/2069", "05/27/2069",
                                               "06/19/2069", "07/04/2069", "09/02/2069"}));
    EXPECT_EQ(exchange_holiday_name(day(2000, 1, 1)), nullptr);   // a Saturday closes nothing
    EXPECT_EQ(exchange_holiday_name(day(1999, 12, 31)), nullptr);  // nor the Friday before it
    EXPECT_EQ(exchange_holiday_name(day(2026, 7, 6)), nullptr);
    EXPECT_STREQ(exchange_holiday_name(day(2026, 7, 3)), "Independence Day");
}

TEST(ExchangeHolidaysTest, TheTableForTodayIsNeverOutOfDate) {
    struct Case {
        int16_t today;
        int year;
    };
    const Case cases[] = {
        {day(2026, 1, 1), 2026},
        {day(2026, 12, 25), 2026},   // Christmas itself: the table is not out of date yet
        {day(2026, 12, 26), 2027},   // past it, the next year's table holds New Year's Day
        {day(2027, 12, 24), 2027},   // Christmas 2027 is closed on Friday the 24th
        {day(2027, 12, 25), 2028},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(us(c.today));
        EXPECT_EQ(holiday_year_for(c.today), c.year);
        EXPECT_FALSE(holidays_outdated(exchange_holiday_table(holiday_year_for(c.today)), c.today));
    }
}

// The table goes into the holiday words of a parameter file; every other byte and the
// file's permissions stay.  Anything that is no parameter file is refused unchanged.
TEST(ExchangeHolidaysTest, StoringATableKeepsEveryOtherByte) {
    ScratchDir dir;
    const std::string path = dir.file("SYSPARMS.IDX");
    program() = ProgramState{};
    Block block = default_parameter_block(3, 5, 3, 1, 17158);
    for (int k = 232; k < block_bytes; ++k) block[static_cast<size_t>(k)] = static_cast<uint8_t>(k);
    std::string before(block.begin(), block.end());
    before += "past the block";
    write_file(path, before);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    std::string why;
    const HolidayTable table = exchange_holiday_table(2000);
    ASSERT_EQ(store_holiday_table(path.c_str(), table, &why, FileWriter::kel_holidays), 0) << why;
    const std::string after = read_file(path);
    ASSERT_EQ(after.size(), before.size());
    std::string expected = before;
    std::copy(after.begin() + holiday_table_offset, after.begin() + holiday_table_offset + 20,
              expected.begin() + holiday_table_offset);
    EXPECT_EQ(after, expected);
    Block written{};
    std::copy_n(after.begin(), block_bytes, written.begin());
    EXPECT_EQ(decode_parameters(written).holidays, table);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    struct Case {
        const char* what;
        std::string bytes;  // empty: no file
        std::string error;
    };
    std::string unmarked(block.begin(), block.end());
    unmarked[init_mark_offset] = 0;
    const Case cases[] = {
        {"missing", "", dir.file("OTHER.IDX") + " does not exist (setup makes the parameter file)"},
        {"short", std::string(300, '\0'), dir.file("OTHER.IDX") + " is not a system parameter file (it holds 300 bytes, not a block of 512)"},
        {"no mark", unmarked, dir.file("OTHER.IDX") + " is not a system parameter file (its mark at offset 210 is not 253)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir.file("OTHER.IDX"));
        if (!c.bytes.empty()) write_file(dir.file("OTHER.IDX"), c.bytes);
        EXPECT_EQ(store_holiday_table(dir.file("OTHER.IDX").c_str(), table, &why, FileWriter::kel_holidays), -1);
        EXPECT_EQ(why, c.error);
        EXPECT_EQ(std::filesystem::exists(dir.file("OTHER.IDX")), !c.bytes.empty());
        if (!c.bytes.empty()) {
            EXPECT_EQ(read_file(dir.file("OTHER.IDX")), c.bytes);
        }
    }
}

// The store is a writer of the parameter file like the others: while a set-up screen
// holds the file (here a child of the test's own) the store is refused by name and
// writes nothing; the lock is given back afterwards, so the menu that stores the
// holidays does not keep the file from the screens it starts.
TEST(ExchangeHolidaysTest, StoringATableHoldsTheParameterFilesLock) {
    ScratchDir dir;
    const std::string path = dir.file("SYSPARMS.IDX");
    program() = ProgramState{};
    const Block block = default_parameter_block(3, 5, 3, 1, 17158);
    write_file(path, std::string(block.begin(), block.end()));
    const std::string before = read_file(path);
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t screen = ::fork();
    if (screen == 0) {
        LockHolder holder;
        const char taken = host_lock_file(path.c_str(), FileWriter::holiday_screen, &holder) == lock_taken ? 'y' : 'n';
        (void)!::write(ready[1], &taken, 1);
        char done = 0;
        (void)!::read(release[0], &done, 1);
        ::_exit(0);
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ASSERT_EQ(taken, 'y');
    std::string why;
    EXPECT_EQ(store_holiday_table(path.c_str(), exchange_holiday_table(2026), &why, FileWriter::kel_holidays), -1);
    EXPECT_EQ(why, "The system parameters are open for writing by another program (set-up's holiday screen, process " +
                       std::to_string(screen) + "); try again when it has ended.");
    EXPECT_EQ(read_file(path), before);
    (void)!::write(release[1], "x", 1);
    ::waitpid(screen, nullptr, 0);
    EXPECT_EQ(store_holiday_table(path.c_str(), exchange_holiday_table(2026), &why, FileWriter::menu), 0) << why;
    EXPECT_FALSE(host_holds_lock(path.c_str())) << "the lock is given back";
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

}  // namespace
