// kel check, kel holidays and the rules' texts: the real program on real files, and the
// parts in-process where a table of cases runs.
#include "common/files/exchange_holidays.h"
#include "common/files/system_parameters.h"
#include "common/program_settings.h"
#include "tests/support/test_support.h"
#include "tests/tools/json_reader.h"
#include "tools/kel/kel_check.h"
#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_demo.h"
#include "tools/kel/kel_history.h"
#include "tools/kel/kel_holidays.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

int16_t day_of(const char* iso) {
    int16_t d = 0;
    std::string why;
    EXPECT_TRUE(parse_date(iso, &d, &why)) << why;
    return d;
}

// A synthetic history with a fault planted on each of a few days.
void write_faulty_history(const std::string& folder) {
    std::vector<std::pair<int16_t, DayRecord>> days = synthetic_history(day_of("2025-01-02"), day_of("2025-06-30"), 1);
    std::map<int16_t, DayRecord> by_day(days.begin(), days.end());
    for (const char* gone : {"2025-02-03", "2025-02-04", "2025-03-14"}) by_day.erase(day_of(gone));
    DayRecord& sp = by_day.at(day_of("2025-04-08"));
    sp.sp_close = sp.sp_high + 10;
    DayRecord& djia = by_day.at(day_of("2025-04-09"));
    std::swap(djia.djia_high, djia.djia_low);
    DayRecord& nyse = by_day.at(day_of("2025-04-10"));
    nyse.nyse_close = nyse.nyse_low - 1;
    by_day[day_of("2025-05-26")] = by_day.at(day_of("2025-05-23"));  // Memorial Day
    by_day[day_of("2025-05-28")] = by_day.at(day_of("2025-05-27"));
    by_day.at(day_of("2025-06-03")).advances = static_cast<int16_t>(by_day.at(day_of("2025-06-03")).advances * 4);
    for (const char* end : {"2025-06-26", "2025-06-27", "2025-06-30"}) {
        DayRecord& r = by_day.at(day_of(end));
        r.adv_volume = r.dec_volume = r.unch_volume = 0;
    }
    HistoryImageFile image;
    std::string error;
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(read_history_image(folder, &image, &error)) << error;
    start_history_image(&image, day_of("2024-12-31"));
    put_history_days(&image, std::vector<std::pair<int16_t, DayRecord>>(by_day.begin(), by_day.end()));
    ASSERT_TRUE(write_history_image(image, &error)) << error;
}

// A parameter file whose holiday table lists 06/12/2025, a day with data.
void write_parameter_file(const std::string& path) {
    program() = ProgramState{};
    SystemParameters p = default_parameters(3, 5, 3, 1, day_of("2025-01-02"));
    p.holidays = exchange_holiday_table(2025);
    p.holidays.day[9] = day_of("2025-06-12");
    Block block = default_parameter_block(3, 5, 3, 1, day_of("2025-01-02"));
    encode_parameters(p, block);
    write_file(path, std::vector<uint8_t>(block.begin(), block.end()));
}

struct KelCheckTest : ::testing::Test {
    ScratchDir dir;
    RunResult kel(const std::vector<std::string>& args) const { return run_program("kel", args, dir.path, {}); }
};

// Each planted fault is found, one line each, and the file is left exactly as it was:
// its bytes, its inode and its modification time.
TEST_F(KelCheckTest, EveryPlantedFaultIsFoundAndTheFileIsNeverChanged) {
    write_faulty_history(dir.file("data"));
    write_parameter_file(dir.file("SYSPARMS.IDX"));
    const std::string path = std::filesystem::canonical(dir.file("data")).string() + "/KEL.HST";
    const std::string bytes = read_file(path);
    struct stat before{};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    // The end dates count days as the screen's load does: not the two the table lists.
    const RunResult r = kel({"check", "--data", "data", "--end", "2025-06-30,2025-03-31"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              path + ": 01/02/2025 to 06/30/2025, 121 days with data (first date 12/31/2024, last date 06/30/2025)\n"
              "02/03/2025 to 02/04/2025: 2 trading days without data\n"
              "03/14/2025: a trading day without data\n"
              "04/08/2025: the S&P 500 close 5965.08 is above its high 5955.08\n"
              "04/09/2025: the DJIA high 44190.73 is below its low 47057.73\n"
              "04/10/2025: the NYSE Composite close 20746.29 is below its low 20747.29\n"
              "05/26/2025: holds data, but the exchanges are closed (Memorial Day)\n"
              "05/26/2025: every figure is the same as on 05/23/2025, the day with data before\n"
              "05/28/2025: every figure is the same as on 05/27/2025, the day with data before\n"
              "06/03/2025: advances + declines + unchanged is 7622, more than half away from 3089, the median of the "
              "20 days with data before\n"
              "06/12/2025: holds data, but the exchanges are closed (a date of the holiday table)\n"
              "06/26/2025 to 06/30/2025: the last 3 days with data (06/26/2025 to 06/30/2025) hold 0 for adv_volume, "
              "dec_volume and unch_volume, which the days before did not\n"
              "end date 06/30/2025: only 119 of the 346 days hold data: the ratings lean on empty days\n"
              "end date 03/31/2025: only 58 of the 346 days hold data: the ratings lean on empty days\n"
              "kel check: 13 findings\n");

    // The same as one document.
    const RunResult j = kel({"check", "--data", "data", "--json", "--from", "2025-04-01", "--to", "2025-04-30"});
    EXPECT_EQ(j.status, 1);
    Json json;
    std::string error;
    ASSERT_TRUE(JsonReader(j.out).read(&json, &error)) << error << j.out;
    EXPECT_EQ(json.find("days_with_data")->text, "121");
    EXPECT_EQ(json.find("first_day_with_data")->text, "2025-01-02");
    std::vector<std::string> kinds;
    for (const Json& f : json.find("findings")->items) kinds.push_back(f.find("kind")->text + " " + f.find("from")->text);
    EXPECT_EQ(kinds, (std::vector<std::string>{"price_order 2025-04-08", "price_order 2025-04-09", "price_order 2025-04-10"}));

    EXPECT_EQ(read_file(path), bytes);
    struct stat after{};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// A synthetic history of several years, against each year's own holidays, is clean;
// with 346 days with data before an end date, that date is fine too.
TEST_F(KelCheckTest, ADemoHistoryOfSeveralYearsIsClean) {
    ASSERT_EQ(kel({"demo", "--data", "data", "--from", "1996-01-02", "--to", "2026-06-30", "--seed", "4"}).status, 0);
    const RunResult r = kel({"check", "--data", "data", "--end", "2026-06-30"});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[1], "end date 06/30/2026: 346 days with data up to it");
    EXPECT_EQ(lines[2], "kel check: no findings");
}

// Each year's table as kel holidays prints it: ten date lines in the slots' order, each
// under its comment.
TEST(KelHolidaysTest, TheTextGivesEachSlotUnderItsName) {
    for (int year : {1999, 2000, 2024, 2025, 2026, 2027}) {
        SCOPED_TRACE(year);
        char* buffer = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&buffer, &size);
        write_holiday_text(year, out);
        std::fclose(out);
        const std::vector<std::string> lines = lines_of(std::string(buffer, size));
        std::free(buffer);
        ASSERT_EQ(lines.size(), 21u);
        const HolidayTable table = exchange_holiday_table(year);
        for (int k = 0; k < holiday_slot_count; ++k) {
            const std::string& comment = lines[static_cast<size_t>(1 + 2 * k)];
            EXPECT_EQ(comment.rfind(std::string("# ") + holiday_slot_label(k), 0), 0u) << comment;
            const int16_t d = table.day[static_cast<size_t>(k)];
            EXPECT_EQ(lines[static_cast<size_t>(2 + 2 * k)], d > 0 ? us_date(d) : "none");
        }
    }
}

// kel holidays --write makes a file of the 1990 holidays current: timing, which warned
// about it, starts without the warning (and without needing a display); every other
// byte stays.  What is no parameter file is refused and left alone.
TEST_F(KelCheckTest, WrittenHolidaysStopTheOutdatedWarning) {
    std::filesystem::copy_file(bin_path("QORLIB.MSG"), dir.file("QORLIB.MSG"));
    std::filesystem::copy_file(bin_path("ZADERE1.DAZ"), dir.file("ZADERE1.DAZ"));
    ASSERT_EQ(run_program("demo_install", {dir.path}, dir.path, {{"QOR_TODAY", "12/22/2026"}}).status, 0);
    const std::vector<std::string> timing = {"S", "17158", "0", "9", "3", "5", "1"};
    RunResult r = run_program("timing", timing, dir.path, {{"QOR_TODAY", "12/22/2026"}});
    EXPECT_NE(r.status, 0);  // the 1990 holidays want a warning, which needs a display
    EXPECT_NE(r.err.find("QOR_DISPLAY=headless"), std::string::npos) << r.err;

    const std::string before = read_file(dir.file("SYSPARMS.IDX"));
    r = kel({"holidays", "2026", "--write", "SYSPARMS.IDX"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("# Christmas Day, a Friday\n12/25/2026\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("# stored in the holiday table of SYSPARMS.IDX\n"), std::string::npos) << r.out;
    const std::string after = read_file(dir.file("SYSPARMS.IDX"));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, holiday_table_offset), before.substr(0, holiday_table_offset));
    EXPECT_EQ(after.substr(holiday_table_offset + 20), before.substr(holiday_table_offset + 20));
    r = run_program("timing", timing, dir.path, {{"QOR_TODAY", "12/22/2026"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    write_file(dir.file("notes.txt"), "not a parameter file\n");
    r = kel({"holidays", "2026", "--write", "notes.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("notes.txt is not a system parameter file (it holds 21 bytes, not a block of 512)"),
              std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir.file("notes.txt")), "not a parameter file\n");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"holidays"}, {"holidays", "1979"},
                                                 {"holidays", "2069"}, {"holidays", "20x6"}}) {
        SCOPED_TRACE(args.size() > 1 ? args[1] : "no year");
        EXPECT_EQ(kel(args).status, 2);
    }
}

// kel rules lists the texts of messages 120 to 181; kel rate --explain puts under each day
// the text of every rule that fired.
TEST_F(KelCheckTest, TheRulesTextsComeFromTheModulesHelpFile) {
    std::filesystem::copy_file(bin_path("ZADERE1.DAZ"), dir.file("ZADERE1.DAZ"));
    const RunResult rules = kel({"rules"});
    ASSERT_EQ(rules.status, 0) << rules.err;
    std::vector<std::string> headings;
    for (const std::string& line : lines_of(rules.out))
        if (!line.empty() && line[0] != ' ') headings.push_back(line.substr(0, 3));
    ASSERT_EQ(headings.size(), 62u);
    EXPECT_EQ(headings.front(), "120");
    EXPECT_EQ(headings.back(), "181");
    EXPECT_EQ(rules.out.rfind("120  No Rule Fired\n\n    NO RULE FIRED\n", 0), 0u);

    ASSERT_EQ(kel({"demo", "--data", "data", "--from", "2024-01-02", "--to", "2025-06-30"}).status, 0);
    const RunResult plain = kel({"rate", "--data", "data", "--days", "3"});
    const RunResult explained = kel({"rate", "--data", "data", "--days", "3", "--explain"});
    ASSERT_EQ(explained.status, 0) << explained.err;
    // The table's rows stand in the explained form too, each followed by its rules' texts.
    const std::vector<std::string> rows = lines_of(plain.out);
    ASSERT_EQ(rows.size(), 4u);
    size_t at = 0;
    for (size_t k = 1; k < rows.size(); ++k) {
        at = explained.out.find(rows[k] + "\n", at);
        ASSERT_NE(at, std::string::npos) << rows[k];
        const std::string fired = rows[k].substr(rows[k].rfind("  ") + 2);
        for (size_t m = 0; m + 3 <= fired.size(); m += 4) {
            const std::string message = fired.substr(m, 3);
            const std::string all = "\n" + rules.out;
            const size_t heading = all.find("\n" + message + "  ");
            ASSERT_NE(heading, std::string::npos) << message;
            const size_t text = all.find("    ", heading);
            const std::string first_line = all.substr(text, all.find('\n', text) - text);
            EXPECT_NE(explained.out.find(first_line, at), std::string::npos) << message;
        }
    }
    std::filesystem::remove(dir.file("ZADERE1.DAZ"));
    const RunResult missing = kel({"rules", "--messages", "NONE.DAZ"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "kel rules: NONE.DAZ cannot be opened\n");
}

}  // namespace
