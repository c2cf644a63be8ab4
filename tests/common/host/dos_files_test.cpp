/*
 * Checks the DOS-style file calls against real files on the host. The fixture points drives C and
 * D at two scratch folders through environment variables, so a DOS path given to a call can be
 * checked at its host path with stat or read_file's counterpart, write_file. The tests cover path
 * mapping, handles and their error codes, file searches, the permissions of private files and a
 * pinned date.
 */
#include "common/host/dos_files.h"

#include "tests/support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// With QOR_CURRENT_DRIVE unset, a path without a drive letter falls on C. The folders are made in
// mixed case so that an upper-case DOS path matches them only if case is ignored.
struct DosFilesTest : ::testing::Test {
    ScratchDir drive_c, drive_d;
    void SetUp() override {
        ::setenv("QOR_DRIVE_C", drive_c.path.c_str(), 1);
        ::setenv("QOR_DRIVE_D", drive_d.path.c_str(), 1);
        ::unsetenv("QOR_CURRENT_DRIVE");
        std::filesystem::create_directories(drive_c.path + "/qor/Data");
        write_file(drive_c.path + "/qor/Data/kel.hst", "history");
    }
    // The environment and the write hook belong to the process, so both are reset even when a test
    // stops early at an ASSERT.
    void TearDown() override {
        ::unsetenv("QOR_DRIVE_C");
        ::unsetenv("QOR_DRIVE_D");
        ::unsetenv("QOR_CURRENT_DRIVE");
        host_fail_nth_write(0);
    }
};

TEST_F(DosFilesTest, PathsMapToDrivesIgnoringCase) {
    // The parts that exist come back in their spelling on disk, not as the caller typed them.
    EXPECT_EQ(host_path_of("C:\\QOR\\DATA\\KEL.HST"), drive_c.path + "/qor/Data/kel.hst");
    EXPECT_EQ(host_path_of("c:/qor/data/KEL.PLT"), drive_c.path + "/qor/Data/KEL.PLT");   // a new name keeps its spelling
    EXPECT_EQ(host_path_of("\\QOR\\DATA\\KEL.HST"), drive_c.path + "/qor/Data/kel.hst");  // the current drive
    ::setenv("QOR_CURRENT_DRIVE", "D", 1);
    EXPECT_EQ(host_path_of("\\QOR"), drive_d.path + "/QOR");
    // Drives count from A = 1, so D is 4.
    EXPECT_EQ(dos_current_drive(), 4);
    EXPECT_EQ(host_path_of("SYSPARMS.IDX"), "./SYSPARMS.IDX");                           // the working directory
    EXPECT_EQ(host_path_of("E:\\X"), "./X");                                            // a drive without a setting
    EXPECT_EQ(host_path_of(drive_c.path.c_str()), drive_c.path);                        // a host path
}

TEST_F(DosFilesTest, FilesOpenReadWriteAndFail) {
    char buf[16] = {};
    int h = dos_open("C:\\QOR\\DATA\\KEL.HST", dos_read_only);
    ASSERT_GE(h, 0);
    // The buffer starts as zeros and is longer than the 7 bytes read, so the text ends in a null
    // for the comparison below.
    EXPECT_EQ(dos_read(h, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "history");
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(dos_open("C:\\QOR\\DATA\\NONE.HST", dos_read_only), dos_file_not_found);
    EXPECT_EQ(dos_open("C:\\QOR\\DATA", dos_read_write), dos_access_denied);   // a directory
    // A pipe in a file's place is refused at once, in either mode (read-only would wait
    // for a writer).
    ASSERT_EQ(::mkfifo((drive_c.path + "/qor/Data/PIPE.HST").c_str(), 0644), 0);
    EXPECT_EQ(dos_open("C:\\QOR\\DATA\\PIPE.HST", dos_read_only), dos_access_denied);
    EXPECT_EQ(dos_open("C:\\QOR\\DATA\\PIPE.HST", dos_read_write), dos_access_denied);

    h = dos_create("C:\\QOR\\SECRET.IDX", true);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_write(h, "abc", 3), 3);
    // The count starts here, not at the file's first write: "d" is the first, "e" the second, and
    // "f" succeeds again.
    host_fail_nth_write(2);
    EXPECT_EQ(dos_write(h, "d", 1), 1);
    EXPECT_LT(dos_write(h, "e", 1), 0);   // the second write from the hook fails
    EXPECT_EQ(dos_write(h, "f", 1), 1);
    // Three bytes of "abc" plus "d" and "f" make 5; the failed write added nothing.
    EXPECT_EQ(dos_seek(h, 0, dos_seek_end), 5);
    EXPECT_EQ(dos_close(h), 0);
    struct stat st;
    ASSERT_EQ(::stat((drive_c.path + "/qor/SECRET.IDX").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);   // a file with passwords is its owner's only
    EXPECT_EQ(dos_file_exists("c:\\qor\\secret.idx"), 1);
    EXPECT_EQ(dos_delete("C:\\QOR\\SECRET.IDX"), 0);
    EXPECT_EQ(dos_file_exists("C:\\QOR\\SECRET.IDX"), 0);
}

TEST_F(DosFilesTest, FindFirstTellsAMissingFileFromAMissingFolder) {
    struct Case {
        const char* path;
        int result;
    };
    // What decides is the folder part: if it exists and is a folder, a missing name gives file not
    // found, otherwise path not found. Drive D is empty, so its path fails at the folder.
    constexpr Case cases[] = {
        {"C:\\QOR\\DATA\\KEL.HST", 0},
        {"C:\\QOR\\DATA\\temp.x", dos_file_not_found},
        {"C:\\QOR\\temp.x", dos_file_not_found},
        {"C:\\temp.x", dos_file_not_found},
        {"C:\\NOWHERE\\temp.x", dos_path_not_found},
        {"C:\\QOR\\DATA\\KEL.HST\\temp.x", dos_path_not_found},   // a file is no folder
        {"D:\\QOR\\DATA\\temp.x", dos_path_not_found},
        {"C:\\QOR\\DATA", dos_file_not_found},                  // a folder is not a file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(dos_find_first(c.path), c.result);
    }
}

// A private file replaced whole keeps only its owner's permissions, never gaining one.
TEST_F(DosFilesTest, MakingAFilePrivateOnlyEverNarrowsIt) {
    struct Case {
        mode_t before, after;
    };
    // The result is the old mode with the group's and others' bits removed: 0644 & 0700 = 0600,
    // while 0700 keeps its owner's execute bit.
    constexpr Case cases[] = {{0644, 0600}, {0666, 0600}, {0640, 0600}, {0600, 0600}, {0700, 0700}, {0604, 0600}};
    const std::string path = drive_c.path + "/SYSPARMS.IDX";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        write_file(path, "x");
        // Setting the mode explicitly keeps the umask and the previous case from deciding the
        // starting point.
        ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
        EXPECT_EQ(dos_replace_file(path.c_str(), "y", 1, true), 0);
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after);
    }
}

TEST_F(DosFilesTest, TodayCanBePinned) {
    ::setenv("QOR_TODAY", "02/29/2024", 1);
    // The pinned text is month, day, year. Starting from zeros, a value the call failed to set
    // would show up.
    int y = 0, m = 0, d = 0;
    dos_get_date(&y, &m, &d);
    EXPECT_EQ(y, 2024);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 29);
    ::unsetenv("QOR_TODAY");
}

}  // namespace
