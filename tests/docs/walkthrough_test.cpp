// The README's "Using your own data", run as the page gives it: every command of its
// console blocks, in order, in the source tree with a home folder of its own, each
// command's output compared with the lines the page shows under it (the home folder
// written ~, as the page writes it).  The launcher at the end makes the installation and
// shows the market timing screen on the history the commands made.
#include "common/files/exchange_holidays.h"
#include "common/files/system_parameters.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct PageCommand {
    std::string command;  // continuation lines joined
    std::string output;   // the lines the page shows under it
};

// The commands of the console blocks of one section of a page.
std::vector<PageCommand> commands_of_section(const std::string& page, const std::string& heading) {
    std::vector<PageCommand> commands;
    std::istringstream in(page);
    bool in_section = false, in_block = false, continued = false;
    size_t indent = 0;
    for (std::string line; std::getline(in, line);) {
        if (!in_block && line.rfind("## ", 0) == 0) in_section = line == heading;
        if (!in_section) continue;
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line.compare(first, 3, "```") == 0) {
            in_block = !in_block && line.substr(first) == "```console";
            indent = first;
            continue;
        }
        if (!in_block) continue;
        const std::string text = line.size() > indent ? line.substr(indent) : "";
        if (continued) {
            commands.back().command += " " + text.substr(std::min(text.size(), text.find_first_not_of(' ')));
        } else if (text.rfind("$ ", 0) == 0) {
            commands.push_back({text.substr(2), ""});
        } else if (!commands.empty()) {
            commands.back().output += text + "\n";
            continue;
        }
        // A command line ending in a backslash goes on in the next.
        std::string& command = commands.back().command;
        continued = !command.empty() && command.back() == '\\';
        if (continued) command.pop_back();
        while (!command.empty() && command.back() == ' ') command.pop_back();
    }
    return commands;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

TEST(Walkthrough, EveryCommandOfUsingYourOwnDataRunsAsThePageShows) {
    const std::string source = QOR_SOURCE_DIR;
    const std::vector<PageCommand> commands = commands_of_section(read_file(source + "/README.md"), "## Using your own data");
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands.back().command, "launcher");

    ScratchDir home, snaps;
    const std::string bin = std::filesystem::path(bin_path("kel")).parent_path().string();
    const std::map<std::string, std::string> env = {
        {"HOME", home.path},
        {"XDG_DATA_HOME", home.path + "/.local/share"},
        {"PATH", bin + ":/usr/bin:/bin"},
        {"QOR_TODAY", "04/01/2026"},
        // The launcher's first start: the welcome, the parameter form, then the menu's
        // market timing screen, back to the menu, and leave.
        {"QOR_DISPLAY", "headless"},
        {"QOR_ADAPTER", "VGA"},
        {"QOR_COLOUR", "1"},
        {"QOR_SNAPSHOT_DIR", snaps.path},
        {"QOR_KEYS", "Space Esc @snap:menu Enter @snap:screen Esc @snap:back Esc"},
    };
    for (const PageCommand& c : commands) {
        SCOPED_TRACE(c.command);
        const RunResult r = run_command("/bin/sh", {"-c", c.command}, source, env);
        EXPECT_EQ(replaced(r.out + r.err, home.path, "~"), c.output);
        // Only the check that finds something ends with 1.
        const bool findings = c.output.find(" findings\n") != std::string::npos && c.output.find(": no findings\n") == std::string::npos;
        EXPECT_EQ(r.status, findings ? 1 : 0);
    }

    // The installation holds this year's holidays, so the screen came without a warning:
    // straight into its graphics mode, on the history the commands made.
    const std::string installation = home.path + "/.local/share/qor";
    const std::string parameters = read_file(installation + "/SYSPARMS.IDX");
    ASSERT_EQ(parameters.size(), 512u);
    Block block{};
    std::copy(parameters.begin(), parameters.end(), block.begin());
    EXPECT_EQ(decode_parameters(block).holidays, exchange_holiday_table(2026));
    EXPECT_TRUE(std::filesystem::exists(snaps.file("screen.png")));
    const std::string events = read_file(snaps.file("events.log"));
    EXPECT_NE(events.find("exec timing S 16893 0 5 3 5 1\nmode 16\nsnap screen\n"), std::string::npos) << events;
    // Nothing was written beside the README.
    EXPECT_FALSE(std::filesystem::exists(source + "/QOR"));
    EXPECT_FALSE(std::filesystem::exists(source + "/SYSPARMS.IDX"));
}

}  // namespace
