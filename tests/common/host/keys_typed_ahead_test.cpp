// Keys typed ahead, as a paste or a terminal over ssh and tmux delivers them: several in
// one read.  The text forms keep them all, each acting in turn, through the real
// terminal backend on a pseudo-terminal; the chart's flush before each key drops only
// what comes before a key that opens an input.
#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/host/host.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct TypedAheadTest : ::testing::Test {
    ScratchDir inst;
    void SetUp() override {
        for (const char* f : {"ZADERE1.DAZ", "KEL.MSG", "QORLIB.MSG"})
            std::filesystem::copy_file(bin_path(f), inst.file(f));
        ASSERT_EQ(run_program("demo_install", {inst.path, "--holidays-of", "2026"}, inst.path,
                              {{"QOR_TODAY", "12/22/2026"}}).status, 0);
    }
    SystemParameters saved() const {
        const std::string bytes = read_file(inst.file("SYSPARMS.IDX"));
        Block block{};
        std::copy(bytes.begin(), bytes.begin() + static_cast<long>(std::min<size_t>(bytes.size(), block.size())),
                  block.begin());
        return decode_parameters(block);
    }
    // setup's job on a terminal of the test's own: once its screen is drawn, all the
    // keys in one write; then it is left to end by itself.
    int run_setup(char job, const std::string& screen_text, const std::string& keys) const {
        PtyTerminal pty(TerminalPlay{}, inst.path, {bin_path("setup"), "S", "17158", "1", std::string(1, job), "3", "5", "1"},
                {{"QOR_TODAY", "12/22/2026"}});
        if (!pty.started()) return -1;
        const bool shown = pty.wait_for([&](const std::string& o) { return o.find(screen_text) != std::string::npos; });
        EXPECT_TRUE(shown) << pty.out();
        pty.wait_for([](const std::string&) { return false; }, 300);  // the whole screen is there
        pty.type(keys);
        return pty.wait_exit();
    }
};

// Ten dates pasted at once fill the ten holiday fields in turn; the tenth, filled, ends
// the screen, which saves them.
TEST_F(TypedAheadTest, APastedRunOfDatesFillsTheTenHolidayFields) {
    const char* dates[] = {"01/01/27", "01/18/27", "03/26/27", "05/31/27", "07/05/27",
                           "09/06/27", "11/25/27", "12/24/27", "01/04/27", "01/05/27"};
    std::string paste;
    for (const char* d : dates) paste += std::string(d, 2) + std::string(d + 3, 2) + std::string(d + 6, 2);
    ASSERT_EQ(run_setup('2', "Holiday Designation", paste), 0);
    const SystemParameters p = saved();
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(dates[k]);
        EXPECT_EQ(p.holidays.day[static_cast<size_t>(k)], date_to_day(dates[k]));
    }
}

// Three Downs in one write move three fields: from the data path to the communications
// port, where the typed port fills the field; Esc ends the screen, which saves.
TEST_F(TypedAheadTest, ThreeDownsInOneWriteMoveThreeFields) {
    ASSERT_EQ(run_setup('1', "System Parameters", "\033[B\033[B\033[BCOM2\033"), 0);
    const SystemParameters p = saved();
    EXPECT_EQ(p.com_port, "COM2");
    EXPECT_EQ(p.graphics_board, "VGA");
    EXPECT_EQ(p.printer_code, "OTH");
}

bool opens_date(KeyEvent k) { return k.extended == 0 && k.code == 'D'; }

// The chart's flush: keys typed ahead go, up to the first that opens an input, which
// stays with every key after it.
TEST(FlushKeysUntil, DropsTheKeysBeforeAnInputAndKeepsTheInputsOwn) {
    struct Case {
        const char* id;
        std::string typed;  // ordinary keys, '>' standing for Right (extended 77)
        std::string kept;
    };
    const Case cases[] = {
        {"a held key", ">>>>", ""},
        {"a date typed after the key that opens it", ">>D010526", "D010526"},
        {"only the first opening counts", "1D0D", "D0D"},
        {"nothing typed", "", ""},
    };
    start_headless("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        for (char ch : c.typed)
            host_type_ahead(ch == '>' ? KeyEvent{77, 1} : KeyEvent{static_cast<uint16_t>(ch), 0});
        host_flush_keys_until(opens_date);
        std::string kept;
        while (host_key_waiting() == 1) kept += static_cast<char>(host_read_key().code);
        EXPECT_EQ(kept, c.kept);
    }
    host_reset_for_tests();
}

}  // namespace
