// kel analyse and kel rate end to end, checked against the same analysis run in-process.
#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/program_settings.h"
#include "tests/common/files/history_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/test_support.h"
#include "tests/tools/json_reader.h"
#include "tests/tools/kel_fixture.h"
#include "timing/engine/rating.h"
#include "timing/engine/trend.h"
#include "timing/history_loader.h"
#include "timing/series/series_table.h"
#include "tools/kel/kel_analyse.h"
#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_history.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

// Runs kel as a separate program over histories in a scratch folder and checks its status, output
// and error text, in several tests against the same analysis made by run_analysis in this process.
// A test first puts a history in the data folder, from the demo command, an import or a hand-built
// image; the tool and the in-process run then read that same file. JSON output goes through
// JsonReader, and its numbers keep their text, so integers can be compared as text and reals as
// exact floats. Day numbers count 1 January 1980 as day 1, so 12/31/2024 is 16437.
struct KelAnalyseTest : KelCommandTest {
    void demo(const std::string& from, const std::string& to, const std::string& folder = "data") const {
        // The fixed seed gives the same figures for the same period on each run, and --replace
        // lets a test go over a history that is already there.
        const RunResult r = kel({"demo", "--data", folder, "--from", from, "--to", to, "--seed", "5", "--replace"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // Runs kel analyse and reads its JSON; every number in it must be finite.
    Json analyse(const std::string& end, std::vector<std::string> extra = {}, int status = 0) const {
        std::vector<std::string> args = {"analyse", "--data", "data", "--end", end, "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = kel(args);
        // The ASSERT macros return without a value and so cannot stand in a function that returns
        // one. EXPECT notes the failure and the test goes on with whatever was read.
        EXPECT_EQ(r.status, status) << r.err;
        Json json;
        std::string error;
        EXPECT_TRUE(JsonReader(r.out).read(&json, &error)) << error;
        // A load with fewer than 346 days with data says so on standard error, and only then.
        const Json* days = json.find("days_with_data");
        // JSON without days_with_data is treated as a full load of 346 days, for which no note is
        // expected.
        const std::string count = days != nullptr ? days->text : "346";
        // The whole of standard error is compared, so any further message fails too. With a count
        // of 99 the text must begin "kel analyse: only 99 of the 346 days".
        EXPECT_EQ(r.err, status != 0 || count == "346" ? ""
                                                        : "kel analyse: only " + count +
                                                              " of the 346 days hold data: the ratings lean on empty days\n");
        return json;
    }
    // Walks arrays and objects down to their numbers and builds a path on the way, such as
    // history.day_date[3], to name the one that fails. An ASSERT here leaves only the current
    // call, so the siblings are still checked.
    static void expect_finite(const Json& v, const std::string& where) {
        if (v.kind == Json::number) {
            // A number such as 1e999 is valid JSON but reads back as infinity, which is what this
            // catches.
            ASSERT_TRUE(std::isfinite(v.as_double())) << where;
        } else if (v.kind == Json::array) {
            for (size_t k = 0; k < v.items.size(); ++k) expect_finite(v.items[k], where + "[" + std::to_string(k) + "]");
        } else if (v.kind == Json::object) {
            for (const auto& [key, value] : v.members) expect_finite(value, where + "." + key);
        } else {
            // Strings, booleans and null land here, so a null in the place of a number fails as
            // well.
            FAIL() << where << " is not a number";
        }
    }
    // The same analysis in this process (the working directory holds no parameter file).
    Analysis in_process(const std::string& end, int index = 2, const std::string& sysparms = "") const {
        // Takes its data folder as a full path, because this process does not run in the scratch
        // folder as the tool does. Index 2 is the default, and the tests compare it with kel rate
        // run without --index.
        AnalysisOptions options;
        options.data_folder = dir.file("data");
        std::string why;
        EXPECT_TRUE(parse_date(end, &options.end_date, &why)) << why;
        options.index = index;
        options.sysparms = sysparms;
        Analysis a;
        std::string error;
        EXPECT_TRUE(run_analysis(options, &a, &error)) << error;
        return a;
    }
};

TEST_F(KelAnalyseTest, TheJsonHoldsEverySeriesExactly) {
    demo("01/02/2023", "12/31/2024");
    for (int index : {2, 0, 1}) {
        SCOPED_TRACE(index);
        // The tool gets the year in two digits and the run in this process in four. Both must come
        // to the same day.
        const Json json = analyse("12/31/24", {"--index", std::to_string(index)});
        ASSERT_EQ(json.kind, Json::object);
        std::vector<std::string> keys;
        for (const auto& [k, v] : json.members) keys.push_back(k);
        // The reader keeps the order of the keys, so this checks their order as well as their
        // names.
        EXPECT_EQ(keys, (std::vector<std::string>{"end_date", "load_result", "days_with_data", "history", "window", "bounds",
                                                  "ratings"}));
        EXPECT_EQ(json.find("end_date")->text, "16437");
        EXPECT_EQ(json.find("load_result")->text, "0");
        expect_finite(*json.find("history"), "history");
        expect_finite(*json.find("window"), "window");
        expect_finite(*json.find("bounds"), "bounds");

        const Analysis a = in_process("12/31/2024", index);
        const Workspace& ws = *a.ws;
        // Every series by its name, every slot as the engine left it.
        for (const auto* group : {json.find("history"), json.find("window")}) {
            // Both pointers come from find on the same tree, so equal addresses mean the same
            // member. This tells which table the group belongs to.
            const bool window = group == json.find("window");
            ASSERT_EQ(group->members.size(), window ? window_series_table.size() : history_series_table.size());
            for (size_t n = 0; n < group->members.size(); ++n) {
                const SeriesEntry& e = window ? window_series_table[n] : history_series_table[n];
                const auto& [name, values] = group->members[n];
                ASSERT_EQ(name, e.name);
                ASSERT_EQ(values.items.size(), static_cast<size_t>(series_length(e))) << name;
                for (int k = 0; k < series_length(e); ++k) {
                    const Json& v = values.items[static_cast<size_t>(k)];
                    // Integers must match as text. Reals are read back as float and compared for
                    // equality, with no tolerance, so the tool has to print enough digits to
                    // restore each float exactly.
                    if (series_is_integer(e)) ASSERT_EQ(v.text, std::to_string(series_integer(ws, e, k))) << name << k;
                    else ASSERT_EQ(v.as_float(), series_real(ws, e, k)) << name << " slot " << k << " " << v.text;
                }
            }
        }
        const Json& bounds = *json.find("bounds");
        // One more than the table, for volume_peak, which comes last and is an integer. It is
        // therefore compared as text below, not as a float.
        ASSERT_EQ(bounds.members.size(), bound_table.size() + 1);
        for (size_t n = 0; n < bound_table.size(); ++n) {
            EXPECT_EQ(bounds.members[n].first, bound_table[n].name);
            EXPECT_EQ(bounds.members[n].second.as_float(), ws.*bound_table[n].member);
        }
        EXPECT_EQ(bounds.members.back().first, "volume_peak");
        EXPECT_EQ(bounds.members.back().second.text, std::to_string(ws.volume_peak));

        const Json& ratings = *json.find("ratings");
        ASSERT_EQ(ratings.items.size(), 146u);
        // Only window days 20 to 165 have a rating, which makes 146. Day j lies at position j -
        // 20, so day 20 is at 0 and day 165 at 145.
        for (int j = 20; j < 166; ++j) {
            const Json& r = ratings.items[static_cast<size_t>(j - 20)];
            const DayRating& expected = a.ratings[static_cast<size_t>(j - 20)];
            ASSERT_EQ(r.find("day")->text, std::to_string(j));
            ASSERT_EQ(r.find("up")->as_float(), expected.up);
            ASSERT_EQ(r.find("down")->as_float(), expected.down);
            // The engine's list may hold zeros, which name no rule and which the tool leaves out.
            // They are dropped here before the two lists are compared.
            std::vector<std::string> fired, wanted;
            for (const Json& m : r.find("fired")->items) fired.push_back(m.text);
            for (int16_t m : expected.fired)
                if (m != 0) wanted.push_back(std::to_string(m));
            ASSERT_EQ(fired, wanted) << "day " << j;
            ASSERT_FALSE(fired.empty());
        }
    }
}

// Degenerate histories: every one loads and analyses without a crash, and every number
// the analysis gives is finite.
TEST_F(KelAnalyseTest, ThinHistoriesStillGiveFiniteNumbers) {
    struct Case {
        const char* what;
        const char* from;  // demo period start; nullptr for a history written here
        int records;       // written here: how many days get a record
        const char* days_with_data;
    };
    // The counts leave out market holidays. From 12/23/2024 to 12/31/2024 the days are 23, 24, 26,
    // 27, 30 and 31, which makes 6, because 12/25 has no record.
    const Case cases[] = {
        {"first date 100 weekdays before the end date", "08/12/2024", 0, "99"},
        {"a single week of data", "12/23/2024", 0, "6"},
        {"no record at all", nullptr, 0, "0"},
        {"one day of data", nullptr, 1, "1"},
        {"three days of data", nullptr, 3, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the history of the case before, so that none of its records can reach this
        // one. In the first round there may be nothing to remove, which is no error.
        std::filesystem::remove(dir.file("data/KEL.HST"));
        if (c.from != nullptr) {
            demo(c.from, "12/31/2024");
        } else {
            // First date Friday 11/22/2024 (a weekday: its slot is the header's), last 12/24/2024.
            HistoryImage image(16398, 16430, -1);
            // With three records the loop below fills three trading days, starting from
            // next_trading_day(16398), with 42000, 42100 and 42200 as n goes from 0 to 2. With
            // none it stops at once, and the image is written without any.
            image.blocks.resize(4);
            for (int16_t d = next_trading_day(16398), n = 0; n < c.records; d = next_trading_day(d), ++n)
                image.put(d, market_day(42000.0f + static_cast<float>(n) * 100));
            image.write(dir.file("data/KEL.HST"));
        }
        const Json json = analyse("12/31/2024");
        // Few records, or none, are not a failed load: the result is still 0, and only
        // days_with_data shows how thin the history is.
        EXPECT_EQ(json.find("load_result")->text, "0");
        EXPECT_EQ(json.find("days_with_data")->text, c.days_with_data);
        for (const char* part : {"history", "window", "bounds", "ratings"}) {
            ASSERT_NE(json.find(part), nullptr) << part;
            // The ratings are left to the loop below, which looks at the up and down of each day.
            if (std::string_view(part) != "ratings") expect_finite(*json.find(part), part);
        }
        for (const Json& r : json.find("ratings")->items) {
            expect_finite(*r.find("up"), "up");
            expect_finite(*r.find("down"), "down");
        }
    }
}

// Sets two reasons for a missing day side by side: two weekdays lose their records, and two others
// keep their records but are listed as holidays. The same history is then analysed without and
// with the parameter file.
TEST_F(KelAnalyseTest, HolidaysAndDaysWithoutDataTakeNoSlot) {
    std::filesystem::create_directory(dir.file("full"));
    demo("01/02/2023", "12/31/2024", "full");
    RunResult r = kel({"export", "--data", "full"});
    ASSERT_EQ(r.status, 0);
    // Drop two weekdays from the history, and list two others (that have data) as
    // holidays of the parameter file in the working directory.
    std::istringstream in(r.out);
    // Rebuilds the export line by line and leaves out those that begin with one of the two dates.
    // The header line begins otherwise and is kept, so the result can be imported again.
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("2024-10-15", 0) != 0 && line.rfind("2024-11-05", 0) != 0) kept += line + "\n";
    write_file(dir.file("days.csv"), kept);
    ASSERT_EQ(kel({"import", "--data", "data", "--first", "12/30/2022", "days.csv"}).status, 0);
    int16_t holiday_a = 0, holiday_b = 0, dropped_a = 0, dropped_b = 0;
    day_of_date(2024, 12, 3, &holiday_a);
    day_of_date(2024, 9, 10, &holiday_b);
    day_of_date(2024, 10, 15, &dropped_a);
    day_of_date(2024, 11, 5, &dropped_b);
    Block block{};
    SystemParameters parameters;
    // The file's only block starts from default parameters, and just these two holiday entries are
    // set. The days are 16409 (12/03/2024) and 16325 (09/10/2024).
    parameters.holidays.day[8] = holiday_a;
    parameters.holidays.day[9] = holiday_b;
    encode_parameters(parameters, block);
    write_file(dir.file("SYSPARMS.IDX"), std::vector<uint8_t>(block.begin(), block.end()));

    for (const bool with_file : {false, true}) {
        SCOPED_TRACE(with_file ? "holidays from SYSPARMS.IDX" : "no holidays");
        // The tool finds the file by its name in the working folder, so the first round moves it
        // aside. It goes back right after the run, since the second round needs it.
        if (!with_file) std::filesystem::rename(dir.file("SYSPARMS.IDX"), dir.file("PARAMS.BAK"));
        const Json json = analyse("12/31/2024");
        if (!with_file) std::filesystem::rename(dir.file("PARAMS.BAK"), dir.file("SYSPARMS.IDX"));
        std::vector<int> days;
        for (const Json& d : json.find("history")->find("day_date")->items) days.push_back(std::atoi(d.text.c_str()));
        const auto has = [&](int16_t d) { return std::count(days.begin(), days.end(), d) != 0; };
        EXPECT_FALSE(has(dropped_a));
        EXPECT_FALSE(has(dropped_b));
        // Both holidays have records, so without the file they take a slot and with it they do
        // not. The dropped days above are absent in both rounds, because nothing was recorded for
        // them.
        EXPECT_EQ(has(holiday_a), !with_file);
        EXPECT_EQ(has(holiday_b), !with_file);
        EXPECT_TRUE(std::is_sorted(days.begin(), days.end()));
        EXPECT_EQ(days.back(), 16437);
    }
    // --sysparms names the file explicitly.
    std::filesystem::rename(dir.file("SYSPARMS.IDX"), dir.file("data/OTHER.IDX"));
    const Json json = analyse("12/31/2024", {"--sysparms", "data/OTHER.IDX"});
    for (const Json& d : json.find("history")->find("day_date")->items) EXPECT_NE(d.text, std::to_string(holiday_a));
    // A file named by --sysparms must exist, or the command fails with status 1. The first round
    // above shows that a missing SYSPARMS.IDX in the working folder is accepted.
    const RunResult missing = kel({"analyse", "--data", "data", "--end", "12/31/2024", "--sysparms", "NONE.IDX"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("NONE.IDX cannot be opened"), std::string::npos) << missing.err;
}

// kel passes parameters of its own: an analysis in this process walks over the holidays
// of the file it is given, whatever the library's program state holds, and leaves that
// state as it was.
TEST_F(KelAnalyseTest, AnAnalysisUsesItsOwnParametersAndLeavesTheProgramStateAlone) {
    demo("01/02/2023", "12/31/2024");
    // The two sources hold different holidays in the same entry, 8. An analysis that read the
    // wrong one would lose 09/10/2024 and keep 12/03/2024, and both counts below would fail.
    int16_t file_holiday = 0, program_holiday = 0;
    day_of_date(2024, 12, 3, &file_holiday);
    day_of_date(2024, 9, 10, &program_holiday);
    SystemParameters file;
    file.holidays.day[8] = file_holiday;
    Block block{};
    encode_parameters(file, block);
    write_file(dir.file("OTHER.IDX"), std::vector<uint8_t>(block.begin(), block.end()));
    program().parameters.holidays.day[8] = program_holiday;
    program().parameters.data_path = "C:\\ELSEWHERE";
    // A copy, not a reference, so that the comparison at the end can see any change the analysis
    // makes to the state.
    const ProgramState before = program();

    const Analysis a = in_process("12/31/2024", 2, dir.file("OTHER.IDX"));
    ASSERT_EQ(a.load_result, load_ok);
    const auto& dates = a.ws->day_date;
    EXPECT_EQ(std::count(dates.begin(), dates.end(), file_holiday), 0);
    // Exactly 1: the program state's holiday is an ordinary day for this analysis and takes one
    // slot.
    EXPECT_EQ(std::count(dates.begin(), dates.end(), program_holiday), 1);
    EXPECT_TRUE(program() == before);
}

TEST_F(KelAnalyseTest, AFailedLoadPrintsItsResult) {
    struct Case {
        const char* what;
        const char* end;
        int16_t first, last;  // header; first 0 with last 0: no file
        const char* out;
    };
    // Three results to tell apart: -1 without a file, -2 when the end date, day 16377, lies before
    // the first date, 16400, and -3 when the header's first and last dates are the same.
    const Case cases[] = {
        {"no history file", "12/31/2024", 0, 0, "{\"end_date\": 16437, \"load_result\": -1}\n"},
        {"end before the first date", "11/01/2024", 16400, 16430, "{\"end_date\": 16377, \"load_result\": -2}\n"},
        {"nothing entered", "12/31/2024", 16400, 16400, "{\"end_date\": 16437, \"load_result\": -3}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir.file("data/KEL.HST"));
        if (c.first != 0) HistoryImage(c.first, c.last, 1).write(dir.file("data/KEL.HST"));
        // Called without --json, yet the output is still JSON, and it is compared byte for byte,
        // with the failed load's two keys only.
        const RunResult r = kel({"analyse", "--data", "data", "--end", c.end});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        // Beside the JSON, one sentence says why.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("kel analyse: ", 0), 0u) << r.err;
        // kel rate has to fail with the same status on the same history, and its message must
        // mention the load result.
        const RunResult rate = kel({"rate", "--data", "data", "--end", c.end});
        EXPECT_EQ(rate.status, 1);
        EXPECT_NE(rate.err.find("load result"), std::string::npos) << rate.err;
    }
}

TEST_F(KelAnalyseTest, TheWindowSeriesAsColumns) {
    demo("01/02/2023", "12/31/2024");
    const RunResult r = kel({"analyse", "--data", "data", "--end", "2024-12-31", "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // One header line and the 166 days of the window, 0 to 165. Day k is therefore on line k + 1,
    // and the last line is day 165, the end date.
    ASSERT_EQ(lines.size(), 167u);
    std::string header = "day,date";
    for (const SeriesEntry& e : window_series_table) header += std::string(",") + e.name;
    EXPECT_EQ(lines[0], header);
    EXPECT_EQ(lines[166].substr(0, 15), "165,2024-12-31,");
    EXPECT_EQ(std::count(lines[100].begin(), lines[100].end(), ','), static_cast<long>(window_series_table.size()) + 1);
}

TEST_F(KelAnalyseTest, RatingsReadAsOnTheScreen) {
    demo("01/02/2023", "12/31/2024");
    const RunResult r = kel({"rate", "--data", "data", "--days", "30"});  // the history's last date
    ASSERT_EQ(r.status, 0) << r.err;
    // kel rate was given no end date and takes the history's last one. The run here has to name
    // that date itself.
    const Analysis a = in_process("12/31/2024");
    std::istringstream in(r.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[0], "date        DJIA close   up  down  trend        rules fired");
    for (int n = 0; n < 30; ++n) {
        const int j = 136 + n;
        const DayRating& rating = a.ratings[static_cast<size_t>(j - 20)];
        const std::string& line = lines[static_cast<size_t>(n + 1)];
        SCOPED_TRACE(line);
        // The dates are held by history slot, and window day j is slot j + 180. Day 165 is slot
        // 345, the last of the 346.
        EXPECT_EQ(line.substr(0, 10), us_date(a.ws->day_date[static_cast<size_t>(j + 180)]));
        char up[8], down[8];
        std::snprintf(up, sizeof up, "%3d", shown_percent(rating.up));
        std::snprintf(down, sizeof down, "%4d", shown_percent(rating.down));
        // The columns are checked at fixed places, so a shift in the layout fails even when the
        // figures are right.
        EXPECT_EQ(line.substr(24, 3), up);
        EXPECT_EQ(line.substr(29, 4), down);
        // The word has to begin its column, and whatever pads the column after it does not matter.
        EXPECT_EQ(line.substr(35, 11).find(trend_word(a.ws->trend_state[static_cast<size_t>(j)])), 0u);
    }
    EXPECT_EQ(lines.back().substr(0, 10), "12/31/2024");
}

// The alert of a daily job: status 3 when the last day's up or down rating as shown
// reaches the level, 0 below it, after the usual table; --quiet prints one line on such
// a day and nothing on any other.  End dates of the demo installation's history.
TEST_F(KelAnalyseTest, RateAlertsOnADayRatedAtTheLevelOrAbove) {
    ASSERT_EQ(kel({"demo", "--data", "data", "--from", "2023-12-22", "--to", "2026-12-21"}).status, 0);
    struct Case {
        const char* end;
        const char* level;
        int status;
        const char* summary;  // with --quiet; "" none
    };
    // One side is enough to alert: 11/18/2026 does so by its down rating of 100 with up at 0. The
    // level itself counts, so a down rating of 87 alerts at 87 and not at 88.
    const Case cases[] = {
        {"11/11/2026", "90", 3, "11/11/2026: up 99, down 1, no trend, rules 136 157 159 161\n"},
        {"11/18/2026", "90", 3, "11/18/2026: up 0, down 100, no trend, rules 135 148 158 160 162\n"},
        {"11/12/2026", "90", 0, ""},  // 33/33, no rule fired
        {"12/21/2026", "90", 0, ""},  // 13/87
        {"12/21/2026", "87", 3, "12/21/2026: up 13, down 87, no trend, rules 152 154 158 160 162\n"},
        {"12/21/2026", "88", 0, ""},
        {"11/12/2026", "33", 3, "11/12/2026: up 33, down 33, no trend, rules 120\n"},
        {"11/14/2026", "99", 0, ""},  // a Saturday: the last day with data is Friday 11/13, 33/33
        {"11/14/2026", "1", 3, "11/13/2026: up 33, down 33, no trend, rules 120\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.end) + " at " + c.level);
        const RunResult table = kel({"rate", "--data", "data", "--end", c.end, "--alert-at", c.level});
        EXPECT_EQ(table.status, c.status) << table.err;
        // Compared with a run without --alert-at, so the option may change the status but not one
        // byte of the table.
        EXPECT_EQ(table.out, kel({"rate", "--data", "data", "--end", c.end}).out);  // the usual table
        const RunResult quiet = kel({"rate", "--data", "data", "--end", c.end, "--alert-at", c.level, "--quiet"});
        EXPECT_EQ(quiet.status, c.status) << quiet.err;
        EXPECT_EQ(quiet.out, c.summary);
        // Standard error stays empty on an alert too. A job that reports any error output would
        // otherwise do so twice.
        EXPECT_EQ(quiet.err, "");
    }
    // A failure keeps status 1, quiet or not.
    const RunResult missing = kel({"rate", "--data", "nowhere", "--alert-at", "90", "--quiet"});
    // Status 1 for a failure differs from status 3 for an alert, so a job can tell a broken run
    // from a rated day. The message is printed despite --quiet.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nowhere is not a folder"), std::string::npos) << missing.err;
}

// A history shorter than the days asked for: the slots before its first date hold no
// data, and kel rate lists only days with data, as the screen's cursor visits only those.
TEST_F(KelAnalyseTest, RatingsListOnlyDaysWithData) {
    demo("12/16/2024", "12/31/2024");  // 11 trading days (12/25 is a holiday)
    const RunResult r = kel({"rate", "--data", "data", "--end", "12/31/2024", "--days", "30"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The heading and 11 days: five from 12/16, four from 12/23 without the 25th, then 12/30 and
    // 12/31. Asking for 30 days adds no lines.
    ASSERT_EQ(lines.size(), 12u) << r.out;
    EXPECT_EQ(lines[1].substr(0, 10), "12/16/2024");
    EXPECT_EQ(lines.back().substr(0, 10), "12/31/2024");
    // Starts at 1 to pass over the heading. A slot without data would show as a close of 0.00 in
    // this column.
    for (size_t n = 1; n < lines.size(); ++n) EXPECT_NE(lines[n].substr(12, 10), "      0.00") << lines[n];
}

// Reading is the job: the history is never extended or changed, whatever end date is
// asked for, and one the user may not write is analysed all the same.
TEST_F(KelAnalyseTest, AnalysisLeavesTheHistoryAsItIs) {
    demo("01/02/2023", "12/31/2024");
    // The bytes are kept because the file's mode alone proves little: root may write to it even at
    // 0444. The comparison in the loop holds for any user.
    const std::string before = read_file(dir.file("data/KEL.HST"));
    ASSERT_EQ(::chmod(dir.file("data/KEL.HST").c_str(), 0444), 0);
    // The history's last date, one eighteen months after it, and a far one. Day 32508 for
    // 12/31/2068 still fits an int16_t, whose largest value is 32767.
    for (const char* end : {"12/31/2024", "06/30/2026", "12/31/2068"}) {
        SCOPED_TRACE(end);
        EXPECT_EQ(kel({"analyse", "--data", "data", "--end", end, "--json"}).status, 0);
        EXPECT_EQ(kel({"rate", "--data", "data", "--end", end}).status, 0);
        EXPECT_EQ(kel({"export", "--data", "data"}).status, 0);
        EXPECT_EQ(read_file(dir.file("data/KEL.HST")), before);
    }
}

TEST_F(KelAnalyseTest, BadCommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // The numbers lie just outside their ranges, 0 and 147 for 1 to 146, 0 and 101 for 1 to 100.
    // The level 9O ends in a letter, so reading only its leading digit would wrongly accept it.
    const Case cases[] = {
        {{"analyse", "--data", "data"}, "kel analyse: --end DATE is required (see kel analyse --help)\n"},
        {{"analyse", "--data", "data", "--end", "12/31/24", "--index", "3"},
         "kel analyse: --index '3' is not 0, 1 or 2 (see kel analyse --help)\n"},
        {{"analyse", "--data", "data", "--end", "12/31/24", "--json", "--csv"},
         "kel analyse: --json and --csv exclude each other (see kel analyse --help)\n"},
        {{"analyse", "--data", "data", "--end", "31/12/24"},
         "kel analyse: --end '31/12/24' is no calendar date (see kel analyse --help)\n"},
        {{"rate", "--data", "data", "--days", "0"}, "kel rate: --days '0' is not a number from 1 to 146 (see kel rate --help)\n"},
        {{"rate", "--data", "data", "--days", "147"},
         "kel rate: --days '147' is not a number from 1 to 146 (see kel rate --help)\n"},
        {{"rate", "--data", "data", "x"}, "kel rate: unexpected argument 'x' (see kel rate --help)\n"},
        {{"rate", "--data", "data", "--alert-at", "0"},
         "kel rate: --alert-at '0' is not a rating from 1 to 100 (see kel rate --help)\n"},
        {{"rate", "--data", "data", "--alert-at", "101"},
         "kel rate: --alert-at '101' is not a rating from 1 to 100 (see kel rate --help)\n"},
        {{"rate", "--data", "data", "--alert-at", "9O"},
         "kel rate: --alert-at '9O' is not a rating from 1 to 100 (see kel rate --help)\n"},
        {{"rate", "--data", "data", "--quiet"}, "kel rate: --quiet needs --alert-at N (see kel rate --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const RunResult r = kel(c.args);
        // A bad command line gives status 2, apart from the 1 of a failed run. This test writes no
        // history, so the arguments must be refused before a missing file can be reported.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.error);
    }
    for (const char* command : {"analyse", "rate"}) {
        const RunResult r = kel({command, "--help"});
        // Help that was asked for is a success and goes to standard output, with the usage line
        // first.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(std::string("usage: kel ") + command, 0), 0u);
    }
}

// The analysis of the demo history, as an independent implementation of the engine
// (written from the rules alone, in another language) reproduced it slot for slot and
// rating for rating.  A change here is a change of results: look at it before taking it.
TEST_F(KelAnalyseTest, TheDemoHistoryAnalysesToItsCrossCheckedFigures) {
    // The demo's figures depend only on the seed and the date, so this period is the
    // demo installation's as it was made on 12/22/2026.
    ASSERT_EQ(kel({"demo", "--data", "data", "--from", "2023-12-22", "--to", "2026-12-21"}).status, 0);
    struct Case {
        const char* golden;
        const char* end;
        const char* index;
    };
    // The second case ends on 06/30/2025, well inside the history, so records later than the end
    // date lie in the file while it is analysed. It also covers another index.
    constexpr Case cases[] = {
        {"kel_analyse_djia_2026-12-21.json", "12/21/2026", "2"},
        {"kel_analyse_sp_2025-06-30.json", "06/30/2025", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const RunResult r = kel({"analyse", "--data", "data", "--end", c.end, "--index", c.index, "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Hands over the text as the tool printed it, without a pass through JsonReader.
        EXPECT_TRUE(matches_golden(c.golden, r.out));
    }
}

}  // namespace
