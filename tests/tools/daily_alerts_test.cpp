// The daily job of docs/daily-alerts.md, taken from the page as it stands: its script,
// the command of its cron line and the ExecStart of its systemd service, run against the
// demo history in a home folder of their own, with the mailer the page lets
// KEL_MAILER name.  A day rated 90 or more is mailed, any other is not, and a failure
// reaches standard error without a mail.
#include "tests/support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct PageBlock {
    std::string info;  // the text after the opening fence
    std::string text;
};

std::vector<PageBlock> fenced_blocks(const std::string& page) {
    std::vector<PageBlock> blocks;
    std::istringstream in(page);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            if (!inside) blocks.push_back({line.substr(3), ""});
            inside = !inside;
        } else if (inside) {
            blocks.back().text += line + "\n";
        }
    }
    return blocks;
}

struct DailyJob {
    std::string script, cron_command, exec_start, service, timer;
};

DailyJob job_of_page() {
    DailyJob job;
    for (const PageBlock& b : fenced_blocks(read_file(std::string(QOR_SOURCE_DIR) + "/docs/daily-alerts.md"))) {
        if (b.text.rfind("#!/bin/sh\n", 0) == 0) job.script = b.text;
        if (b.text.find("[Service]") != std::string::npos) job.service = b.text;
        if (b.text.find("[Timer]") != std::string::npos) job.timer = b.text;
        std::istringstream lines(b.text);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("ExecStart=", 0) == 0) job.exec_start = line.substr(10);
            // A crontab line: five time fields, then the command.
            std::istringstream fields(line);
            std::string field;
            int time_fields = 0;
            while (time_fields < 5 && fields >> field && field.find_first_not_of("0123456789*,-/") == std::string::npos)
                ++time_fields;
            if (time_fields == 5 && fields >> std::ws && !fields.eof()) std::getline(fields, job.cron_command);
        }
    }
    return job;
}

struct DailyAlertsTest : ::testing::Test {
    ScratchDir home;
    DailyJob job = job_of_page();
    std::map<std::string, std::string> env;

    void SetUp() override {
        ASSERT_FALSE(job.script.empty());
        ASSERT_FALSE(job.cron_command.empty());
        ASSERT_FALSE(job.exec_start.empty());
        std::filesystem::create_directories(home.file(".local/bin"));
        std::filesystem::create_directories(home.file(".local/share/qor/QOR/DATA"));
        std::filesystem::create_symlink(bin_path("kel"), home.file(".local/bin/kel"));
        write_file(home.file(".local/bin/kel-evening"), job.script);
        std::filesystem::permissions(home.file(".local/bin/kel-evening"), std::filesystem::perms::owner_all);
        // The stand-in mailer keeps its arguments and the message.
        write_file(home.file("mailer"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/mail-args\"\ncat > \"$HOME/mail-body\"\n");
        std::filesystem::permissions(home.file("mailer"), std::filesystem::perms::owner_all);
        // What cron gives a job (and a systemd user service much the same).
        env = {{"HOME", home.path}, {"LOGNAME", "trader"}, {"SHELL", "/bin/sh"}, {"PATH", "/usr/bin:/bin"},
               {"KEL_MAILER", home.file("mailer")}};
    }
    void demo_to(const std::string& last) const {
        std::filesystem::remove(home.file(".local/share/qor/QOR/DATA/KEL.HST"));
        const RunResult r = run_program(
            "kel", {"demo", "--data", ".local/share/qor/QOR/DATA", "--from", "2023-12-22", "--to", last}, home.path, {});
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

TEST_F(DailyAlertsTest, TheCronLineAndTheServiceMailOnlyADayRatedNinetyOrMore) {
    // cron would take a % for a new line.
    EXPECT_EQ(job.cron_command.find('%'), std::string::npos) << job.cron_command;
    std::string exec_start = job.exec_start;
    ASSERT_EQ(exec_start.rfind("%h/", 0), 0u) << exec_start;  // systemd's specifier of the home folder
    exec_start.replace(0, 2, home.path);

    struct Case {
        const char* last_day;
        const char* summary;  // "" no mail
    };
    constexpr Case cases[] = {
        {"2026-11-11", "11/11/2026: up 99, down 1, no trend, rules 136 157 159 161"},
        {"2026-11-18", "11/18/2026: up 0, down 100, no trend, rules 135 148 158 160 162"},
        {"2026-11-12", ""},
    };
    for (const Case& c : cases) {
        demo_to(c.last_day);
        const RunResult tomorrow = run_program("kel", {"tomorrow", "--data", "QOR/DATA"},
                                               home.file(".local/share/qor"), {});
        ASSERT_EQ(tomorrow.status, 0) << tomorrow.err;
        for (const bool cron : {true, false}) {
            SCOPED_TRACE(std::string(c.last_day) + (cron ? " by cron" : " by the systemd service"));
            std::filesystem::remove(home.file("mail-args"));
            std::filesystem::remove(home.file("mail-body"));
            const RunResult r = cron ? run_command("/bin/sh", {"-c", job.cron_command}, home.path, env)
                                     : run_command(exec_start, {}, home.path, env);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "");
            if (*c.summary == '\0') {
                EXPECT_FALSE(std::filesystem::exists(home.file("mail-args")));
                continue;
            }
            EXPECT_EQ(read_file(home.file("mail-args")), "-s\nkel: " + std::string(c.summary) + "\ntrader\n");
            EXPECT_EQ(read_file(home.file("mail-body")), std::string(c.summary) + "\n\n" + tomorrow.out);
        }
    }

    // No history: kel's reason on standard error, a failed run, no mail.
    std::filesystem::remove(home.file(".local/share/qor/QOR/DATA/KEL.HST"));
    const RunResult r = run_command("/bin/sh", {"-c", job.cron_command}, home.path, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kel rate: the history file cannot be opened"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(home.file("mail-args")));
}

// The units as systemd itself reads them (where systemd-analyze is installed).
TEST_F(DailyAlertsTest, TheUnitsAreWhatSystemdAccepts) {
    const char* analyse = "/usr/bin/systemd-analyze";
    if (!std::filesystem::exists(analyse)) GTEST_SKIP() << "no systemd-analyze to read the units";
    ASSERT_FALSE(job.service.empty());
    ASSERT_FALSE(job.timer.empty());
    const std::string units = home.file(".config/systemd/user");
    std::filesystem::create_directories(units);
    std::filesystem::create_directory(home.file("run"));
    write_file(units + "/kel-evening.service", job.service);
    write_file(units + "/kel-evening.timer", job.timer);
    std::map<std::string, std::string> user = env;
    user["XDG_RUNTIME_DIR"] = home.file("run");
    const RunResult r = run_command(analyse,
                                    {"--user", "verify", units + "/kel-evening.timer", units + "/kel-evening.service"},
                                    home.path, user);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace
