// The terminal backend in a real terminal: the programs run in tmux sessions of a tmux
// server of the test's own (its own socket), keys go in with send-keys and the screen
// comes back with capture-pane.  Skipped where tmux is not installed.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs a command (no shell) and gives its standard output and exit status.
RunResult run_command(const std::vector<std::string>& argv) {
    RunResult result;
    int out[2];
    if (::pipe(out) != 0) return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        // The programs in the sessions pick their display as a user's would.
        for (const char* v : {"TMUX", "QOR_DISPLAY", "QOR_KEYS", "QOR_KEYS_FILE", "QOR_SNAPSHOT_DIR", "QOR_TODAY", "NO_COLOR"})
            ::unsetenv(v);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

bool have_tmux() { return run_command({"tmux", "-V"}).status == 0; }

// One terminal cell as capture-pane -e shows it.
struct Cell {
    std::string glyph;  // UTF-8
    int fg = 39, bg = 49;  // SGR colour numbers: 30-37, 90-97, 39 default; 40-47, 49 default
    bool bold = false, blink = false, reverse = false;
};

// Reads capture-pane -p -e output into rows of cells (SGR colours and attributes).
std::vector<std::vector<Cell>> parse_cells(const std::string& text) {
    std::vector<std::vector<Cell>> rows(1);
    Cell pen;
    for (size_t k = 0; k < text.size();) {
        const auto b = static_cast<unsigned char>(text[k]);
        if (b == '\n') {
            rows.emplace_back();
            ++k;
        } else if (b == 27 && k + 1 < text.size() && text[k + 1] == '[') {
            const size_t end = text.find_first_of("ABCDEFGHJKSTfmhl", k + 2);
            if (end == std::string::npos) break;
            if (text[end] == 'm') {
                std::vector<int> params;
                int value = 0;
                bool any = false;
                for (size_t p = k + 2; p < end; ++p) {
                    if (text[p] == ';') {
                        params.push_back(value);
                        value = 0;
                        any = false;
                    } else {
                        value = value * 10 + (text[p] - '0');
                        any = true;
                    }
                }
                if (any || params.empty()) params.push_back(value);
                for (size_t p = 0; p < params.size(); ++p) {
                    const int v = params[p];
                    if (v == 0) pen = Cell{};
                    else if (v == 1) pen.bold = true;
                    else if (v == 22) pen.bold = false;
                    else if (v == 5) pen.blink = true;
                    else if (v == 25) pen.blink = false;
                    else if (v == 7) pen.reverse = true;
                    else if (v == 27) pen.reverse = false;
                    else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97) || v == 39) pen.fg = v;
                    else if ((v >= 40 && v <= 47) || v == 49) pen.bg = v;
                    else if ((v == 38 || v == 48) && p + 2 < params.size() && params[p + 1] == 5) {
                        const int n = params[p + 2];
                        const int sgr = n < 8 ? 30 + n : n < 16 ? 90 + n - 8 : -1;
                        if (v == 38) pen.fg = sgr;
                        else pen.bg = sgr < 0 ? -1 : sgr + 10;
                        p += 2;
                    }
                }
            }
            k = end + 1;
        } else {
            size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            Cell c = pen;
            c.glyph = text.substr(k, length);
            rows.back().push_back(c);
            k += length;
        }
    }
    return rows;
}

// A tmux server of this test's own; it goes, with every session on it, at the end.
class Tmux {
public:
    Tmux() : socket_("qor-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++)) {}
    ~Tmux() {
        run({"kill-server"});
        if (!socket_path_.empty()) ::unlink(socket_path_.c_str());  // tmux leaves it behind
    }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
        return run_command(args);
    }
    // Starts the one session "t" of the given size running a shell command in dir.
    void start(int width, int height, const std::string& dir, const std::string& command) {
        ASSERT_EQ(run({"new-session", "-d", "-s", "t", "-x", std::to_string(width), "-y", std::to_string(height),
                       "-c", dir, command})
                      .status,
                  0);
        run({"set", "-g", "extended-keys", "on"});
        socket_path_ = show("#{socket_path}");
    }
    void keys(const std::string& key) { run({"send-keys", "-t", "t", "--", key}); }
    std::string text() { return run({"capture-pane", "-t", "t", "-p", "-J"}).out; }
    std::string colours() { return run({"capture-pane", "-t", "t", "-p", "-e", "-N"}).out; }
    std::string show(const std::string& format) {
        std::string out = run({"display", "-p", "-t", "t", format}).out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    void resize(int width, int height) {
        run({"resize-window", "-t", "t", "-x", std::to_string(width), "-y", std::to_string(height)});
    }
    // Waits (up to 20 s, for a loaded machine running sanitized builds) until the screen
    // text satisfies a test.
    bool wait_for(const std::function<bool(const std::string&)>& test) {
        std::string last;
        for (int tries = 0; tries < 400; ++tries) {
            last = text();
            if (test(last)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the screen never showed what was waited for; it shows:\n" << last;
        return false;
    }
    bool wait_for_text(const std::string& wanted) {
        return wait_for([&](const std::string& t) { return t.find(wanted) != std::string::npos; });
    }

private:
    static inline int counter_ = 0;
    std::string socket_;
    std::string socket_path_;
};

// A demo installation with the holiday table out of date as of 12/22/2026.
struct Demo {
    ScratchDir dir;
    std::string timing_command;
    Demo() {
        EXPECT_EQ(run_program("demo_install", {dir.path}, dir.path, {}).status, 0);
        for (const char* f : {"ZADERE1.DAZ", "KEL.MSG", "QORLIB.MSG"}) write_file(dir.file(f), read_file(bin_path(f)));
        std::string today = run_program("demo_install", {"--today"}, dir.path, {{"QOR_TODAY", "12/22/2026"}}).out;
        while (!today.empty() && today.back() == '\n') today.pop_back();
        timing_command = "QOR_TODAY=12/22/2026 " + bin_path("timing") + " S " + today + " 0 9 3 5 1";
    }
};

// After the program: its exit status and the line modes of the terminal it left.
const std::string after = "; echo EXIT=$?; stty -a | grep -o -- '-\\?icanon\\|-\\?echo ' | tr '\\n' ' '; echo; sleep 60";

void expect_terminal_given_back(Tmux& tmux, const std::string& exit_line) {
    // The line modes come on the line after the exit status, from a command of their own.
    ASSERT_TRUE(tmux.wait_for([&](const std::string& t) {
        const size_t at = t.find(exit_line);
        return at != std::string::npos && t.find("icanon", at) != std::string::npos;
    }));
    const std::string text = tmux.text();
    EXPECT_NE(text.find("icanon echo"), std::string::npos) << "line modes as before:\n" << text;
    EXPECT_EQ(tmux.show("#{alternate_on}"), "0") << "back on the normal screen";
    EXPECT_EQ(tmux.show("#{cursor_flag}"), "1") << "the cursor shown again";
}

TEST(TerminalTmuxTest, WarningWindowGlyphsColoursAndExit) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    Demo demo;
    Tmux tmux;
    tmux.start(80, 25, demo.dir.path, demo.timing_command + after);
    ASSERT_TRUE(tmux.wait_for_text("Press any key"));
    const std::vector<std::vector<Cell>> cells = parse_cells(tmux.colours());
    ASSERT_GE(cells.size(), 25u);
    struct Expected {
        int row, col;
        const char* glyph;
        int fg, bg;
    };
    const Expected expected[] = {
        {4, 8, "╔", 97, 41},   // frame: bright white on red (4F)
        {4, 71, "╗", 97, 41},
        {5, 8, "║", 97, 41},
        {18, 8, "╚", 97, 41},
        {18, 9, "═", 97, 41},
        {4, 27, "H", 93, 41},  // title: yellow on red
        {5, 10, "T", 93, 40},  // text: yellow on black (0E)
        {24, 22, "P", 93, 41}, // prompt: yellow on red (4E)
        {0, 0, " ", 37, 40},   // the rest of the page: grey on black
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(testing::Message() << "row " << e.row << " column " << e.col);
        ASSERT_LT(static_cast<size_t>(e.col), cells[static_cast<size_t>(e.row)].size());
        const Cell& c = cells[static_cast<size_t>(e.row)][static_cast<size_t>(e.col)];
        EXPECT_EQ(c.glyph, e.glyph);
        EXPECT_EQ(c.fg, e.fg);
        EXPECT_EQ(c.bg, e.bg);
        EXPECT_FALSE(c.blink);
    }
    EXPECT_EQ(tmux.show("#{cursor_flag}"), "0") << "the cursor is hidden";
    tmux.keys("x");
    expect_terminal_given_back(tmux, "EXIT=0");
}

TEST(TerminalTmuxTest, NoColorKeepsTheWindowVisible) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    Demo demo;
    Tmux tmux;
    tmux.start(80, 25, demo.dir.path, "NO_COLOR=1 " + demo.timing_command + after);
    ASSERT_TRUE(tmux.wait_for_text("Press any key"));
    const std::vector<std::vector<Cell>> cells = parse_cells(tmux.colours());
    ASSERT_GE(cells.size(), 25u);
    ASSERT_GT(cells[4].size(), 8u);
    ASSERT_GT(cells[5].size(), 10u);
    const Cell& frame = cells[4][8];
    EXPECT_EQ(frame.glyph, "╔");
    EXPECT_TRUE(frame.reverse) << "a coloured ground is reverse video";
    EXPECT_TRUE(frame.bold);
    EXPECT_EQ(frame.fg, 39) << "no colour at all";
    EXPECT_EQ(frame.bg, 49);
    EXPECT_TRUE(cells[5][10].bold);
    EXPECT_FALSE(cells[5][10].reverse);
    tmux.keys("x");
    expect_terminal_given_back(tmux, "EXIT=0");
}

// tmux draws no sixel images (it answers the device-attributes query without them):
// without a desktop the market timing screen ends with the window's sentence, at once.
TEST(TerminalTmuxTest, NoDesktopAndNoImagesGivesTheWindowsSentence) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    Demo demo;
    Tmux tmux;
    std::string command = demo.timing_command;
    command.replace(command.rfind(" 0 9 "), 5, " 0 5 ");
    tmux.start(80, 25, demo.dir.path, "env -u DISPLAY -u WAYLAND_DISPLAY " + command + after);
    ASSERT_TRUE(tmux.wait_for_text("Press any key"));
    const auto typed = std::chrono::steady_clock::now();
    tmux.keys("x");
    expect_terminal_given_back(tmux, "EXIT=2");
    const auto took = std::chrono::steady_clock::now() - typed;
    EXPECT_NE(tmux.text().find("This program needs a display for its window"), std::string::npos) << tmux.text();
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}

TEST(TerminalTmuxTest, SmallTerminalGetsAMessageUntilItGrows) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    Demo demo;
    Tmux tmux;
    tmux.start(70, 20, demo.dir.path, demo.timing_command + after);
    ASSERT_TRUE(tmux.wait_for([](const std::string& t) {
        return t.find("needs a terminal of at least 80 x 25 characters") != std::string::npos &&
               t.find("70 x 20") != std::string::npos;
    }));
    tmux.keys("x");  // typed into a screen nobody can see: dropped
    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.wait_for_text("Holiday Table Out of Date"));
    const std::string text = tmux.text();
    EXPECT_EQ(text.find("needs a terminal"), std::string::npos);
    EXPECT_NE(text.find("Press any key"), std::string::npos) << "still waiting for its key";
    tmux.keys("y");
    expect_terminal_given_back(tmux, "EXIT=0");
}

TEST(TerminalTmuxTest, SignalsFromOutsideGiveTheTerminalBack) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        int signal;
        const char* exit_line;
    };
#ifdef __SANITIZE_ADDRESS__
    // A crash signal takes its earlier course: here AddressSanitizer's report, which ends with 1.
    constexpr const char* crash_exit = "EXIT=1";
#else
    constexpr const char* crash_exit = "EXIT=139";
#endif
    const Case cases[] = {{SIGTERM, "EXIT=143"}, {SIGINT, "EXIT=130"}, {SIGHUP, "EXIT=129"}, {SIGSEGV, crash_exit}};
    Demo demo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exit_line);
        Tmux tmux;
        const std::string pid_file = demo.dir.file("pid");
        ::unlink(pid_file.c_str());
        tmux.start(80, 25, demo.dir.path,
                   "sh -c 'echo $$ > " + pid_file + "; exec env " + demo.timing_command + "'" + after);
        ASSERT_TRUE(tmux.wait_for_text("Press any key"));
        const pid_t pid = static_cast<pid_t>(std::stol(read_file(pid_file)));
        ASSERT_GT(pid, 1);
        ::kill(pid, c.signal);
        expect_terminal_given_back(tmux, c.exit_line);
    }
}

// With no keyboard behind the terminal (input from /dev/null) a wait for a key would
// never end: the program ends as on a hang-up, the terminal given back.
TEST(TerminalTmuxTest, InputThatGoesAwayEndsAsAHangUp) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    Tmux tmux;
    ScratchDir dir;
    tmux.start(80, 25, dir.path, "QOR_DISPLAY=terminal " + bin_path("keyview") + " < /dev/null" + after);
    expect_terminal_given_back(tmux, "EXIT=129");
}

struct KeyCase {
    const char* tmux_key;
    const char* shown;  // the list line keyview shows: PC key, code, extended
};

// keyview's bottom list line for the last key, without the "from the terminal" column.
std::string last_key_line(const std::string& text) {
    size_t line_start = 0;
    for (int row = 0; row < 21; ++row) line_start = text.find('\n', line_start) + 1;
    const std::string line = text.substr(line_start, text.find('\n', line_start) - line_start);
    // Columns 2 to 33 (in characters, the frame being three bytes in UTF-8).
    std::string plain;
    int column = 0;
    for (size_t k = 0; k < line.size(); ++column) {
        const auto b = static_cast<unsigned char>(line[k]);
        const size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (column >= 2 && column < 33) plain += line.substr(k, length);
        k += length;
    }
    while (!plain.empty() && plain.back() == ' ') plain.pop_back();
    return plain;
}

class KeyviewTmuxTest : public testing::TestWithParam<const char*> {};

TEST_P(KeyviewTmuxTest, EveryKeyGivesItsPcKey) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    // clang-format off
    constexpr KeyCase cases[] = {
        {"F1",       "F1                    59     1"},
        {"F2",       "F1                    59     1"},
        {"Up",       "Up                    72     1"},
        {"Down",     "Down                  80     1"},
        {"Left",     "Left                  75     1"},
        {"Right",    "Right                 77     1"},
        {"C-Left",   "Ctrl-Left            115     1"},
        {"C-Right",  "Ctrl-Right           116     1"},
        {"Home",     "Home                  71     1"},
        {"End",      "End                   79     1"},
        {"PPage",    "PgUp                  73     1"},
        {"NPage",    "PgDn                  81     1"},
        {"C-Home",   "Ctrl-Home            119     1"},
        {"C-End",    "Ctrl-End             117     1"},
        {"C-PPage",  "Ctrl-PgUp            132     1"},
        {"C-NPage",  "Ctrl-PgDn            118     1"},
        {"IC",       "Ins                   82     1"},
        {"DC",       "Del                   83     1"},
        {"Enter",    "Enter                 13     0"},
        {"C-Enter",  "Ctrl-Enter            10     0"},
        {"C-j",      "Ctrl-Enter            10     0"},
        {"BSpace",   "Backspace              8     0"},
        {"C-BSpace", "Ctrl-Backspace       127     0"},
        {"C-h",      "Ctrl-Backspace       127     0"},
        {"C-c",      "Ctrl-C (break)         3     1"},
        {"C-d",      "Ctrl-D                 4     0"},
        {"C-k",      "Ctrl-K                11     0"},
        {"+",        "'+'                   43     0"},
        {"Escape",   "Esc                   27     0"},
        {"a",        "'a'                   97     0"},
        {"M-x",      "(dropped: \\Ex, a key that"},  // Alt-x means nothing: dropped, not Esc and x
        {"b",        "'b'                   98     0"},
    };
    // clang-format on
    Tmux tmux;
    ScratchDir dir;
    tmux.start(80, 25, dir.path, std::string("TERM=") + GetParam() + " " + bin_path("keyview") + after);
    ASSERT_TRUE(tmux.wait_for_text("Key viewer"));
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.tmux_key);
        tmux.keys(c.tmux_key);
        const bool dropped = std::string(c.shown).starts_with("(dropped");
        if (!dropped) {
            ASSERT_TRUE(tmux.wait_for([&](const std::string& t) { return last_key_line(t) == c.shown; }));
        }
        tmux.keys("Space");  // tells the next key's line from this one (and reports a dropped key)
        ASSERT_TRUE(tmux.wait_for([&](const std::string& t) { return last_key_line(t).starts_with("Space"); }));
        if (dropped) {
            ASSERT_TRUE(tmux.wait_for_text(c.shown));
        }
    }
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for([&](const std::string& t) { return last_key_line(t).starts_with("Esc"); }));
    tmux.keys("Escape");
    expect_terminal_given_back(tmux, "EXIT=0");
}

// tmux-256color names the Ctrl keys (kLFT5 ...); screen does not, so they come through
// the sequences the table defines.
INSTANTIATE_TEST_SUITE_P(Terminals, KeyviewTmuxTest, testing::Values("tmux-256color", "screen"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param) == "screen" ? std::string("screen")
                                                                         : std::string("tmux_256color");
                         });

}  // namespace
