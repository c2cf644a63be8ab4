// The market timing screen end to end: the real timing program on the demo history,
// headless, driven by key scripts and read through the snapshots' graphics text.
#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/graphics/modes.h"
#include "common/help/help_viewer.h"
#include "common/host/host.h"
#include "common/host/printer_port.h"
#include "common/program_settings.h"
#include "common/host/cp437.h"
#include "tests/support/golden.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/test_support.h"
#include "tests/tools/json_reader.h"
#include "timing/engine/rating.h"
#include "timing/screen/layout.h"
#include "timing/printout/chart_printout.h"
#include "timing/screen/timing_screen.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int16_t demo_today = 17158;  // Tuesday 12/22/2026; the history ends the day before
constexpr const char* demo_today_text = "12/22/2026";

// One text of a snapshot's graphics text layer.
struct ScreenText {
    int x = 0, y = 0;
    std::string text;
};

std::vector<ScreenText> screen_texts(const std::string& snapshot) {
    std::vector<ScreenText> out;
    std::istringstream in(snapshot);
    std::string line;
    while (std::getline(in, line)) {
        ScreenText t;
        const size_t a = line.find(' ');
        const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
        if (b == std::string::npos) continue;
        t.x = std::stoi(line.substr(0, a));
        t.y = std::stoi(line.substr(a + 1, b - a - 1));
        t.text = line.substr(b + 1);
        out.push_back(t);
    }
    return out;
}

// The text drawn at a pen position, or "(none)".
std::string text_at(const std::vector<ScreenText>& texts, int x, int y) {
    for (const ScreenText& t : texts)
        if (t.x == x && t.y == y) return t.text;
    return "(none)";
}

// The value drawn on a readout row (to the right of the labels), or "(none)".
std::string readout_at(const std::vector<ScreenText>& texts, int y, int from_x) {
    for (const ScreenText& t : texts)
        if (t.y == y && t.x >= from_x) return t.text;
    return "(none)";
}

std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines = lines_of(text);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string value_string(float v) {
    char text[32];
    value_text(v, text);
    return text;
}

std::string integer_string(int32_t v) {
    char text[32];
    integer_text(v, text);
    return text;
}

// A demo installation as scripts/run.sh makes it, with the history of the golden
// analyses (12/22/2023 to 12/21/2026), "today" pinned to 12/22/2026.
struct TimingScreenTest : ::testing::Test {
    ScratchDir dir, snaps;

    void SetUp() override {
        std::string why;
        ASSERT_TRUE(make_demo_installation(dir.path, "2023-12-22", "2026-12-21", demo_today_text, &why)) << why;
    }

    // Runs function 5 with a key script; the first key answers the holiday warning of
    // the demo's parameter file.
    RunResult run_screen(const std::string& keys, int board = 5, int colour = 1) const {
        return run_program("timing",
                           {"S", std::to_string(demo_today), "0", "5", "3", std::to_string(board),
                            std::to_string(colour)},
                           dir.path,
                           {{"QOR_DISPLAY", "headless"},
                            {"QOR_KEYS", "Space " + keys},
                            {"QOR_SNAPSHOT_DIR", snaps.path},
                            {"QOR_TODAY", demo_today_text}});
    }
    std::vector<ScreenText> snapshot(const std::string& name) const {
        return screen_texts(read_file(snaps.file(name + ".txt")));
    }
    std::string events() const { return read_file(snaps.file("events.log")); }

    Json analyse(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> args = {"analyse", "--data", "QOR/DATA", "--end", "12/21/2026",
                                         "--sysparms", "SYSPARMS.IDX", "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = run_program("kel", args, dir.path, {});
        EXPECT_EQ(r.status, 0) << r.err;
        Json json;
        std::string error;
        EXPECT_TRUE(JsonReader(r.out).read(&json, &error)) << error;
        return json;
    }
};

// Class 2 metrics (boards 3 and 5 on a colour display in 640 x 350): W 8, H 14.
constexpr int W = 8, H = 14;
constexpr int cursor_date_x = 41 * W, cursor_date_y = H - 1;
constexpr int title_x = 4 * W, title_y = H - 1;

float window_value(const Json& a, const char* series, int j) {
    return a.find("window")->find(series)->items[static_cast<size_t>(j)].as_float();
}
float history_value(const Json& a, const char* series, int i) {
    return a.find("history")->find(series)->items[static_cast<size_t>(i)].as_float();
}
const Json& rating_of(const Json& a, int j) { return a.find("ratings")->items[static_cast<size_t>(j - 20)]; }
std::string date_of(const Json& a, int j) {
    return day_to_text(static_cast<int16_t>(history_value(a, "day_date", j + 180)));
}

TEST_F(TimingScreenTest, StartUpShowsTheAnalysisOfTheEndDate) {
    const RunResult r = run_screen("@snap:start Esc");
    ASSERT_EQ(r.status, 0) << r.err;
    const Json a = analyse();
    const auto texts = snapshot("start");

    EXPECT_EQ(text_at(texts, title_x, title_y), "Dow Jones Industrial Average ");
    EXPECT_EQ(text_at(texts, cursor_date_x, cursor_date_y), "12/21/26");
    EXPECT_EQ(text_at(texts, 61 * W, 7 * H), "Phase");
    EXPECT_EQ(text_at(texts, 61 * W, 9 * H), "21d VA%");

    struct Row {
        int row;
        const char* series;
        bool history;
    };
    constexpr Row rows[] = {
        {1, "chart_close", true}, {2, "chart_high", true},  {3, "chart_low", true},   {4, "upper_band", false},
        {5, "close_pct", false},  {6, "lower_band", false}, {7, "phase", false},      {9, "va_pct", false},
        {10, "obv_pct", false},   {11, "ad_osc", false},    {13, "stoch", false},     {14, "adx_n", false},
        {15, "money_flow", false}, {16, "hi_lo", false},    {17, "rs_sp", false},     {19, "ema18", false},
        {20, "ema7", false},      {21, "ema4", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.series);
        const float v = row.history ? history_value(a, row.series, 345) : window_value(a, row.series, 165);
        EXPECT_EQ(readout_at(texts, row.row * H, 65 * W), value_string(v));
    }
    EXPECT_EQ(readout_at(texts, 8 * H, 65 * W),
              value_string(static_cast<float>(history_value(a, "total_volume", 345) / 1000.0)));
    EXPECT_EQ(readout_at(texts, 12 * H, 65 * W),
              integer_string(static_cast<int32_t>(window_value(a, "ad_line", 165))));
    EXPECT_EQ(readout_at(texts, 18 * H, 65 * W), "12/21/26");

    const Json& rating = rating_of(a, 165);
    EXPECT_EQ(readout_at(texts, 24 * H, 65 * W), integer_string(shown_percent(rating.find("up")->as_float())));
    EXPECT_EQ(readout_at(texts, 24 * H, 73 * W), integer_string(shown_percent(rating.find("down")->as_float())));
}

// The first screen of each kind of display, pixel for pixel, on a parameter file made
// for that display.
TEST_F(TimingScreenTest, StartUpScreensMatchTheirGoldenPictures) {
    struct Case {
        const char* name;
        int board, colour, mode;
    };
    constexpr Case cases[] = {
        {"timing_screen_board1_hercules", 1, 0, 20}, {"timing_screen_board2_cga", 2, 1, 6},
        {"timing_screen_board3_mode14", 3, 1, 14},   {"timing_screen_board3_mode15", 3, 0, 15},
        {"timing_screen_board5_vga", 5, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.file("SYSPARMS.IDX"));
        std::filesystem::remove(snaps.file("events.log"));
        ASSERT_EQ(run_program("demo_install",
                              {dir.path, "--board", std::to_string(c.board), "--colour", std::to_string(c.colour)},
                              dir.path, {{"QOR_TODAY", demo_today_text}})
                      .status,
                  0);
        ASSERT_EQ(run_screen("@snap:start Esc", c.board, c.colour).status, 0);
        EXPECT_NE(events().find("mode " + std::to_string(c.mode)), std::string::npos);
        EXPECT_TRUE(picture_matches_golden(std::string(c.name) + ".png", snaps.file("start.png")));
    }
}

// Parameters that name a CGA hold an EGA or VGA board code to the CGA, without colours.
TEST_F(TimingScreenTest, ACgaInTheParametersLimitsTheBoard) {
    std::filesystem::remove(dir.file("SYSPARMS.IDX"));
    ASSERT_EQ(run_program("demo_install", {dir.path, "--board", "2"}, dir.path, {{"QOR_TODAY", demo_today_text}}).status,
              0);
    ASSERT_EQ(run_screen("@snap:cga Esc", 3, 1).status, 0);
    EXPECT_NE(events().find("mode 6\n"), std::string::npos);
    EXPECT_EQ(events().find("mode 14"), std::string::npos);
    const Picture p = load_png(snaps.file("cga.png"));
    EXPECT_EQ(p.height, 200);
}

TEST_F(TimingScreenTest, CursorKeysWrapOverTheShownDays) {
    const Json a = analyse();
    struct Case {
        const char* keys;
        int day;  // window day the cursor date shows afterwards
    };
    const Case cases[] = {
        {"Right", 20},           // 165 wraps to the first day shown
        {"Right Left", 165},     // and back
        {"9", 156},              // a digit moves that many days in the arrow's direction
        {"0", 156},              // 0 moves as far as 9
        {"Right 3", 23},         // the arrow now points right
        {"Left Left", 163},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_EQ(run_screen(std::string(c.keys) + " @snap:after Esc").status, 0);
        EXPECT_EQ(text_at(snapshot("after"), cursor_date_x, cursor_date_y), date_of(a, c.day));
    }
}

TEST_F(TimingScreenTest, CtrlRightStopsOnTheFirstDayShownAt90) {
    const Json a = analyse();
    int expected = 165;
    for (int n = 1; n <= 146; ++n) {
        const int j = 20 + (165 - 20 + n) % 146;
        const Json& r = rating_of(a, j);
        if (shown_percent(r.find("up")->as_float()) >= 90 || shown_percent(r.find("down")->as_float()) >= 90) {
            expected = j;
            break;
        }
    }
    ASSERT_EQ(run_screen("C-Right @snap:after Esc").status, 0);
    const auto texts = snapshot("after");
    EXPECT_EQ(text_at(texts, cursor_date_x, cursor_date_y), date_of(a, expected));
    if (expected != 165) {
        const Json& r = rating_of(a, expected);
        const int shown = std::max(shown_percent(r.find("up")->as_float()), shown_percent(r.find("down")->as_float()));
        EXPECT_GE(shown, 90);
    }
}

// The help pages, the indicator's explanation and the fired rules page over the chart
// and give it back whole: its pixels and its texts.
TEST_F(TimingScreenTest, BrowsersGiveTheScreenBackAsItWas) {
    ASSERT_EQ(run_screen("Enter @snap:before F1 PgDn @snap:keys F1 PgDn PgUp @snap:pages Esc @snap:after "
                         "? PgDn PgUp @snap:rules Esc @snap:after2 Esc")
                  .status,
              0);
    const Picture before = load_png(snaps.file("before.png"));
    ASSERT_GT(before.width, 0);
    for (const char* name : {"after", "after2"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(load_png(snaps.file(std::string(name) + ".png")).rgb == before.rgb);
        // The texts come back as a set: a restore puts them back after the others.
        EXPECT_EQ(sorted_lines(read_file(snaps.file(std::string(name) + ".txt"))),
                  sorted_lines(read_file(snaps.file("before.txt"))));
    }
    // While they are shown, their hints stand on the strip under the chart.
    EXPECT_NE(read_file(snaps.file("keys.txt")).find("Press F1 for indicator explanation or ESCape to quit."),
              std::string::npos);
    EXPECT_NE(read_file(snaps.file("pages.txt")).find("MACDI (1 of 5)"), std::string::npos);
    EXPECT_NE(read_file(snaps.file("rules.txt")).find("Press PgDn or PgUp for next or prior rule"), std::string::npos);
}

TEST_F(TimingScreenTest, AnEndDateTypedLoadsItsPeriod) {
    struct Case {
        const char* keys;
        const char* shown;  // the cursor date afterwards
    };
    constexpr Case cases[] = {
        {"D 063026", "06/30/26"},  // six digits end the field; the period ends on that day
        {"D Esc", "12/21/26"},     // Esc keeps the period
        {"D 062826", "06/26/26"},  // a Sunday: the market day before it
        {"D 123126", "12/21/26"},  // after the starting end date: the last day there is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_EQ(run_screen(std::string(c.keys) + " @snap:after Esc").status, 0);
        const auto texts = snapshot("after");
        EXPECT_EQ(text_at(texts, cursor_date_x, cursor_date_y), c.shown);
        EXPECT_EQ(readout_at(texts, 18 * H, 65 * W), c.shown);  // the Zoom row shows the cursor date too
    }
}

TEST_F(TimingScreenTest, WithoutAHistoryTheScreenSaysWhereToLookAndEnds) {
    std::filesystem::remove(dir.file("QOR/DATA/KEL.HST"));
    const RunResult r = run_screen("@snap:none Esc");
    EXPECT_EQ(r.status, 0);
    const std::string shown = read_file(snaps.file("none.txt"));
    EXPECT_NE(shown.find("cannot open the market history file, KEL.HST:"), std::string::npos);
    EXPECT_NE(shown.find("Press ESCape to quit."), std::string::npos);
    EXPECT_NE(events().find("mode 3"), std::string::npos);  // back in text mode
    EXPECT_FALSE(std::filesystem::exists(dir.file("QOR/DATA/KEL.HST")));
}

// A history cut short (shorter than the blocks its header counts) is named with both
// sizes, on the market timing screen and in data maintenance, and left as it is.
TEST_F(TimingScreenTest, ACutShortHistoryIsNamedWithBothSizes) {
    const std::string history = dir.file("QOR/DATA/KEL.HST");
    std::filesystem::resize_file(history, 10 * 512 + 100);
    const std::string cut = read_file(history);
    ASSERT_EQ(run_screen("@snap:cut Esc").status, 0);
    const std::string shown = read_file(snaps.file("cut.txt"));
    EXPECT_NE(shown.find("KEL.HST holds 5220 bytes, but its header counts"), std::string::npos) << shown;
    EXPECT_NE(shown.find("it was cut short."), std::string::npos) << shown;
    const RunResult maintenance = run_program(
        "timing", {"S", std::to_string(demo_today), "0", "2", "3", "5", "1"}, dir.path,
        {{"QOR_DISPLAY", "headless"}, {"QOR_KEYS", "Space @snap:dm x"}, {"QOR_SNAPSHOT_DIR", snaps.path},
         {"QOR_TODAY", demo_today_text}});
    EXPECT_EQ(maintenance.status, 0);
    EXPECT_NE(read_file(snaps.file("dm.txt")).find("KEL.HST holds 5220 bytes"), std::string::npos);
    EXPECT_EQ(read_file(history), cut);
}

// A history the user may only read is shown all the same, and left as it is; storing a
// day into it is refused with its reason.  (Run as another user when the tests run as
// root, whom no permission stops.)
TEST_F(TimingScreenTest, AHistoryTheUserMayOnlyReadIsShownAndKept) {
    const bool root = ::geteuid() == 0;
    if (root && !std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to run as another user";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path))
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    ::chmod(dir.path.c_str(), 0755);
    ::chmod(snaps.path.c_str(), 0777);
    const std::string history = dir.file("QOR/DATA/KEL.HST");
    ::chmod(history.c_str(), 0444);
    const std::string before = read_file(history);
    const std::map<std::string, std::string> env = {{"QOR_DISPLAY", "headless"}, {"QOR_SNAPSHOT_DIR", snaps.path},
                                                    {"QOR_TODAY", demo_today_text}};
    auto run_as_user = [&](const std::string& function, const std::string& keys) {
        std::map<std::string, std::string> e = env;
        e["QOR_KEYS"] = keys;
        std::vector<std::string> args = {"S", std::to_string(demo_today), "0", function, "3", "5", "1"};
        if (!root) return run_program("timing", args, dir.path, e);
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", bin_path("timing")});
        return run_command("/usr/bin/setpriv", args, dir.path, e);
    };
    ASSERT_EQ(run_as_user("5", "Space @snap:ro Esc").status, 0);
    EXPECT_EQ(text_at(snapshot("ro"), cursor_date_x, cursor_date_y), "12/21/26");
    ASSERT_EQ(run_as_user("2", "Space 121826 PgDn 99 Esc @snap:dm Esc").status, 0);
    EXPECT_NE(read_file(snaps.file("dm.txt")).find("The day was NOT stored: KEL.HST could not be written"),
              std::string::npos);
    EXPECT_EQ(read_file(history), before);
}

TEST_F(TimingScreenTest, PlusCyclesTheThreeIndexes) {
    ASSERT_EQ(run_screen("+ @snap:nyse + @snap:sp + @snap:djia Esc").status, 0);
    EXPECT_EQ(text_at(snapshot("nyse"), title_x, title_y), "New York Stock Exchange Index");
    EXPECT_EQ(text_at(snapshot("sp"), title_x, title_y), "Standard & Poor's 500 Index  ");
    EXPECT_EQ(text_at(snapshot("djia"), title_x, title_y), "Dow Jones Industrial Average ");
    // The readouts follow the charted index.
    const Json nyse = analyse({"--index", "0"});
    EXPECT_EQ(readout_at(snapshot("nyse"), 1 * H, 65 * W), value_string(history_value(nyse, "nyse_close", 345)));
}

TEST_F(TimingScreenTest, LoadsOfOtherPeriods) {
    ASSERT_EQ(run_screen("@snap:start R @snap:r L @snap:l R @snap:lr Esc").status, 0);
    const std::string start = text_at(snapshot("start"), cursor_date_x, cursor_date_y);
    // R at the start period beeps and changes nothing.
    EXPECT_NE(events().find("beep 500 4"), std::string::npos);
    EXPECT_EQ(text_at(snapshot("r"), cursor_date_x, cursor_date_y), start);
    // L loads a period 120 days earlier, R brings the starting one back.
    const std::string earlier = text_at(snapshot("l"), cursor_date_x, cursor_date_y);
    EXPECT_NE(earlier, start);
    int16_t end = 17157 - 120;  // a Sunday: the period ends on the Monday after it
    while (day_of_week(end, HolidayTable{}) > day_friday) ++end;  // the demo's holidays are of 1990
    EXPECT_EQ(earlier, day_to_text(end));
    EXPECT_EQ(text_at(snapshot("lr"), cursor_date_x, cursor_date_y), start);
}

TEST_F(TimingScreenTest, AChangedStochasticPeriodIsSavedAtExit) {
    // Down six times selects "21d Stoc"; Ctrl-Enter opens its dialog.
    ASSERT_EQ(run_screen("Down Down Down Down Down Down C-Enter 14 Enter Esc").status, 0);
    const std::string plt = read_file(dir.file("QOR/DATA/KEL.PLT"));
    ASSERT_EQ(plt.size(), 512u);
    EXPECT_EQ(static_cast<uint8_t>(plt[12]), 14);
    EXPECT_EQ(static_cast<uint8_t>(plt[13]), 0);
    ASSERT_EQ(run_screen("@snap:again Esc").status, 0);
    EXPECT_EQ(text_at(snapshot("again"), 61 * W, 13 * H), "14d Stoc");
}

TEST_F(TimingScreenTest, ARunWithoutAChangeWritesNoSettings) {
    ASSERT_EQ(run_screen("Down Right Enter + Esc").status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("QOR/DATA/KEL.PLT")));
}

// A market that never moves: no day is rated 90 or more, so a search goes once round.
TEST_F(TimingScreenTest, CtrlRightOnAQuietMarketComesBackToItsDay) {
    std::filesystem::remove(dir.file("QOR/DATA/KEL.HST"));
    std::string csv =
        "date,advances,declines,unchanged,new_highs,new_lows,adv_volume,dec_volume,unch_volume,"
        "djia_high,djia_low,djia_close,nyse_high,nyse_low,nyse_close,sp_high,sp_low,sp_close\n";
    for (int16_t d = 17157 - 600; d <= 17157; ++d) {
        if (is_weekend(d)) continue;
        csv += std::string(day_to_text(d)) +
               ",1000,1000,500,40,40,400000,400000,100000,40100,39900,40000,19100,18900,19000,5610,5590,5600\n";
    }
    write_file(dir.file("quiet.csv"), csv);
    const RunResult imported = run_program("kel", {"import", "--data", "QOR/DATA", "quiet.csv"}, dir.path, {});
    ASSERT_EQ(imported.status, 0) << imported.err;
    const Json a = analyse();
    for (int j = 20; j <= 165; ++j) {
        const Json& r = rating_of(a, j);
        ASSERT_LT(std::max(shown_percent(r.find("up")->as_float()), shown_percent(r.find("down")->as_float())), 90);
    }
    ASSERT_EQ(run_screen("C-Right @snap:right 5 C-Left @snap:left Esc").status, 0);
    EXPECT_EQ(text_at(snapshot("right"), cursor_date_x, cursor_date_y), date_of(a, 165));
    EXPECT_EQ(text_at(snapshot("left"), cursor_date_x, cursor_date_y), date_of(a, 24));  // 165 + 5, wrapped
}

}  // namespace

// The screen run in this process, so that the colour scheme can be looked at after it.
struct TimingScreenInProcessTest : TimingScreenTest {
    void SetUp() override {
        TimingScreenTest::SetUp();
        program() = ProgramState{};
        program().parameters.data_path = dir.file("QOR/DATA") + "\\";
        program().help_file_name = dir.file("ZADERE1.DAZ");
        program().end_date = demo_today;
        program().text_mode = 3;
        graphics_reset_for_tests();
    }
    void TearDown() override {
        program() = ProgramState{};
        graphics_reset_for_tests();
        host_reset_for_tests();
    }
};

TEST_F(TimingScreenInProcessTest, AMonochromeDisplayDrawsInColour7On0AndKeepsTheStoredColours) {
    // Colour 2 is dark on the monochrome display (only planes 0 and 2 show): left as it
    // is, the title and the readouts would not be seen.
    program().parameters.colour_scheme = colour_defaults;
    program().parameters.colour_scheme.screen_fg = 2;
    program().parameters.colour_scheme.screen_bg = 1;
    program().parameters.colour_scheme.plot_data = 2;
    program().parameters.colour_scheme.plot_selection = 2;
    const ColourScheme stored = program().parameters.colour_scheme;
    program().board_code = 3;
    program().colour_display = 0;
    start_headless("@snap:mono Esc", snaps.path);
    run_timing_screen();
    EXPECT_EQ(std::memcmp(&program().parameters.colour_scheme, &stored, sizeof stored), 0);
    EXPECT_EQ(program().board_code, 3);
    EXPECT_EQ(program().colour_display, 0);
    EXPECT_NE(events().find("mode 15"), std::string::npos);
    // Some pixel of the title "Dow Jones ..." (column 4 of row 1, baseline 13) is lit.
    const Picture p = load_png(snaps.file("mono.png"));
    ASSERT_EQ(p.width, 640);
    bool lit = false;
    for (int x = 32; x < 32 + 8 * 28 && !lit; ++x)
        for (int y = 2; y <= 13 && !lit; ++y) lit = p.at(x, y) != 0;
    EXPECT_TRUE(lit);
}

// Viewing never writes: the market timing screen and the chart printout read the history
// and leave it byte for byte as it was, for an end date past its last day, for a header
// whose block count is not known, and for a damaged file they take for a history.
TEST_F(TimingScreenInProcessTest, TheScreenAndThePrintoutLeaveTheHistoryAsItWas) {
    const std::string history = dir.file("QOR/DATA/KEL.HST");
    std::string demo = read_file(history);
    std::string unknown_count = demo;
    unknown_count[8] = unknown_count[9] = '\0';  // block_count 0
    std::string damaged(512, '\0');
    uint32_t seed = 99;
    for (char& c : damaged) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    // Its header reads as 12/22/2023 to 12/21/2026 with a block count of -7.
    const auto put = [&damaged](size_t at, int16_t value) {
        damaged[at] = static_cast<char>(value & 0xFF);
        damaged[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    put(0, 16062);
    put(2, 17157);
    put(8, -7);
    struct Case {
        const char* what;
        std::string bytes;
        int16_t end_date;
    };
    const Case cases[] = {
        {"an end date a year past the history", demo, static_cast<int16_t>(demo_today + 365)},
        {"a header without its block count", unknown_count, static_cast<int16_t>(demo_today + 30)},
        {"512 damaged bytes", damaged, static_cast<int16_t>(demo_today + 365)},
    };
    setenv("QOR_LPT1", dir.file("LPT1.PRN").c_str(), 1);
    program().parameters.printer_code = "OTH";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(history, c.bytes);
        program().end_date = c.end_date;
        start_headless("Esc", snaps.path);
        run_timing_screen();
        host_reset_for_tests();
        start_headless("Esc");  // the key that leaves the report of where the printout went
        (void)chart_printout();
        host_printer_close_all();
        host_reset_for_tests();
        EXPECT_EQ(read_file(history), c.bytes);
    }
    unsetenv("QOR_LPT1");
}
