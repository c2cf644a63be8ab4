// The tools at the edges of the file system: a link loop, a working folder that may not be
// searched, a folder where a file should be.  Each ends with status 1 and one line that
// names the file, never with an abort (status 134).  The unsearchable folder needs a user
// whom permissions stop: the tools then run as nobody.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

bool as_root() { return ::geteuid() == 0; }

struct Case {
    const char* id;
    const char* program;
    std::vector<std::string> args;
    const char* where;  // the working folder, under the scratch folder
    const char* named;  // what the line must name
    bool unsearchable = false;  // the working folder may not be searched
};

TEST(EdgeFailuresTest, LinkLoopsUnsearchableFoldersAndFoldersInPlaceOfFilesEndWithOneLine) {
    ScratchDir dir;
    const auto at = [&](const std::string& name) { return dir.file(name); };
    ASSERT_EQ(run_program("kel", {"demo", "--data", at("data"), "--from", "2024-01-02", "--to", "2025-06-30"}, dir.path, {})
                  .status,
              0);
    fs::create_directories(at("loop"));
    fs::create_symlink("SYSPARMS.IDX", at("loop/SYSPARMS.IDX"));   // a link to itself
    fs::create_directories(at("folder/KEL.HST"));
    fs::create_directories(at("looped"));
    fs::create_symlink("KEL.HST", at("looped/KEL.HST"));
    fs::create_symlink("data-loop", at("data-loop"));
    fs::create_directories(at("streams/a-folder.prn"));
    fs::create_directories(at("streams/a-folder.pdf"));
    write_file(at("streams/page.prn"), "hello\r\n\f");
    fs::create_symlink("loop.prn", at("streams/loop.prn"));
    fs::create_directories(at("closed"));
    write_file(at("day.csv"), "date\n");
    const std::string data = at("data");
    const Case cases[] = {
        {"analyse, SYSPARMS.IDX a link loop", "kel", {"analyse", "--data", data, "--end", "2025-06-30"}, "loop", "SYSPARMS.IDX"},
        {"rate, SYSPARMS.IDX a link loop", "kel", {"rate", "--data", data}, "loop", "SYSPARMS.IDX"},
        {"backtest, SYSPARMS.IDX a link loop", "kel", {"backtest", "--data", data}, "loop", "SYSPARMS.IDX"},
        {"tomorrow, SYSPARMS.IDX a link loop", "kel", {"tomorrow", "--data", data}, "loop", "SYSPARMS.IDX"},
        {"check, SYSPARMS.IDX a link loop", "kel", {"check", "--data", data}, "loop", "SYSPARMS.IDX"},
        {"analyse in a folder that may not be searched", "kel", {"analyse", "--data", data, "--end", "2025-06-30"},
         "closed", "SYSPARMS.IDX", true},
        {"rate in a folder that may not be searched", "kel", {"rate", "--data", data}, "closed", "SYSPARMS.IDX", true},
        {"backtest in a folder that may not be searched", "kel", {"backtest", "--data", data}, "closed", "SYSPARMS.IDX",
         true},
        {"prnview in a folder that may not be searched", "prnview", {"x.prn"}, "closed", "x.prn", true},
        {"export, a folder in KEL.HST's place", "kel", {"export", "--data", at("folder")}, ".", "KEL.HST"},
        {"import, a folder in KEL.HST's place", "kel", {"import", "--data", at("folder"), at("day.csv")}, ".", "KEL.HST"},
        {"analyse, a folder in KEL.HST's place", "kel", {"analyse", "--data", at("folder"), "--end", "2025-06-30"}, ".",
         "KEL.HST"},
        {"export, KEL.HST a link loop", "kel", {"export", "--data", at("looped")}, ".", "KEL.HST"},
        {"demo, KEL.HST a link loop", "kel", {"demo", "--data", at("looped"), "--from", "2025-01-02", "--to", "2025-01-31", "--replace"},
         ".", "KEL.HST"},
        {"export, the data folder a link loop", "kel", {"export", "--data", at("data-loop")}, ".", "data-loop"},
        {"analyse, --sysparms a folder", "kel", {"analyse", "--data", data, "--end", "2025-06-30", "--sysparms", at("closed")},
         ".", "closed"},
        {"prnview on a folder", "prnview", {at("streams/a-folder.prn")}, ".", "a-folder.prn"},
        {"prnview on a link loop", "prnview", {at("streams/loop.prn")}, ".", "loop.prn"},
        {"prnview into a folder", "prnview", {at("streams/page.prn"), "-o", at("streams/a-folder.pdf")}, ".", "a-folder.pdf"},
    };
    const bool other_user = as_root() && ::access("/usr/bin/setpriv", X_OK) == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.unsearchable && as_root() && !other_user) {
            std::printf("[ SKIPPED  ] %s: running as root, and no setpriv to run as another user\n", c.id);
            continue;
        }
        const std::string where = c.where == std::string(".") ? dir.path : at(c.where);
        RunResult r;
        if (c.unsearchable) {
            // Its owner's, without the right to search it: the tool, started in it, cannot
            // look into it.  Root is not stopped by that, so the tool runs as nobody then;
            // another user takes the right away once in the folder.
            std::vector<std::string> args = c.args;
            if (as_root()) {
                ASSERT_EQ(::chown(where.c_str(), 65534, 65534), 0);
                ASSERT_EQ(::chmod(where.c_str(), 0600), 0);
                ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
                args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", bin_path(c.program)});
                r = run_command("/usr/bin/setpriv", args, where, {});
            } else {
                std::string command = "chmod 0600 . && exec '" + bin_path(c.program) + "'";
                for (const std::string& a : args) command += " '" + a + "'";
                r = run_command("/bin/sh", {"-c", command}, where, {});
            }
            ::chmod(where.c_str(), 0755);
        } else {
            r = run_program(c.program, c.args, where, {});
        }
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
}

// Threads the system refuses (a limit on the user's processes) leave the work to those
// that started: backtest and tomorrow give what one worker gives, never an abort.  The
// limit does not hold for root, so the tools run as nobody then.
TEST(EdgeFailuresTest, WorkersTheSystemRefusesLeaveTheWorkToTheOthers) {
    if (as_root() && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root, and no setpriv";
    if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no prlimit to limit the processes";
    ScratchDir dir;
    ASSERT_EQ(run_program("kel", {"demo", "--data", dir.file("data"), "--from", "2024-01-02", "--to", "2025-06-30"},
                          dir.path, {})
                  .status,
              0);
    ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
    const std::vector<std::vector<std::string>> commands = {
        {"backtest", "--data", dir.file("data"), "--from", "2025-05-01"},
        {"tomorrow", "--data", dir.file("data")},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        std::vector<std::string> one = command;
        one.insert(one.end(), {"--jobs", "1"});
        const RunResult alone = run_program("kel", one, dir.path, {});
        ASSERT_EQ(alone.status, 0) << alone.err;
        std::vector<std::string> args = {"--nproc=4"};
        if (as_root()) args.insert(args.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        args.push_back(bin_path("kel"));
        args.insert(args.end(), command.begin(), command.end());
        args.insert(args.end(), {"--jobs", "64"});
        const RunResult limited = run_command("/usr/bin/prlimit", args, dir.path, {});
        EXPECT_EQ(limited.status, 0) << limited.err;
        EXPECT_EQ(limited.out, alone.out);
    }
}

}  // namespace
