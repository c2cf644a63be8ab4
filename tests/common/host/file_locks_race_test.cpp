// Two writers of one file at once, as two real programs: data maintenance and the set-up
// screens on a real terminal (tmux), holding their screens while kel or a second set-up
// comes; kel import held between its read of the history and its write by reading its
// days from a pipe the test feeds.  Every update is kept, or the second writer is refused
// with its message and nothing written.
#include "common/host/file_locks.h"

#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/program_settings.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

const char* const csv_header =
    "date,advances,declines,unchanged,new_highs,new_lows,adv_volume,dec_volume,unch_volume,djia_high,djia_low,"
    "djia_close,nyse_high,nyse_low,nyse_close,sp_high,sp_low,sp_close\n";

std::string csv_day(const char* date) {
    return std::string(csv_header) + date + ",800,700,300,40,20,90000,80000,20000,2810,2760,2800,190,185,188,360,355,358\n";
}

// Waits (up to 20 s) until test() holds.
bool eventually(const std::function<bool()>& test) {
    for (int tries = 0; tries < 400; ++tries) {
        if (test()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

constexpr const char* today_text = "12/22/2026";  // a Tuesday
constexpr int16_t today = 17158;

// A demo installation with a history up to 12/18/2026 and this year's holidays.
struct FileLocksRaceTest : ::testing::Test {
    ScratchDir dir;
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        std::string why;
        ASSERT_TRUE(make_demo_installation(dir.path, "2026-06-01", "2026-12-18", today_text, &why)) << why;
        ASSERT_EQ(run_program("demo_install", {dir.path, "--holidays-of", "2026"}, dir.path, {{"QOR_TODAY", today_text}})
                      .status,
                  0);
    }
    std::string history() const { return dir.file("QOR/DATA/KEL.HST"); }
    RunResult kel(const std::vector<std::string>& args) const { return run_program("kel", args, dir.path, {}); }
    StartedProgram import_in_background(const std::string& csv) const {
        return StartedProgram(bin_path("kel"), {"import", "--data", "QOR/DATA", csv}, dir.path, {});
    }
    // The history's row of a day as kel export gives it ("" when the day holds no data).
    std::string stored(const char* date) const {
        for (const std::string& line : lines_of(kel({"export", "--data", "QOR/DATA", "--from", date, "--to", date}).out))
            if (line.rfind(date, 0) == 0) return line;
        return "";
    }
    bool start_data_maintenance(TmuxSession& tmux) const {
        return tmux.start(dir.path, bin_path("timing"), {"S", std::to_string(today), "0", "2", "3", "5", "1"},
                          {{"QOR_TODAY", today_text}});
    }
    // Stores the end date's day with 99 new lows, and leaves.
    static void store_a_day_and_leave(TmuxSession& tmux) {
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for_text("Enter DJIA intraday high"));
        tmux.keys("NPage");
        tmux.type("99");
        tmux.keys("Escape");
        ASSERT_TRUE(tmux.wait_for_text("Enter data date"));
        tmux.keys("Escape");
    }
    // A pipe in a file's place: kel reads its days from it once the test feeds it.
    std::string fifo(const char* name) const {
        const std::string path = dir.file(name);
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    static void feed(const std::string& path, const std::string& text) {
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    }
    bool held_by(FileWriter writer, LockHolder* holder) const {
        return host_lock_holder(history().c_str(), holder) && holder->writer == writer;
    }
};

// kel import while data maintenance holds its screen: the import is refused at once, says
// who holds the history and writes nothing; the day data maintenance stores afterwards is
// kept, and the import, run again, keeps its day too.
TEST_F(FileLocksRaceTest, AnImportWhileDataMaintenanceIsOpenIsRefused) {
    TmuxSession tmux;
    ASSERT_TRUE(start_data_maintenance(tmux));
    ASSERT_TRUE(tmux.wait_for_text("Enter data date"));
    LockHolder holder;
    ASSERT_TRUE(held_by(FileWriter::data_maintenance, &holder));
    const std::string before = read_file(history());
    write_file(dir.file("day.csv"), csv_day("2026-12-21"));
    const RunResult refused = kel({"import", "--data", "QOR/DATA", "day.csv"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "kel import: The market history is open for writing by another program (data maintenance, "
                           "process " + std::to_string(holder.pid) + "); try again when it has ended.\n");
    EXPECT_EQ(read_file(history()), before) << "nothing written";

    store_a_day_and_leave(tmux);
    EXPECT_EQ(tmux.wait_exit(), 0);
    EXPECT_NE(stored("2026-12-22").find(",99,"), std::string::npos) << stored("2026-12-22");
    ASSERT_EQ(kel({"import", "--data", "QOR/DATA", "day.csv"}).status, 0);
    EXPECT_NE(stored("2026-12-21"), "");
    EXPECT_NE(stored("2026-12-22").find(",99,"), std::string::npos) << "the day stored is still there";
}

// Data maintenance started while kel import is between its read and its write: the screen
// says whom it waits for, takes the history once the import has written it, and the day
// it stores goes into the new file: both days are kept.
TEST_F(FileLocksRaceTest, DataMaintenanceWaitsForAnImportUnderWay) {
    const std::string pipe = fifo("days.csv");
    StartedProgram import = import_in_background(pipe);
    LockHolder holder;
    ASSERT_TRUE(eventually([&] { return held_by(FileWriter::kel_import, &holder); }));
    EXPECT_EQ(holder.pid, import.pid());
    TmuxSession tmux;
    ASSERT_TRUE(start_data_maintenance(tmux));
    ASSERT_TRUE(tmux.wait_for_text("Waiting for kel import (process " + std::to_string(import.pid()) +
                                   ") to finish writing the market history."));
    feed(pipe, csv_day("2026-12-21"));
    const RunResult imported = import.finish();
    EXPECT_EQ(imported.status, 0) << imported.err;
    ASSERT_TRUE(tmux.wait_for_text("Enter data date"));
    store_a_day_and_leave(tmux);
    EXPECT_EQ(tmux.wait_exit(), 0);
    EXPECT_NE(stored("2026-12-21"), "") << "the import's day";
    EXPECT_NE(stored("2026-12-22").find(",99,"), std::string::npos) << "data maintenance's day";
}

// Two imports at once: the second waits for the first, saying so, then reads the history
// the first wrote, and both days are kept.
TEST_F(FileLocksRaceTest, ASecondImportWaitsForTheFirst) {
    const std::string pipe = fifo("first.csv");
    StartedProgram first = import_in_background(pipe);
    LockHolder holder;
    ASSERT_TRUE(eventually([&] { return held_by(FileWriter::kel_import, &holder); }));
    write_file(dir.file("second.csv"), csv_day("2026-12-22"));
    StartedProgram second = import_in_background("second.csv");
    const std::string waiting = "kel import: Waiting for kel import (process " + std::to_string(first.pid()) +
                                ") to finish writing the market history.\n";
    ASSERT_TRUE(eventually([&] { return second.err_so_far() == waiting; })) << second.err_so_far();
    feed(pipe, csv_day("2026-12-21"));
    EXPECT_EQ(first.finish().status, 0);
    const RunResult after = second.finish();
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_NE(stored("2026-12-21"), "");
    EXPECT_NE(stored("2026-12-22"), "");
}

// Two holiday screens at once: the second is refused before it shows anything, says who
// holds the parameters and writes nothing; the first one's holidays are saved.
TEST_F(FileLocksRaceTest, ASecondSetUpScreenIsRefused) {
    const std::string parameters = dir.file("SYSPARMS.IDX");
    TmuxSession tmux;
    ASSERT_TRUE(tmux.start(dir.path, bin_path("setup"), {"S", "0", "1", "2", "3", "5", "1"}, {{"QOR_TODAY", today_text}}));
    ASSERT_TRUE(tmux.wait_for_text("Holiday Designation"));
    LockHolder holder;
    ASSERT_TRUE(host_lock_holder(parameters.c_str(), &holder));
    EXPECT_EQ(holder.writer, FileWriter::holiday_screen);
    const std::string before = read_file(parameters);

    ScratchDir snaps;
    const RunResult second = run_program("setup", {"S", "0", "1", "2", "3", "5", "1"}, dir.path,
                                         {{"QOR_DISPLAY", "headless"}, {"QOR_KEYS", "@snap:refused x"},
                                          {"QOR_SNAPSHOT_DIR", snaps.path}, {"QOR_TODAY", today_text}});
    EXPECT_EQ(second.status, 0) << second.err;
    const std::vector<std::string> screen = lines_of(read_file(snaps.file("refused.txt")));
    ASSERT_EQ(screen.size(), 25u);
    const auto trimmed = [](std::string s) {
        s.erase(0, s.find_first_not_of(' '));
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    };
    EXPECT_EQ(trimmed(screen[23]) + " " + trimmed(screen[24]),
              "The system parameters are open for writing by another program (set-up's holiday screen, process " +
                  std::to_string(holder.pid) + "); try again when it has ended.");
    EXPECT_EQ(read_file(parameters), before) << "nothing written";

    tmux.keys("NPage");
    tmux.type("070426");  // a full second Other ends the screen, which saves
    EXPECT_EQ(tmux.wait_exit(), 0);
    const std::string after = read_file(parameters);
    ASSERT_EQ(after.size(), 512u);
    EXPECT_EQ(static_cast<int16_t>(static_cast<uint8_t>(after[230]) | static_cast<uint8_t>(after[231]) << 8),
              date_to_day("07/04/26"));
}

}  // namespace
