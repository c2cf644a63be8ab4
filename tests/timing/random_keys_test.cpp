// Thousands of random keys on the module's screens, the real timing program headless:
// it must neither crash nor hang, and the market history may change only where a day
// was stored through the entry screen.  The keys come from a seeded generator; a
// failing session leaves its script in the scratch folder to be replayed with
// QOR_KEYS_FILE.
#include "common/files/calendar.h"
#include "common/program_settings.h"
#include "tests/support/test_support.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int16_t demo_today = 17158;  // Tuesday 12/22/2026
constexpr const char* demo_today_text = "12/22/2026";

// Key tokens with their weights: cursor and editing keys often, Esc seldom (it ends a
// screen, and a session goes on in a new start).
struct WeightedKey {
    const char* token;
    int weight;
};
constexpr WeightedKey keys[] = {
    {"Left", 8},  {"Right", 8}, {"Up", 6},    {"Down", 6},   {"Enter", 6},  {"C-Left", 2}, {"C-Right", 2},
    {"PgUp", 3},  {"PgDn", 3},  {"Home", 2},  {"End", 2},    {"Ins", 1},    {"Del", 2},    {"BS", 2},
    {"C-Enter", 2}, {"C-BS", 2}, {"C-D", 1},  {"C-K", 1},    {"F1", 2},     {"F3", 1},     {"Tab", 1},
    {"C-Home", 1}, {"C-End", 1}, {"C-PgUp", 1}, {"C-PgDn", 1}, {"C-C", 1},  {"Esc", 2},    {"Space", 2},
    {"0", 3},     {"1", 3},     {"2", 2},     {"3", 2},      {"5", 2},      {"9", 3},      {"+", 3},
    {"?", 2},     {"D", 1},     {"d", 1},     {"L", 1},      {"R", 1},      {"l", 1},      {"r", 1},
    {"-", 1},     {".", 1},     {"/", 1},     {"Y", 1},      {"N", 1},      {"x", 1},      {"@snap", 1},
};

constexpr int keys_per_mark = 50;

// count random keys, with a snapshot "mK" after every 50 of them so that a session that
// ends by itself tells how far it came.
std::vector<std::string> random_keys(uint32_t seed, int count) {
    std::mt19937 generator(seed);
    std::vector<int> weights;
    for (const WeightedKey& k : keys) weights.push_back(k.weight);
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    std::vector<std::string> out;
    for (int n = 0; n < count; ++n) out.push_back(keys[pick(generator)].token);
    return out;
}

std::string script_from(const std::vector<std::string>& all, int first_mark) {
    std::string script;
    for (size_t n = static_cast<size_t>(first_mark * keys_per_mark); n < all.size(); ++n) {
        script += all[n];
        script += ' ';
        if ((n + 1) % keys_per_mark == 0) script += "@snap:m" + std::to_string((n + 1) / keys_per_mark) + "\n";
    }
    return script;
}

// The days of the history as kel export lists them, by date.
std::map<std::string, std::string> exported_days(const std::string& dir) {
    const RunResult r = run_program("kel", {"export", "--data", "QOR/DATA"}, dir, {});
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> days;
    std::istringstream in(r.out);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) days[line.substr(0, line.find(','))] = line;
    return days;
}

// The day number of an export's YYYY-MM-DD.
int16_t export_day(const std::string& date) {
    const std::string text = date.substr(5, 2) + "/" + date.substr(8, 2) + "/" + date.substr(2, 2);
    return date_to_day(text.c_str());
}

std::vector<double> figures(const std::string& row) {
    std::vector<double> out;
    std::istringstream in(row);
    std::string field;
    std::getline(in, field, ',');  // the date
    while (std::getline(in, field, ',')) out.push_back(std::stod(field));
    return out;
}

struct RandomKeysTest : ::testing::Test {
    ScratchDir dir, snaps;
    void SetUp() override {
        std::snprintf(program().date_format, sizeof program().date_format, "MDY/");
        std::string why;
        ASSERT_TRUE(make_demo_installation(dir.path, "2025-06-02", "2026-12-21", demo_today_text, &why)) << why;
    }
    // The keys typed into one function, start after start: a start that ends by itself
    // (status 0) is followed by one that goes on after the last mark it reached, until a
    // start runs the script out (status 3).
    void run_sessions(int function, int total, uint32_t seed) {
        run_program_sessions("timing", {"S", std::to_string(demo_today), "0", std::to_string(function), "3", "5", "1"},
                             total, seed);
    }
    void run_program_sessions(const std::string& program, const std::vector<std::string>& args, int total,
                              uint32_t seed) {
        const std::vector<std::string> all = random_keys(seed, total);
        int mark = 0, starts = 0;
        for (;;) {
            ++starts;
            const std::string script_file = dir.file("keys-" + std::to_string(seed) + "-" + std::to_string(mark) + ".txt");
            write_file(script_file, script_from(all, mark));
            std::filesystem::remove(snaps.file("events.log"));
            const RunResult r = run_program(
                program, args, dir.path,
                {{"QOR_DISPLAY", "headless"}, {"QOR_KEYS", "Space"}, {"QOR_KEYS_FILE", script_file},
                 {"QOR_SNAPSHOT_DIR", snaps.path}, {"QOR_TODAY", demo_today_text}});
            ASSERT_TRUE(r.status == 0 || r.status == 3)
                << program << " " << args[3] << ", seed " << seed << ": status " << r.status << "\n"
                << r.err << "replay: QOR_KEYS_FILE=" << script_file << " (the first key answers a warning: Space)";
            std::filesystem::remove(script_file);
            if (r.status == 3) break;
            // Where this start ended: after its last mark (a start that reached none
            // still used some keys: go on after the next mark).
            std::istringstream log(read_file(snaps.file("events.log")));
            int reached = mark;
            for (std::string line; std::getline(log, line);)
                if (line.rfind("snap m", 0) == 0) reached = std::stoi(line.substr(6));
            mark = reached > mark ? reached : mark + 1;
            if (mark * keys_per_mark >= total) break;
        }
        std::printf("%s %s: %d keys in %d starts\n", program.c_str(), args[3].c_str(), total, starts);
    }
};

TEST_F(RandomKeysTest, TheMarketTimingScreenTakesAnyKeysAndLeavesTheHistoryAsItWas) {
    const auto before = exported_days(dir.path);
    run_sessions(5, 10000, 5000);
    EXPECT_EQ(exported_days(dir.path), before);
}

TEST_F(RandomKeysTest, DataMaintenanceTakesAnyKeysAndStoresOnlyDaysItAccepts) {
    const auto before = exported_days(dir.path);
    run_sessions(2, 10000, 2000);
    const auto after = exported_days(dir.path);
    for (const auto& [date, row] : after) {
        const auto old = before.find(date);
        if (old != before.end() && old->second == row) continue;
        SCOPED_TRACE(row);
        // A day stored through the entry screen: a trading day up to the end date, its
        // Dow Jones figures in their order.
        const int16_t day = export_day(date);
        EXPECT_LE(day, demo_today);
        EXPECT_TRUE(is_trading_day(day, HolidayTable{}));  // the demo keeps the holidays of 1990
        const std::vector<double> f = figures(row);
        ASSERT_EQ(f.size(), 17u);
        EXPECT_GE(f[8], f[9]);   // DJIA high >= low
        EXPECT_GE(f[8], f[10]);  // high >= close
        EXPECT_LE(f[9], f[10]);  // low <= close
    }
    for (const auto& [date, row] : before) {
        if (after.find(date) != after.end()) continue;
        EXPECT_LE(export_day(date), demo_today) << row;
    }
}

// The set-up program's three screens: whatever is typed, the parameter file stays one
// block that every program can load, its owner's alone, and the history is untouched.
TEST_F(RandomKeysTest, TheSetUpScreensTakeAnyKeysAndKeepAParameterFile) {
    const auto history = exported_days(dir.path);
    for (const char* job : {"1", "2", "3"}) {
        SCOPED_TRACE(job);
        run_program_sessions("setup", {"S", "0", "1", job, "3", "5", "1"}, 10000, 7000 + static_cast<uint32_t>(job[0]));
        const std::string parameters = read_file(dir.file("SYSPARMS.IDX"));
        ASSERT_EQ(parameters.size(), 512u);
        EXPECT_EQ(static_cast<uint8_t>(parameters[210]), 253);  // the mark of a parameter file
        EXPECT_EQ(static_cast<uint8_t>(parameters[211]), 0);
        struct stat st;
        ASSERT_EQ(::stat(dir.file("SYSPARMS.IDX").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u);
        // timing still starts on it.
        const RunResult t = run_program("timing", {"S", std::to_string(demo_today), "0", "9", "3", "5", "1"}, dir.path,
                                        {{"QOR_DISPLAY", "headless"}, {"QOR_KEYS", "Space"}, {"QOR_TODAY", demo_today_text}});
        EXPECT_TRUE(t.status == 0 || t.status == 3) << t.status << t.err;
    }
    EXPECT_EQ(exported_days(dir.path), history);
}

}  // namespace
