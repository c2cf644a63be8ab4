/*
 * Runs the timing program as a child process in a scratch directory and judges it by exit status,
 * its two output streams and the files or snapshots it leaves. The plain tests cover which
 * arguments start it and what it reports when a message file is missing or cut short. The
 * WarningTest fixture adds a parameter file with a chosen Christmas date; together with a fixed
 * value for today this provokes or avoids the holiday warning. Tests that look at the screen feed
 * a key script and read the snapshots from a second directory.
 */
#include "common/files/block_file.h"
#include "common/files/system_parameters.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

constexpr const char* refusal = "Please type DODI <CR> to Start QOR Brasquillion\n";

TEST(ModuleStartTest, OnlyTheMenuProgramsStartRuns) {
    struct Case {
        std::vector<std::string> args;
        bool refused;
    };
    const Case cases[] = {
        {{"start"}, true},
        {{"start", "4000", "0", "5", "3", "5", "1"}, true},   // lower case
        {{"S", "4000", "0"}, true},                           // fewer than seven arguments
        {{}, true},
        {{"S", "4000", "0", "9", "3", "5", "1"}, false},
        {{"Start", "4000", "anything", "x", "3", "5", "1"}, false},   // a non-numeric code runs nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0] + " with " + std::to_string(c.args.size()));
        ScratchDir dir;
        // Both message files are present in every case, so a refusal can only come from the
        // arguments and not from a file that cannot be used.
        for (const char* file : {"ZADERE1.DAZ", "QORLIB.MSG"}) std::filesystem::copy_file(bin_path(file), dir.file(file));
        // No display and no terminal: a start that shows nothing needs neither.
        const RunResult r = run_program("timing", c.args, dir.path, {});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.refused ? refusal : "");
        // The bool from is_regular_file adds 0 or 1, so the sum counts files and leaves
        // directories out. The two expected are the message files copied in above.
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path)) files += entry.is_regular_file();
        EXPECT_EQ(files, 2u);   // no file was made
    }
}

// Without its message files the module could tell its user nothing: it says so on
// standard error, in one line, before it shows anything.
TEST(ModuleStartTest, MissingOrDamagedMessageFilesAreNamed) {
    struct Case {
        const char* file;
        long size;  // -1: missing
        const char* reason;
    };
    constexpr Case cases[] = {
        {"ZADERE1.DAZ", -1, "there is no such file"},
        {"ZADERE1.DAZ", 100, "it is damaged: shorter than its index block"},
        {"QORLIB.MSG", -1, "there is no such file"},
        {"QORLIB.MSG", 0, "it is damaged: shorter than its index block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.size));
        ScratchDir dir;
        for (const char* file : {"ZADERE1.DAZ", "QORLIB.MSG"}) std::filesystem::copy_file(bin_path(file), dir.file(file));
        // The copy is intact until here, and only the file named by the case is harmed, so the
        // error must name that one and not its neighbour.
        if (c.size < 0) std::filesystem::remove(dir.file(c.file));
        else std::filesystem::resize_file(dir.file(c.file), static_cast<uintmax_t>(c.size));
        const RunResult r = run_program("timing", {"S", "17158", "0", "2", "3", "5", "1"}, dir.path,
                                        {{"QOR_DISPLAY", "headless"}});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("timing: the message file ") + c.file + " in " + dir.path + " cannot be used: " +
                             c.reason + ".\n");
        EXPECT_EQ(r.out, "");
    }
}

// SetUp supplies only the message files; a test must call write_parameters before it starts the
// program if it wants a SYSPARMS.IDX. Snapshots go to their own directory, apart from the
// program's data files.
struct WarningTest : ::testing::Test {
    ScratchDir dir, snaps;
    void SetUp() override {
        std::filesystem::copy_file(bin_path("QORLIB.MSG"), dir.file("QORLIB.MSG"));
        std::filesystem::copy_file(bin_path("ZADERE1.DAZ"), dir.file("ZADERE1.DAZ"));
    }
    void write_parameters(int christmas) {
        SystemParameters p;
        p.data_path = "C:\\QOR\\DATA";
        p.colour_scheme = colour_defaults;
        p.init_mark = init_mark_value;
        // Slot 7 is Christmas and slot 0 is New Year's Day. With the 16796 the tests pass for
        // Christmas 2025, 16438 lies 358 days earlier, on 1 January 2025. The zero slots hold no
        // date.
        p.holidays.day = {16438, 0, 0, 0, 0, 0, 0, static_cast<int16_t>(christmas), 0, 0};
        Block block{};
        encode_parameters(p, block);
        write_file(dir.file("SYSPARMS.IDX"), std::vector<uint8_t>(block.begin(), block.end()));
    }
    RunResult run(const std::string& keys) {
        // Today is pinned to the day after Christmas 2025, so the outcome does not depend on the
        // clock of the machine running the test.
        return run_program("timing", {"S", "17158", "0", "9", "3", "5", "1"}, dir.path,
                           {{"QOR_DISPLAY", "headless"}, {"QOR_KEYS", keys}, {"QOR_SNAPSHOT_DIR", snaps.path},
                            {"QOR_TODAY", "12/26/2025"}});
    }
    std::vector<std::string> rows(const std::string& name) const {
        std::vector<std::string> out;
        std::string text = read_file(snaps.file(name));
        size_t at = 0;
        // The newline ends a row and does not separate two, so "a\nb\n" gives two rows and no
        // empty third one. That is why a full screen counts exactly 25.
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            out.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
};

TEST_F(WarningTest, OutdatedHolidaysShowTheWarningUntilAKey) {
    write_parameters(16796);   // Christmas 2025 was yesterday
    // The script takes a snapshot while the warning is up and only then presses Y; the other order
    // would photograph the screen after the window had closed. The exit snapshot read below is not
    // asked for in the script.
    const RunResult r = run("@snap:warning Y");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> text = rows("warning.txt"), attr = rows("warning.attr");
    ASSERT_EQ(text.size(), 25u);
    // The window of message 1's index entry: rows 4 to 18, columns 8 to 71, double frame.
    const auto bars = [](int n) {
        // The bar character takes several bytes in UTF-8, so the string constructor that repeats a
        // single char cannot build it.
        std::string s;
        for (int k = 0; k < n; ++k) s += "═";
        return s;
    };
    // The title with its two spaces is 27 wide, so 17 + 27 + 18 and the two corners make 64
    // columns, from 8 to 71. Eight blanks on either side fill the 80.
    EXPECT_EQ(text[4], std::string(8, ' ') + "╔" + bars(17) + " Holiday Table Out of Date " + bars(18) + "╗" +
                           std::string(8, ' '));
    EXPECT_NE(text[5].find("║ The exchange holiday table in SYSPARMS.IDX is out of date:"), std::string::npos);
    EXPECT_EQ(text[18].substr(0, 8), std::string(8, ' '));
    EXPECT_NE(text[24].find("Press any key to exit help message."), std::string::npos);
    // An attribute row spends three characters on a cell, two hex digits and a space, so column 8
    // starts at character 24.
    EXPECT_EQ(attr[4].substr(8 * 3, 2), "4F");    // help frame colours, white on red
    EXPECT_EQ(attr[5].substr(10 * 3, 2), "0E");   // help text colours, yellow on black
    EXPECT_EQ(attr[24].substr(0, 2), "4E");       // help prompt colours
    EXPECT_EQ(attr[0].substr(0, 2), "07");        // the cleared screen
    // After the key the screen is as the window found it: blank, in the screen colours.
    const std::vector<std::string> after = rows("exit.txt"), after_attr = rows("exit.attr");
    ASSERT_EQ(after.size(), 25u);
    for (size_t k = 0; k < 25; ++k) {
        EXPECT_EQ(after[k], std::string(80, ' ')) << k;
        EXPECT_EQ(after_attr[k].find_first_not_of("07 "), std::string::npos) << k;
    }
}

TEST_F(WarningTest, CurrentHolidaysStartWithoutAScreen) {
    write_parameters(16796);
    // Called directly and not through run, which would supply a display. Together with the next
    // test this fixes the boundary: Christmas itself still counts as current, the day after does
    // not.
    const RunResult r = run_program("timing", {"S", "17158", "0", "9", "3", "5", "1"}, dir.path, {{"QOR_TODAY", "12/25/2025"}});
    EXPECT_EQ(r.status, 0) << r.err;   // Christmas today: no warning, and no display needed
    EXPECT_EQ(r.err, "");
}

TEST_F(WarningTest, AWarningWithoutADisplayIsRefusedInOneLine) {
    write_parameters(16796);
    const RunResult r = run_program("timing", {"S", "17158", "0", "9", "3", "5", "1"}, dir.path, {{"QOR_TODAY", "12/26/2025"}});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("QOR_DISPLAY=headless"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

TEST_F(WarningTest, ScriptRunningOutEndsWithStatusThree) {
    write_parameters(16796);
    // With no keys scripted, nothing can answer the warning. The end snapshot shows that the
    // window was still open when the script ran out.
    const RunResult r = run("");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(read_file(snaps.file("end.txt")).find("Holiday Table Out of Date"), std::string::npos);
    EXPECT_EQ(read_file(snaps.file("events.log")), "snap end\n");
}

TEST_F(WarningTest, DamagedParameterFilesStartAsTheirBytesSay) {
    struct Case {
        size_t length;
        bool warns;
    };
    // An empty file gives no parameters at all; a file too short to hold the holidays
    // has no New Year's Day, so the warning shows and one key answers it.
    constexpr Case cases[] = {{0, false}, {1, true}, {100, true}, {211, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Each pass needs a whole file again, because the one before cut it. The bytes kept are
        // therefore always a valid beginning, and only the length differs.
        write_parameters(16796);
        const std::string full = read_file(dir.file("SYSPARMS.IDX"));
        write_file(dir.file("SYSPARMS.IDX"), full.substr(0, c.length));
        // The cases share one snapshot directory. Without this, a run that logs nothing would be
        // judged by the log of the run before it.
        std::filesystem::remove(snaps.file("events.log"));
        const RunResult r = run("@snap:warning x");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        if (c.warns) {
            EXPECT_NE(read_file(snaps.file("warning.txt")).find("Holiday Table Out of Date"), std::string::npos);
            EXPECT_EQ(read_file(snaps.file("events.log")), "snap warning\nsnap exit\n");
        } else {
            EXPECT_EQ(read_file(snaps.file("events.log")), "");  // the display was never needed
        }
    }
}

}  // namespace
