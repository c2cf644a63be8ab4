#include "timing/maintenance/data_maintenance.h"

#include "common/files/calendar.h"
#include "common/files/history_file.h"
#include "common/files/system_parameters.h"
#include "common/help/help_viewer.h"
#include "common/host/cp437.h"
#include "common/host/dos_files.h"
#include "common/program_settings.h"
#include "tests/common/files/history_fixture.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int16_t first_friday = 16741;  // 10/31/25: the header's slot
constexpr int16_t first_data_day = 16744;  // 11/03/25
constexpr int16_t thanksgiving = 16768;  // 11/27/25
constexpr int16_t last_entered = 16790;  // Friday 12/19/25, the history's last date
constexpr int16_t monday_after = 16793;  // 12/22/25
constexpr int16_t christmas_eve = 16795;
constexpr int16_t christmas = 16796;
constexpr int16_t end_day = 16797;       // Friday 12/26/25, the end date of every run

// The day record every stored day of the fixture holds.
DayRecord stored_day(int16_t d) { return market_day(47000.0f + static_cast<float>(d - first_friday) * 10.0f); }



// A data directory with a history of every trading day from 11/03/25 to 12/19/25, the
// parameters with this year's holidays, and the module's help file.
struct DataMaintenanceTest : ::testing::Test {
    ScratchDir dir, snaps;
    std::string data_dir() const { return dir.file("data"); }
    std::string history() const { return data_dir() + "/KEL.HST"; }

    void SetUp() override {
        std::filesystem::create_directory(data_dir());
        std::filesystem::copy_file(bin_path("ZADERE1.DAZ"), dir.file("ZADERE1.DAZ"));
        std::filesystem::copy_file(bin_path("QORLIB.MSG"), dir.file("QORLIB.MSG"));
        // The parameters of the installation, which this process takes as its own too.
        program() = ProgramState{};
        SystemParameters& p = program().parameters;
        p.data_path = "C:\\DATA";
        p.colour_scheme = colour_defaults;
        p.init_mark = init_mark_value;
        p.holidays.day = {16438, 0, 0, 0, 0, 0, thanksgiving, christmas, 0, 0};
        Block block{};
        encode_parameters(p, block);
        write_file(dir.file("SYSPARMS.IDX"), std::vector<uint8_t>(block.begin(), block.end()));
        write_history();
    }
    void TearDown() override {
        host_fail_nth_write(0);
        program() = ProgramState{};
    }
    void write_history() const {
        HistoryImage image(first_friday, last_entered, -1);
        for (int16_t d = first_data_day; d <= last_entered; ++d)
            if (is_trading_day(d, program().parameters.holidays)) image.put(d, stored_day(d));
        image.write(history());
    }

    RunResult run(const std::string& keys) const {
        std::filesystem::remove(snaps.file("events.log"));
        return run_program("timing", {"S", std::to_string(end_day), "0", "2", "3", "5", "1"}, dir.path,
                           {{"QOR_DISPLAY", "headless"}, {"QOR_KEYS", keys}, {"QOR_SNAPSHOT_DIR", snaps.path},
                            {"QOR_TODAY", "12/24/2025"}, {"QOR_DRIVE_C", dir.path}});
    }
    std::vector<std::string> screen(const std::string& name) const { return lines_of(read_file(snaps.file(name + ".txt"))); }
    std::string row(const std::string& name, int r) const {
        const std::vector<std::string> s = screen(name);
        return r < static_cast<int>(s.size()) ? s[static_cast<size_t>(r)] : "";
    }
    // The message line without its blanks at either end.
    std::string message(const std::string& name) const {
        const std::string line = row(name, 24);
        const size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
        return a == std::string::npos ? "" : line.substr(a, b - a + 1);
    }
    std::vector<std::string> events() const { return lines_of(read_file(snaps.file("events.log"))); }
    int beeps_before(const std::string& snap) const {
        int n = 0;
        for (const std::string& e : events()) {
            if (e == "snap " + snap) return n;
            if (e == "beep 500 4") ++n;
        }
        return -1;
    }

    // What the file holds, read back with the history file's own operations.
    struct Stored {
        int16_t first_date = 0, last_date = 0;
        DayRecord record;
    };
    Stored stored(int16_t day) const {
        program().parameters.data_path = data_dir() + "\\";
        Stored s;
        int16_t count = 0;
        const int h = open_history(&s.first_date, &s.last_date, &count);
        EXPECT_GE(h, 0);
        if (h < 0) return s;
        EXPECT_EQ(read_day(h, s.first_date, day, 0, &s.record, &count), 0);
        EXPECT_EQ(close_history(h, s.last_date, s.last_date), 0);
        return s;
    }
    std::string slot_bytes(int16_t day) const {
        const std::string all = read_file(history());
        const int32_t n = history_slot_of(first_friday, day);
        return all.substr(static_cast<size_t>((n / days_per_block) * block_bytes + (n % days_per_block) * day_record_bytes),
                          day_record_bytes);
    }
};

constexpr const char* date_prompt = "Enter data date, F1 for Help, or ESCape to exit.";

TEST_F(DataMaintenanceTest, TheScreenShowsTheFrameAndTheLabels) {
    const RunResult r = run("@snap:start Esc");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> s = screen("start");
    ASSERT_EQ(s.size(), 25u);
    std::string top = " ╒";
    for (int k = 0; k < 28; ++k) top += "═";
    top += " Data Maintenance ";
    for (int k = 0; k < 30; ++k) top += "═";
    EXPECT_EQ(s[3], top + "╕ ");
    EXPECT_EQ(cells(s[10], 0, 3), " ├─");
    EXPECT_EQ(cells(s[19], 0, 3), " ╘═");
    EXPECT_EQ(s[4], " │  Date    12/26/25" + std::string(58, ' ') + "│ ");
    EXPECT_EQ(s[5], " │" + std::string(41, ' ') + "high        low         close      │ ");
    EXPECT_EQ(s[6], " │  Dow Jones Industrial Average" + std::string(46, ' ') + "│ ");
    EXPECT_EQ(cells(s[7], 0, 33), " │  New York Stock Exchange Index");
    EXPECT_EQ(cells(s[8], 0, 31), " │  Standard & Poor's 500 Index");
    EXPECT_EQ(s[11], " │  New York Stock Exchange:" + std::string(15, ' ') + "number      volume                 │ ");
    EXPECT_EQ(cells(s[12], 0, 20), " │  Advancing Issues");
    EXPECT_EQ(cells(s[13], 0, 20), " │  Declining Issues");
    EXPECT_EQ(cells(s[14], 0, 20), " │  Unchanged Issues");
    EXPECT_EQ(cells(s[16], 0, 27), " │  Issues Making New Highs");
    EXPECT_EQ(cells(s[17], 0, 26), " │  Issues Making New Lows");
    EXPECT_EQ(message("start"), date_prompt);
    const std::vector<std::string> a = lines_of(read_file(snaps.file("start.attr")));
    EXPECT_EQ(a[3].substr(3, 2), "02");           // the frame in the frame colours
    EXPECT_EQ(a[3].substr(31 * 3, 2), "0F");      // the title
    EXPECT_EQ(a[6].substr(4 * 3, 2), "07");       // labels in the screen's colours
    EXPECT_EQ(a[4].substr(12 * 3, 23), "4F 4F 4F 4F 4F 4F 4F 4F");   // the date being edited
}

TEST_F(DataMaintenanceTest, TypingADayForTheEndDateStoresExactlyThatRecord) {
    // Enter moves on field by field; the new highs fill their field and move on by
    // themselves; Enter on the new lows ends the day.
    const std::string figures =
        "48250.75 Enter 48010.5 Enter 48120.33 Enter "    // DJIA high, low, close
        "21050.1 Enter 20900 Enter 20990.45 Enter "       // NYSE Composite
        "6890.12 Enter 6850 Enter 6875.5 Enter "          // S&P 500
        "1650 Enter 1234567 Enter 1100 Enter 987654 Enter 120 Enter 45678 Enter "
        "32767 @snap:last 35 @snap:typed Enter";
    const RunResult r = run("Enter @snap:empty " + figures + " @snap:next Esc");
    ASSERT_EQ(r.status, 0) << r.err;

    // A day not yet stored shows zeros.
    const std::vector<std::string> empty = screen("empty");
    // The DJIA high is being edited: its text stands at the field's left.
    EXPECT_EQ(cells(empty[6], 40, 36), "0.00             0.00        0.00   ");
    EXPECT_EQ(cells(empty[12], 40, 36), "       0            0               ");
    EXPECT_EQ(cells(empty[17], 40, 36), "       0                            ");
    EXPECT_EQ(message("last"), "Enter number of securities making new lows on NYSE, or ESCape to exit.");
    // Each value shows with its separators once its field is left.
    const std::vector<std::string> typed = screen("typed");
    EXPECT_EQ(cells(typed[6], 40, 33), "48,250.75    48,010.5   48,120.33");
    EXPECT_EQ(cells(typed[12], 40, 21), "   1,650    1,234,567");
    EXPECT_EQ(cells(typed[16], 40, 8), "   32767");   // the separator would not fit in five cells
    EXPECT_EQ(beeps_before("next"), 0);

    // The next prompt offers the end date again, on a cleared screen.
    const std::vector<std::string> next = screen("next");
    EXPECT_EQ(cells(next[4], 0, 20), " │  Date    12/26/25");
    for (int r2 : {6, 7, 8, 12, 13, 14, 16, 17}) EXPECT_EQ(cells(next[static_cast<size_t>(r2)], 40, 36), std::string(36, ' ')) << r2;
    EXPECT_NE(next[11].find("number      volume"), std::string::npos);   // the headings stay
    EXPECT_EQ(message("next"), date_prompt);

    DayRecord want;
    want.advances = 1650;
    want.declines = 1100;
    want.unchanged = 120;
    want.new_highs = 32767;
    want.new_lows = 35;
    want.adv_volume = 1234567;
    want.dec_volume = 987654;
    want.unch_volume = 45678;
    want.djia_high = hundredths(48250.75);
    want.djia_low = hundredths(48010.5);
    want.djia_close = hundredths(48120.33);
    want.nyse_high = hundredths(21050.1);
    want.nyse_low = hundredths(20900);
    want.nyse_close = hundredths(20990.45);
    want.sp_high = hundredths(6890.12);
    want.sp_low = hundredths(6850);
    want.sp_close = hundredths(6875.5);
    const Stored s = stored(end_day);
    EXPECT_EQ(s.record, want);
    EXPECT_EQ(s.last_date, end_day);          // Esc on the date prompt raised the last date
    EXPECT_EQ(stored(last_entered).record, stored_day(last_entered));   // the day before is untouched
}

TEST_F(DataMaintenanceTest, TheFieldKeysMoveAsTheTableSays) {
    // Each script starts on the DJIA high of 12/19/25; the prompt tells where the
    // cursor went.
    struct Case {
        const char* name;
        const char* keys;
        const char* prompt_then;
        int beeps;
    };
    const std::string down_to_10 = "Enter Enter Enter Enter Enter Enter Enter Enter Down";
    const Case cases[] = {
        {"Up on the first row ends the day", "Up", date_prompt, 0},
        {"Up from the NYSE row", "Down Up", "Enter DJIA intraday high, F1 for help, or ESCape to exit.", 0},
        {"Down the first column", "Down Down Down Down", "Enter number of NYSE declining issues, F1 for help, or ESCape to exit.", 0},
        {"Down from the S&P close", down_to_10.c_str(), "Enter advancing volume in thousands, F1 for help, or ESCape to exit.", 0},
        {"PgDn", "PgDn", "Enter number of securities making new lows on NYSE, or ESCape to exit.", 0},
        {"PgUp", "PgDn PgUp", "Enter DJIA intraday high, F1 for help, or ESCape to exit.", 0},
        {"Right on the new lows stays", "PgDn End Right", "Enter number of securities making new lows on NYSE, or ESCape to exit.", 0},
        {"Left from the new lows", "PgDn Left", "Enter number of securities making new highs on NYSE, or ESCape to exit.", 0},
        {"Left on the DJIA high stays", "Left", "Enter DJIA intraday high, F1 for help, or ESCape to exit.", 0},
        {"Enter on the new lows ends the day", "PgDn Enter", date_prompt, 0},
        {"Down on the new lows ends the day", "PgDn Down", date_prompt, 0},
        {"other extended keys stay", "C-End", "Enter DJIA intraday high, F1 for help, or ESCape to exit.", 0},
        {"DJIA high below its low", "2100 Enter 2110 Enter 2105 Enter", "Enter DJIA intraday high, F1 for help, or ESCape to exit.", 1},
        {"DJIA low above its close", "2120 Enter 2110 Enter 2100 Enter", "Enter DJIA intraday low, F1 for help, or ESCape to exit.", 1},
        {"PgDn past a DJIA high below its close", "Enter Enter 99999 PgDn", "Enter DJIA intraday high, F1 for help, or ESCape to exit.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run(std::string("121925 ") + c.keys + " @snap:at Esc Esc Esc");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(message("at"), c.prompt_then);
        EXPECT_EQ(beeps_before("at"), c.beeps);
    }
}

TEST_F(DataMaintenanceTest, DisagreeingDowJonesFiguresAreNeverStored) {
    struct Case {
        const char* name;
        const char* keys;
        bool stored;
    };
    const Case cases[] = {
        // Back to the high with a beep; correcting it lets the day be stored.
        {"corrected", "2100 Enter 2110 Enter 2105 Enter 2120 Enter 2100 Enter Enter Esc", true},
        {"left with Esc", "2100 Enter 2110 Esc", false},
        {"left with Up on the first row", "2100 Enter 2110 Up", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_history();
        const RunResult r = run(std::string("121925 ") + c.keys + " @snap:after Esc");
        ASSERT_EQ(r.status, 0) << r.err;
        DayRecord want = stored_day(last_entered);
        if (c.stored) {
            want.djia_high = 2120;
            want.djia_low = 2100;
            want.djia_close = 2105;
        }
        EXPECT_EQ(stored(last_entered).record, want);
        EXPECT_EQ(message("after"), c.stored ? date_prompt : "The day was not stored: its DJIA high, low and close do not agree.");
    }
}

TEST_F(DataMaintenanceTest, ValuesBeyondTheRecordSlotAreRefused) {
    struct Case {
        const char* name;
        const char* keys;        // after the date; the first snapshot is "refused"
        const char* reason;
        int16_t advances;
        float sp_close;
    };
    const DayRecord before = stored_day(last_entered);
    const Case cases[] = {
        // 40000 fills the field and is refused; Esc brings the stored count back.
        {"count undone", "Down Down Down 40000 @snap:refused Esc @snap:undone Esc",
         "At most 32767 issues fit in KEL.HST: type a smaller number, or ESCape to undo.", before.advances, before.sp_close},
        {"count corrected", "Down Down Down 40000 @snap:refused C-D 32767 Esc",
         "At most 32767 issues fit in KEL.HST: type a smaller number, or ESCape to undo.", 32767, before.sp_close},
        {"refused again", "Down Down Down 40000 @snap:refused Enter Enter C-D 5 Esc",
         "At most 32767 issues fit in KEL.HST: type a smaller number, or ESCape to undo.", 5, before.sp_close},
        // 167772.16 is a cent past the 24-bit limit of the slot; 167772.15 fits.
        {"price corrected", "Enter Enter Enter Enter Enter Enter Enter Enter 167772.16 @snap:refused C-D 167772.15 Esc",
         "At most 167772.15 fits in KEL.HST: type a smaller value, or ESCape to undo.", before.advances, 167772.15f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_history();
        const RunResult r = run(std::string("121925 ") + c.keys + " Esc");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(message("refused"), c.reason);
        EXPECT_EQ(beeps_before("refused"), 1);
        const DayRecord got = stored(last_entered).record;
        EXPECT_EQ(got.advances, c.advances);
        EXPECT_EQ(got.sp_close, c.sp_close);
        EXPECT_EQ(got.declines, before.declines);
    }
    // Nothing of the refused value reached the file.
    write_history();
    const std::string slot = slot_bytes(last_entered);
    ASSERT_EQ(run("121925 Down Down Down 40000 Esc Esc Esc").status, 0);
    EXPECT_EQ(slot_bytes(last_entered), slot);
}

// What is typed, to the cent, is what the file holds: each price is rounded half away
// from zero on its digits, never through a single-precision real (which would store
// 2012.335 as 2012.33 and 131072.12 as 131072.13).
TEST_F(DataMaintenanceTest, TypedPricesAreStoredToTheCent) {
    struct Case {
        const char* typed;
        int32_t cents;
    };
    // The nine price fields in the order Enter visits them: DJIA, NYSE and S&P high, low, close.
    constexpr Case cases[] = {
        {"131072.12", 13107212}, {"2012.335", 201234}, {"2012.345", 201235},
        {"167772.15", 16777215}, {"0.005", 1},          {"0.015", 2},
        {"44401.265", 4440127},  {"44401.264", 4440126}, {"0.0049", 0},
    };
    std::string keys = "Enter";
    // Nine characters fill a field, which then moves on by itself.
    for (const Case& c : cases) keys += std::string(" ") + c.typed + (std::strlen(c.typed) < 9 ? " Enter" : "");
    const RunResult r = run(keys + " Esc @snap:next Esc");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(message("next"), date_prompt);
    const std::string slot = slot_bytes(end_day);
    const auto* bytes = reinterpret_cast<const uint8_t*>(slot.data());
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(cases[k].typed);
        EXPECT_EQ(slot_field(std::span(bytes, slot.size()), 8 + k), cases[k].cents);
    }
    // A stored price is shown as the file holds it.
    const RunResult again = run("Enter @snap:shown Esc Esc");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(cells(screen("shown")[7], 40, 36), "167772.15        0.01        0.02   ");
}

TEST_F(DataMaintenanceTest, TheDatePromptAndTheHistorysLastDate) {
    struct Case {
        const char* name;
        const char* keys;
        const char* shown;        // the day at (4, 12) at the snapshot "day", or "" for none
        const char* offered;      // the date the prompt offers at the snapshot "offer"
        const char* notice;       // the message line at "offer"
        int16_t last_date;        // the header's last date at the end
    };
    const Case cases[] = {
        {"Esc before any date", "@snap:offer Esc", "", "12/26/25", date_prompt, last_entered},
        // Storing a day before the end date offers the next market day, and Esc raises
        // the history's last date to it.
        {"a day before the end date", "122225 @snap:day Esc @snap:offer Esc", "12/22/25", "12/23/25", date_prompt, 16794},
        {"a Saturday is the Friday before", "122025 @snap:day Esc @snap:offer Esc", "12/19/25", "12/22/25", date_prompt, monday_after},
        {"a holiday is the day before", "122525 @snap:day Esc @snap:offer Esc", "12/24/25", "12/26/25", date_prompt, end_day},
        {"a day long stored keeps the last date", "120125 @snap:day Esc @snap:offer Esc", "12/01/25", "12/02/25", date_prompt, last_entered},
        // Refused dates never raise the last date.
        {"after the end date", "010526 @snap:offer Esc", "", "01/05/26",
         "Dates from 11/03/25 to 12/26/25 can be entered, F1 for Help, or ESCape to exit.", last_entered},
        {"the header's own date", "103125 @snap:offer Esc", "", "11/03/25",
         "Dates from 11/03/25 to 12/26/25 can be entered, F1 for Help, or ESCape to exit.", last_entered},
        {"an emptied date", "C-D Enter @snap:offer Esc", "", "12/26/25",
         "Type the date as MM/DD/YY, F1 for Help, or ESCape to exit.", last_entered},
        {"a stored day, then a refused one", "122225 Esc 010526 @snap:offer Esc", "", "01/05/26",
         "Dates from 11/03/25 to 12/26/25 can be entered, F1 for Help, or ESCape to exit.", 16794},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_history();
        const RunResult r = run(c.keys);
        ASSERT_EQ(r.status, 0) << r.err;
        if (c.shown[0] != '\0') {
            EXPECT_EQ(cells(row("day", 4), 12, 8), c.shown);
        }
        EXPECT_EQ(cells(row("offer", 4), 12, 8), c.offered);
        EXPECT_EQ(message("offer"), c.notice);
        EXPECT_EQ(stored(first_data_day).last_date, c.last_date);
    }
}

TEST_F(DataMaintenanceTest, EveryFieldHasItsHelp) {
    // F1 on the date, then on each field in turn (Enter moves on).
    std::string keys = "F1 @snap:help2 Esc 121925";
    for (int n = 3; n <= 19; ++n) keys += " F1 @snap:help" + std::to_string(n) + " Esc Enter";
    const RunResult r = run(keys + " Esc");
    ASSERT_EQ(r.status, 0) << r.err;
    const char* titles[] = {"Data Date", "DJIA Intraday High", "DJIA Intraday Low", "DJIA Close",
                            "NYSE Composite High", "NYSE Composite Low", "NYSE Composite Close", "S&P 500 High",
                            "S&P 500 Low", "S&P 500 Close", "Advancing Issues", "Advancing Volume",
                            "Declining Issues", "Declining Volume", "Unchanged Issues", "Unchanged Volume",
                            "New Highs", "New Lows"};
    for (int n = 2; n <= 19; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NE(row("help" + std::to_string(n), 5).find(std::string(" ") + titles[n - 2] + " "), std::string::npos);
        EXPECT_EQ(message("help" + std::to_string(n)), "Press any key to exit help message.");
    }
    EXPECT_EQ(stored(last_entered).record, stored_day(last_entered));   // help changes nothing
}

TEST_F(DataMaintenanceTest, AHistoryThatCannotBeOpenedShowsMessageOne) {
    struct Case {
        const char* name;
        std::string content;   // the file's bytes; "none" for no file
    };
    const Case cases[] = {
        {"no file", "none"},
        {"an empty file", ""},
        {"too short for a header", "0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(history());
        if (c.content != "none") write_file(history(), c.content);
        const RunResult r = run("@snap:missing Esc");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string page = read_file(snaps.file("missing.txt"));
        EXPECT_NE(page.find("Market History Not Found"), std::string::npos);
        EXPECT_NE(page.find("data path followed by KEL.HST"), std::string::npos);
        EXPECT_NE(page.find("kel import --data DIR FILE.csv"), std::string::npos);
        EXPECT_NE(page.find(" Data Maintenance "), std::string::npos);   // over the screen's frame, below its title
        EXPECT_EQ(events().back(), "snap exit");                       // the function ended after the key
        if (c.content != "none") {
            EXPECT_EQ(read_file(history()), c.content);   // never touched
        } else {
            EXPECT_FALSE(std::filesystem::exists(history()));   // never created
        }
    }
}

// In-process runs of the function, for the host's failing-write hook.
struct WriteFailureTest : DataMaintenanceTest {
    void SetUp() override {
        DataMaintenanceTest::SetUp();
        program().parameters.data_path = data_dir() + "\\";
        program().end_date = end_day;
    }
};

TEST_F(WriteFailureTest, AFailedWriteIsReportedAndTheDayKept) {
    const std::string slot = slot_bytes(last_entered);
    start_headless("121925 PgDn 99 Esc @snap:failed Esc", snaps.path);
    host_fail_nth_write(1);   // the day's own write
    data_maintenance();
    host_fail_nth_write(0);
    EXPECT_EQ(message("failed"), "The day was NOT stored: KEL.HST could not be written (disk full or read-only?).");
    EXPECT_EQ(beeps_before("failed"), 1);
    EXPECT_EQ(slot_bytes(last_entered), slot);
    // The header's write at the end went through: the last date rose to the offer.
    EXPECT_EQ(stored(first_data_day).last_date, monday_after);
}

TEST_F(WriteFailureTest, AFailedLastDateIsReportedBeforeTheEnd) {
    start_headless("121925 Esc Esc @snap:closing x", snaps.path);
    host_fail_nth_write(2);   // the day goes through, the header does not
    data_maintenance();
    host_fail_nth_write(0);
    EXPECT_EQ(message("closing"), "KEL.HST could not be updated with the last date entered. Press any key.");
    EXPECT_EQ(beeps_before("closing"), 1);
    EXPECT_EQ(stored(first_data_day).last_date, last_entered);
}

// The process killed at each of a session's writes in turn (the two days, then the
// header): the history opens afterwards, each day holds its old figures or the typed
// ones (those written before the kill), and no other byte changed.
TEST_F(WriteFailureTest, AKillAtAnyWriteLeavesEveryDayAsItWasOrAsTyped) {
    const std::string keys = "121925 PgDn 99 Esc 122225 PgDn 77 Esc Esc";
    const std::string original = read_file(history());
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        write_file(history(), original);
        const pid_t child = ::fork();
        if (child == 0) {
            start_headless(keys);
            host_kill_at_nth_write(n, false);
            data_maintenance();
            ::_exit(0);  // not reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        const Stored header = stored(first_data_day);
        // The header is the third write; it rises to the date offered after the second day.
        EXPECT_EQ(header.last_date, n >= 3 ? monday_after + 1 : last_entered);
        EXPECT_EQ(stored(last_entered).record.new_lows, 99);                // written first: always there
        const DayRecord monday = stored(monday_after).record;
        EXPECT_EQ(monday.new_lows, n >= 2 ? 77 : 0);
        // Only the two days' records and the header's last date may differ.
        std::string expected = original;
        const std::string after = read_file(history());
        ASSERT_GE(after.size(), expected.size());
        size_t differing = 0;
        for (size_t k = 0; k < expected.size(); ++k) differing += after[k] != expected[k];
        EXPECT_LE(differing, size_t{2 * day_record_bytes + 2});
    }
}

}  // namespace
