// Messages that name a path of the system name the folder it stands for on this
// computer too: the history that cannot be found (data maintenance, the printout and the
// market timing screen), the data path that names no folder, and the data path's
// prompt while it is typed.  The real programs on an installation without a history.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct LocationNotesTest : ::testing::Test {
    ScratchDir inst, snaps;
    void SetUp() override {
        for (const char* f : {"ZADERE1.DAZ", "KEL.MSG", "QORLIB.MSG"})
            std::filesystem::copy_file(bin_path(f), inst.file(f));
        ASSERT_EQ(run_program("demo_install", {inst.path, "--holidays-of", "2026"}, inst.path,
                              {{"QOR_TODAY", "12/22/2026"}}).status, 0);
    }
};

TEST_F(LocationNotesTest, MessagesNameTheFolderOnThisComputer) {
    const std::string history = "On this computer C:\\QOR\\DATA\\KEL.HST is " + inst.path + "/QOR/DATA/KEL.HST.";
    struct Case {
        const char* id;
        const char* program;
        std::vector<std::string> args;
        std::string keys;
        int row;               // the row of the snapshot's text that holds the note; -1 anywhere
        std::string note;
    };
    const Case cases[] = {
        {"data maintenance without a history", "timing", {"S", "17158", "0", "2", "3", "5", "1"}, "@snap:note Esc",
         23, history},
        {"the printout without a history", "timing", {"S", "17158", "0", "3", "3", "5", "1"}, "@snap:note Esc", 23,
         history},
        // The graphics screen lists its texts as "X Y TEXT": the note's two lines, as wide
        // as the charts.
        {"the market timing screen without a history", "timing", {"S", "17158", "0", "5", "3", "5", "1"},
         "@snap:note Esc", -1, "0 292 On this computer C:\\QOR\\DATA\\KEL.HST is\n0 306 " + inst.path + "/QOR/DATA/KEL.HST.\n"},
        {"a data path that names no folder", "setup", {"S", "17158", "1", "1", "3", "5", "1"},
         "C-D C:\\NOWHERE Enter @snap:note Esc C-D Esc", 23, "On this computer C:\\NOWHERE is " + inst.path + "/NOWHERE."},
        {"the data path's prompt as it is typed", "setup", {"S", "17158", "1", "1", "3", "5", "1"},
         "C-D D:\\QOR\\X @snap:note C-D Esc", 23, "On this computer D:\\QOR\\X is " + inst.path + "/drive-d/QOR/X."},
    };
    std::filesystem::create_directory(inst.file("drive-d"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::filesystem::remove(snaps.file("note.txt"));
        const RunResult r = run_program(c.program, c.args, inst.path,
                                        {{"QOR_DISPLAY", "headless"}, {"QOR_TODAY", "12/22/2026"},
                                         {"QOR_SNAPSHOT_DIR", snaps.path}, {"QOR_KEYS", c.keys},
                                         {"QOR_DRIVE_C", inst.path}, {"QOR_DRIVE_D", inst.file("drive-d")}});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string text = read_file(snaps.file("note.txt"));
        if (c.row < 0) {
            EXPECT_NE(text.find(c.note), std::string::npos) << text;
            continue;
        }
        const std::vector<std::string> rows = lines_of(text);
        ASSERT_EQ(rows.size(), 25u);
        EXPECT_NE(rows[static_cast<size_t>(c.row)].find(c.note), std::string::npos) << text;
    }
}

}  // namespace
