// The kel tool end to end: the real program on real files.
#include "common/files/block_file.h"
#include "common/files/history_file.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// The 18 column names in the order the export writes them. The text ends in a newline, so rows can
// be appended straight to it; a comparison with a line from exported() has to add the newline
// back.
const std::string header =
    "date,advances,declines,unchanged,new_highs,new_lows,adv_volume,dec_volume,unch_volume,djia_high,djia_low,"
    "djia_close,nyse_high,nyse_low,nyse_close,sp_high,sp_low,sp_close\n";

// A day row with the given date and DJIA close; the other figures plausible.
std::string day_row(const std::string& date, const std::string& close = "2800.00") {
    // The date and close go in exactly as given, so a caller can pass a malformed date. The fixed
    // DJIA high and low are 2850.00 and 2750.00, so a close outside that range makes the row
    // itself a refusal.
    return date + ",800,700,300,40,20,90000,80000,20000,2850.00,2750.00," + close + ",190.50,185.25,188.00,360.10,355.00,358.45\n";
}

// The googletest framework builds a new fixture object for each test, so each one starts with its
// own scratch folder and no history. Tests write CSV files there, run the program, and judge it by
// its exit status, its two output streams and the bytes of the history.
struct KelTest : ::testing::Test {
    ScratchDir dir;
    // The tests pass relative names such as "data" and "days.csv", so the program has to run with
    // the scratch folder as its working directory.
    RunResult kel(const std::vector<std::string>& args) const { return run_program("kel", args, dir.path, {}); }
    // Returns the raw bytes rather than the exported rows, so that a comparison before and after a
    // refused import also notices changes in the header or in unused slots.
    std::string history() const { return read_file(dir.file("data/KEL.HST")); }
    // Makes only the folder. KEL.HST does not exist until a command writes it, which lets tests
    // check that a refused first import creates nothing.
    void SetUp() override { std::filesystem::create_directory(dir.file("data")); }
    RunResult import_text(const std::string& text, std::vector<std::string> extra = {}) const {
        write_file(dir.file("days.csv"), text);
        std::vector<std::string> args = {"import", "--data", "data"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("days.csv");
        return kel(args);
    }
    // Returns the export split into lines without their newlines. Element 0 is the header line, so
    // a history of n days gives n + 1 elements.
    std::vector<std::string> exported(std::vector<std::string> extra = {}) const {
        std::vector<std::string> args = {"export", "--data", "data"};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = kel(args);
        // A fatal ASSERT cannot be used in a function that returns a value. A failed export is
        // therefore recorded and the lines are still returned, perhaps none, so a caller should
        // assert the size before it indexes them.
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// Runs one faulty row at a time against an existing history and expects the exact message, status
// 1 and an untouched file.
TEST_F(KelTest, ABadRowIsRefusedWithItsLineAndNothingIsWritten) {
    // A history has to exist first, so that "nothing is written" can be shown as unchanged bytes
    // and not merely as a missing file.
    ASSERT_EQ(import_text(header + day_row("1990-01-02") + day_row("1990-01-03")).status, 0);
    const std::string before = history();
    struct Case {
        std::string row;
        std::string message;  // after "days.csv:3: "
    };
    const Case cases[] = {
        {"1990-01-04,800,700\n", "has 3 fields where the header names 18"},
        {day_row("1990-13-01"), "date '1990-13-01' is no calendar date"},
        {day_row("1990-01-04x"), "date '1990-01-04x' is not a date in YYYY-MM-DD"},
        // A file's dates are all in the form of its first.
        {day_row("01/04/1990"), "date '01/04/1990' is MM/DD/YYYY, but the file's dates are YYYY-MM-DD (line 2)"},
        {day_row("1990-01-06"), "01/06/1990 is a Saturday: the history keeps weekdays only"},
        {day_row("1990-1-5"), "01/05/1990 is also on line 2"},
        {"1990-01-04,32768,700,300,40,20,90000,80000,20000,2850,2750,2800,190,185,188,360,355,358\n",
         "advances 32768 is above 32767"},
        {"1990-01-04,12.5,700,300,40,20,90000,80000,20000,2850,2750,2800,190,185,188,360,355,358\n",
         "advances '12.5' is not a whole number"},
        {"1990-01-04,800,-7,300,40,20,90000,80000,20000,2850,2750,2800,190,185,188,360,355,358\n",
         "declines '-7' is not a number (digits, one decimal point and thousands separators, no sign)"},
        // A volume that would fit as shares says so.
        {"1990-01-04,800,700,300,40,20,16777216,80000,20000,2850,2750,2800,190,185,188,360,355,358\n",
         "adv_volume 16777216 is above 16777215 thousand shares; these look like shares: give --volume-unit shares"},
        {"1990-01-04,800,700,300,40,20,16777215500,80000,20000,2850,2750,2800,190,185,188,360,355,358\n",
         "adv_volume 16777215500 is above 16777215 thousand shares"},
        {"1990-01-04,800,700,300,40,20,90000,80000,20000,2850,2750,2800,190,185,188,167772.16,355,358\n",
         "sp_high 167772.16 is above the highest price a record holds (167772.15)"},
        {"1990-01-04,800,700,300,40,,90000,80000,20000,2850,2750,2800,190,185,188,360,355,null\n",
         "'new_lows' and 'sp_close' have no figure"},
        {"1990-01-04,800,700,300,40,20,90000,80000,20000,2750,2850,2800,190,185,188,360,355,358\n",
         "the DJIA high 2750.00 is below the low 2850.00"},
        {"1990-01-04,800,700,300,40,20,90000,80000,20000,2850,2750,2900,190,185,188,360,355,358\n",
         "the DJIA high 2850.00 is below the close 2900.00"},
        {"1990-01-04,800,700,300,40,20,90000,80000,20000,2850,2810,2800,190,185,188,360,355,358\n",
         "the DJIA low 2810.00 is above the close 2800.00"},
        {day_row("1969-12-31"), "12/31/1969 is before 1970: the history holds days from 1970 to 2069"},
        {day_row("1902-01-02"), "01/02/1902 is before 1970: the history holds days from 1970 to 2069"},
        // A field echoed in a message is cut to a readable length, its unprintable bytes escaped.
        {"1990-01-04,800,700,300,40,20,90000,80000,20000,2850,2750,2800,190,185,188,360,355," + std::string(60, '9') +
             "\x01\n",
         "sp_close '" + std::string(40, '9') + "...' is not a number (digits, one decimal point and thousands separators, no sign)"},
        {"1990-01-04,800,\x1b[31m,300,40,20,90000,80000,20000,2850,2750,2800,190,185,188,360,355,358\n",
         "declines '\\x1B[31m' is not a number (digits, one decimal point and thousands separators, no sign)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const RunResult r = import_text(header + day_row("1990-01-05") + c.row + day_row("1990-01-08"));
        EXPECT_EQ(r.status, 1);
        // The complete error text is compared, so one faulty row must produce one message and a
        // count of 1, with no follow-on complaints about the same row.
        EXPECT_EQ(r.err, "days.csv:3: " + c.message + "\nkel import: 1 problem; nothing was written\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(history(), before);
    }
}

// Puts the largest accepted figures in a single row, with the columns in reverse order and "Date"
// capitalised, so it also shows that columns are found by name and not by position.
TEST_F(KelTest, TheLimitsOfARecordAreAccepted) {
    const RunResult r = import_text(
        "sp_close,sp_low,sp_high,nyse_close,nyse_low,nyse_high,djia_close,djia_low,djia_high,unch_volume,dec_volume,"
        "adv_volume,new_lows,new_highs,unchanged,declines,advances,Date\n"
        "167772.15,0.01,167772.15,0.004,0,0,2012.335,2012.33,2012.34,0,16777215,0,0,0,0,0,32767,01/02/1990\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The first date is 01/01/1990, the weekday before the only day imported, because the first
    // date's slot is taken by the header. The path is made canonical since the program prints the
    // resolved one, which can differ if the scratch folder lies behind a link.
    EXPECT_EQ(r.out, "kel import: 1 day in the files, 01/02/1990 to 01/02/1990\n"
                     "  breadth  1 day added, 0 changed, 0 unchanged\n"
                     "  DJIA     1 day added, 0 changed, 0 unchanged\n"
                     "  NYSE     0 days added, 0 changed, 1 unchanged\n"   // its figures are all 0
                     "  S&P 500  1 day added, 0 changed, 0 unchanged\n"
                     "kel import: 1 day written to " + std::filesystem::canonical(dir.file("data")).string() +
                         "/KEL.HST (first date 01/01/1990, last date 01/02/1990)\n");
    const std::vector<std::string> lines = exported();
    // A fatal check, because the lines are indexed next and a short vector would be read past its
    // end.
    ASSERT_EQ(lines.size(), 2u);
    // The export uses its own fixed column order although the file was imported in reverse. The
    // newline that getline removed is added back for the comparison.
    EXPECT_EQ(lines[0] + "\n", header);
    // Prices are rounded on their text: 2012.335 to 2012.34, 0.004 to nothing.
    EXPECT_EQ(lines[1], "1990-01-02,32767,0,0,0,0,0,16777215,0,2012.34,2012.33,2012.34,0.00,0.00,0.00,167772.15,0.01,167772.15");
}

TEST_F(KelTest, ColumnsAreCheckedByName) {
    struct Case {
        std::string header_line;
        std::string error;
        // The default row has 18 fields. The first case replaces it because its header names only
        // 17 columns. The other two headers name 19, yet the row's field count is not reported: a
        // header fault ends the check of that file before its rows.
        std::string row = day_row("1990-01-02");
    };
    const Case cases[] = {
        // A new day needs every figure.
        {"date,advances,declines,unchanged,new_highs,new_lows,adv_volume,dec_volume,unch_volume,djia_high,djia_low,"
         "djia_close,nyse_high,nyse_low,nyse_close,sp_high,sp_low\n",
         "days.csv:2: 01/02/1990 is not in the history, and no file gives its sp_close (--allow-missing stores the "
         "missing figures as 0)\n",
         "1990-01-02,800,700,300,40,20,90000,80000,20000,2850,2750,2800,190,185,188,360,355\n"},
        {"date,advances,declines,unchanged,new_highs,new_lows,adv_volume,dec_volume,unch_volume,djia_high,djia_low,"
         "djia_close,nyse_high,nyse_low,nyse_close,sp_high,sp_low,sp_close,comment\n",
         "days.csv:1: unknown column 'comment'\n"},
        // A name twice (case and blanks do not tell columns apart) would leave it to chance.
        {"date,advances,declines,unchanged,new_highs,new_lows,adv_volume,dec_volume,unch_volume,djia_high,djia_low,"
         "djia_close,nyse_high,nyse_low,nyse_close,sp_high,sp_low,sp_close,Advances \n",
         "days.csv:1: column 'Advances' is named twice (columns 2 and 19)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const RunResult r = import_text(c.header_line + c.row);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error + "kel import: 1 problem; nothing was written\n");
        // No history existed before the import, so a refusal must not leave even an empty one
        // behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("data/KEL.HST")));
    }
}

// What a history file must be before a command reads it: a regular file, with dates the
// calendar holds in order, and as long as its header says.
TEST_F(KelTest, HistoriesThatCannotBeReadAreRefusedWithTheirReason) {
    ASSERT_EQ(import_text(header + day_row("1990-01-02") + day_row("1990-01-03")).status, 0);
    // A valid history of two days, one block long, from which the damaged ones are made by
    // changing a single header word.
    const std::string good = history();
    const std::string path = std::filesystem::canonical(dir.file("data")).string() + "/KEL.HST";
    struct Case {
        const char* what;
        std::string bytes;  // empty: a FIFO in the file's place
        std::string error;
    };
    // A header word changed, written as the system writes its words.
    auto with_word = [&](size_t offset, int value) {
        // Only the first block is rebuilt, since the header lies at its start; the bytes after it
        // are appended unchanged. Offset 0 holds the first date, 2 the last date and 8 the number
        // of blocks.
        Block block{};
        std::copy(good.begin(), good.begin() + block_bytes, block.begin());
        put_word(block, static_cast<int>(offset), static_cast<int16_t>(value));
        return std::string(block.begin(), block.end()) + good.substr(block_bytes);
    };
    // Dates are stored as day numbers in which 3685 is 02/01/1990, so 3700 is 02/16/1990, later
    // than the last date, 01/03/1990. In the first case the header claims 3 blocks, or 3 * 512 =
    // 1536 bytes, while the file holds 512 + 100 = 612.
    const Case cases[] = {
        {"cut short", with_word(8, 3).substr(0, 512) + std::string(100, '\0'),
         path + " is not a market history this system can read: it holds 612 bytes, but its header counts 3 blocks "
                "(1536 bytes): it was cut short"},
        {"first date after last", with_word(0, 3700),
         path + " is not a market history this system can read: its first date, 02/16/90, is after its last date, 01/03/90"},
        {"a date before 1970", with_word(0, -4000),
         path + " is not a market history this system can read: its first date, day -4000, lies outside 1970 to 2069"},
        {"a pipe", "", path + " is not a market history file (it is not a regular file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the previous case has to go first, because mkfifo fails when the name
        // already exists.
        std::filesystem::remove(dir.file("data/KEL.HST"));
        // Nothing ever writes to the pipe, so an ordinary blocking open for reading would wait
        // forever. The program must look at the file type before it opens the file, or this test
        // hangs.
        if (c.bytes.empty()) ASSERT_EQ(::mkfifo(dir.file("data/KEL.HST").c_str(), 0644), 0);
        else write_file(dir.file("data/KEL.HST"), c.bytes);
        // One command that only reads the history and one that would update it must refuse alike.
        // The import uses the valid days.csv left by import_text above, so the refusal can only
        // come from the history.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"export", "--data", "data"},
              std::vector<std::string>{"import", "--data", "data", "days.csv"}}) {
            SCOPED_TRACE(args[0]);
            const RunResult r = kel(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            // Searches for the reason instead of comparing the whole text, because the two
            // commands need not begin their message alike. The newline count that follows makes
            // sure the reason is the only line.
            EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
}

// Import and demo make a missing data folder; an import through a link to the history
// replaces the link's target and keeps the link and the file's permissions.
TEST_F(KelTest, FoldersAreMadeAndLinksFollowed) {
    write_file(dir.file("days.csv"), header + day_row("1990-01-02"));
    // Neither "new" nor "new/data" exists yet, so the program has to create both levels.
    EXPECT_EQ(kel({"import", "--data", "new/data", "days.csv"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("new/data/KEL.HST")));
    EXPECT_EQ(kel({"demo", "--data", "other/data", "--from", "2025-01-02", "--to", "2025-02-28"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("other/data/KEL.HST")));

    std::filesystem::create_directory(dir.file("real"));
    std::filesystem::copy_file(dir.file("new/data/KEL.HST"), dir.file("real/history.bin"));
    // Mode 0640 differs from the 0644 a new file usually gets, so the check below would notice a
    // replacement made with default permissions.
    ASSERT_EQ(::chmod(dir.file("real/history.bin").c_str(), 0640), 0);
    // The name is free because SetUp makes the data folder without a history in it.
    std::filesystem::create_symlink(dir.file("real/history.bin"), dir.file("data/KEL.HST"));
    write_file(dir.file("more.csv"), header + day_row("1990-01-03"));
    const RunResult r = kel({"import", "--data", "data", "more.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Renaming a new file over the link's own name would turn the link into a regular file and
    // leave the real history as it was.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("data/KEL.HST")));
    struct stat st;
    // stat is applied to the target itself, and the mask 0777 drops the file type bits so that
    // only the permissions are compared.
    ASSERT_EQ(::stat(dir.file("real/history.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(exported().size(), 3u);  // the header line and both days, read through the link
}

// Price exports mark market holidays with rows of "null" figures: such a row is a day
// without data; a row with some figures and some "null" is still refused.
TEST_F(KelTest, HolidayRowsOfPriceExportsAreSkippedAndCounted) {
    const std::string prices = "Date,Open,High,Low,Close,Adj Close,Volume\n";
    // Two forms of a day without data, one row of "null" and one of empty fields; together they
    // make the 2 skipped rows expected below. The Open, Adj Close and Volume columns have no place
    // in the record and are ignored.
    write_file(dir.file("djia.csv"), prices + "1990-01-02,1,2850,2750,2800,2800,1\n1990-01-03,null,null,null,null,null,null\n"
                                              "1990-01-04,,,,,,\n1990-01-05,1,2860,2760,2810,2810,1\n");
    // The long names of a breadth file are read as well as the record's own.
    write_file(dir.file("breadth.csv"),
               "Date,Advancing Issues,DECLINING ISSUES,unchanged issues,New Highs,New Lows,Advancing Volume,"
               "Declining Volume,UnchangedVolume\n1990-01-02,800,700,300,40,20,90000,80000,20000\n"
               "1990-01-05,810,690,300,41,19,91000,79000,20000\n");
    // No file gives NYSE or S&P 500 figures, so without --allow-missing the two new days would be
    // refused as incomplete.
    const RunResult r = kel({"import", "--data", "data", "--djia", "djia.csv", "--breadth", "breadth.csv", "--allow-missing"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("kel import: 2 rows without figures (market holidays) skipped"), std::string::npos) << r.out;
    const std::vector<std::string> lines = exported();
    // The header line, 1990-01-02 and 1990-01-05. The two skipped rows must not appear as days
    // full of zeros.
    ASSERT_EQ(lines.size(), 3u);
    // The first 43 characters run from the date into the unchanged volume, far enough to show that
    // the long column names reached the right fields.
    EXPECT_EQ(lines[1].substr(0, 43), "1990-01-02,800,700,300,40,20,90000,80000,20");

    // Only the low is missing here. The option --allow-missing covers figures that no file
    // supplies, not a hole in a row that has other figures, so the import is still refused.
    write_file(dir.file("partial.csv"), prices + "1990-01-08,1,2850,null,2800,2800,1\n");
    const RunResult partial = kel({"import", "--data", "data", "--djia", "partial.csv", "--allow-missing"});
    EXPECT_EQ(partial.status, 1);
    EXPECT_NE(partial.err.find("partial.csv:2: 'Low' has no figure"), std::string::npos) << partial.err;
}

// The report names per group the days added and changed; a dry run writes nothing.  The
// refusals of one kind are listed five times and then counted, and volumes that fit as
// shares say so the first time.
TEST_F(KelTest, TheImportReportsByGroupAndCountsRefusalsOfAKind) {
    std::string breadth = "Date,Advances,Declines,Adv Volume\n";
    // January 5 to 16, 2026 without the weekend of the 10th and 11th leaves 10 rows. The volume is
    // quoted because its thousands separators are commas, which would otherwise split the field.
    for (int d = 5; d <= 16; ++d)
        if (d != 10 && d != 11) breadth += "2026-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + ",1650,1100,\"1,234,567,000\"\n";
    write_file(dir.file("breadth.csv"), breadth);
    RunResult r = kel({"import", "--data", "data", "--breadth", "breadth.csv", "--allow-missing"});
    EXPECT_EQ(r.status, 1);
    // Of the 10 refusals 5 are listed and 5 counted, while the closing line gives the full 10. The
    // hint fits, since 1,234,567,000 shares are 1,234,567 thousand, below the limit of 16777215.
    EXPECT_EQ(r.err,
              "breadth.csv:2: adv_volume 1,234,567,000 is above 16777215 thousand shares; these look like shares: give "
              "--volume-unit shares\n"
              "breadth.csv:3: adv_volume 1,234,567,000 is above 16777215 thousand shares\n"
              "breadth.csv:4: adv_volume 1,234,567,000 is above 16777215 thousand shares\n"
              "breadth.csv:5: adv_volume 1,234,567,000 is above 16777215 thousand shares\n"
              "breadth.csv:6: adv_volume 1,234,567,000 is above 16777215 thousand shares\n"
              "... and 5 more rows\n"
              "kel import: 10 problems; nothing was written\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("data/KEL.HST")));

    // The same file passes once the unit is given. The dry run still goes through all the checks
    // and reports what it would add, so only the missing file shows that nothing was stored.
    r = kel({"import", "--data", "data", "--breadth", "breadth.csv", "--allow-missing", "--volume-unit", "shares",
             "--dry-run"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string path = std::filesystem::canonical(dir.file("data")).string() + "/KEL.HST";
    EXPECT_EQ(r.out, "kel import: 10 days in the files, 01/05/2026 to 01/16/2026\n"
                     "  breadth  10 days added, 0 changed, 0 unchanged\n"
                     "  DJIA     not in the files\n"
                     "  NYSE     not in the files\n"
                     "  S&P 500  not in the files\n"
                     "kel import: --dry-run: nothing was written to " + path + "\n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(KelTest, TheFirstDateIsAWeekdayWhoseSlotHoldsTheHeader) {
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        int status;
        const char* first;  // "" when refused
        const char* error;
    };
    // The imported days begin on Monday 01/01/1990, so without --first the header takes the slot
    // of Friday 12/29/1989. A given date may be earlier than that, but it must be a weekday and
    // come before the first imported day.
    const Case cases[] = {
        {"the weekday before a Monday is the Friday", {}, 0, "12/29/1989", ""},
        {"given", {"--first", "1989-12-01"}, 0, "12/01/1989", ""},
        {"given on a Sunday", {"--first", "12/31/1989"}, 1, "",
         "kel import: --first 12/31/1989 is a weekend day; the first date must be a weekday\n"},
        {"given after the first day", {"--first", "01/02/1990"}, 1, "",
         "days.csv:2: 01/01/1990 is not after the history's first date 01/02/1990 (whose slot holds the header)\n"
         "kel import: 1 problem; nothing was written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs to start without a history, because an existing one already has a first
        // date that would take part in the decision.
        std::filesystem::remove(dir.file("data/KEL.HST"));
        const RunResult r = import_text(header + day_row("1990-01-01") + day_row("1990-01-03"), c.extra);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.error);
        // A refused case leaves no file and has no first date to look for; searching for its empty
        // string would succeed on nearly any output.
        if (c.status != 0) {
            EXPECT_FALSE(std::filesystem::exists(dir.file("data/KEL.HST")));
            continue;
        }
        EXPECT_NE(r.out.find(std::string("first date ") + c.first), std::string::npos) << r.out;
    }
}

// Adds a later day and corrects an earlier one in a second import, then reads the header words
// directly to see which of them moved.
TEST_F(KelTest, ImportingIntoAHistoryRaisesItsHeader) {
    ASSERT_EQ(import_text(header + day_row("1990-01-02", "2801.00") + day_row("1990-01-03", "2802.00")).status, 0);
    const std::string before = history();
    // One block is enough: it has 11 slots of 46 bytes, the first for the header and 10 for days,
    // and the two days take slots 1 and 2.
    ASSERT_EQ(before.size(), 512u);
    // Days a month later, and a correction of an old one; the other old day stays.
    ASSERT_EQ(import_text(header + day_row("1990-02-01", "2760.00") + day_row("1990-01-03", "2799.50")).status, 0);
    const std::string after = history();
    // Each weekday has a slot, used or not. 02/01/1990 is 23 weekdays after the first date, and 23
    // = 2 * 11 + 1 puts it in slot 1 of the third block, so the file grows to three blocks.
    ASSERT_EQ(after.size(), 3u * 512);
    // This pointer looks into the string "after", which must stay alive and unchanged for as long
    // as the header words are read through it.
    const auto* h = reinterpret_cast<const uint8_t*>(after.data());
    // The first date must stay the same, since a day's slot is counted from it; changing it alone
    // would shift the date of every stored day.
    EXPECT_EQ(get_signed_word(std::span(h, 46), 0), get_signed_word(std::span(reinterpret_cast<const uint8_t*>(before.data()), 46), 0));
    EXPECT_EQ(get_signed_word(std::span(h, 46), 2), 3685);  // 02/01/1990
    EXPECT_EQ(get_word(std::span(h, 46), 8), 3);
    const std::vector<std::string> lines = exported();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[1].find("1990-01-02,"), std::string::npos);
    EXPECT_NE(lines[1].find(",2801.00,"), std::string::npos);
    EXPECT_NE(lines[2].find(",2799.50,"), std::string::npos);
    EXPECT_NE(lines[3].find("1990-02-01,"), std::string::npos);
    // The first date of an existing history never moves later: its first days would go.
    const RunResult r = import_text(header + day_row("1990-02-02"), {"--first", "01/03/1990"});
    // The row itself is valid, so the refusal comes from --first alone, and the history must keep
    // the bytes it had after the second import.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("begins at 01/01/1990; --first 01/03/1990 cannot move it later"), std::string::npos) << r.err;
    EXPECT_EQ(history(), after);
}

// Adds a set of four separate source files for the same three days. A test calls write_exports
// first, may then overwrite one of the files, and calls import_exports last.
struct ExportsTest : KelTest {
    void write_exports() const {
        // Newest first and ISO dates, as a price site gives them; extra columns ignored.
        write_file(dir.file("djia.csv"),
                   "Date,Open,High,Low,Close,Adj Close,Volume\n"
                   "1990-01-04,2790,2800.5,2760.25,2770.125,2770.125,123\n"
                   "1990-01-03,2800,2810,2780,2790,2790,0\n"
                   "1990-01-02,2750,2810,2740,2800,2800,0\n");
        // This file writes its dates as MM/DD/YYYY while the others use YYYY-MM-DD. One form is
        // required within a file, not across files, and the days are still matched.
        write_file(dir.file("nyse.csv"),
                   "date,HIGH,low,Close\n"
                   "01/02/1990,190,185,188\n"
                   "01/03/1990,191,186,189\n"
                   "01/04/1990,192,187,190\n");
        write_file(dir.file("sp.csv"),
                   "Date,High,Low,Close\n"
                   "\"1990-01-02\",360,355,358\n"
                   "1990-01-03,361,356,359\n"
                   "1990-01-04,362,357,360\n");
        // Volumes are in single shares here, which is why import_exports passes --volume-unit
        // shares. The first row is chosen for rounding to thousands: 99999499 becomes 99999 and
        // 80000500 becomes 80001.
        write_file(dir.file("breadth.csv"),
                   "date,advances,declines,unchanged,new_highs,new_lows,adv_volume,dec_volume,unch_volume\n"
                   "1990-01-02,900,600,300,50,10,99999499,80000500,12345678\n"
                   "1990-01-03,700,800,300,30,20,70000000,90000000,10000000\n"
                   "1990-01-04,650,850,300,20,40,60000000,95000000,11000000\n");
    }
    RunResult import_exports(std::vector<std::string> extra = {}) const {
        std::vector<std::string> args = {"import", "--data", "data", "--djia", "djia.csv", "--nyse", "nyse.csv",
                                         "--sp", "sp.csv", "--breadth", "breadth.csv", "--volume-unit", "shares"};
        args.insert(args.end(), extra.begin(), extra.end());
        return kel(args);
    }
};

TEST_F(ExportsTest, PriceAndBreadthFilesMergeByDate) {
    write_exports();
    const RunResult r = import_exports();
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = exported();
    // Three days from four files give three rows and the header, so rows with the same date were
    // merged and not added side by side.
    ASSERT_EQ(lines.size(), 4u);
    // Volumes in shares are kept in thousands, rounded half up.
    EXPECT_EQ(lines[1], "1990-01-02,900,600,300,50,10,99999,80001,12346,2810.00,2740.00,2800.00,190.00,185.00,188.00,360.00,355.00,358.00");
    // The DJIA close 2770.125 is stored as 2770.13, rounded half up. This day is the last line
    // although djia.csv lists it first: the export runs from the oldest day to the newest.
    EXPECT_EQ(lines[3], "1990-01-04,650,850,300,20,40,60000,95000,11000,2800.50,2760.25,2770.13,192.00,187.00,190.00,362.00,357.00,360.00");
}

TEST_F(ExportsTest, ADateMissingFromOneFileIsRefusedUnlessAllowed) {
    write_exports();
    // Replaces the complete NYSE file with one that lacks 01/03/1990; the other three files still
    // have that day.
    write_file(dir.file("nyse.csv"),
               "Date,High,Low,Close\n"
               "1990-01-02,190,185,188\n"
               "1990-01-04,192,187,190\n");
    RunResult r = import_exports();
    EXPECT_EQ(r.status, 1);
    // The message points to the day's line in breadth.csv, where the day was found, and names
    // nyse.csv as the file without it. It is one problem, although three figures are missing.
    EXPECT_EQ(r.err,
              "breadth.csv:3: 01/03/1990 is not in the history, and nyse.csv lacks it (--allow-missing stores the missing "
              "figures as 0)\nkel import: 1 problem; nothing was written\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("data/KEL.HST")));

    r = import_exports({"--allow-missing"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = exported();
    ASSERT_EQ(lines.size(), 4u);
    // The missing day is kept with the figures of the other three files, and its three NYSE prices
    // are stored as 0.00.
    EXPECT_EQ(lines[2], "1990-01-03,700,800,300,30,20,70000,90000,10000,2810.00,2780.00,2790.00,0.00,0.00,0.00,361.00,356.00,359.00");
}

// A generated history of two and a half years spans many blocks, so the round trip through CSV
// tests slot positions well beyond the first block.
TEST_F(KelTest, ExportThenImportReproducesTheHistory) {
    ASSERT_EQ(kel({"demo", "--data", "data", "--from", "01/01/1990", "--to", "06/30/1992", "--seed", "3"}).status, 0);
    const std::string original = history();
    const RunResult exported_days = kel({"export", "--data", "data"});
    ASSERT_EQ(exported_days.status, 0) << exported_days.err;
    // The raw output is saved, not the split lines of exported(), so the import reads exactly what
    // the export wrote.
    write_file(dir.file("all.csv"), exported_days.out);

    std::filesystem::create_directory(dir.file("copy"));
    const RunResult r = kel({"import", "--data", "copy", "all.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Record for record...
    const RunResult again = kel({"export", "--data", "copy"});
    EXPECT_EQ(again.out, exported_days.out);
    // ...and byte for byte in every day slot (and, here, the header as well).
    const std::string copy = read_file(dir.file("copy/KEL.HST"));
    // The sizes are compared first, so that the offsets taken from the original also lie inside
    // the copy.
    ASSERT_EQ(copy.size(), original.size());
    // Slot 0 of the first block is the header and is left out here. Slot s of block b, both
    // counted from 0, starts at b * 512 + s * 46: block 1, slot 2 is at 604. Comparing slot by
    // slot lets a failure name the place; the 6 bytes after the 11 slots are covered by the full
    // comparison that follows.
    for (size_t block = 0; block * 512 < original.size(); ++block)
        for (size_t slot = block == 0 ? 1 : 0; slot < 11; ++slot)
            ASSERT_EQ(copy.substr(block * 512 + slot * 46, 46), original.substr(block * 512 + slot * 46, 46))
                << "block " << block + 1 << " slot " << slot;
    EXPECT_EQ(copy, original);

    // A period of it.
    const std::vector<std::string> part = exported({"--from", "1991-03-01", "--to", "03/05/1991"});
    ASSERT_EQ(part.size(), 4u);  // header, Friday, Monday, Tuesday
    EXPECT_EQ(part[1].substr(0, 10), "1991-03-01");
    EXPECT_EQ(part[3].substr(0, 10), "1991-03-05");
}

TEST_F(KelTest, TheDemoLeavesHolidaysEmptyAndNeverReplacesUnasked) {
    ASSERT_EQ(kel({"demo", "--data", "data", "--from", "2024-06-17", "--to", "2024-07-10"}).status, 0);
    std::vector<std::string> dates;
    // The header line is cut to 10 characters as well. It matches none of the dates but counts as
    // one element in the size check below.
    for (const std::string& line : exported()) dates.push_back(line.substr(0, 10));
    // Two market holidays that fall on weekdays, June 19 and July 4, followed by a Saturday and a
    // Sunday.
    for (const char* closed : {"2024-06-19", "2024-07-04", "2024-06-22", "2024-06-23"})
        EXPECT_EQ(std::count(dates.begin(), dates.end(), closed), 0) << closed;
    EXPECT_EQ(std::count(dates.begin(), dates.end(), "2024-07-05"), 1);
    // From June 17 to July 10, 2024 there are 18 weekdays; without the two holidays 16 remain,
    // plus the header line.
    EXPECT_EQ(dates.size(), 1u + 16);

    const std::string before = history();
    // Another period and another seed, so that an unwanted overwrite would show in the bytes. The
    // second run differs only by --replace, which ties the changed outcome to that option.
    RunResult r = kel({"demo", "--data", "data", "--from", "2024-01-02", "--to", "2024-07-10", "--seed", "9"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("already exists"), std::string::npos);
    EXPECT_EQ(history(), before);
    r = kel({"demo", "--data", "data", "--from", "2024-01-02", "--to", "2024-07-10", "--seed", "9", "--replace"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(history(), before);
}

// Status 2 stands for a command line that cannot be used, in contrast to status 1 for files or
// data that are refused.
TEST_F(KelTest, BadCommandLinesGetOneLineAndStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // None of the CSV files named here exist, and the messages speak of the options alone, so the
    // arguments are checked before a file is opened. Numbers are read strictly: a leading blank, a
    // plus sign, trailing letters and a value above 9223372036854775807 are all refused. In the
    // --end list only the faulty date is quoted.
    const Case cases[] = {
        {{}, nullptr},
        {{"frobnicate"}, "kel: unknown command 'frobnicate' (see kel --help)\n"},
        {{"import", "days.csv"}, "kel import: --data DIR is required (see kel import --help)\n"},
        {{"import", "--data", "data"},
         "kel import: name FILE.csv, or --djia, --nyse, --sp, --breadth or breadth series files (see kel import --help)\n"},
        {{"import", "--data", "data", "a.csv", "b.csv"}, "kel import: one FILE.csv at most (see kel import --help)\n"},
        {{"import", "--data", "data", "a.csv", "--djia", "d.csv"},
         "kel import: FILE.csv cannot be combined with the files of --djia, --nyse, --sp, --breadth or a breadth series "
         "(see kel import --help)\n"},
        {{"import", "--data", "data", "--volume-unit", "lots", "a.csv"},
         "kel import: --volume-unit 'lots' is not shares, thousands or millions (see kel import --help)\n"},
        {{"import", "--data", "data", "--first", "02/30/1990", "a.csv"},
         "kel import: --first '02/30/1990' is no calendar date (see kel import --help)\n"},
        {{"export", "--data", "data", "--to"}, "kel export: --to needs a value (see kel export --help)\n"},
        {{"export", "--data", "d\\x"},
         "kel export: --data d\\x: a folder name with a backslash is not supported (see kel export --help)\n"},
        {{"demo", "--data", "data", "--from", "01/01/1979", "--to", "01/01/1980"},
         "kel demo: --from must be 01/02/1980 or later (see kel demo --help)\n"},
        {{"demo", "--data", "data", "--from", "01/01/1990", "--to", "01/01/1989"},
         "kel demo: --to is before --from (see kel demo --help)\n"},
        {{"demo", "--data", "data", "--from", "01/01/1990", "--to", "01/01/1991", "--seed", "x1"},
         "kel demo: --seed 'x1' is not a whole number from 0 to 9223372036854775807 (see kel demo --help)\n"},
        {{"demo", "--data", "data", "--from", "01/01/1990", "--to", "01/01/1991", "--seed", "99999999999999999999"},
         "kel demo: --seed '99999999999999999999' is not a whole number from 0 to 9223372036854775807 (see kel demo "
         "--help)\n"},
        {{"demo", "--data", "data", "--from", "01/01/1990", "--to", "01/01/1991", "--seed", "+5"},
         "kel demo: --seed '+5' is not a whole number from 0 to 9223372036854775807 (see kel demo --help)\n"},
        {{"rate", "--data", "data", "--days", " 5"},
         "kel rate: --days ' 5' is not a number from 1 to 146 (see kel rate --help)\n"},
        {{"demo", "--data", "data", "--to", "01/01/1991"}, "kel demo: --from DATE and --to DATE are required (see kel demo --help)\n"},
        {{"check", "--data", "data", "--end", "2026-01-05,13/01/2026"},
         "kel check: --end '13/01/2026' is no calendar date (see kel check --help)\n"},
        {{"check", "--data", "data", "--from", "2026-02-01", "--to", "2026-01-01"},
         "kel check: --to is before --from (see kel check --help)\n"},
        {{"holidays", "1979"},
         "kel holidays: YEAR '1979' is not a year from 1980 to 2068 (the holiday table holds dates from 01/01/1980 to "
         "09/16/2069) (see kel holidays --help)\n"},
        {{"rate", "--data", "data", "--messages", "X.DAZ"}, "kel rate: --messages belongs to --explain (see kel rate --help)\n"},
        {{"import", "--data", "data", "--new-lows"}, "kel import: --new-lows needs a value (see kel import --help)\n"},
    };
    for (const Case& c : cases) {
        // The null message belongs to the case without arguments, which is handled first here,
        // since there is no args[0] to read.
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0] + " " + (c.error ? c.error : ""));
        const RunResult r = kel(c.args);
        EXPECT_EQ(r.status, 2);
        // With no arguments at all only the status and the empty standard output are fixed; the
        // wording of the error text is left open.
        if (c.error != nullptr) {
            EXPECT_EQ(r.err, c.error);
        }
        EXPECT_EQ(r.out, "");
    }
    // Several cases name a data folder that exists, so this confirms that no refused command got
    // as far as writing a history.
    EXPECT_FALSE(std::filesystem::exists(dir.file("data/KEL.HST")));
}

TEST_F(KelTest, EveryCommandHasHelp) {
    for (const char* command : {"import", "export", "demo", "check", "holidays", "rules"}) {
        SCOPED_TRACE(command);
        const RunResult r = kel({command, "--help"});
        EXPECT_EQ(r.status, 0);
        // A reverse search limited to position 0 is a test for a prefix: the help must begin with
        // the usage line of the very command that was asked.
        EXPECT_EQ(r.out.rfind(std::string("usage: kel ") + command, 0), 0u);
    }
    // The help of demo has to say that its figures are made up, so that they are not taken for
    // market data.
    EXPECT_NE(kel({"demo", "--help"}).out.find("SYNTHETIC"), std::string::npos);
    const RunResult r = kel({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("commands:"), std::string::npos);
}

}  // namespace
