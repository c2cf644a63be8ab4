// Links and modes, as a user who is not root meets them (the programs run as nobody when
// the tests run as root, whom no permission stops): a file its owner may not write is not
// replaced by any save, a link in the place of a file the system makes is not written
// through, the first start takes no user folder that is a link or that others may write,
// and every refusal is said, with nothing written.  Each case is a row: what is set up,
// the program run, and what it must say and leave.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

constexpr const char* today_text = "12/22/2026";
constexpr const char* today = "17158";
// run_as_runner spells the same id out as 65534 in its setpriv options, so the two must change
// together, or the files would belong to one user and the programs run as another.
constexpr uid_t nobody = 65534;

bool as_root() { return ::geteuid() == 0; }
// The same path that run_as_runner starts; the test asks this before it relies on it as root.
bool can_change_user() { return ::access("/usr/bin/setpriv", X_OK) == 0; }

// Everything under path becomes the user's the programs run as.
void give_to_runner(const std::string& path) {
    // Without root the programs run as the test's own user, who already owns what the test made.
    if (!as_root()) return;
    (void)::lchown(path.c_str(), nobody, nobody);
    // With ec given, a path that cannot be opened yields an empty walk rather than an exception.
    // The walk does not yield path itself, hence the separate call above. lchown changes a link
    // and not its target, so a link that leads nowhere is handed over as well.
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(path, ec)) (void)::lchown(e.path().c_str(), nobody, nobody);
}

// As root, "kel import" becomes "setpriv --reuid=65534 --regid=65534 --clear-groups <path of kel>
// import": the options must stand before the program, and its own arguments after it. Clearing the
// groups keeps root's supplementary groups from granting access. The arguments are taken by value
// because this prefix is put into them.
RunResult run_as_runner(const std::string& program, std::vector<std::string> args, const std::string& dir,
                        const std::map<std::string, std::string>& env) {
    if (!as_root()) return run_program(program, args, dir, env);
    args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", bin_path(program)});
    return run_command("/usr/bin/setpriv", args, dir, env);
}

// The snapshots have a folder of their own, so that a screen can still be recorded when a row
// makes the installation's folder unwritable. It also serves as the launcher's working folder,
// since no installation is there.
struct Installation {
    ScratchDir dir, snaps;
    std::string file(const std::string& name) const { return dir.file(name); }
};

struct Case {
    const char* id;
    // Runs after the installation is complete but before kept is read and before the files change
    // owner, so what it makes is handed to the runner too.
    std::function<void(const Installation&)> arrange;
    const char* program;
    std::vector<std::string> args;
    // This also chooses where said is looked for: with keys, in the snapshot; without them, in
    // standard error, which must then hold exactly one line.
    const char* keys;       // headless keys; nullptr: not a screen
    int status;
    const char* said;       // in standard error, or on the screen's snapshot "said"
    const char* kept;       // a file that must stay byte for byte as it was set up, or nullptr
    std::function<void(const Installation&)> left = nullptr;  // what else must hold afterwards
    // Set for the row that gives xdg/qor back to root; the loop passes over it when the test is
    // not root.
    bool needs_other_user = false;
};

std::string trimmed_screen(const std::string& text) {
    // The rows of a snapshot joined, each without its edge blanks, so that a notice broken
    // over two rows reads as one sentence.
    std::string joined;
    // Each line is a copy, to be cut in place. "  nothing was saved.  " followed by " Press a
    // key." gives "nothing was saved. Press a key.".
    for (std::string line : lines_of(text)) {
        line.erase(0, line.find_first_not_of(' '));
        // On a blank line the search finds nothing and returns npos; npos + 1 wraps to 0, so the
        // erase starts at 0 and the line stays empty, to be passed over next.
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += line;
    }
    return joined;
}

TEST(FileModesTest, ReadOnlyFilesLinksAndSharedFoldersAreRespected) {
    // Running the programs as root instead would prove nothing, since the modes set below do not
    // stop root.
    if (as_root() && !can_change_user()) GTEST_SKIP() << "running as root, and no setpriv to run as another user";
    // One day, Monday 2026-12-21, just after the demo history's last date of Friday 2026-12-18, so
    // the import has a new day to offer.
    const std::string day_csv =
        "date,advances,declines,unchanged,new_highs,new_lows,adv_volume,dec_volume,unch_volume,djia_high,djia_low,"
        "djia_close,nyse_high,nyse_low,nyse_close,sp_high,sp_low,sp_close\n"
        "2026-12-21,800,700,300,40,20,90000,80000,20000,2810,2760,2800,190,185,188,360,355,358\n";
    // Makes an arrange step for the named file. Mode 0444 takes the write permission from the
    // owner too, but the folder keeps its own mode, so the file's mode alone would not stop a save
    // that renames a new file into its place.
    const auto read_only = [](const char* name) {
        return [name](const Installation& in) { ASSERT_EQ(::chmod(in.file(name).c_str(), 0444), 0); };
    };
    const std::vector<std::string> screen = {"S", today, "0", "5", "3", "5", "1"};
    // The snapshot must be named "said", because the loop reads said.txt; it is taken while the
    // notice stands, and the last x is the key the notice waits for.
    const char* const new_stochastic = "Down Down Down Down Down Down C-Enter 14 Enter Esc @snap:said x";
    const std::vector<std::string> launcher;
    const Case cases[] = {
        {"kel import over a history its owner may not write", read_only("QOR/DATA/KEL.HST"), "kel",
         {"import", "--data", "QOR/DATA", "day.csv"}, nullptr, 1,
         "KEL.HST is read-only (its owner may not write it): nothing was written", "QOR/DATA/KEL.HST"},
        {"kel demo --replace over a history its owner may not write", read_only("QOR/DATA/KEL.HST"), "kel",
         {"demo", "--data", "QOR/DATA", "--from", "2026-01-02", "--to", "2026-02-27", "--replace"}, nullptr, 1,
         "KEL.HST is read-only (its owner may not write it): nothing was written", "QOR/DATA/KEL.HST"},
        {"changed constants into a KEL.PLT its owner may not write", read_only("QOR/DATA/KEL.PLT"), "timing", screen,
         new_stochastic, 0, "KEL.PLT is read-only: the changed constants were not saved. Press any key.",
         "QOR/DATA/KEL.PLT"},
        {"changed constants where a folder stands in KEL.PLT's place",
         [](const Installation& in) {
             // The file has to go first, as a folder cannot be made under a name already taken.
             // With no bytes to compare, the row checks instead that the folder is still empty.
             fs::remove(in.file("QOR/DATA/KEL.PLT"));
             fs::create_directory(in.file("QOR/DATA/KEL.PLT"));
         },
         "timing", screen, new_stochastic, 0,
         "KEL.PLT cannot be written: the changed constants were not saved. Press any key.", nullptr,
         [](const Installation& in) { EXPECT_TRUE(fs::is_empty(in.file("QOR/DATA/KEL.PLT"))); }},
        {"kel holidays --write into a SYSPARMS.IDX its owner may not write", read_only("SYSPARMS.IDX"), "kel",
         {"holidays", "2027", "--write", "SYSPARMS.IDX"}, nullptr, 1,
         "SYSPARMS.IDX is read-only (its owner may not write it); it is as it was", "SYSPARMS.IDX"},
        {"the parameter screen into a SYSPARMS.IDX its owner may not write", read_only("SYSPARMS.IDX"), "setup",
         {"S", "0", "1", "1", "3", "5", "1"}, "Esc @snap:said x", 0, "SYSPARMS.IDX is read-only: nothing was saved. Press a key.",
         "SYSPARMS.IDX"},
        {"the holiday screen into a SYSPARMS.IDX its owner may not write", read_only("SYSPARMS.IDX"), "setup",
         {"S", "0", "1", "2", "3", "5", "1"}, "Esc @snap:said x", 0, "SYSPARMS.IDX is read-only: nothing was saved. Press a key.",
         "SYSPARMS.IDX"},
        {"the initialisation where a link that leads nowhere stands",
         [](const Installation& in) {
             fs::remove(in.file("SYSPARMS.IDX"));
             fs::create_directory(in.file("elsewhere"));
             // The target's folder exists but PARAMS does not, so a write through the link would
             // succeed and make it there; the check afterwards looks for just that.
             fs::create_symlink(in.file("elsewhere/PARAMS"), in.file("SYSPARMS.IDX"));
         },
         "setup", {"S", "0", "0", "1", "3", "5", "1"}, "@snap:said x", 0,
         "SYSPARMS.IDX is a link, which the initialisation does not write through: nothing was saved. Press a key.",
         nullptr,
         [](const Installation& in) {
             EXPECT_TRUE(fs::is_symlink(in.file("SYSPARMS.IDX")));
             EXPECT_TRUE(fs::is_empty(in.file("elsewhere"))) << "nothing made where the link leads";
         }},
        {"the initialisation where a link to a damaged file stands",
         [](const Installation& in) {
             fs::create_directory(in.file("elsewhere"));
             // Here the link's target exists, so kept names the target: a write through the link
             // would change its bytes.
             write_file(in.file("elsewhere/PARAMS"), std::string(512, '\0'));
             fs::remove(in.file("SYSPARMS.IDX"));
             fs::create_symlink(in.file("elsewhere/PARAMS"), in.file("SYSPARMS.IDX"));
         },
         "setup", {"S", "0", "0", "1", "3", "5", "1"}, "Space @snap:said x", 0,
         "SYSPARMS.IDX is a link, which the initialisation does not write through: nothing was saved. Press a key.",
         "elsewhere/PARAMS"},
        {"the initialisation of a damaged file in a folder that may not be written",
         [](const Installation& in) {
             write_file(in.file("SYSPARMS.IDX"), std::string(512, '\0'));
             // Must follow the write above, which needs the folder writable when the test is not
             // root. 0555 still lets the program enter and read, but no name can be made or
             // replaced. The loop sets 0755 again right after the run.
             ASSERT_EQ(::chmod(in.dir.path.c_str(), 0555), 0);
         },
         "setup", {"S", "0", "0", "1", "3", "5", "1"}, "Space @snap:said x", 0,
         "SYSPARMS.IDX could not be created: nothing was saved. Press a key.", "SYSPARMS.IDX"},
        {"a first start into a user folder that is a link",
         [](const Installation& in) {
             fs::create_directories(in.file("xdg"));
             fs::create_directory(in.file("mine"));
             // The target is an empty folder that the runner will own, so the link itself is the
             // only ground for refusal.
             fs::create_symlink(in.file("mine"), in.file("xdg/qor"));
         },
         "launcher", launcher, nullptr, 2, "), which the first start does not follow. Remove the link", nullptr,
         [](const Installation& in) { EXPECT_TRUE(fs::is_empty(in.file("mine"))); }},
        {"a first start into a user folder others may write",
         [](const Installation& in) {
             fs::create_directories(in.file("xdg/qor"));
             // Set by chmod because the umask would take bits from the mode of a newly made
             // folder.
             ASSERT_EQ(::chmod(in.file("xdg/qor").c_str(), 0777), 0);
         },
         "launcher", launcher, nullptr, 2, "may be written by others (mode 0777). Make it yours alone (chmod go-w ",
         nullptr, [](const Installation& in) { EXPECT_TRUE(fs::is_empty(in.file("xdg/qor"))); }},
        {"a first start into another user's folder",
         [](const Installation& in) { fs::create_directories(in.file("xdg/qor")); },
         "launcher", launcher, nullptr, 2, "belongs to another user", nullptr,
         [](const Installation& in) { EXPECT_TRUE(fs::is_empty(in.file("xdg/qor"))); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.needs_other_user && !as_root()) continue;  // a folder of another user needs root to make
        // A new installation for each row, so that no mode, link or refused save carries over to
        // the next.
        Installation in;
        std::string why;
        ASSERT_TRUE(make_demo_installation(in.dir.path, "2026-06-01", "2026-12-18", today_text, &why)) << why;
        ASSERT_EQ(run_program("demo_install", {in.dir.path, "--holidays-of", "2026"}, in.dir.path, {{"QOR_TODAY", today_text}})
                      .status,
                  0);
        write_file(in.file("day.csv"), day_csv);
        // A KEL.PLT with the defaults' stochastic period, so that a save would show.
        std::string plt(512, '\0');
        const int defaults[21] = {10, 49, 21, 21, 19, 39, 21, 3, 14, 6, 39, 21, 12, 25, 9, 25, 10, 10, 14, 21, 5};
        // Value k goes to byte 2k and the byte after it stays zero: defaults[8], 14, lands in byte
        // 16, with byte 17 zero. The largest value, 49, fits a char.
        for (int k = 0; k < 21; ++k) plt[static_cast<size_t>(2 * k)] = static_cast<char>(defaults[k]);
        write_file(in.file("QOR/DATA/KEL.PLT"), plt);
        c.arrange(in);
        // Read after arrange, so that the bytes compared later are those the program met, damaged
        // ones included.
        const std::string before = c.kept != nullptr ? read_file(in.file(c.kept)) : "";
        give_to_runner(in.dir.path);
        give_to_runner(in.snaps.path);
        // Must come after give_to_runner, which has just made this folder the runner's.
        if (c.needs_other_user) (void)::lchown(in.file("xdg/qor").c_str(), 0, 0);

        std::map<std::string, std::string> env = {{"QOR_TODAY", today_text}, {"QOR_DISPLAY", "headless"},
                                                  {"QOR_SNAPSHOT_DIR", in.snaps.path}};
        std::string run_in = in.dir.path;
        // Made a std::string because == on two char pointers would compare addresses, not text.
        if (std::string(c.program) == "launcher") {
            run_in = in.snaps.path;  // no installation there: the first start takes the user's folder
            env["XDG_DATA_HOME"] = in.file("xdg");
            env["QOR_ADAPTER"] = "VGA";
            env["QOR_COLOUR"] = "1";
        }
        if (c.keys != nullptr) env["QOR_KEYS"] = c.keys;
        const RunResult r = run_as_runner(c.program, c.args, run_in, env);
        ::chmod(in.dir.path.c_str(), 0755);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.keys != nullptr) {
            EXPECT_NE(trimmed_screen(read_file(in.snaps.file("said.txt"))).find(c.said), std::string::npos)
                << read_file(in.snaps.file("said.txt"));
        } else {
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
            // A refusal of two lines, or one without its line end, fails here even if the wanted
            // words are in it.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        }
        if (c.kept != nullptr) {
            EXPECT_EQ(read_file(in.file(c.kept)), before) << c.kept << " was changed";
        }
        if (c.left) c.left(in);
    }
}

}  // namespace
