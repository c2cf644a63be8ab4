// The menu program: the argument lists it starts timing and setup with, and one key
// script that walks from the menu into every function and back.
#include "menu/menu_main.h"

#include "tests/support/pty_terminal.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <signal.h>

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
        "@snap:menu M @snap:screen Esc @snap:back-from-screen C Enter @snap:printed Space D @snap:maintenance Esc "
        "@snap:back-from-maintenance "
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
    EXPECT_NE(read_file(snaps.file("printed.txt")).find("The printout went to the file"), std::string::npos);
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

// A signal to the menu while a function runs goes to the function, and then ends the
// menu as well: one signal ends both, on a terminal as a user has them.
TEST(MenuProgram, ASignalEndsTheRunningFunctionAndThenTheMenu) {
    ScratchDir dir;
    std::string why;
    ASSERT_TRUE(make_demo_installation(dir.path, "2026-06-01", "2026-12-21", "12/22/2026", &why)) << why;
    PtyTerminal pty({}, dir.path, {bin_path("menu"), "F", "-1", "3", "5", "1", "1"}, {{"QOR_TODAY", "12/22/2026"}});
    ASSERT_TRUE(pty.wait_until_reading());
    pty.type("D");  // data maintenance
    std::vector<pid_t> running;
    ASSERT_TRUE(pty.wait_for([&](const std::string&) { return !(running = pty.children()).empty(); }, 20000));
    ASSERT_EQ(running.size(), 1u);
    ASSERT_TRUE(pty.wait_until_reading(20000, running[0])) << "the function waits for a key";
    ::kill(pty.pid(), SIGTERM);
    EXPECT_EQ(pty.wait_exit(), 128 + SIGTERM);
    EXPECT_NE(::kill(running[0], 0), 0) << "the function ended, and the menu waited for it";
}

}  // namespace

namespace {

// A host setting for the length of a test.
struct Setting {
    const char* name;
    std::string kept;
    bool was_set;
    Setting(const char* n, const char* value) : name(n) {
        const char* v = std::getenv(n);
        was_set = v != nullptr;
        kept = was_set ? v : "";
        if (value != nullptr) ::setenv(n, value, 1);
        else ::unsetenv(n);
    }
    ~Setting() {
        if (was_set) ::setenv(name, kept.c_str(), 1);
        else ::unsetenv(name);
    }
};

// Every graphics route of this host shows a colour VGA: the first start records one
// wherever it runs, and a terminal that draws the chart as sixel images gets board 5
// with colour; a display the user named is kept.
TEST(MenuProgram, TheFirstStartAndASixelTerminalGetAColourVgaUnlessTheUserNamedADisplay) {
    struct Case {
        const char* id;
        const char* adapter;  // QOR_ADAPTER, nullptr unset
        const char* colour;   // QOR_COLOUR
        MenuStart handed;
        MenuStart first_start, sixel;
    };
    const Case cases[] = {
        {"a colour terminal (a CGA)", nullptr, nullptr, {3, 2, 1}, {3, 5, 1}, {3, 5, 1}},
        {"a monochrome terminal (an MDA)", nullptr, nullptr, {7, 0, 0}, {3, 5, 1}, {7, 5, 1}},
        {"a window display (a VGA)", nullptr, nullptr, {3, 5, 1}, {3, 5, 1}, {3, 5, 1}},
        {"QOR_ADAPTER=CGA", "CGA", nullptr, {3, 2, 1}, {3, 2, 1}, {3, 2, 1}},
        {"QOR_COLOUR=0", nullptr, "0", {7, 5, 0}, {7, 5, 0}, {7, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Setting adapter("QOR_ADAPTER", c.adapter), colour("QOR_COLOUR", c.colour);
        for (const auto& [got, want] : {std::pair{first_start_display(c.handed), c.first_start},
                                        std::pair{sixel_display(c.handed), c.sixel}}) {
            EXPECT_EQ(got.text_mode, want.text_mode);
            EXPECT_EQ(got.board, want.board);
            EXPECT_EQ(got.colour, want.colour);
        }
    }
}

// An installation without a history: a function that reads one is answered with the
// offer to make an empty one.  N makes nothing and starts nothing; Y makes it, and data
// maintenance then stores a typed first day, which kel export shows.
TEST(MenuProgram, TheOfferOfAnEmptyHistoryMakesOneThatDataMaintenanceStoresADayInto) {
    ScratchDir inst, snaps;
    for (const char* f : {"ZADERE1.DAZ", "KEL.MSG", "QORLIB.MSG"})
        std::filesystem::copy_file(bin_path(f), inst.file(f));
    ASSERT_EQ(run_program("demo_install", {inst.path, "--holidays-of", "2026"}, inst.path, {{"QOR_TODAY", "12/22/2026"}})
                  .status, 0);
    // The day offered first is the end date, today (12/22/26): the new history begins the
    // weekday before it, so today can be stored.
    const std::string figures =
        "Enter 48250.75 Enter 48010.5 Enter 48120.33 Enter 21050.1 Enter 20900 Enter 20990.45 Enter "
        "6890.12 Enter 6850 Enter 6875.5 Enter 1650 Enter 1234567 Enter 1100 Enter 987654 Enter 120 Enter "
        "45678 Enter 32767 35 Enter";
    const std::string keys = "C Enter @snap:offer N @snap:declined D @snap:offer-again Y @snap:maintenance " + figures +
                             " Esc @snap:back L";
    const RunResult r = run_program("menu", {"F", "-1", "3", "5", "1", "1"}, inst.path,
                                    {{"QOR_DISPLAY", "headless"}, {"QOR_TODAY", "12/22/2026"},
                                     {"QOR_SNAPSHOT_DIR", snaps.path}, {"QOR_KEYS", keys}, {"QOR_DRIVE_C", inst.path}});
    EXPECT_EQ(r.status, 0) << r.err;
    // The offer: on the rows above the message line what is missing where, and the ways
    // to a history; the question on the message line.
    const std::vector<std::string> offer = lines_of(read_file(snaps.file("offer.txt")));
    ASSERT_EQ(offer.size(), 25u);
    std::string said;
    for (int row = 18; row < 24; ++row) {
        const std::string& line = offer[static_cast<size_t>(row)];
        const size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
        if (a != std::string::npos) said += (said.empty() ? "" : " ") + line.substr(a, b - a + 1);
    }
    EXPECT_EQ(said, "There is no market history in " + inst.path + "/QOR/DATA yet. Data maintenance stores a history's "
                    "days one by one; kel import makes one from CSV files of your own (the README: \"Using your own "
                    "data\").");
    EXPECT_NE(offer[24].find("Make an empty history there now, for data maintenance?  (Y/N)"), std::string::npos);
    // N: back at the menu, nothing made, nothing started before the Y.
    EXPECT_NE(read_file(snaps.file("declined.txt")).find("Main Menu"), std::string::npos);
    EXPECT_EQ(exec_lines(snaps.path), (std::vector<std::string>{"exec timing S 17158 0 2 3 5 1"}));
    EXPECT_NE(read_file(snaps.file("maintenance.txt")).find("Data Maintenance"), std::string::npos);
    EXPECT_NE(read_file(snaps.file("back.txt")).find("Main Menu"), std::string::npos);
    const RunResult e = run_program("kel", {"export", "--data", inst.file("QOR/DATA")}, inst.path, {});
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(lines_of(e.out).back(),
              "2026-12-22,1650,1100,120,32767,35,1234567,987654,45678,48250.75,48010.50,48120.33,21050.10,20900.00,"
              "20990.45,6890.12,6850.00,6875.50");
}

// "Chart printout as PDF": the printout through prnview into the user's documents
// folder (here one with a blank in its name, as xdg-user-dir names it), one page, named
// on the message line when done.
TEST(MenuProgram, ChartPrintoutAsPdfLeavesAOnePagePdfAndNamesIt) {
    ScratchDir inst, home, snaps;
    std::string why;
    ASSERT_TRUE(make_demo_installation(inst.path, "2025-01-02", "2026-12-21", "12/22/2026", &why)) << why;
    const std::string documents = home.file("My Documents");
    std::filesystem::create_directories(home.file(".config"));
    std::filesystem::create_directories(documents);
    write_file(home.file(".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/My Documents\"\n");
    // The demo's holidays are out of date: a key for the warning first.
    const std::string keys = "Down Down Enter Space @snap:sent Space @snap:named Space L";
    const RunResult r = run_program("menu", {"F", "-1", "3", "5", "1", "1"}, inst.path,
                                    {{"QOR_DISPLAY", "headless"}, {"QOR_TODAY", "12/22/2026"}, {"HOME", home.path},
                                     {"XDG_CONFIG_HOME", home.file(".config")}, {"QOR_SNAPSHOT_DIR", snaps.path},
                                     {"QOR_KEYS", keys}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(exec_lines(snaps.path), (std::vector<std::string>{"exec timing S 17158 0 3 3 5 1"}));
    const std::string pdf_path = documents + "/qor-chart-122226.pdf";
    const std::string pdf = read_file(pdf_path);
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    int pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    EXPECT_EQ(pages, 1);
    // The printout names its command; the menu names the file.
    EXPECT_NE(read_file(snaps.file("sent.txt")).find("The printout went to the printer command"), std::string::npos);
    const std::vector<std::string> named_rows = lines_of(read_file(snaps.file("named.txt")));
    ASSERT_EQ(named_rows.size(), 25u);
    const std::string named = read_file(snaps.file("named.txt"));
    EXPECT_NE((cells(named_rows[22], 2, 78) + cells(named_rows[23], 2, 78)).find("The chart printout is in " + home.path),
              std::string::npos) << named;
    EXPECT_NE(named.find("/qor-chart-122226.pdf."), std::string::npos) << named;
    EXPECT_NE(named.find("The PDF is made.  Press a key."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(inst.file("LPT1.PRN")));
}

}  // namespace
