// The command line of the four programs of the system: --help and --version answer on
// standard output with status 0 and start nothing (no display, no installation folder,
// no file), and a wrong start keeps its refusal and points to the launcher.
#include "common/command_line.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputAndStartNothing) {
    struct Case {
        const char* program;
        const char* option;
        const char* expected;  // the start of standard output
    };
    const Case cases[] = {
        {"launcher", "--version", "launcher 1.0\n"},
        {"menu", "--version", "menu 1.0\n"},
        {"timing", "--version", "timing 1.0\n"},
        {"setup", "--version", "setup 1.0\n"},
        {"launcher", "--help", "launcher: starts the QOR market timing advisor."},
        {"menu", "--help", "menu: the menu of the QOR market timing advisor."},
        {"timing", "--help", "timing: the market-timing module of the QOR market timing advisor."},
        {"setup", "--help", "setup: the set-up program of the QOR market timing advisor."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.option);
        ScratchDir here, home;
        // Neither standard input nor output is a terminal: a program that opened its
        // display would fail here.
        const RunResult r = run_program(c.program, {c.option}, here.path,
                                        {{"HOME", home.path}, {"XDG_DATA_HOME", home.path}});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(c.expected, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
        if (std::string(c.option) == "--help") {
            // How it is started, and where the guide is.
            EXPECT_NE(r.out.find("launcher"), std::string::npos);
            EXPECT_NE(r.out.find("The guide to the system: " + readme_path()), std::string::npos) << r.out;
            EXPECT_TRUE(std::filesystem::is_regular_file(readme_path())) << readme_path();
            for (const std::string& line : lines_of(r.out)) EXPECT_LE(line.size(), 80u) << line;  // a terminal's width
        }
        EXPECT_TRUE(std::filesystem::is_empty(here.path));
        EXPECT_TRUE(std::filesystem::is_empty(home.path));
    }
}

TEST(CommandLine, AWrongStartKeepsItsRefusalAndPointsToTheLauncher) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* refusal;
        int status;
    };
    const Case cases[] = {
        {"timing", {}, "Please type DODI <CR> to Start QOR Brasquillion\n", 0},
        {"timing", {"start", "0", "0", "5", "3", "5", "1"}, "Please type DODI <CR> to Start QOR Brasquillion\n", 0},
        {"setup", {"-h"}, "Please type DODI <CR> to Start QOR Brasquillion\n", 0},
        {"menu", {"G", "-1", "3", "5", "1", "1"}, "The menu is started by the launcher: run launcher.\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        ScratchDir here;
        const RunResult r = run_program(c.program, c.args, here.path, {});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.refusal);
        EXPECT_EQ(r.err, std::string(start_hint) + "\n");
        EXPECT_TRUE(std::filesystem::is_empty(here.path));
    }
}

}  // namespace
