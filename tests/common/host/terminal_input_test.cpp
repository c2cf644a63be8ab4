// What the terminal sends that is no key: a byte no character begins with, or a
// character cut short, costs that byte and nothing else.  The real programs on a
// pseudo-terminal (the keys must arrive exactly as these bytes): the parameter screen
// and data maintenance go on after each, the key behind the byte acts, and what was
// typed is saved.  Only the end of the terminal's input is a hang-up.
#include "common/files/history_file.h"
#include "common/files/system_parameters.h"
#include "common/program_settings.h"
#include "tests/common/files/history_fixture.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* today_text = "12/22/2026";

// Three strays, each followed by a key that must still act: a Latin-1 é, then Backspace
// or Up; a UTF-8 lead byte alone, then F1.
constexpr char e_acute_then_backspace[] = "\xE9\x7F";
constexpr char e_acute_then_up[] = "\xE9\033[A";
constexpr char lead_byte_then_f1[] = "\xC3\033OP";

struct Installation {
    ScratchDir dir;
    std::string today;
    std::map<std::string, std::string> env{{"QOR_TODAY", today_text}};
    Installation() {
        std::string why;
        EXPECT_TRUE(make_demo_installation(dir.path, "2026-06-01", "2026-12-21", today_text, &why)) << why;
        today = run_program("demo_install", {"--today"}, dir.path, env).out;
        while (!today.empty() && today.back() == '\n') today.pop_back();
    }
    SystemParameters parameters() const {
        const std::string bytes = read_file(dir.file("SYSPARMS.IDX"));
        Block block{};
        std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
        return decode_parameters(block);
    }
};

// Waits until the program reads keys, first answering the outdated-holidays notice when
// it is there.
bool ready_for_keys(PtyTerminal& pty) {
    if (!pty.wait_until_reading()) return false;
    if (pty.out().find("Press any key") == std::string::npos) return true;
    pty.type(" ");
    return pty.wait_until_reading();
}

// Types keys and waits until they are all read and the program waits for more: each
// field of a form drops the keys typed before it starts, as the PC's did.
bool keys(PtyTerminal& pty, const std::string& bytes) {
    pty.type(bytes);
    return pty.wait_until_reading();
}

bool help_shown_since(const PtyTerminal& pty, size_t from) {
    const std::string after = pty.out().substr(from);
    return after.find("exit help message") != std::string::npos || after.find("next page") != std::string::npos;
}

TEST(TerminalInputTest, TheParameterScreenGoesOnPastStrayBytes) {
    Installation inst;
    const SystemParameters before = inst.parameters();
    PtyTerminal pty({}, inst.dir.path, {bin_path("setup"), "S", inst.today, "1", "1", "3", "5", "1"}, inst.env);
    ASSERT_TRUE(ready_for_keys(pty)) << pty.out();
    // On the data path: a Z typed at its end, and the Backspace behind the stray takes
    // it away again (else the path with a Z would be refused at the end).
    ASSERT_TRUE(keys(pty, "\033OFZ"));
    ASSERT_TRUE(keys(pty, e_acute_then_backspace)) << "the program ended";
    // F1 behind a lead byte shows the field's help; Esc closes it.
    const size_t before_help = pty.out().size();
    ASSERT_TRUE(keys(pty, lead_byte_then_f1)) << "the program ended";
    EXPECT_TRUE(help_shown_since(pty, before_help));
    ASSERT_TRUE(keys(pty, "\033"));
    // Up on the data path ends the screen, which saves.
    pty.type(e_acute_then_up);
    EXPECT_EQ(pty.wait_exit(), 0);
    const SystemParameters after = inst.parameters();
    EXPECT_EQ(after.data_path, before.data_path);
    EXPECT_EQ(after.graphics_board, before.graphics_board);
}

TEST(TerminalInputTest, DataMaintenanceGoesOnPastStrayBytesAndStoresTheDay) {
    Installation inst;
    PtyTerminal pty({}, inst.dir.path, {bin_path("timing"), "S", inst.today, "0", "2", "3", "5", "1"}, inst.env);
    ASSERT_TRUE(ready_for_keys(pty)) << pty.out();
    ASSERT_TRUE(keys(pty, "\r"));  // the date offered: today
    // DJIA high: 482500, the stray, and Backspace: 48250.
    ASSERT_TRUE(keys(pty, std::string("482500") + e_acute_then_backspace + "\r")) << "the program ended";
    ASSERT_TRUE(keys(pty, "48010.5\r"));
    ASSERT_TRUE(keys(pty, "48120.33\r"));
    // Up behind a stray on the NYSE high: back to the DJIA high, and on with Enter.
    ASSERT_TRUE(keys(pty, e_acute_then_up)) << "the program ended";
    for (int field = 0; field < 3; ++field) ASSERT_TRUE(keys(pty, "\r"));
    const size_t before_help = pty.out().size();
    ASSERT_TRUE(keys(pty, lead_byte_then_f1)) << "the program ended";
    EXPECT_TRUE(help_shown_since(pty, before_help));
    ASSERT_TRUE(keys(pty, " "));  // leaves the help
    // Enter through the other fields; on the new lows it stores the day.
    for (int field = 3; field <= 16; ++field) ASSERT_TRUE(keys(pty, "\r")) << "field " << field;
    pty.type("\033");
    EXPECT_EQ(pty.wait_exit(), 0);

    program() = ProgramState{};
    program().parameters = inst.parameters();
    program().parameters.data_path = inst.dir.file("QOR/DATA") + "\\";
    int16_t first = 0, last = 0, count = 0;
    const int h = open_history(&first, &last, &count);
    ASSERT_GE(h, 0);
    DayRecord day;
    const auto end = static_cast<int16_t>(std::stoi(inst.today));
    EXPECT_EQ(read_day(h, first, end, 0, &day, &count), 0);
    EXPECT_EQ(close_history(h, last, last), 0);
    EXPECT_EQ(last, end) << "the day was stored and the last date raised";
    EXPECT_EQ(day.djia_high, hundredths(48250.0));
    EXPECT_EQ(day.djia_low, hundredths(48010.5));
    EXPECT_EQ(day.djia_close, hundredths(48120.33));
    program() = ProgramState{};
}

// A hang-up still ends the program, as SIGHUP does, whether the signal comes or (under
// nohup) only the end of the terminal's input.
TEST(TerminalInputTest, AHangUpStillEndsTheProgram) {
    Installation inst;
    for (const bool nohup : {false, true}) {
        SCOPED_TRACE(nohup ? "SIGHUP ignored: the end of the input" : "SIGHUP");
        TerminalPlay play;
        play.ignore_hang_up = nohup;
        PtyTerminal pty(play, inst.dir.path, {bin_path("setup"), "S", inst.today, "1", "1", "3", "5", "1"}, inst.env);
        ASSERT_TRUE(ready_for_keys(pty));
        pty.hang_up();
        EXPECT_EQ(pty.wait_exit(), nohup ? 129 : 128 + SIGHUP);
    }
}

}  // namespace
