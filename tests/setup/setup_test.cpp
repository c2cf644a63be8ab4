// The set-up program end to end: its arguments, the initialisation, the parameter,
// holiday and colour screens through key scripts, and what each leaves in the file.
#include "setup/setup_main.h"

#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/host/cp437.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"
#include "tests/support/test_support.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {



// Counts characters, not bytes, by letting next_utf8 move pos past one whole character per pass. A
// frame character such as ═ takes three bytes but fills one screen cell, so a byte count would ask
// cells() for too many columns.
int utf8_length(const std::string& s) {
    int n = 0;
    for (size_t pos = 0; pos < s.size(); ++n) next_utf8(s, &pos);
    return n;
}

// Strips spaces and nothing else; NULs and tabs stay. For "  ab " a is 2 and b is 3, which gives
// substr(2, 2). An empty or all-blank string has no first non-blank, and the test for npos returns
// "" before the subtraction is used.
std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Handed to the programs as their current date. It must name the same day as the date converted in
// SetUp, or the files that they write would not match the blocks built here from today.
constexpr const char* today_text = "12/24/2026";

// A folder with the message files and the data folder C:\QOR\DATA (drive C mapped to it).
struct SetupTest : ::testing::Test {
    // Two folders on purpose: dir is the program's working folder and its drive C, snaps takes the
    // snapshots and the event log. Test output therefore never adds to the files counted in dir.
    ScratchDir dir, snaps;
    int16_t today = 0;
    std::string parameters() const { return dir.file("SYSPARMS.IDX"); }

    // Puts in place what each run starts from: both message files and the data folder.
    // SYSPARMS.IDX is left out, so a test that needs one must write it first.
    void SetUp() override {
        std::filesystem::copy_file(bin_path("QORLIB.MSG"), dir.file("QORLIB.MSG"));
        std::filesystem::copy_file(bin_path("KEL.MSG"), dir.file("KEL.MSG"));
        std::filesystem::create_directories(dir.file("QOR/DATA"));
        // Set before the first date is converted, because the dates in these tests are written
        // month first, as in 12/24/26.
        std::strcpy(program().date_format, "MDY/");
        today = date_to_day("12/24/26");
    }
    // The settings are global to the test process; resetting them keeps the date format from
    // reaching the next test.
    void TearDown() override { program() = ProgramState{}; }

    // A sound file of this year: the installation's defaults with the given strings
    // changed, the holidays of 2026 and a byte outside the described fields set.
    Block current_block(const ParameterStrings* strings = nullptr) const {
        // The arguments are drive C as 3, board 5, mode 3, colour 1 and the day for the word at
        // offset 148. Day 16000 differs from today, so a save that renewed that word would be
        // noticed.
        Block block = default_parameter_block(3, 5, 3, 1, 16000);
        SystemParameters p = decode_parameters(block);
        if (strings != nullptr) set_parameter_strings(p, *strings);
        const char* dates[10] = {"01/01/26", "02/16/26", "04/03/26", "05/25/26", "07/03/26",
                                 "09/07/26", "11/26/26", "12/25/26", "", ""};
        // The first eight entries are real dates. The last two are set by hand to cover both kinds
        // of blank entry, a negative day and zero, which the holiday screen must show alike.
        for (int k = 0; k < 8; ++k) p.holidays.day[static_cast<size_t>(k)] = date_to_day(dates[k]);
        p.holidays.day[8] = -300;   // an emptied entry
        p.holidays.day[9] = 0;
        encode_parameters(p, block);
        // Set after encoding, at offsets that no described field covers. Tests read these two
        // bytes back to prove that a save carries the rest of the block along instead of
        // rebuilding it.
        block[100] = 0x5A;
        block[400] = 0xA5;
        return block;
    }
    // Leaves the file readable by its owner alone, whatever mode it had. A test about wider
    // permissions has to change the mode after this call.
    void write_parameters(const Block& block) const {
        write_file(parameters(), std::vector<uint8_t>(block.begin(), block.end()));
        ::chmod(parameters().c_str(), 0600);
    }
    std::string bytes() const { return read_file(parameters()); }

    RunResult run(const std::vector<std::string>& args, const std::string& keys,
                  std::map<std::string, std::string> extra = {}) const {
        // A run that shows nothing would leave the previous run's log in place, so it is removed
        // first. Snapshots are not removed: a test that checks for a missing one, or reuses a name
        // between cases, deletes it itself.
        std::filesystem::remove(snaps.file("events.log"));
        std::map<std::string, std::string> env = {{"QOR_DISPLAY", "headless"}, {"QOR_KEYS", keys},
                                                  {"QOR_SNAPSHOT_DIR", snaps.path}, {"QOR_TODAY", today_text},
                                                  {"QOR_DRIVE_C", dir.path}};
        // Assignment through the map lets a test replace one of the settings above as well as add
        // new ones.
        for (const auto& [k, v] : extra) env[k] = v;
        return run_program("setup", args, dir.path, env);
    }
    RunResult job(char which, const std::string& keys, const char* board = "5", const char* colour = "1",
                  const char* mode = "3") const {
        // A normal start has "S" first and "1" third; the initialisation tests pass "0" third and
        // so call run directly. The fourth argument picks the job: 1 parameters, 2 holidays, 3
        // colours. Note the order here, mode before board before colour, which is not the order of
        // this function's parameters.
        return run({"S", "0", "1", std::string(1, which), mode, board, colour}, keys);
    }
    std::vector<std::string> screen(const std::string& name) const { return lines_of(read_file(snaps.file(name + ".txt"))); }
    std::string row(const std::string& name, int r) const {
        const std::vector<std::string> s = screen(name);
        // A row past the end gives an empty string, so an incomplete snapshot fails the comparison
        // instead of reading outside the vector.
        return r < static_cast<int>(s.size()) ? s[static_cast<size_t>(r)] : "";
    }
    // The attribute of one cell of a snapshot, as its two hex digits.
    std::string attr(const std::string& name, int r, int c) const {
        // Each cell takes three characters in the .attr file, two hex digits and a separator, so
        // column 47 starts at character 141. The row must exist in the snapshot; unlike row(),
        // this indexes without a check.
        const std::vector<std::string> a = lines_of(read_file(snaps.file(name + ".attr")));
        return a[static_cast<size_t>(r)].substr(static_cast<size_t>(c) * 3, 2);
    }
    std::string all_text(const std::string& name) const { return read_file(snaps.file(name + ".txt")); }
    // Reads the log in the order of events and stops at the named snapshot, so later beeps do not
    // count. A snapshot that was never taken gives -1, which cannot be confused with a silent
    // run's 0.
    int beeps_before(const std::string& snap) const {
        int n = 0;
        for (const std::string& e : lines_of(read_file(snaps.file("events.log")))) {
            if (e == "snap " + snap) return n;
            if (e.rfind("beep ", 0) == 0) ++n;
        }
        return -1;
    }
};

std::string field(const std::string& file, int offset, int width) { return file.substr(static_cast<size_t>(offset), static_cast<size_t>(width)); }
// Text fields are filled up with NULs in the file, so "300" in four bytes is "300" and one NUL.
// The text must not be longer than width, because the unsigned subtraction would wrap to a huge
// length.
std::string padded(const std::string& text, int width) { return text + std::string(static_cast<size_t>(width) - text.size(), '\0'); }
// A holiday word as the signed reader takes it.
int signed_word(const std::string& file, int offset) {
    // The block starts zeroed and the copy stops at the shorter of the two sizes, so a short file
    // reads as zeros. The program's own reader then keeps the sign: the bytes of -300 are D4 FE,
    // which word() would return as 65236.
    Block b{};
    for (size_t k = 0; k < b.size() && k < file.size(); ++k) b[k] = static_cast<uint8_t>(file[k]);
    return get_signed_word(b, offset);
}
// Low byte first, unsigned. The casts matter where char is signed: AC 0F must give 172 + 256 * 15
// = 4012, while an uncast AC would count as -84.
int word(const std::string& file, int offset) {
    return static_cast<uint8_t>(file[static_cast<size_t>(offset)]) + 256 * static_cast<uint8_t>(file[static_cast<size_t>(offset) + 1]);
}

// [arguments]

TEST_F(SetupTest, TheArgumentsChooseTheJob) {
    const Block sound = current_block();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* keys;
        const char* expect_on_screen;  // in the snapshot "x", or nullptr when nothing waits
        const char* out;
    };
    // The fourth argument chooses the job, and "9" matches none. Cases with no keys are those in
    // which the program must end without waiting. Mode 7 with colour 0 brings up a notice in place
    // of the colour screen, and Esc dismisses it.
    const Case cases[] = {
        {"not started by the menu", {"X", "0", "1", "1", "3", "3", "1"}, "", nullptr,
         "Please type DODI <CR> to Start QOR Brasquillion\n"},
        {"too few arguments", {"S", "0", "1"}, "", nullptr, "Please type DODI <CR> to Start QOR Brasquillion\n"},
        {"the parameters", {"S", "0", "1", "1", "3", "3", "1"}, "@snap:x Esc", " System Parameters ", ""},
        {"the colours on a monochrome text mode", {"S", "0", "1", "3", "7", "1", "0"}, "@snap:x Esc",
         " Color Display Needed ", ""},
        {"initialising a sound file of this year", {"S", "0", "0", "1", "3", "3", "1"}, "", nullptr, ""},
        {"no job", {"S", "0", "1", "9", "3", "3", "1"}, "", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so a change made by one case cannot hide in the comparison
        // of the next.
        write_parameters(sound);
        const RunResult r = run(c.args, c.keys);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        if (c.expect_on_screen != nullptr) {
            EXPECT_NE(all_text("x").find(c.expect_on_screen), std::string::npos);
        }
        EXPECT_EQ(bytes(), std::string(sound.begin(), sound.end()));   // nothing changed, nothing saved
    }
}

// [initialisation]

TEST_F(SetupTest, AMissingMessageFileIsNamedBeforeAnythingIsShown) {
    // Each file is taken away alone and put back at the end of the pass; otherwise the second pass
    // would lack both and could not show which one the message names.
    for (const char* file : {"KEL.MSG", "QORLIB.MSG"}) {
        SCOPED_TRACE(file);
        const std::string kept = read_file(dir.file(file));
        std::filesystem::remove(dir.file(file));
        const RunResult r = job('1', "Esc");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("setup: the message file ") + file + " in " + dir.path +
                             " cannot be used: there is no such file.\n");
        EXPECT_FALSE(std::filesystem::exists(snaps.file("events.log")));  // nothing was shown
        write_file(dir.file(file), kept);
    }
}

TEST_F(SetupTest, InitialisationOnDriveDWritesTheDefaultFileForItsOwnerOnly) {
    ScratchDir drive_d;
    std::filesystem::create_directories(drive_d.file("QOR/DATA"));
    // The third argument "0" asks for the initialisation, and the "x" in the job's place does not
    // prevent it. The current drive is D, yet SYSPARMS.IDX is written to the working folder; the
    // drive shows up in the data path stored inside it.
    const RunResult r = run({"S", "0", "0", "x", "3", "3", "1"}, "@snap:screen Esc",
                            {{"QOR_DRIVE_D", drive_d.path}, {"QOR_CURRENT_DRIVE", "D"}});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = bytes();
    ASSERT_EQ(file.size(), 512u);
    std::strcpy(program().date_format, "MDY/");
    // Drive D is 4, as C is 3. Comparing with the program's own function proves that the file is
    // written unaltered, while the literal checks below catch a change in that function itself.
    const Block expected = default_parameter_block(4, 3, 3, 1, today);
    EXPECT_EQ(file, std::string(expected.begin(), expected.end()));
    // The bytes the layout fixes, spelled out.
    EXPECT_EQ(field(file, 0, 14), padded("D:\\QOR\\DATA", 14));
    EXPECT_EQ(field(file, 14, 3), "EGA");
    // These 52 bytes run from offset 17 to 68: printer OTH, port COM1 and rate 1200 take the first
    // 11, then come 38 NULs for the empty strings, then the network code and the two flags.
    EXPECT_EQ(field(file, 17, 52), "OTHCOM11200" + std::string(38, '\0') + "ENN");
    EXPECT_EQ(field(file, 69, 79), std::string(79, '\0'));
    EXPECT_EQ(word(file, 148), today);
    for (int k = 0; k < colour_word_count; ++k) EXPECT_EQ(word(file, 150 + 2 * k), colour_word(colour_defaults, k)) << k;
    // The length is given because the constructor would otherwise stop at the NUL and compare a
    // single byte.
    EXPECT_EQ(field(file, 210, 2), std::string("\xFD\0", 2));
    EXPECT_EQ(field(file, 226, 2), "\xAC\x0F");   // Christmas 1990, day 4012
    // The default holidays are those of 1990: entry 0 is New Year's Day, 3654, and entry 7 is
    // Christmas, 358 days later at 4012. Entries start at offset 212 with two bytes each, so
    // Christmas lies at 212 + 14 = 226.
    const int holidays[10] = {3654, 3703, 3756, 3801, 3838, 3899, 3979, 4012, 0, 0};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(word(file, 212 + 2 * k), holidays[k]) << k;
    EXPECT_EQ(field(file, 232, 280), std::string(280, '\0'));
    struct stat st;
    // The mask drops the file type bits and leaves the permissions, which must be exactly read and
    // write for the owner.
    ASSERT_EQ(::stat(parameters().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The new file is shown on the parameter screen at once.
    EXPECT_EQ(cells(row("screen", 3), 47, 11), "D:\\QOR\\DATA");
    EXPECT_EQ(cells(row("screen", 4), 47, 3), "EGA");
}

TEST_F(SetupTest, InitialisationKeepsASoundFileAndReplacesADamagedOne) {
    // Each variant differs from the sound block in one respect, so the outcome can be traced to
    // it. Old holidays cause a warning but keep the file; a cleared byte 210, the init mark, makes
    // the file count as not initialised and it is replaced.
    Block sound = current_block();
    Block outdated = sound;
    outdated[226] = 0;   // Christmas long past
    outdated[227] = 0;
    Block unmarked = sound;
    unmarked[210] = 0;
    struct Case {
        const char* name;
        std::string content;
        const char* keys;
        bool replaced;
        bool warned;
    };
    const Case cases[] = {
        {"sound and current", std::string(sound.begin(), sound.end()), "", false, false},
        {"sound, holidays out of date", std::string(outdated.begin(), outdated.end()), "@snap:x Esc", false, true},
        {"no init mark", std::string(unmarked.begin(), unmarked.end()), "Esc", true, false},
        {"empty", "", "Esc", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(parameters(), c.content);
        ::chmod(parameters().c_str(), 0644);
        // Several cases share this snapshot name, and a leftover from an earlier one would pass
        // for a warning in this run.
        std::filesystem::remove(snaps.file("x.txt"));
        const RunResult r = run({"S", "0", "0", "1", "3", "5", "1"}, c.keys);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string file = bytes();
        if (c.replaced) {
            const Block fresh = default_parameter_block(3, 5, 3, 1, today);
            // A full comparison with fresh defaults shows that nothing of the damaged file is
            // carried over, and the mode is narrowed from 0644 too. A file that is kept must stay
            // byte for byte the same.
            EXPECT_EQ(file, std::string(fresh.begin(), fresh.end()));
            struct stat st;
            ASSERT_EQ(::stat(parameters().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        } else {
            EXPECT_EQ(file, c.content);
        }
        // The existence test comes first, so a case that takes no snapshot counts as not warned
        // without reading a file that is not there.
        EXPECT_EQ(std::filesystem::exists(snaps.file("x.txt")) && all_text("x").find(" Holiday Table Out of Date ") != std::string::npos,
                  c.warned);
    }
}

// [parameters]

ParameterStrings sample_strings() {
    // The thirteen strings follow the order of the fields in the file. They are acceptable as they
    // stand, so a refusal in a test comes from what was typed. The two passwords differ in length
    // and text, which lets the masking test tell them apart.
    return {"C:\\QOR\\DATA", "EGA", "HPL", "COM2", "1200", "555-1234", "USER01", "PW1234", "CC", "DJSECRET", "E", "N", "N"};
}

TEST_F(SetupTest, ParameterEditsAreCheckedAndStored) {
    struct Case {
        const char* name;
        const char* keys;
        int offset, width;
        std::string stored;
        int message;   // help message expected in the snapshot "m" (0 none)
    };
    // C-D empties a field. Filling a field to its width checks it at once, which is why XYZ and
    // COM3 need no Enter while 600, three digits in a field of four, does. When a message appears,
    // the first Esc closes it and the keys after that go to the field again. PgDn jumps to the
    // network code.
    const Case cases[] = {
        {"9600 is taken as the highest rate", "Down Down Down Down 9600 Esc", 24, 4, "2400", 0},
        {"600 is refused", "Down Down Down Down C-D 600 Enter @snap:m Esc C-D 300 Esc", 24, 4, padded("300", 4), 6},
        {"an unknown printer becomes OTH", "Down Down XYZ @snap:m Esc Esc", 17, 3, "OTH", 9},
        {"network code B is refused", "PgDn B @snap:m Esc G", 66, 1, "G", 7},
        {"a blank is removed from the data path", "C-D C:\\QOR\\ Space DATA Esc", 0, 14, padded("C:\\QOR\\DATA", 14), 0},
        {"a data path whose folder is missing", "C-D C:\\NOWHERE Enter @snap:m Esc C-D C:\\QOR Up", 0, 14,
         padded("C:\\QOR", 14), 3},
        {"a folder that holds no temp.x is a path", "C-D C:\\QOR\\DATA\\ Up", 0, 14, padded("C:\\QOR\\DATA\\", 14), 0},
        {"an unknown board is refused", "Down ABC @snap:m Esc MCA Esc", 14, 3, "MCA", 4},
        {"an unknown port is refused", "Down Down Down COM3 @snap:m Esc COM1 Esc", 20, 4, "COM1", 5},
        {"Up on the first row ends and saves", "Down C-D VGA Up Up Up", 14, 3, "VGA", 0},
        {"Enter on the network code ends and saves", "PgDn C-D Enter", 66, 1, std::string(1, '\0'), 0},
        {"Right on the network code reaches the colour flag", "PgDn Right @snap:m y Esc", 67, 1, "Y", 0},
        {"the holiday flag after the colour flag", "PgDn Right Right Y Esc", 68, 1, "Y", 0},
        {"the holiday flag's Right stays on it", "PgDn Right Right Right Right Y Esc", 68, 1, "Y", 0},
        {"a password is typed and stored", "Down Down Down Down Down Down Down C-D SECRET @snap:m Esc", 48, 6, "SECRET", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParameterStrings strings = sample_strings();
        write_parameters(current_block(&strings));
        // Most cases do not take this snapshot; removing it ensures that a case which does is
        // judged by its own screen.
        std::filesystem::remove(snaps.file("m.txt"));
        const RunResult r = job('1', c.keys);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string file = bytes();
        EXPECT_EQ(field(file, c.offset, c.width), c.stored);
        EXPECT_EQ(static_cast<uint8_t>(file[100]), 0x5A);   // bytes outside the fields survive
        EXPECT_EQ(static_cast<uint8_t>(file[400]), 0xA5);
        // Offset 148 keeps the day from the starting block: editing parameters does not put
        // today's date there.
        EXPECT_EQ(word(file, 148), 16000);
        // The flags are not drawn on the screen, so the prompt on the bottom row is what shows
        // that the cursor has reached one. The case is picked by the start of its name; renaming
        // it would drop this check.
        if (std::string(c.name).rfind("Right on the network", 0) == 0) {
            EXPECT_EQ(trimmed(row("m", 24)), "Enter 'Y' to modify screen colors. For use with color systems only.");
        }
        if (c.message != 0) {
            // Indexed by the help message number of the case. A case that expects a number whose
            // entry is empty needs its title filled in here, since an empty string is found in
            // every text.
            const char* titles[10] = {"", "", "", " Data Path Not Found ", " Graphics Board ", " Communications Port ",
                                      " Modem Baud Rate ", " Network Code ", "", " Printer Type "};
            EXPECT_NE(all_text("m").find(titles[c.message]), std::string::npos) << all_text("m");
        }
    }
}

TEST_F(SetupTest, PasswordsAreNeverShown) {
    const ParameterStrings strings = sample_strings();
    write_parameters(current_block(&strings));
    // Seven times Down leads from the data path to the Dial/Data password. The typed word is as
    // long as the old one, so the field must look the same before and after.
    const RunResult r = job('1', "@snap:start Down Down Down Down Down Down Down SECRET @snap:typed Esc");
    ASSERT_EQ(r.status, 0) << r.err;
    // One star for each character and then a blank: six for PW1234 and eight for DJSECRET. The
    // user I.D. between them stays readable, so the masking is confined to the passwords.
    EXPECT_EQ(cells(row("start", 13), 47, 7), "****** ");
    EXPECT_EQ(cells(row("start", 15), 47, 9), "******** ");
    EXPECT_EQ(cells(row("typed", 13), 47, 7), "****** ");
    EXPECT_EQ(cells(row("start", 12), 47, 6), "USER01");
    for (const char* name : {"start", "typed", "exit"}) {
        const std::string text = all_text(name);
        EXPECT_EQ(text.find("PW1234"), std::string::npos) << name;
        EXPECT_EQ(text.find("DJSECRET"), std::string::npos) << name;
        EXPECT_EQ(text.find("SECRET"), std::string::npos) << name;
    }
    EXPECT_EQ(r.out.find("SECRET"), std::string::npos);
    EXPECT_EQ(r.err.find("SECRET"), std::string::npos);
}

TEST_F(SetupTest, TheParameterScreenLooksLikeItsLayout) {
    const ParameterStrings strings = sample_strings();
    write_parameters(current_block(&strings));
    const RunResult r = job('1', "@snap:s Esc");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> s = screen("s");
    ASSERT_EQ(s.size(), 25u);
    EXPECT_EQ(cells(s[1], 18, 45), "╒════════════ System Parameters ════════════╕");
    EXPECT_EQ(cells(s[7], 18, 45), "├───────────────────────────────────────────┤");
    EXPECT_EQ(cells(s[18], 18, 2), "╘═");
    const char* labels[][2] = {{"3", "data path"}, {"4", "graphics board type"}, {"5", "printer type"},
                               {"9", "communications port"}, {"10", "modem baud rate"}, {"11", "phone number"},
                               {"12", "Dial/Data user I.D."}, {"13", "Dial/Data password"},
                               {"14", "Dial/Data charge code"}, {"15", "Dow Jones password"}, {"16", "network code"}};
    // The row is kept as text so that it can share an array with the label; stoi turns it back
    // into a zero-based screen row.
    for (const auto& l : labels) {
        const int rr = std::stoi(l[0]);
        EXPECT_EQ(trimmed(cells(s[static_cast<size_t>(rr)], 20, 26)), l[1]) << rr;
    }
    EXPECT_EQ(cells(s[16], 47, 1), "E");
    EXPECT_EQ(trimmed(s[20]), "");   // the flags have no label and are not shown
    EXPECT_EQ(trimmed(s[24]), "Enter path where data is located.  Press F1 for Help.");
    // The first hex digit is the background and the second the foreground, so 4F is foreground 15
    // on background 4. That pair marks the field being edited and sets it apart from the other
    // values, 0F.
    EXPECT_EQ(attr("s", 1, 18), "02");    // the frame
    EXPECT_EQ(attr("s", 1, 32), "0F");    // its title
    EXPECT_EQ(attr("s", 4, 20), "07");    // labels
    EXPECT_EQ(attr("s", 4, 47), "0F");    // values
    EXPECT_EQ(attr("s", 3, 47), "4F");    // the field being edited
}

// [saving]

TEST_F(SetupTest, JobsWithoutAFileReportTheSaveAndCreateNothing) {
    struct Case {
        char job;
        const char* keys;
    };
    // No parameter file is written beforehand. The first Esc leaves the screen and starts the
    // save, the failure message then waits for a key, and the second Esc answers it. The program
    // still ends with status 0.
    const Case cases[] = {
        {'1', "Esc @snap:fail Esc"},
        {'2', "Esc @snap:fail Esc"},
        {'3', "Esc @snap:fail Esc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        const RunResult r = job(c.job, c.keys);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(trimmed(row("fail", 24)), "SYSPARMS.IDX was not found: nothing was saved. Initialise it first; press a key.");
        EXPECT_EQ(beeps_before("fail"), 1);
        EXPECT_FALSE(std::filesystem::exists(parameters()));
        // Counting the entries of the folder also catches a temporary or partly written file under
        // another name. The iterator does not descend, so QOR and its contents count as one.
        int files = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path)) ++files;
        EXPECT_EQ(files, 3);   // the two message files and QOR
    }
}

TEST_F(SetupTest, ASaveOverAFileOthersCanReadNarrowsIt) {
    write_parameters(current_block());
    ::chmod(parameters().c_str(), 0664);
    // Esc without any edit still saves, and the save must bring the mode from 0664 down to 0600.
    const RunResult r = job('2', "Esc");
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(::stat(parameters().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// [holidays]

TEST_F(SetupTest, HolidayDatesAreStoredAsDayNumbers) {
    struct Case {
        const char* name;
        const char* keys;
        int entry;
        int stored;
    };
    // An emptied date field converts as 0/0/0, to a negative day number.
    const int emptied = date_to_day("");
    // The cases below rely on an emptied date being different from zero, the value that entry 9
    // starts with.
    ASSERT_LT(emptied, 0);
    // Dates are typed without slashes, and the sixth digit completes the field and moves on. That
    // is why New Year's Day needs two Ups: one to return from the second row, one to leave. On the
    // last row a full date ends the screen. Entry 9 starts as 0, and merely passing through it
    // with Enter stores the negative number of an emptied date.
    const Case cases[] = {
        {"12/25/90 in the Christmas field", "Down Down Down Down Down Down Down 122590 Esc", 7, 4012},
        {"an emptied Christmas field", "Down Down Down Down Down Down Down C-D Esc", 7, emptied},
        {"Up on New Year's Day ends", "C-D 010227 Up Up", 0, date_to_day("01/02/27")},
        {"Enter on the second Other ends", "PgDn Enter", 9, emptied},
        {"a full second Other ends", "PgDn 070426", 9, date_to_day("07/04/26")},
        {"Right on the second Other stays there, Down ends", "PgDn Right Down", 9, emptied},
        {"a weekend date is stored as typed", "PgDn 122626 Esc", 9, date_to_day("12/26/26")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_parameters(current_block());
        const RunResult r = job('2', c.keys);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string file = bytes();
        // Read with its sign, because an emptied entry is negative and word() would return it as a
        // large positive number.
        EXPECT_EQ(signed_word(file, 212 + 2 * c.entry), c.stored);
        EXPECT_EQ(static_cast<uint8_t>(file[400]), 0xA5);
    }
}

TEST_F(SetupTest, TheHolidayScreenShowsOnlyDates) {
    write_parameters(current_block());
    const RunResult r = job('2', "@snap:h Esc");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> s = screen("h");
    EXPECT_EQ(cells(s[1], 15, 49), "╒═════════════ Holiday Designation ═════════════╕");
    EXPECT_EQ(trimmed(cells(s[3], 23, 24)), "New Year's Day");
    EXPECT_EQ(trimmed(cells(s[10], 23, 24)), "Christmas Day");
    EXPECT_EQ(cells(s[10], 47, 8), "12/25/26");
    EXPECT_EQ(cells(s[4], 47, 8), "02/16/26");
    // Entry k stands on row 3 + k, so rows 11 and 12 are the two blank entries, stored as -300 and
    // 0. Neither may appear as a date.
    EXPECT_EQ(cells(s[11], 47, 8), "        ");   // a negative entry
    EXPECT_EQ(cells(s[12], 47, 8), "        ");   // entry 0
    EXPECT_EQ(cells(s[3], 47, 8), "01/01/26");    // being edited
    EXPECT_EQ(attr("h", 3, 47), "4F");
    EXPECT_EQ(trimmed(s[24]), "Enter date the Exchanges are closed for New Year's Day.");
}

TEST_F(SetupTest, AnEmptiedChristmasMakesTimingWarn) {
    write_parameters(current_block());
    std::filesystem::copy_file(bin_path("ZADERE1.DAZ"), dir.file("ZADERE1.DAZ"));
    // The environment is built here because run() always starts setup. Both timing runs use the
    // same arguments, date and keys, so the edit between them is the one thing that can cause the
    // warning.
    const std::vector<std::string> timing_args = {"S", "0", "0", "9", "3", "5", "1"};
    std::map<std::string, std::string> env = {{"QOR_DISPLAY", "headless"}, {"QOR_KEYS", "@snap:w Esc"},
                                              {"QOR_SNAPSHOT_DIR", snaps.path}, {"QOR_TODAY", today_text},
                                              {"QOR_DRIVE_C", dir.path}};
    RunResult t = run_program("timing", timing_args, dir.path, env);
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_FALSE(std::filesystem::exists(snaps.file("w.txt")));   // this year's table: no warning

    // Goes through the holiday screen instead of patching the file, so the test covers what setup
    // really stores and how timing reads it.
    ASSERT_EQ(job('2', "Down Down Down Down Down Down Down C-D Esc").status, 0);
    t = run_program("timing", timing_args, dir.path, env);
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_NE(all_text("w").find(" Holiday Table Out of Date "), std::string::npos);
}

// [colours]

TEST_F(SetupTest, MenuLettersChooseTheirItems) {
    struct Case {
        const char* letter;
        int row, column;
        const char* shown;
    };
    // Letters work in either case. Each expected text belongs to the screen that its item opens,
    // or to the notice of a reset; the unknown letter leaves the opening screen in place and beeps
    // once.
    const Case cases[] = {
        {"P", 19, 3, "Use the cursor keys to select new colors"},
        {"m", 8, 19, " Menu Title "},
        {"T", 5, 15, " Text Screen Title "},
        {"h", 9, 5, " You may receive on-line help anywhere "},
        {"S", 4, 1, "XYZ   Security    08/31/87"},
        {"c", 10, 9, "** Default Colors Have Been Reset **"},
        {"B", 10, 6, "** Default Black/White Have Been Reset **"},
        {"x", 18, 3, "To select colors for a specific screen  use"},   // no item: a beep
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        write_parameters(current_block());
        // The first Esc leaves the chosen item's screen and the second leaves the menu. After a
        // reset the menu is still active, so the first one is already enough.
        const RunResult r = job('3', std::string(c.letter) + " @snap:x Esc Esc");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = c.shown;
        EXPECT_EQ(cells(row("x", c.row), c.column, utf8_length(text)), text);
        EXPECT_EQ(beeps_before("x"), std::string(c.letter) == "x" ? 1 : 0);
    }
}

TEST_F(SetupTest, TheColourScreenLooksLikeItsLayout) {
    write_parameters(current_block());
    const RunResult r = job('3', "@snap:c M @snap:m Esc Esc");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> s = screen("c");
    EXPECT_EQ(cells(s[0], 0, 2), "╒═");
    EXPECT_EQ(cells(s[3], 78, 2), "═╛");
    EXPECT_EQ(cells(s[1], 1, 8), " Paint  ");
    EXPECT_EQ(cells(s[2], 1, 8), " Screen ");
    // Start columns of the seven menu items, paired with the upper line of each label. The labels
    // are plain ASCII, so strlen equals their width in cells.
    const int columns[7] = {1, 12, 22, 34, 47, 57, 66};
    const char* firsts[7] = {" Paint  ", " Menus ", "  Text   ", "   Help   ", " Screen ", " Color ", " Black/White "};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(cells(s[1], columns[k], static_cast<int>(std::strlen(firsts[k]))), firsts[k]) << k;
    EXPECT_EQ(cells(s[4], 51, 28), "╒═════ Color Palette ══════╕");
    EXPECT_EQ(cells(s[6], 53, 3), " ♦ ");
    // In the palette, foreground f is on row 6 + f and background b is centred on column 54 + 3 *
    // b. Foreground 15 on background 7 is therefore at row 21, column 75.
    EXPECT_EQ(attr("c", 6, 54), "00");    // foreground 0 on background 0
    EXPECT_EQ(attr("c", 21, 75), "7F");   // foreground 15 on background 7
    EXPECT_EQ(attr("c", 1, 1), "4F");     // the current item in the menu bold colours
    EXPECT_EQ(attr("c", 1, 12), "07");
    EXPECT_EQ(cells(s[20], 29, 3), "◄─┘");
    // The Menus sample, its first element blinking.
    EXPECT_EQ(cells(row("m", 18), 1, 48), "│ Area To Select(Blinking): Text" + std::string(15, ' ') + "│");
    // The top bit of a text attribute makes the cell blink: 87 is the normal 07 with that bit set.
    // The bold text at row 9 is not the selected element and stays 4F.
    EXPECT_EQ(attr("m", 10, 17), "87");   // menu text, blinking
    EXPECT_EQ(attr("m", 9, 17), "4F");
}

TEST_F(SetupTest, ColourChoicesAreSaved) {
    // Finds the offset of a colour from its member, so the cases can name colours instead of file
    // positions. It compares the member's address with each word of one probe object; the matching
    // index k gives offset 150 + 2 * k. A member that is not a colour word gives -1, which no
    // stored word can equal.
    auto word_of = [](const std::string& file, uint16_t ColourScheme::*w) {
        ColourScheme probe{};
        for (int k = 0; k < colour_word_count; ++k)
            if (&(probe.*w) == &colour_word(probe, k)) return word(file, 150 + 2 * k);
        return -1;
    };
    struct Case {
        const char* name;
        const char* keys;
        uint16_t ColourScheme::*w;
        int stored;
    };
    // Eight Rights end on background 1, not 0: from 0 with foreground 7 they visit 1 to 6, skip 7,
    // wrap to 0 and reach 1. Left on the first element of a sample wraps to its last one. The
    // title cases use the same keys twice, once to show that the fixed background stays and once
    // that the foreground goes from 15 to 14.
    const Case cases[] = {
        {"the screen's foreground one down", "P Down Enter Esc", &ColourScheme::screen_fg, 8},
        {"Esc in the palette keeps the colour reached", "P Down Down Esc Esc", &ColourScheme::screen_fg, 9},
        {"the screen's background, skipping the foreground", "P Right Right Right Right Right Right Right Right Enter Esc",
         &ColourScheme::screen_bg, 1},
        {"the menu's bold text wraps from 15 to 0", "M Right Enter Down Enter Esc Esc", &ColourScheme::menu_bold_fg, 0},
        {"a fixed title background stays", "M Left Enter Left Right Up Enter Esc Esc", &ColourScheme::menu_border_bg, 0},
        {"a fixed title's foreground moves", "M Left Enter Left Right Up Enter Esc Esc", &ColourScheme::menu_title_fg, 14},
        {"help border", "H Left Enter Down Enter Esc Esc", &ColourScheme::help_border_fg, 0},
        {"a plot colour", "S Right Right Enter Up Enter Esc Esc", &ColourScheme::plot_price, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_parameters(current_block());
        const RunResult r = job('3', c.keys);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(word_of(bytes(), c.w), c.stored);
    }
}

TEST_F(SetupTest, ResetsSaveEveryWordWhileTheMenuKeepsItsLook) {
    struct Case {
        const char* keys;
        const ColourScheme* start;
        const ColourScheme* saved;
        const char* bar;   // the attribute of the current item after the reset
    };
    // The bar keeps the look of the starting scheme, 70 for monochrome and 4F for colour, although
    // the other scheme is what gets saved. In the second case Left moves to the last item and Down
    // then chooses it.
    const Case cases[] = {
        {"C @snap:x Esc", &mono_defaults, &colour_defaults, "70"},
        {"Left Down @snap:x Esc", &colour_defaults, &mono_defaults, "4F"},   // Left from Paint Screen wraps to Black/White Reset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Block block = current_block();
        // Every word is set to the opposite scheme first, so a word that the reset missed would
        // still hold its old value wherever the two schemes differ.
        for (int k = 0; k < colour_word_count; ++k) put_word(block, 150 + 2 * k, static_cast<int16_t>(colour_word(*c.start, k)));
        write_parameters(block);
        const RunResult r = job('3', c.keys);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string file = bytes();
        for (int k = 0; k < colour_word_count; ++k) EXPECT_EQ(word(file, 150 + 2 * k), colour_word(*c.saved, k)) << k;
        // The first key tells which reset was chosen, and that item is the current one: Color at
        // column 57, Black/White at column 66, as in the layout test.
        const int current_column = std::string(c.keys)[0] == 'C' ? 57 : 66;
        EXPECT_EQ(attr("x", 1, current_column), c.bar);
    }
}

TEST_F(SetupTest, TheTextScreensAreaTakesTheScreenBackground) {
    Block block = current_block();
    // Word 10 of the scheme, since 150 + 2 * 10 = 170. The screen background in this block is 0,
    // so 3 is a value that the text area must not keep.
    put_word(block, 170, 3);   // text_bg out of step with screen_bg
    write_parameters(block);
    // Opening the text screen and leaving it without a choice is enough to bring the two
    // backgrounds together, and the save on exit stores the result.
    ASSERT_EQ(job('3', "T Esc Esc").status, 0);
    EXPECT_EQ(word(bytes(), 170), 0);
}

TEST_F(SetupTest, ScreenPlotsNeedAColourEgaOrVga) {
    struct Case {
        const char* board;
        const char* colour;
        bool editor;
    };
    // The parameter file is the same in all four cases, so the start arguments decide. Board 5
    // appears with and without colour to show that the board alone is not sufficient.
    constexpr Case cases[] = {{"3", "1", true}, {"5", "1", true}, {"2", "1", false}, {"5", "0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.board) + "/" + c.colour);
        write_parameters(current_block());
        const RunResult r = job('3', "S @snap:x Esc Esc", c.board, c.colour);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = all_text("x");
        // The sample and the notice must exclude each other, so each case checks for the presence
        // of one and the absence of the other.
        EXPECT_EQ(text.find("XYZ   Security") != std::string::npos, c.editor);
        EXPECT_EQ(text.find(" Screen Plots ") != std::string::npos, !c.editor);
    }
}

}  // namespace
