// kel backtest end to end: each day rated as kel analyse rates that end date, the same
// output for any number of workers, the table, JSON and CSV telling one story, and the
// history file left exactly as it was.
#include "common/files/history_file.h"
#include "common/files/system_parameters.h"
#include "common/program_settings.h"
#include "tests/common/files/history_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/test_support.h"
#include "tests/tools/json_reader.h"
#include "tests/tools/kel_fixture.h"
#include "timing/engine/rating.h"
#include "tools/kel/kel_backtest.h"
#include "tools/kel/kel_dates.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

struct CsvDay {
    std::string date;
    double close = 0;
    int up = 0, down = 0;
    std::vector<int> fired;
    std::vector<std::string> returns;  // as written; empty when none
};

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, separator)) parts.push_back(part);
    if (!line.empty() && line.back() == separator) parts.emplace_back();
    return parts;
}

std::vector<CsvDay> read_days(const std::string& csv, size_t horizons) {
    std::vector<CsvDay> days;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = split(line, ',');
        EXPECT_EQ(cells.size(), 5 + horizons) << line;
        if (cells.size() != 5 + horizons) break;
        CsvDay d;
        d.date = cells[0];
        d.close = std::stod(cells[1]);
        d.up = std::stoi(cells[2]);
        d.down = std::stoi(cells[3]);
        for (const std::string& m : split(cells[4], ' ')) d.fired.push_back(std::stoi(m));
        d.returns.assign(cells.begin() + 5, cells.end());
        days.push_back(d);
    }
    return days;
}

using KelBacktestTest = KelCommandTest;

TEST_F(KelBacktestTest, EachDayIsRatedAsKelAnalyseRatesItsEndDate) {
    demo();
    const RunResult r = kel({"backtest", "--data", "data", "--csv", "days.csv", "--jobs", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<CsvDay> days = read_days(read_file(dir.file("days.csv")), 3);
    ASSERT_EQ(days.size(), 407u);  // every day with 346 days of data up to it
    // The first end date possible, one in the middle, one whose horizons run past the
    // history's end, and the last.
    for (const size_t n : {size_t{0}, size_t{1}, size_t{200}, days.size() - 3, days.size() - 1}) {
        const CsvDay& d = days[n];
        SCOPED_TRACE(d.date);
        const RunResult a = kel({"analyse", "--data", "data", "--end", d.date, "--json"});
        ASSERT_EQ(a.status, 0) << a.err;
        const Json json = json_of(a.out);
        const Json& rating = json.find("ratings")->items.back();  // day 165, the end date
        ASSERT_EQ(rating.find("day")->as_double(), 165);
        EXPECT_EQ(d.up, shown_percent(rating.find("up")->as_float()));
        EXPECT_EQ(d.down, shown_percent(rating.find("down")->as_float()));
        std::vector<int> fired;
        for (const Json& m : rating.find("fired")->items) fired.push_back(static_cast<int>(m.as_double()));
        EXPECT_EQ(d.fired, fired);
        const std::vector<Json>& closes = json.find("history")->find("djia_close")->items;
        EXPECT_EQ(d.close, std::round(closes.back().as_double() * 100) / 100);
    }
}

// One worker carries its workspace from day to day: every day must still come out bit
// for bit as a fresh analysis of its own end date.
TEST_F(KelBacktestTest, OneWorkerGivesEveryDayExactlyAsAFreshAnalysis) {
    demo();
    for (const int index : {2, 0}) {
        SCOPED_TRACE(index);
        BacktestOptions options;
        options.data_folder = dir.file("data");
        options.index = index;
        options.from = 16801;  // 12/31/2025: every window of the run has filler-free data
        options.jobs = 1;
        BacktestRun run;
        std::string error;
        const ProgramState before = program();
        ASSERT_TRUE(run_backtest(options, &run, &error)) << error;
        EXPECT_TRUE(program() == before);  // the workers are given all they use
        ASSERT_GT(run.days.size(), 200u);
        for (size_t n = 0; n < run.days.size(); n += 37) {
            const BacktestDay& d = run.days[n];
            SCOPED_TRACE(us_date(d.date));
            AnalysisOptions a;
            a.data_folder = options.data_folder;
            a.end_date = d.date;
            a.index = index;
            Analysis analysis;
            ASSERT_TRUE(run_analysis(a, &analysis, &error)) << error;
            const DayRating& r = analysis.ratings.back();
            EXPECT_EQ(std::memcmp(&r.up, &d.up, sizeof d.up), 0);
            EXPECT_EQ(std::memcmp(&r.down, &d.down, sizeof d.down), 0);
            std::vector<int16_t> fired;
            for (int16_t m : r.fired)
                if (m != 0) fired.push_back(m);
            EXPECT_EQ(fired, d.fired);
        }
    }
}

TEST_F(KelBacktestTest, EveryNumberOfWorkersGivesTheSameOutput) {
    demo();
    struct Output {
        std::string table, json, csv;
    };
    std::vector<Output> outputs;
    for (const char* jobs : {"1", "2", "7", "16"}) {
        SCOPED_TRACE(jobs);
        const RunResult t = kel({"backtest", "--data", "data", "--jobs", jobs, "--csv", "days.csv"});
        ASSERT_EQ(t.status, 0) << t.err;
        EXPECT_EQ(t.err, "");  // no progress bar: standard error is no terminal
        const RunResult j = kel({"backtest", "--data", "data", "--jobs", jobs, "--json", "--index", "sp",
                                 "--from", "2024-06-03"});
        ASSERT_EQ(j.status, 0) << j.err;
        outputs.push_back({t.out, j.out, read_file(dir.file("days.csv"))});
    }
    for (size_t n = 1; n < outputs.size(); ++n) {
        EXPECT_EQ(outputs[n].table, outputs[0].table);
        EXPECT_EQ(outputs[n].json, outputs[0].json);
        EXPECT_EQ(outputs[n].csv, outputs[0].csv);
    }
}

// The rows of the CSV give the summary's figures again, and the table shows the JSON's.
TEST_F(KelBacktestTest, TheTableTheJsonAndTheCsvAgree) {
    demo();
    const std::vector<std::string> common = {"backtest", "--data", "data", "--horizons", "1,10",
                                             "--csv",    "days.csv"};
    std::vector<std::string> json_args = common;
    json_args.push_back("--json");
    const RunResult t = kel(common);
    const RunResult j = kel(json_args);
    ASSERT_EQ(t.status, 0) << t.err;
    ASSERT_EQ(j.status, 0) << j.err;
    const std::vector<CsvDay> days = read_days(read_file(dir.file("days.csv")), 2);
    const Json json = json_of(j.out);
    ASSERT_EQ(json.find("days")->as_double(), static_cast<double>(days.size()));
    EXPECT_EQ(json.find("from")->text, days.front().date);
    EXPECT_EQ(json.find("to")->text, days.back().date);

    // Forward returns from the closes: the N-th later row (every DJIA close is above 0),
    // none for the last N rows.
    for (size_t n = 0; n < days.size(); ++n) {
        for (const auto& [h, horizon] : {std::pair{size_t{0}, size_t{1}}, std::pair{size_t{1}, size_t{10}}}) {
            if (n + horizon < days.size()) {
                // The run goes on past its own rows only when --to ends it early.
                const double expected = (days[n + horizon].close / days[n].close - 1) * 100;
                EXPECT_NEAR(std::stod(days[n].returns[h]), expected, 1e-4) << days[n].date;
            } else {
                EXPECT_EQ(days[n].returns[h], "") << days[n].date;
            }
        }
    }

    struct Group {
        std::string name;
        bool (*belongs)(const CsvDay&);
        int sign;
    };
    const Group groups[] = {
        {"up ≥ 90", [](const CsvDay& d) { return d.up >= 90; }, 1},
        {"down ≥ 90", [](const CsvDay& d) { return d.down >= 90; }, -1},
        {"up 30-39", [](const CsvDay& d) { return d.up >= 30 && d.up <= 39; }, 1},
        {"down 90-100", [](const CsvDay& d) { return d.down >= 90; }, -1},
        {"all days", [](const CsvDay&) { return true; }, 1},
    };
    for (const Group& g : groups) {
        SCOPED_TRACE(g.name);
        const Json* found = nullptr;
        for (const Json& item : json.find("groups")->items)
            if (item.find("group") && item.find("group")->text == g.name) found = &item;
        ASSERT_NE(found, nullptr);
        int members = 0;
        for (const CsvDay& d : days) members += g.belongs(d) ? 1 : 0;
        EXPECT_EQ(found->find("days")->as_double(), members);
        for (size_t h = 0; h < 2; ++h) {
            double sum = 0;
            int with = 0, hits = 0, all_with = 0, all_hits = 0;
            for (const CsvDay& d : days) {
                if (d.returns[h].empty()) continue;
                const double r = std::stod(d.returns[h]);
                ++all_with;
                all_hits += (g.sign > 0 ? r > 0 : r < 0) ? 1 : 0;
                if (!g.belongs(d)) continue;
                ++with;
                sum += r;
                hits += (g.sign > 0 ? r > 0 : r < 0) ? 1 : 0;
            }
            const Json& f = found->find("horizons")->items[h];
            EXPECT_EQ(f.find("returns")->as_double(), with);
            ASSERT_GT(with, 0);
            EXPECT_NEAR(f.find("mean")->as_double(), sum / with, 1e-5);
            EXPECT_NEAR(f.find("hit_rate")->as_double(), 100.0 * hits / with, 1e-5);
            EXPECT_NEAR(f.find("base_rate")->as_double(), 100.0 * all_hits / all_with, 1e-5);
        }
        // The table's row: the same day count and the figures rounded from the JSON's.
        const size_t at = t.out.find("\n" + g.name + " ");
        ASSERT_NE(at, std::string::npos);
        const std::string line = t.out.substr(at + 1, t.out.find('\n', at + 1) - at - 1);
        std::istringstream cells(line.substr(g.name.size()));
        int shown_days = 0;
        cells >> shown_days;
        EXPECT_EQ(shown_days, members);
        for (size_t h = 0; h < 2; ++h) {
            const Json& f = found->find("horizons")->items[h];
            for (const char* key : {"mean", "median", "hit_rate", "base_rate"}) {
                double shown = 0;
                cells >> shown;
                const bool percent = std::strcmp(key, "hit_rate") == 0 || std::strcmp(key, "base_rate") == 0;
                EXPECT_NEAR(shown, f.find(key)->as_double(), percent ? 0.05 + 1e-9 : 0.005 + 1e-9) << key;
            }
        }
    }

    // Every message that fired has its row, with the days on which it fired.
    std::map<int, int> fired_days;
    for (const CsvDay& d : days)
        for (int m : d.fired) ++fired_days[m];
    const std::vector<Json>& rules = json.find("rules")->items;
    ASSERT_EQ(rules.size(), fired_days.size());
    for (const Json& rule : rules) {
        const int message = static_cast<int>(rule.find("message")->as_double());
        EXPECT_EQ(rule.find("days")->as_double(), fired_days[message]) << message;
        EXPECT_NE(t.out.find("\nrule " + std::to_string(message) + " "), std::string::npos) << message;
    }
}

// However far the dates and horizons reach past the history's end, and even when the
// header's block count is not known, the file stays as it was; a read-only file serves.
TEST_F(KelBacktestTest, TheHistoryIsOnlyRead) {
    demo();
    const std::string path = dir.file("data/KEL.HST");
    std::string bytes = read_file(path);
    // Block count 0: a read-write open would work it out and write it back.
    bytes[history_block_count_offset] = 0;
    bytes[history_block_count_offset + 1] = 0;
    write_file(path, bytes);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const auto modified = std::filesystem::last_write_time(path);
    const RunResult r = kel({"backtest", "--data", "data", "--from", "2026-01-05", "--to", "2069-09-16",
                             "--horizons", "2000", "--csv", "days.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(path), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(path), modified);
    const std::vector<CsvDay> days = read_days(read_file(dir.file("days.csv")), 1);
    ASSERT_FALSE(days.empty());
    EXPECT_EQ(days.front().date, "2026-01-05");
    EXPECT_EQ(days.back().date, "2026-12-21");  // the last day with data
    for (const CsvDay& d : days) EXPECT_EQ(d.returns[0], "") << d.date;
}

TEST_F(KelBacktestTest, RefusesWhatItCannotDo) {
    demo();
    std::filesystem::create_directory(dir.file("empty"));
    std::filesystem::create_directory(dir.file("short"));
    ASSERT_EQ(kel({"demo", "--data", "short", "--from", "2025-01-02", "--to", "2025-12-31"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"backtest"}, 2, "--data DIR is required"},
        {{"backtest", "--data", "data", "--index", "2"}, 2, "is not djia, nyse or sp"},
        {{"backtest", "--data", "data", "--horizons", "5,,10"}, 2, "is not a number of trading days"},
        {{"backtest", "--data", "data", "--horizons", "0"}, 2, "is not a number of trading days"},
        {{"backtest", "--data", "data", "--horizons", "2001"}, 2, "is not a number of trading days"},
        {{"backtest", "--data", "data", "--horizons", "5,x"}, 2, "is not a number of trading days"},
        {{"backtest", "--data", "data", "--horizons", "5,10,5"}, 2, "names 5 twice"},
        {{"backtest", "--data", "data", "--horizons", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"}, 2, "more than 16"},
        {{"backtest", "--data", "data", "--jobs", "0"}, 2, "is not a number from 1 to 256"},
        {{"backtest", "--data", "data", "--jobs", "-3"}, 2, "is not a number from 1 to 256"},
        {{"backtest", "--data", "data", "--from", "2026-02-02", "--to", "2026-01-02"}, 2, "--to is before --from"},
        {{"backtest", "--data", "data", "--from", "2026-02-30"}, 2, "--from"},
        {{"backtest", "--data", "data", "--csv"}, 2, "--csv"},
        {{"backtest", "--data", "data", "extra"}, 2, "unexpected argument"},
        {{"backtest", "--data", "nowhere"}, 1, "nowhere is not a folder"},
        {{"backtest", "--data", "empty"}, 1, "holds no KEL.HST"},
        {{"backtest", "--data", "short"}, 1, "fewer than 346 days with data; give --from"},
        {{"backtest", "--data", "data", "--from", "2027-01-04"}, 1, "no trading day with data"},
        {{"backtest", "--data", "data", "--csv", "no/such/folder.csv"}, 1, "could not be written"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const RunResult r = kel(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A short history can still be run from a date the user names.
    const RunResult r = kel({"backtest", "--data", "short", "--from", "2025-06-02", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json_of(r.out).find("from")->text, "2025-06-02");
    const RunResult help = kel({"backtest", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: kel backtest --data DIR"), std::string::npos);
}

}  // namespace

// The backtest's whole output on the demo history and on a synthetic history of forty
// years, kept from before the engine was restructured for speed: a change of a single
// bit in any rating or return shows here.  Look at a difference before taking it.
TEST_F(KelBacktestTest, TheDemoAndFortyYearHistoriesBacktestToTheirGoldenFiles) {
    demo();
    ASSERT_EQ(kel({"demo", "--data", "long", "--from", "1985-01-02", "--to", "2024-12-31", "--seed", "7"}).status, 0);
    struct Case {
        const char* name;
        const char* data;
    };
    constexpr Case cases[] = {{"kel_backtest_demo", "data"}, {"kel_backtest_40_years", "long"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = kel({"backtest", "--data", c.data, "--json", "--csv", "days.csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(matches_golden(std::string(c.name) + ".json", r.out));
        EXPECT_TRUE(matches_golden(std::string(c.name) + ".csv", read_file(dir.file("days.csv"))));
    }
}
