// kel new: an empty history for a user without files, made once and never over one that
// is there; and the first date it takes by default.
#include "common/files/block_file.h"
#include "common/files/calendar.h"
#include "common/files/history_file.h"
#include "common/files/new_history.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Today's market day is the latest weekday up to today, and the history begins on the
// weekday before it: that day's slot holds the header, so today (at a weekend, Friday)
// can be stored.
TEST(NewHistory, TheFirstDateIsTheWeekdayBeforeTodaysMarketDay) {
    struct Case {
        const char* today;
        const char* first;
    };
    const Case cases[] = {
        {"12/22/26", "12/21/26"},  // a Tuesday: Monday
        {"12/21/26", "12/18/26"},  // a Monday: the Friday before
        {"12/26/26", "12/24/26"},  // a Saturday: Friday is the market day, Thursday begins
        {"12/27/26", "12/24/26"},  // a Sunday
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today);
        EXPECT_STREQ(day_to_text(new_history_first_date(date_to_day(c.today))), c.first);
    }
}

struct KelNewTest : ::testing::Test {
    ScratchDir dir;
    RunResult kel(const std::vector<std::string>& args) const {
        return run_program("kel", args, dir.path, {{"QOR_TODAY", "12/22/2026"}});
    }
};

TEST_F(KelNewTest, MakesAHistoryOfOneHeaderBlock) {
    struct Case {
        const char* id;
        std::vector<std::string> extra;
        const char* first;            // the header's first and last date
        const char* first_data_day;   // as the report names it
    };
    const Case cases[] = {
        {"today's", {}, "12/21/26", "12/22/2026"},
        {"a first date given", {"--first", "2026-01-02"}, "01/02/26", "01/05/2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string folder = dir.file(std::string("made/") + (c.extra.empty() ? "a" : "b"));
        std::vector<std::string> args = {"new", "--data", folder};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult r = kel(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "kel new: made " + folder + "/KEL.HST, a history without days; the first day it can hold is " +
                             c.first_data_day + ".\n");
        const std::string bytes = read_file(folder + "/KEL.HST");
        ASSERT_EQ(bytes.size(), 512u);
        Block header{};
        std::copy(bytes.begin(), bytes.end(), header.begin());
        EXPECT_EQ(get_signed_word(header, history_first_date_offset), date_to_day(c.first));
        EXPECT_EQ(get_signed_word(header, history_last_date_offset), date_to_day(c.first));
        EXPECT_EQ(get_word(header, history_block_count_offset), 1);
        EXPECT_EQ(std::count(bytes.begin() + 10, bytes.end(), '\0'), 502);
        // A history without days: export prints its header row only.
        const RunResult e = kel({"export", "--data", folder});
        EXPECT_EQ(e.status, 0) << e.err;
        EXPECT_EQ(std::count(e.out.begin(), e.out.end(), '\n'), 1);
    }
    const RunResult help = kel({"new", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: kel new --data DIR [--first DATE]\n", 0), 0u);
    EXPECT_NE(kel({"--help"}).out.find("  new      make an empty KEL.HST"), std::string::npos);
}

TEST_F(KelNewTest, NeverMakesOneOverWhatIsThere) {
    struct Case {
        const char* id;
        std::vector<std::string> args;
        const char* there;    // a file put in KEL.HST's place first ("" none)
        int status;
        const char* message;  // a part of standard error
    };
    const Case cases[] = {
        {"a history", {"new", "--data", "data"}, "KEL.HST", 1, "there is a market history in"},
        {"a history in small letters", {"new", "--data", "data"}, "kel.hst", 1, "there is a market history in"},
        {"a link in its place", {"new", "--data", "data"}, "link", 1, "there is a market history in"},
        {"a weekend first date", {"new", "--data", "data", "--first", "12/26/2026"}, "", 1,
         "cannot begin a history: it must be a weekday"},
        {"no --data", {"new"}, "", 2, "--data DIR is required"},
        {"no date", {"new", "--data", "data", "--first", "soon"}, "", 2, "--first"},
        {"a stray argument", {"new", "--data", "data", "KEL.HST"}, "", 2, "unexpected argument 'KEL.HST'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::filesystem::remove_all(dir.file("data"));
        std::filesystem::create_directory(dir.file("data"));
        const std::string there = c.there;
        if (there == "link") std::filesystem::create_symlink(dir.file("elsewhere"), dir.file("data/KEL.HST"));
        else if (!there.empty()) write_file(dir.file("data/" + there), "the user's own");
        const RunResult r = kel(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (there == "link") EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere")));
        else if (!there.empty()) EXPECT_EQ(read_file(dir.file("data/" + there)), "the user's own");
        else EXPECT_TRUE(std::filesystem::is_empty(dir.file("data")));
    }
}

}  // namespace
