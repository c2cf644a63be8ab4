/*
 * Checks how the 21 indicator constants travel between memory and KEL.PLT, a file whose first 512
 * bytes hold them as 16-bit words followed by zeros. The tests compare files byte by byte with
 * blocks built by file_with, and compare loading from disk with decoding the same block in memory.
 * Others make a write fail or end the process to see that the old contents survive. Write failures
 * are switched on through state that outlasts a single call, so it has to be cleared before a
 * later save is expected to succeed.
 */
#include "timing/plot_settings.h"

#include "common/files/block_file.h"
#include "common/files/system_parameters.h"
#include "common/host/dos_files.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct PlotSettingsTest : ::testing::Test {
    ScratchDir dir;
    std::string path() const { return dir.file("KEL.PLT"); }
    std::string folder() const { return dir.path; }  // without the backslash: the path adds it
    // Runs even when an ASSERT has left the test early, so an injected write failure cannot spill
    // over into the next test.
    void TearDown() override { host_fail_nth_write(0); }
    // A file holding the default words with some words changed.
    static std::vector<uint8_t> file_with(std::initializer_list<std::pair<int, int16_t>> words, size_t size = 512) {
        // Word n sits at byte 2n, so {6, 14} changes bytes 12 and 13. The changes are laid over
        // the defaults, and everything past the last word stays zero. A smaller size cuts the
        // result: 14 bytes keep words 0 to 6 only.
        Block b{};
        for (int n = 0; n < indicator_constant_count; ++n)
            put_word(b, 2 * n, constant_rules[static_cast<size_t>(n)].default_value);
        for (const auto& [n, v] : words) put_word(b, 2 * n, v);
        return std::vector<uint8_t>(b.begin(), b.begin() + static_cast<long>(size));
    }
};

TEST_F(PlotSettingsTest, AMissingFileGivesTheDefaults) {
    IndicatorConstants k;
    // A value other than the default of 21, so the test notices if loading leaves the caller's
    // constants as they were.
    k.stoch_days = 99;
    // The result counts the constants that had to be replaced by defaults: all of them for a
    // missing file, 0 for a file whose words are all acceptable.
    EXPECT_EQ(load_plot_settings(folder(), k), indicator_constant_count);
    for (int n = 0; n < indicator_constant_count; ++n)
        EXPECT_EQ(constant_at(k, n), constant_rules[static_cast<size_t>(n)].default_value) << n;
    EXPECT_EQ(k.va_days, 21);
    EXPECT_EQ(k.zoom_days, 21);
    EXPECT_FALSE(std::filesystem::exists(path()));  // loading never creates it
}

// The file's layout as stored files hold it: the constants table must keep this order
// and these defaults, or files written earlier would be read into the wrong constants.
TEST_F(PlotSettingsTest, TheDefaultsAreSavedInTheFileOrder) {
    struct Word { int offset; const char* name; int16_t default_value; };
    constexpr Word words[] = {
        {0, "phase_short", 10},       {2, "phase_long", 49},       {4, "va_days", 21},
        {6, "obv_days", 21},          {8, "ad_short_days", 19},    {10, "ad_long_days", 39},
        {12, "stoch_days", 21},       {14, "sksd_days", 3},        {16, "adx_days", 14},
        {18, "mfi_days", 6},          {20, "hilo_days", 39},       {22, "zoom_days", 21},
        {24, "macd_short", 12},       {26, "macd_long", 25},       {28, "macd_signal_days", 9},
        {30, "volosc_fast_pct", 25},  {32, "volosc_slow_pct", 10}, {34, "trin_days", 10},
        {36, "dmi_days", 14},         {38, "volidx_days", 21},     {40, "zigzag_pct", 5},
    };
    // Stops the build when a constant is added or removed without a matching row here.
    static_assert(std::size(words) == indicator_constant_count);
    IndicatorConstants k;
    (void)load_plot_settings(folder(), k);  // no file: the defaults
    ASSERT_EQ(save_plot_settings(folder(), k), 0);
    const std::string bytes = read_file(path());
    ASSERT_EQ(bytes.size(), 512u);
    Block b{};
    std::copy(bytes.begin(), bytes.end(), b.begin());
    for (const Word& w : words) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(get_word(b, w.offset), w.default_value);
        // Two bytes to a word, so offset 12 is entry 6 of the rules table, stoch_days. Checking
        // the name as well catches two constants with equal defaults changing places, which the
        // values alone would not show.
        EXPECT_STREQ(constant_rules[static_cast<size_t>(w.offset / 2)].name, w.name);
    }
    // The 21 words end at byte 42, and 512 - 42 leaves 470 bytes that must be zero.
    EXPECT_EQ(bytes.substr(42), std::string(470, '\0'));
}

TEST_F(PlotSettingsTest, AChangedPeriodIsSavedAndReadBack) {
    IndicatorConstants k;
    (void)load_plot_settings(folder(), k);
    k.stoch_days = 14;
    ASSERT_EQ(save_plot_settings(folder(), k), 0);
    const std::string bytes = read_file(path());
    ASSERT_EQ(bytes.size(), 512u);
    // The low byte comes first, so 14 is stored as 14, 0.
    EXPECT_EQ(static_cast<uint8_t>(bytes[12]), 14);
    EXPECT_EQ(static_cast<uint8_t>(bytes[13]), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), file_with({{6, 14}}));
    IndicatorConstants again;
    EXPECT_EQ(load_plot_settings(folder(), again), 0);
    EXPECT_EQ(again.stoch_days, 14);
    EXPECT_EQ(std::memcmp(&again, &k, sizeof k), 0);

    struct stat st{};
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 the mode expected below is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);  // an ordinary file, not a private one
}

// The block written holds the 21 words and zeros, whatever the block held before, and
// reads back as the constants written.
TEST_F(PlotSettingsTest, TheEncodedBlockIsTheConstantsAndZeros) {
    IndicatorConstants k;
    k.stoch_days = 14;
    k.zigzag_pct = 7;
    Block block;
    // Filled with a non-zero pattern so that any byte the encoder fails to write shows up in the
    // comparison.
    block.fill(0xEE);
    encode_plot_settings(k, block);
    const std::vector<uint8_t> expected = file_with({{6, 14}, {20, 7}});
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.end()), expected);
    // Starts at a value that is no valid count, which proves that the decoder stores the 0 itself.
    // The same is done in the table test below.
    int replaced = -1;
    const IndicatorConstants back = decode_plot_settings(block, &replaced);
    EXPECT_EQ(std::memcmp(&back, &k, sizeof k), 0);
    EXPECT_EQ(replaced, 0);
}

TEST_F(PlotSettingsTest, SavingNeverTruncates) {
    // Two blocks long: the save must replace the first 512 bytes and leave the second half with
    // its old pattern.
    std::vector<uint8_t> existing(1024, 0xEE);
    write_file(path(), existing);
    IndicatorConstants k;
    k.zigzag_pct = 7;
    ASSERT_EQ(save_plot_settings(folder(), k), 0);
    const std::string bytes = read_file(path());
    ASSERT_EQ(bytes.size(), 1024u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 512), file_with({{20, 7}}));
    EXPECT_EQ(bytes.substr(512), std::string(512, '\xEE'));
}

TEST_F(PlotSettingsTest, WordsTheEditorWouldRefuseTakeTheirDefaults) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<std::pair<int, int16_t>> expected;  // constants that are not the default
        // Counts words whose value changed, not words in a rejected pair. MACD 30 and 25 go back
        // to 12 and 25, but the 25 was already there, so the count is 1; phase periods 50 and 40
        // become 10 and 49 and count 2. The 14-byte file supplies 7 good words, and the 14 zeros
        // beyond are replaced.
        int replaced;
    };
    // Limits are tried from both sides: 165 and 166 for the stochastic period, 15 and 16 for
    // ZigZag. Pairs are compared strictly, so equal values fail, while 40 over 39 for volume fast
    // and slow is enough.
    const Case cases[] = {
        {"every word acceptable", file_with({{0, 5}, {1, 60}, {6, 165}, {20, 15}}), {{0, 5}, {1, 60}, {6, 165}, {20, 15}}, 0},
        {"a stochastic period above 165", file_with({{6, 166}, {2, 30}}), {{2, 30}}, 1},
        {"zero and negative periods", file_with({{7, 0}, {9, -1}, {17, -300}}), {}, 3},
        {"a ZigZag percentage above 15", file_with({{20, 16}}), {}, 1},
        {"short term not below intermediate: both defaults", file_with({{0, 50}, {1, 40}, {3, 9}}), {{3, 9}}, 2},
        {"equal A/D periods: both defaults", file_with({{4, 30}, {5, 30}}), {}, 2},
        {"MACD short above long: both defaults", file_with({{12, 30}, {13, 25}}), {}, 1},
        {"volume fast not above slow: both defaults", file_with({{15, 10}, {16, 10}}), {}, 1},
        {"a pair that holds is kept", file_with({{0, 20}, {1, 30}, {15, 40}, {16, 39}}),
         {{0, 20}, {1, 30}, {15, 40}, {16, 39}}, 0},
        {"a file of 14 bytes: zeros beyond", file_with({{0, 3}, {1, 4}, {6, 50}}, 14), {{0, 3}, {1, 4}, {6, 50}}, 14},
        {"an empty file", {}, {}, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path(), c.file);
        IndicatorConstants k;
        EXPECT_EQ(load_plot_settings(folder(), k), c.replaced);
        for (int n = 0; n < indicator_constant_count; ++n) {
            int16_t expected = constant_rules[static_cast<size_t>(n)].default_value;
            for (const auto& [m, v] : c.expected)
                if (m == n) expected = v;
            EXPECT_EQ(constant_at(k, n), expected) << constant_rules[static_cast<size_t>(n)].name;
        }
        // The codec alone gives the same from the block the file fills.
        Block block{};
        // The block starts zeroed, so a short or empty file leaves zeros in its tail, and the
        // decoder replaces them just as loading does.
        std::copy(c.file.begin(), c.file.end(), block.begin());
        int replaced = -1;
        const IndicatorConstants decoded = decode_plot_settings(block, &replaced);
        EXPECT_EQ(std::memcmp(&decoded, &k, sizeof k), 0);
        EXPECT_EQ(replaced, c.replaced);
    }
}

TEST_F(PlotSettingsTest, AFileThatCannotBeWrittenIsReported) {
    IndicatorConstants k;
    EXPECT_EQ(save_plot_settings(dir.file("missing") + "\\", k), -1);
    // Writes are counted from 1, so this makes the very next one fail; 0 switches the failure off.
    host_fail_nth_write(1);
    EXPECT_EQ(save_plot_settings(folder(), k), -1);
}

// A save cut short, by a failed write or by the end of the process in the middle of
// its write, leaves the old constants; a save that ends keeps the file's permissions.
TEST_F(PlotSettingsTest, ASaveCutShortLeavesTheOldFile) {
    const std::vector<uint8_t> old = file_with({{6, 14}});
    write_file(path(), old);
    IndicatorConstants k;
    k.stoch_days = 30;

    host_fail_nth_write(1);
    EXPECT_EQ(save_plot_settings(folder(), k), -1);
    // Switched off before the fork, because the child inherits this state and must die at its
    // write, not merely see it fail.
    host_fail_nth_write(0);
    EXPECT_EQ(read_file(path()), std::string(old.begin(), old.end()));

    // The kill is armed in the child's copy of memory only, so the test process can go on to save
    // normally.
    const pid_t child = ::fork();
    if (child == 0) {
        host_kill_at_nth_write(1);
        (void)save_plot_settings(folder(), k);
        ::_exit(0);  // not reached: the write ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Death by a signal proves that the process ended inside the save. Had the save returned, the
    // child would have exited normally and this would fail.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(read_file(path()), std::string(old.begin(), old.end()));

    ::chmod(path().c_str(), 0640);
    ASSERT_EQ(save_plot_settings(folder(), k), 0);
    struct stat st;
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    // 0640 differs from the 0644 a new file gets under the common mask of 022, so keeping the old
    // permissions can be told from creating the file afresh.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    IndicatorConstants back;
    EXPECT_EQ(load_plot_settings(folder(), back), 0);
    EXPECT_EQ(back.stoch_days, 30);
    EXPECT_FALSE(std::filesystem::exists(path() + ".new"));
}

// A file far longer than its block (2 GiB, which no program of the system makes) is
// saved by writing its block and nothing else: the rest is neither read nor written, for
// the constants and for the parameters alike.  The save runs in a child process, whose
// memory growth is measured.
TEST_F(PlotSettingsTest, AFileLongerThanItsBlockKeepsTheRestUnread) {
    struct Case {
        const char* name;
        // Gives both saves one shape. The constants are told their folder, but
        // save_parameter_block takes none, which is why the child changes its working directory
        // first.
        std::function<int()> save;
    };
    IndicatorConstants k;
    k.stoch_days = 30;
    Block parameters{};
    parameters[0] = 'P';
    const Case cases[] = {
        {"KEL.PLT", [&] { return save_plot_settings(folder(), k); }},
        {"SYSPARMS.IDX", [&] { return save_parameter_block(parameters); }},
    };
    // The shift is done in off_t, because 2147483648 is one more than a 32-bit int can hold.
    constexpr off_t two_gib = off_t{2} << 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, two_gib), 0);  // sparse: it takes no room on the disk
            // A marker in the last three bytes, read back at the end to show that the tail
            // survived.
            ASSERT_EQ(::pwrite(fd, "end", 3, two_gib - 3), 3);
            ::close(fd);
        }
        // The child has its own copy of memory, so its result and its memory figure have to come
        // back through a pipe.
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(dir.path.c_str()) != 0) ::_exit(2);
            rusage before{}, after{};
            ::getrusage(RUSAGE_SELF, &before);
            const long result = c.save();
            ::getrusage(RUSAGE_SELF, &after);
            // ru_maxrss is a peak, in kilobytes on Linux. Reading the whole file into memory would
            // raise it by about 2097152, far over the 65536 allowed below.
            const long figures[2] = {result, after.ru_maxrss - before.ru_maxrss};
            (void)!::write(report[1], figures, sizeof figures);
            ::_exit(0);
        }
        long figures[2] = {-9, -9};
        ASSERT_EQ(::read(report[0], figures, sizeof figures), static_cast<ssize_t>(sizeof figures));
        ::waitpid(child, nullptr, 0);
        ::close(report[0]);
        ::close(report[1]);
        EXPECT_EQ(figures[0], 0);
        EXPECT_LT(figures[1], 64 * 1024) << "kilobytes the save took";
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, two_gib);
        // st_blocks counts units of 512 bytes, so the limit is 1 MiB. Copying the tail out as real
        // data would take millions of them.
        EXPECT_LT(st.st_blocks, 2048) << "the rest was not written";
        const int fd = ::open(path.c_str(), O_RDONLY);
        char first[2] = {}, end[3] = {};
        // Byte 12 is word 6, stoch_days, whose low byte must now be 30. The parameter block
        // carries its mark in byte 0.
        ASSERT_EQ(::pread(fd, first, 2, std::string(c.name) == "KEL.PLT" ? 12 : 0), 2);
        ASSERT_EQ(::pread(fd, end, 3, two_gib - 3), 3);
        ::close(fd);
        EXPECT_EQ(first[0], std::string(c.name) == "KEL.PLT" ? 30 : 'P');
        EXPECT_EQ(std::string(end, 3), "end");
        std::filesystem::remove(path);
    }
}

}  // namespace
