// The launcher end to end: the hand-over it makes for each display, the installation it
// starts in, and an installed system started without the source tree.
#include "common/files/exchange_holidays.h"
#include "common/files/system_parameters.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// The lines of events.log that start with prefix.
std::vector<std::string> log_lines(const std::string& dir, const std::string& prefix) {
    std::istringstream in(read_file(dir + "/events.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

// A demo installation: message files and a parameter file with this display's colours.
void make_installation(const ScratchDir& dir) {
    for (const char* f : {"ZADERE1.DAZ", "KEL.MSG", "QORLIB.MSG"})
        std::filesystem::copy_file(bin_path(f), dir.file(f));
    ASSERT_EQ(run_program("demo_install", {dir.path}, dir.path, {}).status, 0);
}

struct HandOverCase {
    const char* id;
    const char* adapter;  // QOR_ADAPTER ("" none: a window display, headless here)
    const char* colour;   // QOR_COLOUR
    std::vector<std::string> args;
    const char* expected;  // the exec line of the menu
};

TEST(Launcher, HandsOverTheDisplayFactsOfEachAdapter) {
    const HandOverCase cases[] = {
        {"window display", "", "", {}, "exec menu F -1 3 5 1 1"},
        {"VGA colour", "VGA", "1", {}, "exec menu F -1 3 5 1 1"},
        {"VGA monochrome", "VGA", "0", {}, "exec menu F -1 7 5 0 1"},
        {"EGA colour", "EGA", "1", {}, "exec menu F -1 3 3 1 1"},
        {"EGA monochrome monitor", "EGA", "0", {}, "exec menu F -1 7 3 0 1"},
        {"CGA in mode 3", "CGA", "1", {}, "exec menu F -1 3 2 1 1"},
        {"CGA in mode 2", "CGA", "0", {}, "exec menu F -1 2 2 0 1"},
        {"Hercules", "HER", "", {}, "exec menu F -1 7 1 0 1"},
        {"MDA", "MDA", "", {}, "exec menu F -1 7 0 0 1"},
        {"adapter in lower case", "vga", "1", {}, "exec menu F -1 3 5 1 1"},
        {"LOGO 16 on a VGA: mode 16 set again", "VGA", "1", {"LOGO", "16"}, "exec menu F 16 16 5 1 1"},
        {"LOGO 7 on a CGA: only monochrome memory counts", "CGA", "1", {"LOGO", "7"}, "exec menu F 7 7 -1 0 1"},
        {"LOGO 7 on an MDA", "MDA", "", {"LOGO", "7"}, "exec menu F 7 7 0 0 1"},
        {"logo in lower case is no logo", "VGA", "1", {"logo", "16"}, "exec menu F -1 3 5 1 1"},
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.id);
        ScratchDir dir, snaps;
        make_installation(dir);
        const RunResult r = run_program("launcher", c.args, dir.path,
                                        {{"QOR_DISPLAY", "headless"}, {"QOR_ADAPTER", c.adapter},
                                         {"QOR_COLOUR", c.colour}, {"QOR_SNAPSHOT_DIR", snaps.path},
                                         {"QOR_KEYS", "@snap:menu Esc"}});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> execs = log_lines(snaps.path, "exec ");
        ASSERT_FALSE(execs.empty());
        EXPECT_EQ(execs[0], c.expected);
        EXPECT_TRUE(std::filesystem::exists(snaps.file("menu.txt")));
    }
}

TEST(Launcher, TheScreenIsPreparedByTheModeFound) {
    struct Case { const char* id; std::vector<std::string> args; const char* mode_line; };
    const Case cases[] = {
        {"LOGO 16: the logo's mode set again", {"LOGO", "16"}, "mode 16"},
        {"a text mode is cleared, not set", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ScratchDir dir, snaps;
        make_installation(dir);
        (void)run_program("launcher", c.args, dir.path,
                          {{"QOR_DISPLAY", "headless"}, {"QOR_ADAPTER", "VGA"}, {"QOR_COLOUR", "1"},
                           {"QOR_SNAPSHOT_DIR", snaps.path}, {"QOR_KEYS", "Esc"}});
        const std::vector<std::string> modes = log_lines(snaps.path, "mode ");
        if (*c.mode_line == '\0') {
            EXPECT_TRUE(modes.empty() || modes[0] != "mode 16");
        } else {
            ASSERT_FALSE(modes.empty());
            EXPECT_EQ(modes[0], c.mode_line);
        }
    }
}

TEST(Launcher, RefusesAnAdapterOrColourSettingItCannotUse) {
    struct Case { const char* adapter; const char* colour; const char* named; };
    const Case cases[] = {{"SVGA", "", "QOR_ADAPTER=SVGA"}, {"VGA", "2", "QOR_COLOUR=2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        ScratchDir dir, snaps;
        make_installation(dir);
        const RunResult r = run_program("launcher", {}, dir.path,
                                        {{"QOR_DISPLAY", "headless"}, {"QOR_ADAPTER", c.adapter},
                                         {"QOR_COLOUR", c.colour}, {"QOR_SNAPSHOT_DIR", snaps.path}});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_TRUE(log_lines(snaps.path, "exec ").empty());
    }
}

// A first start outside an installation makes the user's folder, initialises it there and
// starts in it: drive C is that folder, so the data path names its data folder.
TEST(Launcher, FirstStartMakesTheUsersInstallation) {
    ScratchDir elsewhere, data_home, snaps;
    const RunResult r = run_program("launcher", {}, elsewhere.path,
                                    {{"QOR_DISPLAY", "headless"}, {"QOR_ADAPTER", "VGA"}, {"QOR_COLOUR", "1"},
                                     {"XDG_DATA_HOME", data_home.path}, {"QOR_TODAY", "12/24/2026"},
                                     {"QOR_SNAPSHOT_DIR", snaps.path}, {"QOR_KEYS", "@snap:welcome Space Esc @snap:menu Esc"}});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string folder = data_home.path + "/qor";
    for (const char* f : {"ZADERE1.DAZ", "KEL.MSG", "QORLIB.MSG", "SYSPARMS.IDX"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + f)) << f;
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/QOR/DATA"));
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/QOR/DATA"));
    struct stat st{};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0022, 0u) << "the folder made is the user's alone to write";
    const std::vector<std::string> execs = log_lines(snaps.path, "exec ");
    ASSERT_EQ(execs.size(), 2u);
    EXPECT_EQ(execs[1], "exec setup S 17160 0 0 3 5 1");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path));
    // The parameter screen of the initialisation showed the data path on drive C.
    EXPECT_NE(read_file(snaps.file("setup-exit.txt")).find("C:\\QOR\\DATA"), std::string::npos);
    EXPECT_NE(read_file(snaps.file("menu.txt")).find("Main Menu"), std::string::npos);
    // The welcome came first, naming the data folder on this computer.
    const std::string welcome = read_file(snaps.file("welcome.txt"));
    EXPECT_NE(welcome.find(" Welcome "), std::string::npos);
    EXPECT_NE(welcome.find("On this computer C:\\QOR\\DATA is " + folder + "/QOR/DATA."), std::string::npos) << welcome;
    // The new file holds this year's holidays, not the initialisation's of 1990.
    const std::string parameters = read_file(folder + "/SYSPARMS.IDX");
    ASSERT_EQ(parameters.size(), 512u);
    Block block{};
    std::copy(parameters.begin(), parameters.end(), block.begin());
    EXPECT_EQ(decode_parameters(block).holidays, exchange_holiday_table(2026));
}

// cmake --install into an empty prefix; the installed launcher starts the installed menu,
// which finds the installed message files, without the build or the source tree.
TEST(Launcher, AnInstalledSystemStartsWithoutTheSourceTree) {
    ScratchDir prefix, data_home, snaps, elsewhere;
    const std::string build = std::filesystem::path(bin_path("launcher")).parent_path().parent_path().string();
    const std::string command = "cmake --install '" + build + "' --prefix '" + prefix.path + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* p : {"bin/launcher", "bin/menu", "bin/timing", "bin/setup", "bin/kel", "bin/msgc", "bin/prnview",
                          "share/qor/ZADERE1.DAZ", "share/qor/KEL.MSG", "share/qor/QORLIB.MSG",
                          "share/man/man1/launcher.1", "share/man/man1/kel.1"})
        EXPECT_TRUE(std::filesystem::exists(prefix.path + "/" + p)) << p;
    // Run from a copy of the prefix elsewhere, so no path of the build can be what works.
    const std::string moved = elsewhere.path + "/qor-installed";
    std::filesystem::rename(prefix.path, moved);
    std::filesystem::create_directories(prefix.path);
    const std::string run = "cd '" + elsewhere.path + "' && env -i HOME='" + elsewhere.path +
                            "' XDG_DATA_HOME='" + data_home.path + "' QOR_DISPLAY=headless QOR_TODAY=12/24/2026"
                            " QOR_SNAPSHOT_DIR='" + snaps.path + "' QOR_KEYS='Space Esc @snap:menu D @snap:offer Y @snap:maintenance Esc @snap:back Esc' '" + moved +
                            "/bin/launcher'";
    EXPECT_EQ(std::system(run.c_str()), 0);
    const std::vector<std::string> execs = log_lines(snaps.path, "exec ");
    ASSERT_EQ(execs.size(), 3u);
    EXPECT_EQ(execs[2], "exec timing S 17160 0 2 3 5 1");
    EXPECT_NE(read_file(snaps.file("menu.txt")).find("Main Menu"), std::string::npos);
    // A new installation holds this year's holidays and no history yet: the menu offers
    // to make one, and data maintenance opens it without a word about the holidays.
    EXPECT_NE(read_file(snaps.file("offer.txt")).find("Make an empty history there now"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(data_home.path + "/qor/QOR/DATA/KEL.HST"));
    const std::string maintenance = read_file(snaps.file("maintenance.txt"));
    EXPECT_NE(maintenance.find("Data Maintenance"), std::string::npos) << maintenance;
    EXPECT_EQ(maintenance.find("Holiday Table Out of Date"), std::string::npos) << maintenance;
    EXPECT_TRUE(std::filesystem::exists(snaps.file("timing-exit.txt")));
    EXPECT_EQ(read_file(snaps.file("back.txt")), read_file(snaps.file("menu.txt")));
}

}  // namespace

namespace {

// Without the menu program beside it the launcher ends with status 255 and shows nothing.
TEST(Launcher, EndsWith255WhenTheMenuProgramCannotStart) {
    ScratchDir dir, lone, snaps;
    make_installation(dir);
    std::filesystem::copy_file(bin_path("launcher"), lone.file("launcher"));
    const std::string run = "cd '" + dir.path + "' && QOR_DISPLAY=headless QOR_ADAPTER=VGA QOR_COLOUR=1 QOR_SNAPSHOT_DIR='" +
                            snaps.path + "' '" + lone.file("launcher") + "' 2>'" + dir.file("err") + "'";
    const int status = std::system(run.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(read_file(dir.file("err")), "");
}

}  // namespace

namespace {

// The first start in a plain terminal with no desktop (no DISPLAY, a pty that answers no
// query): the launcher finds a colour CGA there, but the initialisation records board
// "VGA" and the colour defaults, since every graphics route of this host shows a colour
// VGA.  The menu says why it cannot show the chart here.  The same installation then
// shows, with a window display (headless stands in), a 640 x 350 chart in colour.
TEST(Launcher, AFirstStartInAPlainTerminalRecordsAColourVga) {
    ScratchDir elsewhere, data_home;
    PtyTerminal pty(TerminalPlay{}, elsewhere.path, {bin_path("launcher")},
            {{"XDG_DATA_HOME", data_home.path}, {"HOME", data_home.path}, {"QOR_TODAY", "12/22/2026"}});
    ASSERT_TRUE(pty.started());
    // Each key once its screen is all there (a screen drops the keys typed before it).
    size_t from = 0;
    auto when_shown = [&](const std::string& text, const std::string& key) {
        const bool shown =
            pty.wait_for([&](const std::string& o) { return o.find(text, from) != std::string::npos; });
        pty.wait_for([](const std::string&) { return false; }, 300);
        from = pty.out().size();
        pty.type(key);
        return shown;
    };
    ASSERT_TRUE(when_shown("Welcome", " ")) << pty.out();
    ASSERT_TRUE(when_shown("System Parameters", "\033"));
    ASSERT_TRUE(when_shown("Esc leaves.", "M"));
    const size_t refusal_from = from;
    ASSERT_TRUE(when_shown("WezTerm", " ")) << pty.out().substr(refusal_from);
    const std::string refusal = pty.out().substr(refusal_from);
    // Each part lies within one row of the screen.
    for (const char* part : {"No window display here (DISPLAY and WAYLAND_DISPLAY are unset)",
                             "did not answer that it draws sixel images.",
                             "Terminals that draw them: xterm -ti vt340, foot, mlterm, WezTerm.",
                             "The market timing screen cannot be shown here.  Press a key."})
        EXPECT_NE(refusal.find(part), std::string::npos) << part << testing::PrintToString(refusal);
    ASSERT_TRUE(when_shown("Esc leaves.", "L"));
    EXPECT_EQ(pty.wait_exit(), 0);

    const std::string folder = data_home.path + "/qor";
    Block block{};
    const std::string bytes = read_file(folder + "/SYSPARMS.IDX");
    ASSERT_EQ(bytes.size(), 512u);
    std::copy(bytes.begin(), bytes.end(), block.begin());
    const SystemParameters p = decode_parameters(block);
    EXPECT_EQ(p.graphics_board, "VGA");
    EXPECT_EQ(p.colour_scheme, colour_defaults);

    ScratchDir snaps;
    ASSERT_EQ(run_program("kel", {"demo", "--data", folder + "/QOR/DATA", "--from", "2025-06-02", "--to", "2026-12-21"},
                          folder, {}).status, 0);
    const RunResult r = run_program("timing", {"S", "17158", "0", "5", "3", "5", "1"}, folder,
                                    {{"QOR_DISPLAY", "headless"}, {"QOR_TODAY", "12/22/2026"},
                                     {"QOR_SNAPSHOT_DIR", snaps.path}, {"QOR_KEYS", "Space @snap:chart Esc"},
                                     {"QOR_DRIVE_C", folder}});
    EXPECT_EQ(r.status, 0) << r.err;
    const Picture chart = load_png(snaps.file("chart.png"));
    ASSERT_TRUE(chart.loaded());
    EXPECT_EQ(chart.width, 640);
    EXPECT_EQ(chart.height, 350);
    std::set<uint32_t> colours;
    for (int y = 0; y < chart.height; ++y)
        for (int x = 0; x < chart.width; ++x) colours.insert(chart.at(x, y));
    // The colour defaults' plot colours: light red prices and yellow bands, beside grey,
    // white and black; a monochrome chart has only the last three.
    EXPECT_TRUE(colours.count(0xFF5555)) << colours.size();
    EXPECT_TRUE(colours.count(0xFFFF55)) << colours.size();
    EXPECT_GE(colours.size(), 5u);
}

}  // namespace
