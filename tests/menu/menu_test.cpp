// The menu program: the argument lists it starts timing and setup with, and one key
// script that walks from the menu into every function and back.
#include "menu/menu_main.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

std::vector<std::string> exec_lines(const std::string& dir) {
    std::istringstream in(read_file(dir + "/events.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("exec ", 0) == 0) lines.push_back(line);
    return lines;
}

TEST(MenuProgram, PassesTheHandedOverDisplayFactsOn) {
    struct Case {
        const char* id;
        std::vector<const char*> args;
        bool accepted;
        int text_mode, board, colour;
    };
    const Case cases[] = {
        {"colour VGA", {"Cmenu", "F", "-1", "3", "5", "1", "1"}, true, 3, 5, 1},
        {"monochrome EGA", {"Cmenu", "F", "-1", "7", "3", "0", "1"}, true, 7, 3, 0},
        {"CGA in mode 2", {"Cmenu", "F", "-1", "2", "2", "0", "1"}, true, 2, 2, 0},
        {"MDA: no graphics board", {"Cmenu", "F", "-1", "7", "0", "0", "1"}, true, 7, 0, 0},
        {"no display memory", {"Cmenu", "F", "-1", "3", "-1", "0", "1"}, true, 3, 0, 0},
        {"a logo in mode 16 gives the colour text mode", {"Cmenu", "F", "16", "16", "5", "1", "1"}, true, 3, 5, 1},
        {"a logo on a Hercules card gives mode 7", {"Cmenu", "F", "20", "20", "1", "0", "1"}, true, 7, 1, 0},
        {"not the hand-over", {"Cmenu", "G", "-1", "3", "5", "1", "1"}, false, 0, 0, 0},
        {"too few arguments", {"Cmenu", "F", "-1", "3"}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MenuStart s;
        ASSERT_EQ(menu_start_of(static_cast<int>(c.args.size()), c.args.data(), &s), c.accepted);
        if (!c.accepted) continue;
        EXPECT_EQ(s.text_mode, c.text_mode);
        EXPECT_EQ(s.board, c.board);
        EXPECT_EQ(s.colour, c.colour);
    }
}

TEST(MenuProgram, StartsTimingAndSetupWithTheirSevenArguments) {
    const MenuStart s{7, 3, 0};
    using V = std::vector<std::string>;
    EXPECT_EQ(timing_arguments("timing", 17160, 5, s), (V{"timing", "S", "17160", "0", "5", "7", "3", "0"}));
    EXPECT_EQ(timing_arguments("timing", 17160, 2, s), (V{"timing", "S", "17160", "0", "2", "7", "3", "0"}));
    EXPECT_EQ(setup_arguments("setup", 17160, 0, s), (V{"setup", "S", "17160", "0", "0", "7", "3", "0"}));
    // The jobs: argument 3 must not begin with 0, or the initialisation would run.
    EXPECT_EQ(setup_arguments("setup", 17160, 2, s), (V{"setup", "S", "17160", "1", "2", "7", "3", "0"}));
}

TEST(MenuProgram, TheMarketTimingScreenNeedsABoardAndADisplayThatShowsGraphics) {
    struct Case { const char* id; const char* display; const char* x11; int board; GraphicsPlace place; };
    const Case cases[] = {
        {"a terminal without a desktop", "terminal", "", 5, GraphicsPlace::nowhere},
        {"a terminal on a desktop", "terminal", ":0", 5, GraphicsPlace::window},
        {"no setting, no desktop", "", "", 5, GraphicsPlace::nowhere},
        {"headless", "headless", "", 5, GraphicsPlace::display},
        {"a window", "window", "", 3, GraphicsPlace::display},
        {"no graphics board", "window", ":0", 0, GraphicsPlace::nowhere},
    };
    const char* saved_display = std::getenv("DISPLAY");
    const std::string kept = saved_display != nullptr ? saved_display : "";
    const char* saved_wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string kept_wayland = saved_wayland != nullptr ? saved_wayland : "";
    ::unsetenv("WAYLAND_DISPLAY");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ::setenv("QOR_DISPLAY", c.display, 1);
        ::setenv("DISPLAY", c.x11, 1);
        EXPECT_EQ(timing_screen_graphics(MenuStart{3, c.board, 1}), c.place);
    }
    ::setenv("QOR_DISPLAY", "headless", 1);
    if (saved_display != nullptr) ::setenv("DISPLAY", kept.c_str(), 1);
    else ::unsetenv("DISPLAY");
    if (saved_wayland != nullptr) ::setenv("WAYLAND_DISPLAY", kept_wayland.c_str(), 1);
}

// One key script: from the menu into each function and back, ending with Leave.  Each
// start is an exec line with the argument lists of timing and setup.  SDL2's library is
// hidden from the loader (an empty file of its name first on the library path): no
// program needs it before a window opens.
TEST(MenuProgram, OneKeyScriptWalksIntoEveryFunctionAndBack) {
    ScratchDir demo, snaps, no_sdl;
    write_file(no_sdl.file("libSDL2-2.0.so.0"), "");
    for (const char* f : {"ZADERE1.DAZ", "KEL.MSG", "QORLIB.MSG"})
        std::filesystem::copy_file(bin_path(f), demo.file(f));
    ASSERT_EQ(run_program("demo_install", {demo.path, "--holidays-of", "2026"}, demo.path, {}).status, 0);
    ASSERT_EQ(run_program("kel", {"demo", "--data", demo.file("QOR/DATA"), "--from", "2025-01-02", "--to", "2026-12-23"},
                          demo.path, {}).status, 0);
    const std::string keys =
        "@snap:menu M @snap:screen Esc @snap:back-from-screen C D @snap:maintenance Esc @snap:back-from-maintenance "
        "SY @snap:parameters Esc E @snap:holidays Esc SC @snap:colours Esc L";
    const RunResult r = run_program("menu", {"F", "-1", "3", "5", "1", "1"}, demo.path,
                                    {{"QOR_DISPLAY", "headless"}, {"QOR_TODAY", "12/24/2026"},
                                     {"QOR_SNAPSHOT_DIR", snaps.path}, {"QOR_KEYS", keys}, {"QOR_LPT1", demo.file("chart.prn")},
                                     {"LD_LIBRARY_PATH", no_sdl.path}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(exec_lines(snaps.path), (std::vector<std::string>{
                                          "exec timing S 17160 0 5 3 5 1",
                                          "exec timing S 17160 0 3 3 5 1",
                                          "exec timing S 17160 0 2 3 5 1",
                                          "exec setup S 17160 1 1 3 5 1",
                                          "exec setup S 17160 1 2 3 5 1",
                                          "exec setup S 17160 1 3 3 5 1",
                                      }));
    EXPECT_TRUE(std::filesystem::exists(snaps.file("screen.png")));
    EXPECT_NE(read_file(snaps.file("maintenance.txt")).find("Data Maintenance"), std::string::npos);
    EXPECT_NE(read_file(snaps.file("holidays.txt")).find("Holiday Designation"), std::string::npos);
    EXPECT_NE(read_file(snaps.file("colours.txt")).find("Color Selection"), std::string::npos);
    // The menu comes back as it was after each function.
    const std::string menu = read_file(snaps.file("menu.txt"));
    EXPECT_EQ(read_file(snaps.file("back-from-maintenance.txt")), menu);
    EXPECT_EQ(read_file(snaps.file("back-from-screen.txt")), menu);
    EXPECT_FALSE(read_file(demo.file("chart.prn")).empty());
    for (const char* s : {"timing-exit.txt", "setup-exit.txt", "exit.txt"})
        EXPECT_TRUE(std::filesystem::exists(snaps.file(s))) << s;
}

// On a board-less display the screen is not started into nothing: the menu says why.
TEST(MenuProgram, AnswersTheMarketTimingScreenWithoutAGraphicsBoardWithAMessage) {
    ScratchDir demo, snaps;
    for (const char* f : {"ZADERE1.DAZ", "KEL.MSG", "QORLIB.MSG"})
        std::filesystem::copy_file(bin_path(f), demo.file(f));
    ASSERT_EQ(run_program("demo_install", {demo.path, "--colour", "0"}, demo.path, {}).status, 0);
    const RunResult r = run_program("menu", {"F", "-1", "7", "0", "0", "1"}, demo.path,
                                    {{"QOR_DISPLAY", "headless"}, {"QOR_SNAPSHOT_DIR", snaps.path},
                                     {"QOR_KEYS", "M @snap:refused Space Esc"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exec_lines(snaps.path).empty());
    EXPECT_NE(read_file(snaps.file("refused.txt")).find("needs a graphics board"), std::string::npos);
}

}  // namespace
