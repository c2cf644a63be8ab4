// The pieces of the kel tool, called in-process: dates and holidays, CSV text, decimal
// numbers, the history image writer.
#include "common/host/dos_files.h"
#include "tests/support/test_support.h"
#include "tools/kel/kel_arguments.h"
#include "tools/kel/kel_csv.h"
#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_demo.h"
#include "tools/kel/kel_history.h"
#include "tools/kel/kel_import.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// Day numbers count from 12/31/1979, which is day 0, and must fit a signed 16-bit word: the table
// accepts 2069-09-16 as 32767 and 1890-04-13 as -32768, and refuses the day beyond each end. An
// accepted text is also written out in both of kel's forms and read back.
TEST(KelDatesTest, DateTextsAreCheckedAndConverted) {
    struct Case {
        const char* text;
        int day;  // -99999: refused
    };
    // The marker lies below -32768, so it cannot be mistaken for a day that an int16_t holds.
    constexpr int refused = -99999;
    const Case cases[] = {
        {"1987-11-29", 2890},     {"11/29/1987", 2890}, {"11/29/87", 2890},  {"1/5/1970", -3647},
        {"1980-01-01", 1},        {"12/31/1979", 0},    {"2069-09-16", 32767}, {"1890-04-13", -32768},
        {"02/29/2024", 16131},    {"12/22/26", 17158},  // two-digit years below 70 are 2000s
        {"2069-09-17", refused},  {"1890-04-12", refused}, {"02/29/2023", refused}, {"04/31/1990", refused},
        {"13/01/1990", refused},  {"1990-1-1x", refused},  {"1990/01/01", refused}, {"", refused},
        {"11/29/987", refused},   {"2024-02-30", refused}, {" 1990-01-01", refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int16_t day = 0;
        std::string why;
        const bool ok = parse_date(c.text, &day, &why);
        EXPECT_EQ(ok, c.day != refused) << why;
        if (ok) {
            EXPECT_EQ(day, c.day);
            // The text is made from day before parse_date writes to day, so the same variable can
            // serve as source and target. The check after it shows that the trip brought back the
            // same number before the US form is tried.
            EXPECT_EQ(parse_date(iso_date(day), &day, &why), true);
            EXPECT_EQ(day, c.day);
            EXPECT_EQ(parse_date(us_date(day), &day, &why), true);
            EXPECT_EQ(day, c.day);
        } else {
            EXPECT_NE(why.find(c.text), std::string::npos) << "the message names the text";
        }
    }
}

// kel's text forms of every day the two-digit years reach, 01/01/1970 to 09/16/2069: the
// ISO form is the civil date, and the ISO, US and two-digit US forms all read back as the
// same day.
TEST(KelDatesTest, EveryDayFrom1970To2069ReadsBackFromItsTexts) {
    using namespace std::chrono;
    // The standard calendar works out the expected dates on its own, so a mistake shared by kel's
    // own writer and reader would still show. With this origin, day 1 is 01/01/1980.
    const sys_days day_zero = sys_days{year{1979} / December / 31};
    std::string why;
    // The counter is wider than a day number on purpose: an int16_t can't pass 32767, so its loop
    // condition would stay true. Starting from 01/01/1970, day -3651, the loop covers 36419 days.
    for (int32_t d = first_two_digit_day; d <= 32767; ++d) {
        const auto day = static_cast<int16_t>(d);
        const year_month_day civil{day_zero + days{d}};
        const int y = static_cast<int>(civil.year());
        const auto m = static_cast<unsigned>(civil.month()), dd = static_cast<unsigned>(civil.day());
        char iso[16], two_digit[16];
        std::snprintf(iso, sizeof iso, "%04d-%02u-%02u", y, m, dd);
        // Month and day go without leading zeros here, while the year keeps two digits, so 2005
        // becomes 05. The range is exactly one hundred-year window: 70 to 99 mean 1970 to 1999,
        // and 00 to 69 mean 2000 to 2069.
        std::snprintf(two_digit, sizeof two_digit, "%u/%u/%02d", m, dd, y % 100);
        const std::string us = us_date(day);
        ASSERT_EQ(iso_date(day), iso);
        for (const std::string& text : {std::string(iso), us, std::string(two_digit)}) {
            int16_t back = 0;
            // Assertions end the test at the first wrong day; otherwise one mistake in the
            // calendar could print thousands of failures.
            ASSERT_TRUE(parse_date(text, &back, &why)) << why;
            ASSERT_EQ(back, day) << text;
        }
    }
}

TEST(KelCsvTest, FieldsRowsAndLines) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::vector<std::string>> rows;  // header first
        std::vector<int> lines;                      // of the data rows
        const char* error;                           // nullptr: parses
    };
    // The byte order mark is a string literal of its own because the letter a is a hexadecimal
    // digit: written directly after \xBF, it would be taken into the escape. A doubled quote
    // inside a quoted field stands for one quote, and a quoted line break moves the rows after it
    // down a line, from 3 to 4 in that case.
    const Case cases[] = {
        {"plain", "a,b\n1,2\n3,4\n", {{"a", "b"}, {"1", "2"}, {"3", "4"}}, {2, 3}, nullptr},
        {"CRLF, BOM, blank lines, no final newline", "\xEF\xBB\xBF" "a,b\r\n\r\n1,2\r\n  \r\n3,4",
         {{"a", "b"}, {"1", "2"}, {"3", "4"}}, {3, 5}, nullptr},
        {"quoted fields", "a,b\n\"x, y\",\"say \"\"hi\"\"\"\n", {{"a", "b"}, {"x, y", "say \"hi\""}}, {2}, nullptr},
        {"a quoted line break counts as a line", "a\n\"1\n2\"\n3\n", {{"a"}, {"1\n2"}, {"3"}}, {2, 4}, nullptr},
        {"blanks around fields", " a , b \n 1 ,2\n", {{"a", "b"}, {"1", "2"}}, {2}, nullptr},
        {"empty fields", "a,b,c\n,,\n", {{"a", "b", "c"}, {"", "", ""}}, {2}, nullptr},
        {"an unclosed quote", "a\n1\n\"2\n", {}, {}, "t.csv:3: a quoted field is never closed"},
        {"text after a closing quote", "a\n\"1\"x\n", {}, {}, "t.csv:2: text after a closing quote"},
        {"nothing at all", "\n\n", {}, {}, "t.csv: the file is empty (a header row naming the columns is needed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CsvFile file;
        std::string error;
        const bool ok = parse_csv_text("t.csv", c.text, &file, &error);
        ASSERT_EQ(ok, c.error == nullptr) << error;
        if (!ok) {
            // The whole message is compared, file name and line included, since it is what leads a
            // user to the bad row. A refused text has no rows to compare, so the loop goes on to
            // the next case.
            EXPECT_EQ(error, c.error);
            continue;
        }
        // The expected rows include the header and the parsed ones do not, hence the 1. This must
        // be an assertion, because the loop below indexes both expected lists by the parsed row
        // count.
        ASSERT_EQ(file.rows.size() + 1, c.rows.size());
        EXPECT_EQ(file.header, c.rows[0]);
        for (size_t k = 0; k < file.rows.size(); ++k) {
            EXPECT_EQ(file.rows[k].fields, c.rows[k + 1]);
            EXPECT_EQ(file.rows[k].line, c.lines[k]);
        }
    }
}

TEST(KelCsvTest, DecimalsAreReadExactly) {
    struct Case {
        const char* text;
        // The shift is the power of ten applied before rounding to a whole number. 123.4565 with
        // shift 3 is 123456.5 and rounds up to 123457; 1499 with shift -3 is 1.499 and gives 1.
        int shift;
        int64_t value;  // -1: refused
    };
    // Commas are accepted only as thousands separators in the whole part: 1,234,567.5 passes,
    // while 12,34 and 1234,567 are refused. Signs and exponents are refused too. The limit of 18
    // digits keeps the digits within an int64_t.
    const Case cases[] = {
        {"123", 0, 123},          {"123.45", 2, 12345},         {"0.5", 0, 1},            // half up
        {"0.49999", 0, 0},        {"1499", -3, 1},              {"1500", -3, 2},          // shares to thousands
        {"123.4565", 3, 123457},  {"16777215", 0, 16777215},    {".5", 1, 5},
        {"007.250", 2, 725},      {"1.", 0, 1},                 {"-1", 0, -1},
        {"1e3", 0, -1},           {"1,000", 0, 1000},           {"", 0, -1},
        {"1,234,567.5", 1, 12345675}, {"12,34", 0, -1},         {"1234,567", 0, -1},
        {",123", 0, -1},          {"1,23,456", 0, -1},          {"1,234.5,6", 0, -1},
        {".", 0, -1},             {"1.2.3", 0, -1},             {"+5", 0, -1},
        {"1234567890123456789", 0, -1},                         // more than 18 digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DecimalNumber n;
        const bool ok = parse_decimal(c.text, &n);
        // Signed texts are refused, so an accepted value is zero or more and -1 is free to mark a
        // refusal.
        ASSERT_EQ(ok, c.value >= 0);
        if (!ok) continue;
        int64_t v = 0;
        ASSERT_TRUE(decimal_to_integer(n, c.shift, &v));
        EXPECT_EQ(v, c.value);
    }
}

TEST(KelArgumentsTest, OptionsAreCheckedAgainstTheCommand) {
    // The flag of a rule says whether the option takes a value. An option with one accepts it as
    // the next argument or after an equals sign; an option without one refuses the equals form.
    const std::vector<OptionRule> accepted = {{"data", true}, {"flag", false}};
    struct Case {
        std::vector<std::string> args;
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {{"--data", "d", "x.csv"}, nullptr},
        {{"--data=d", "--flag"}, nullptr},
        {{"--data"}, "--data needs a value"},
        {{"--data", "a", "--data", "b"}, "--data is given twice"},
        {{"--dat", "a"}, "unknown option '--dat'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--flag=1"}, "--flag takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ParsedArguments parsed;
        std::string error;
        EXPECT_EQ(parse_arguments(c.args, accepted, &parsed, &error), c.error == nullptr);
        if (c.error != nullptr) {
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(KelHistoryTest, OnlyRepresentableHeaderDatesAreAccepted) {
    for (int d : {1, 0, -256, -257, -300, -3647, -512, -1, -255, 32767, -32767}) {
        SCOPED_TRACE(d);
        // The expectation is written out as a rule: zero and above fit, -1 to -255 do not, and
        // below that the multiples of 256 do not. So -257 and -300 are accepted, -256 and -512
        // refused. The remainder of a negative multiple is 0 in C++ as well, so the test needs no
        // absolute value.
        const bool expected = d >= 0 || (d < -255 && d % 256 != 0);
        EXPECT_EQ(header_date_fits(static_cast<int16_t>(d)), expected);
    }
}

struct KelImportTest : ::testing::Test {
    ScratchDir dir;
    // The write failure is set through a call outside the fixture, so it could outlast a test.
    // TearDown also runs after a failed assertion, and so the next test starts with the count back
    // at 0.
    void TearDown() override { host_fail_nth_write(0); }
};

// A first import makes a history of one day. A second one, of a later day, meets a failing write
// and must return 1 with the old file unchanged byte for byte.
TEST_F(KelImportTest, AFailedWriteIsReportedAndTheFileKept) {
    write_file(dir.file("days.csv"),
               "date,advances,declines,unchanged,new_highs,new_lows,adv_volume,dec_volume,unch_volume,djia_high,"
               "djia_low,djia_close,nyse_high,nyse_low,nyse_close,sp_high,sp_low,sp_close\n"
               "1990-01-02,800,700,300,40,20,90000,80000,20000,2810,2760,2800,190,185,188,360,355,358\n");
    ImportOptions options;
    options.data_folder = dir.path;
    options.records_csv = dir.file("days.csv");
    ImportResult first;
    ASSERT_EQ(run_import(options, &first), 0) << first.error;
    const std::string before = read_file(dir.file("KEL.HST"));

    write_file(dir.file("days.csv"),
               "date,advances,declines,unchanged,new_highs,new_lows,adv_volume,dec_volume,unch_volume,djia_high,"
               "djia_low,djia_close,nyse_high,nyse_low,nyse_close,sp_high,sp_low,sp_close\n"
               "1990-03-02,800,700,300,40,20,90000,80000,20000,2810,2760,2800,190,185,188,360,355,358\n");
    // Set after the CSV file has been written and just before the import, so that the failure
    // falls on the import's own output.
    host_fail_nth_write(1);
    ImportResult result;
    EXPECT_EQ(run_import(options, &result), 1);
    EXPECT_NE(result.error.find("cannot be written"), std::string::npos) << result.error;
    EXPECT_EQ(read_file(dir.file("KEL.HST")), before);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path)) ++files;
    // The two files are days.csv and KEL.HST; a third would be a leftover of the failed import.
    EXPECT_EQ(files, 2u) << "no temporary file is left behind";
}

// An import ended by a kill at any of its writes (after half of that write reached the
// disk, as a power cut leaves it) leaves the old history whole and nothing beside it; the
// next import then writes its days as if nothing had happened.
TEST_F(KelImportTest, AKillAtAnyWriteLeavesTheOldHistoryAndNothingElse) {
    const std::string header =
        "date,advances,declines,unchanged,new_highs,new_lows,adv_volume,dec_volume,unch_volume,djia_high,"
        "djia_low,djia_close,nyse_high,nyse_low,nyse_close,sp_high,sp_low,sp_close\n";
    // The rows cover the 19 weekdays from 02/02/1990 to 02/28/1990. In that month the remainders 3
    // and 4 of a division by 7 are the Saturdays and Sundays: 3 and 4, 10 and 11, and so on.
    std::string days = header;
    for (int d = 2; d <= 28; ++d)
        if (d % 7 != 3 && d % 7 != 4)  // the weekdays of February 1990 (the 3rd is a Saturday)
            days += "1990-02-" + std::string(d < 10 ? "0" : "") + std::to_string(d) +
                    ",800,700,300,40,20,90000,80000,20000,2810,2760,2800,190,185,188,360,355,358\n";
    write_file(dir.file("first.csv"), header + "1990-01-02,800,700,300,40,20,90000,80000,20000,2810,2760,2800,190,185,188,360,355,358\n");
    write_file(dir.file("more.csv"), days);
    ImportOptions options;
    options.data_folder = dir.file("data");
    options.records_csv = dir.file("first.csv");
    ImportResult result;
    ASSERT_EQ(run_import(options, &result), 0) << result.error;
    const std::string old = read_file(dir.file("data/KEL.HST"));
    options.records_csv = dir.file("more.csv");
    // The CSV files lie outside the data folder, so the history must be the one name found in it.
    // Anything left beside it by a killed import makes the comparison false.
    const auto only_the_history = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.file("data"))) names.push_back(e.path().filename());
        return names == std::vector<std::string>{"KEL.HST"};
    };
    int kills = 0;
    // The loop has no upper limit because the number of writes is not known here. Each round kills
    // one write later than the last, until n is larger than the number of writes and the child
    // finishes.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        // The import runs in a child process so that the kill ends the child alone, while the
        // parent stays to look at the files. The kill is set after the fork and so exists in the
        // child's memory only.
        const pid_t child = ::fork();
        if (child == 0) {
            host_kill_at_nth_write(n);
            // The child must leave through ::_exit, with the import's result as its status. A
            // return would carry it on into the parent's test code, and an ordinary exit could run
            // clean-up that belongs to the parent.
            ImportResult r;
            ::_exit(run_import(options, &r));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) {
            // A normal exit means that the nth write was not reached, so this import is complete
            // and must have succeeded. The data folder now holds the new history, and the checks
            // after the loop look at that.
            ASSERT_EQ(WEXITSTATUS(status), 0);
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status));
        ++kills;
        // Besides being the promise under test, this is what makes the next round valid: each
        // child imports into the same folder and needs to start from the old history.
        EXPECT_EQ(read_file(dir.file("data/KEL.HST")), old);
        EXPECT_TRUE(only_the_history());
    }
    EXPECT_GE(kills, 2) << "the new history is written a block at a time";
    EXPECT_TRUE(only_the_history());
    EXPECT_GT(read_file(dir.file("data/KEL.HST")).size(), old.size());
}

TEST(KelDemoTest, TheSyntheticMarketIsConsistentDayByDay) {
    const auto days = synthetic_history(2, 16500, 7);  // 1980 to 2025
    ASSERT_FALSE(days.empty());
    int16_t expected = 2;
    size_t k = 0;
    // The loop walks the calendar and the data side by side: k moves on only for a trading day. A
    // missing day or an extra one puts the two out of step and fails the date comparison at once.
    for (int16_t d = 2; d <= 16500; ++d) {
        if (!demo_trading_day(d)) continue;
        ASSERT_LT(k, days.size());
        ASSERT_EQ(days[k].first, d) << "every trading day has data, nothing else does";
        const DayRecord& r = days[k].second;
        SCOPED_TRACE(us_date(d));
        ASSERT_GE(r.djia_high, r.djia_close);
        ASSERT_GE(r.djia_close, r.djia_low);
        ASSERT_GT(r.djia_low, 0);
        ASSERT_GE(r.nyse_high, r.nyse_close);
        ASSERT_GE(r.nyse_close, r.nyse_low);
        ASSERT_GE(r.sp_high, r.sp_close);
        ASSERT_GE(r.sp_close, r.sp_low);
        ASSERT_GT(r.advances, 0);
        ASSERT_GT(r.declines, 0);
        ASSERT_GE(r.unchanged, 0);
        ASSERT_GT(r.adv_volume + r.dec_volume, 0);
        ASSERT_LE(r.adv_volume, day_volume_max);
        ASSERT_GE(r.new_highs, 0);
        ASSERT_GE(r.new_lows, 0);
        // Breadth goes with the day's move: a strong up day has more advances.
        if (k > 0 && r.djia_close > days[k - 1].second.djia_close * 1.02f) {
            // The rule applies only to moves of more than 2 %. After a close of 1000, a close
            // above 1020 needs more advances than declines and one below 980 needs fewer; days
            // between the two are left free.
            ASSERT_GT(r.advances, r.declines);
        }
        if (k > 0 && r.djia_close < days[k - 1].second.djia_close * 0.98f) {
            ASSERT_LT(r.advances, r.declines);
        }
        ++k;
        expected = d;
    }
    // Equality here rules out days left over at the end of the data, which the walk above would
    // not have reached.
    EXPECT_EQ(k, days.size());
    EXPECT_EQ(days.back().first, expected);
    // Levels of the era.
    const auto close_on = [&](int16_t d) {
        // Takes the first close on or after the day asked for, since that day may have no trading.
        // When there is none the answer is 0, which fails the lower bound of the checks below.
        // Days 3654 and 16072 are the first of January of 1990 and of 2024.
        for (const auto& [day, r] : days)
            if (day >= d) return r.djia_close;
        return 0.0f;
    };
    EXPECT_GT(close_on(3654), 1500.0f);   // 1990
    EXPECT_LT(close_on(3654), 4500.0f);
    EXPECT_GT(close_on(16072), 25000.0f); // 2024
    EXPECT_LT(close_on(16072), 70000.0f);
}

TEST(KelDemoTest, OneSeedOneMarket) {
    const auto a = synthetic_history(16000, 16400, 42);
    const auto b = synthetic_history(16000, 16400, 42);
    const auto c = synthetic_history(16000, 16400, 43);
    const auto longer = synthetic_history(15000, 16400, 42);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    // A day's figures do not depend on where the period starts.
    ASSERT_GE(longer.size(), a.size());
    // The longer period starts a thousand days earlier and ends on the same day, so its tail must
    // equal the shorter one record for record. This fails if the model carries its state forward
    // from the first day asked for.
    EXPECT_TRUE(std::equal(a.begin(), a.end(), longer.end() - static_cast<long>(a.size())));
    // The figures of seed 42 on 10/23/2023, pinned so that a change in the model, or in
    // the arithmetic of a machine, shows.
    ASSERT_EQ(a.front().first, 16002);
    // Day 16000 is a Saturday, so the first record is that of Monday, day 16002. Prices are
    // compared for equality with float literals, without a tolerance, so a difference in the last
    // bit fails.
    const DayRecord& r = a.front().second;
    EXPECT_EQ(r.advances, 807);
    EXPECT_EQ(r.declines, 2170);
    EXPECT_EQ(r.unchanged, 115);
    EXPECT_EQ(r.new_highs, 30);
    EXPECT_EQ(r.new_lows, 31);
    EXPECT_EQ(r.adv_volume, 194869);
    EXPECT_EQ(r.dec_volume, 1213845);
    EXPECT_EQ(r.unch_volume, 26642);
    EXPECT_EQ(r.djia_high, 37922.51f);
    EXPECT_EQ(r.djia_low, 37319.32f);
    EXPECT_EQ(r.djia_close, 37408.62f);
    EXPECT_EQ(r.nyse_close, 17376.10f);
    EXPECT_EQ(r.sp_close, 4597.92f);
}

}  // namespace
