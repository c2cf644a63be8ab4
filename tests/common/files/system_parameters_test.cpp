/*
 * Checks the program's settings on their way between text fields, the 512-byte block of
 * SYSPARMS.IDX and the global program state. Sample texts go into a record, the record is encoded
 * into a block, and the block is decoded, saved, read back or loaded, with fixed byte offsets that
 * pin down the file layout. The save, read and load calls take no path, so those tests run inside
 * a scratch folder with the global state reset around them. The last part checks the block made
 * for a new file from the drive and display.
 */
#include "common/files/system_parameters.h"

#include "common/host/dos_files.h"

#include "common/files/calendar.h"
#include "common/help/help_viewer.h"
#include "common/help/parameter_loader.h"
#include "common/host/host.h"
#include "common/program_settings.h"
#include "tests/support/test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the scratch folder the current one, since the parameter file is found by its bare name.
// TearDown returns to the old folder first; dir is destroyed only after that.
struct SystemParametersTest : ::testing::Test {
    ScratchDir dir;
    char old_cwd[4096] = {};
    void SetUp() override {
        program() = ProgramState{};
        ASSERT_NE(::getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_EQ(::chdir(dir.path.c_str()), 0);
        start_headless("");
    }
    void TearDown() override {
        ASSERT_EQ(::chdir(old_cwd), 0);
        program() = ProgramState{};
        ::unsetenv("QOR_TODAY");
    }
};

// The order is the one set_parameter_strings expects: index 0 is the path, 3 the port, 4 the baud
// rate, 6 to 8 the logon texts and 10 the network letter. Swapping two entries would still
// compile.
ParameterStrings sample_strings() {
    return {"C:\\QOR\\DATA", "EGA", "HPL", "COM2", "2400", "555-1234", "USER01", "PW", "CC", "dj-secret", "G", "Y", "N"};
}

SystemParameters sample_parameters() {
    SystemParameters p;
    set_parameter_strings(p, sample_strings());
    p.created_day = 3650;
    p.colour_scheme = colour_defaults;
    p.init_mark = init_mark_value;
    p.holidays.day = {3654, 3703, 3756, 3801, 3838, 3899, 3979, 4012, -300, 0};
    return p;
}

TEST_F(SystemParametersTest, TheTextsDeriveTheParameters) {
    struct Case {
        const char* name;
        ParameterStrings strings;
        const char* data_directory;
        int com_port_index, baud, network_index;
        const char* logon;
    };
    // COM2 gives index 1, one less than its digit, and COM without a digit gives 0. The baud text
    // is read as a leading number, so the blank is skipped, the x ends it and the result is -12.
    // The network letter counts from A, so G is 6, and '*', which sorts before A, gives 0 and not
    // a negative index. The logon joins three texts with single blanks, which leaves two blanks
    // when all are empty.
    const Case cases[] = {
        {"sample", sample_strings(), "C:\\QOR\\DATA\\", 1, 2400, 6, "USER01 PW CC"},
        {"path with backslash", {"D:\\MARKET\\", "", "", "COM1", " -12x", "", "", "", "", "", "A", "", ""},
         "D:\\MARKET\\", 0, -12, 0, "  "},
        {"empty", {}, "\\", 0, 0, 0, "  "},
        {"network before A", {"X", "", "", "COM", "300", "", "", "", "", "", "*", "", ""}, "X\\", 0, 300, 0, "  "},
        {"fourteen characters", {"C:\\A2345678901", "", "", "", "", "", "", "", "", "", "", "", ""},
         "C:\\A2345678901\\", 0, 0, 0, "  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemParameters p;
        set_parameter_strings(p, c.strings);
        EXPECT_EQ(parameter_strings(p), c.strings);
        EXPECT_EQ(p.data_path, c.strings[0]);  // the record holds the text as the file does
        // The backslash is added only when the text does not already end in one, and it is not
        // stored: fourteen characters fill the path field, and the derived folder then has
        // fifteen.
        EXPECT_EQ(data_directory(p), c.data_directory);
        EXPECT_EQ(com_port_index(p), c.com_port_index);
        EXPECT_EQ(baud(p), c.baud);
        EXPECT_EQ(network_index(p), c.network_index);
        EXPECT_EQ(logon_string(p), c.logon);
    }
}

TEST_F(SystemParametersTest, EncodeKeepsWhatTheLayoutDoesNotDescribe) {
    Block block;
    // A pattern that differs from byte to byte, so that a byte the encoder wrongly clears or moves
    // shows up.
    for (size_t k = 0; k < block.size(); ++k) block[k] = static_cast<uint8_t>(k * 7 + 3);
    block[148] = 0x00;  // a created_day whose word the encoder would not write back as these bytes
    block[149] = 0xFF;
    const Block before = block;
    encode_parameters(sample_parameters(), block);

    EXPECT_EQ(get_text(block, 0, 14), "C:\\QOR\\DATA");
    EXPECT_EQ(block[11], 0);
    EXPECT_EQ(get_text(block, 56, 10), "dj-secret");
    EXPECT_EQ(block[212 + 14], 0xAC);   // Christmas 1990, day 4012
    EXPECT_EQ(block[212 + 15], 0x0F);
    EXPECT_EQ(block[210], 0xFD);
    EXPECT_EQ(block[211], 0x00);
    // created_day (148) is kept through every save, as are the bytes nothing describes.
    for (int k = 69; k < 150; ++k) ASSERT_EQ(block[static_cast<size_t>(k)], before[static_cast<size_t>(k)]) << k;
    for (int k = 232; k < 512; ++k) ASSERT_EQ(block[static_cast<size_t>(k)], before[static_cast<size_t>(k)]) << k;

    // Decoding the block gives everything back, the negative holiday included, and a
    // record encoded into the block it was decoded from changes no byte.
    SystemParameters expected = sample_parameters();
    // The bytes 00 FF, low byte first, are 0xFF00, or -256 as a signed word. The sample's 3650
    // never reached the block, so the expected record takes the day from the old bytes.
    expected.created_day = get_signed_word(before, 148);
    EXPECT_EQ(decode_parameters(block), expected);
    const Block encoded = block;
    encode_parameters(decode_parameters(block), block);
    EXPECT_EQ(block, encoded);
}

// The codec touches nothing but its arguments: decoding a file does not load it, and
// encoding writes the record given, whatever the program holds.
TEST_F(SystemParametersTest, TheCodecLeavesTheProgramStateAlone) {
    // These values differ from the sample's, so a codec that used the global state would give
    // itself away in the checks below.
    program().parameters.colour_scheme = mono_defaults;
    program().parameters.holidays.day[0] = 17167;
    program().parameters.init_mark = 7;
    const ProgramState before = program();
    Block block{};
    encode_parameters(sample_parameters(), block);
    const SystemParameters decoded = decode_parameters(block);
    EXPECT_EQ(decoded.colour_scheme, colour_defaults);
    EXPECT_EQ(decoded.holidays.day[0], 3654);
    EXPECT_EQ(decoded.init_mark, init_mark_value);
    EXPECT_EQ(program().parameters, before.parameters);
    // Only what the record says is written: the mark too.
    SystemParameters unmarked = sample_parameters();
    unmarked.init_mark = 0;
    encode_parameters(unmarked, block);
    EXPECT_EQ(get_unsigned_word(block, 210), 0);
}

// A parameter file with the given Christmas and New Year's Day entries.
void write_parameters(const std::string& path, int new_year, int christmas, size_t length = 512) {
    SystemParameters p = sample_parameters();
    p.holidays.day = {static_cast<int16_t>(new_year), 0, 0, 0, 0, 0, 0, static_cast<int16_t>(christmas), 0, 0};
    Block block{};
    encode_parameters(p, block);
    // The cut makes a short file. A length of 0 gives an empty one, and a length above 512 would
    // read past the block.
    write_file(path, std::vector<uint8_t>(block.begin(), block.begin() + static_cast<long>(length)));
}

TEST_F(SystemParametersTest, SaveWritesOnlyAnExistingFileAndKeepsItsPermissions) {
    Block block{};
    EXPECT_EQ(save_parameter_block(block), -1);   // never created here
    EXPECT_NE(::access("SYSPARMS.IDX", F_OK), 0);
    // At 600 bytes the file is 88 longer than the block, which lets the test see that a save
    // replaces the first 512 bytes and keeps the rest.
    write_file(dir.file("SYSPARMS.IDX"), std::string(600, 'x'));
    ASSERT_EQ(::chmod(dir.file("SYSPARMS.IDX").c_str(), 0600), 0);
    encode_parameters(sample_parameters(), block);
    EXPECT_EQ(save_parameter_block(block), 0);
    const std::string bytes = read_file(dir.file("SYSPARMS.IDX"));
    ASSERT_EQ(bytes.size(), 600u);
    EXPECT_EQ(bytes.substr(0, 11), "C:\\QOR\\DATA");
    EXPECT_EQ(bytes.substr(512), std::string(88, 'x'));
    struct stat st;
    ASSERT_EQ(::stat(dir.file("SYSPARMS.IDX").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A file others could read (an older installation's) is narrowed to its owner.
    ASSERT_EQ(::chmod(dir.file("SYSPARMS.IDX").c_str(), 0644), 0);
    EXPECT_EQ(save_parameter_block(block), 0);
    ASSERT_EQ(::stat(dir.file("SYSPARMS.IDX").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A save cut short by a failed write, or by the end of the process in the middle of its
// write, leaves the parameters as they were.
TEST_F(SystemParametersTest, ASaveCutShortLeavesTheOldFile) {
    Block old{};
    encode_parameters(sample_parameters(), old);
    write_file(dir.file("SYSPARMS.IDX"), std::vector<uint8_t>(old.begin(), old.end()));
    ASSERT_EQ(::chmod(dir.file("SYSPARMS.IDX").c_str(), 0600), 0);
    Block changed = old;
    changed[0] = 'D';
    // Makes the first write fail; 0 switches this off again, which has to happen before the later
    // saves. The -2 is distinct from the -1 given when no file exists.
    host_fail_nth_write(1);
    EXPECT_EQ(save_parameter_block(changed), -2);
    host_fail_nth_write(0);
    EXPECT_EQ(read_file(dir.file("SYSPARMS.IDX")), std::string(old.begin(), old.end()));
    // The kill is armed in the child only, so the parent can go on saving. The child inherits the
    // current folder and therefore works on the same file.
    const pid_t child = ::fork();
    if (child == 0) {
        host_kill_at_nth_write(1);
        (void)save_parameter_block(changed);
        ::_exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(read_file(dir.file("SYSPARMS.IDX")), std::string(old.begin(), old.end()));
    EXPECT_EQ(save_parameter_block(changed), 0);
    EXPECT_EQ(read_file(dir.file("SYSPARMS.IDX"))[0], 'D');
}

TEST_F(SystemParametersTest, ReadingTheFileTellsMissingFromEmpty) {
    Block block{};
    EXPECT_LT(read_parameter_block(block), 0);
    write_file(dir.file("SYSPARMS.IDX"), "");
    EXPECT_EQ(read_parameter_block(block), 0);
    write_file(dir.file("SYSPARMS.IDX"), std::string(100, 'a'));
    block.fill(7);
    EXPECT_EQ(read_parameter_block(block), 100);
    EXPECT_EQ(block[99], 'a');
    EXPECT_EQ(block[100], 7);   // past a short file's end the block stays as it was
}

TEST_F(SystemParametersTest, OutdatedHolidaysAreTested) {
    const int16_t today = 17158;   // 12/22/26
    struct Case {
        const char* name;
        int new_year, christmas;
        bool warns;
    };
    // The table is outdated once Christmas lies before today: on day 17158 an entry of 17157 warns
    // and 17158 does not. A New Year's Day of exactly 0 also warns, even with Christmas still
    // ahead, but a negative one or one already past, such as 16806, does not.
    constexpr Case cases[] = {
        {"Christmas today", 17167, 17158, false},
        {"Christmas yesterday", 17167, 17157, true},
        {"no New Year's Day", 0, 17161, true},
        {"negative New Year's Day", -5, 17161, false},
        {"this year's table", 16806, 17161, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HolidayTable holidays{};
        holidays.day[0] = static_cast<int16_t>(c.new_year);
        holidays.day[7] = static_cast<int16_t>(c.christmas);
        EXPECT_EQ(holidays_outdated(holidays, today), c.warns);
    }
}

TEST_F(SystemParametersTest, LoaderReadsTheFileAndWarns) {
    ::setenv("QOR_TODAY", "12/26/2026", 1);
    write_parameters(dir.file("SYSPARMS.IDX"), 16806, 17161);
    // The library help file is opened for the warning and the module's is restored.
    write_file(dir.file("QORLIB.MSG"), std::vector<uint8_t>(512, 0));
    program().help_file_name = "ZADERE1.DAZ";
    load_system_parameters();
    // The whole record, as the file holds it.
    const std::string bytes = read_file(dir.file("SYSPARMS.IDX"));
    Block file{};
    std::copy(bytes.begin(), bytes.end(), file.begin());
    // Compared with the decoded file and not with the sample: encoding skips created_day, so the
    // file holds 0 there while the sample has 3650.
    EXPECT_EQ(program().parameters, decode_parameters(file));
    EXPECT_EQ(program().parameters.data_path, "C:\\QOR\\DATA");
    EXPECT_EQ(program().parameters.graphics_board, "EGA");
    EXPECT_EQ(program().parameters.holidays.day[7], 17161);
    EXPECT_EQ(program().parameters.colour_scheme.help_text_fg, 14);
    EXPECT_EQ(program().help_file_name, "ZADERE1.DAZ");
    EXPECT_EQ(program().help_handle, -1);   // ZADERE1.DAZ does not exist here
}

TEST_F(SystemParametersTest, ShortEmptyAndMissingFilesLoadWhatIsThere) {
    struct Case {
        const char* name;
        size_t length;   // 0: an empty file; SIZE_MAX: no file
        const char* data_path;
        int screen_fg;
    };
    // Offset 69 is just past the texts and 152 just past the first colour word at 150, so the last
    // case gets screen_fg 7 and the one before it keeps 0.
    constexpr Case cases[] = {
        {"missing", SIZE_MAX, "", 0},
        {"empty", 0, "", 0},
        {"only the texts", 69, "C:\\QOR\\DATA", 0},   // the bytes read decode as they stand
        {"up to the colours", 152, "C:\\QOR\\DATA", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(dir.file("SYSPARMS.IDX").c_str());
        if (c.length != SIZE_MAX) write_parameters(dir.file("SYSPARMS.IDX"), 0, 0, c.length);
        program() = ProgramState{};
        ::setenv("QOR_TODAY", "12/22/2026", 1);
        load_system_parameters();   // a short file has no holidays: the warning finds no file to show
        EXPECT_EQ(program().parameters.data_path, c.data_path);
        EXPECT_EQ(program().parameters.colour_scheme.screen_fg, c.screen_fg);
    }
}

}  // namespace

namespace {

TEST(DefaultParametersTest, NewFilesFollowTheDisplay) {
    struct Case {
        const char* name;
        int drive, board, mode, colour;
        const char* path;
        const char* board_text;
        int plot_price, text_fg;
    };
    // Drive numbers count from 1 for A, so 3 is C and 4 is D. The colour flag decides the text
    // colour, 15 with it and 7 without. The plot colour needs more than the flag: it is 12 for the
    // EGA colour row, yet 7 for boards 2 and 4 although their flag is set.
    constexpr Case cases[] = {
        {"EGA colour on D", 4, 3, 3, 1, "D:\\QOR\\DATA", "EGA", 12, 15},
        {"CGA colour", 3, 2, 3, 1, "C:\\QOR\\DATA", "CGA", 7, 15},   // colour texts, black and white plots
        {"VGA monochrome", 3, 5, 3, 0, "C:\\QOR\\DATA", "VGA", 7, 7},
        {"Hercules", 3, 1, 7, 0, "C:\\QOR\\DATA", "HER", 7, 7},
        {"CGA-compatible", 1, 4, 3, 1, "A:\\QOR\\DATA", "", 7, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Block b = default_parameter_block(c.drive, c.board, c.mode, c.colour, 17158);
        EXPECT_EQ(get_text(b, 0, 14), c.path);
        EXPECT_EQ(get_text(b, 14, 3), c.board_text);
        EXPECT_EQ(get_text(b, 17, 3), "OTH");
        EXPECT_EQ(get_text(b, 24, 4), "1200");
        EXPECT_EQ(get_signed_word(b, 148), 17158);
        EXPECT_EQ(get_unsigned_word(b, 198), c.plot_price);
        EXPECT_EQ(get_unsigned_word(b, 168), c.text_fg);
        EXPECT_EQ(get_unsigned_word(b, 210), 253);
        // The 1990 dates go in whatever the creation day is. With 17158 passed, Christmas at 4012
        // is already over, so by the rule tested above such a file counts as outdated from the
        // start.
        const int holidays[10] = {3654, 3703, 3756, 3801, 3838, 3899, 3979, 4012, 0, 0};
        for (int k = 0; k < 10; ++k) EXPECT_EQ(get_signed_word(b, 212 + 2 * k), holidays[k]) << k;
    }
}

}  // namespace
