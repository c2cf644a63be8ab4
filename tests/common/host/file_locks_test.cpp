// The writers' locks and the whole-file replacement under them: two writers exclude each
// other (the second told who holds the file), a brief holder is waited for, the lock goes
// along with a replaced file, a file's mode says whether it may change (for root too), a
// missing file is made only where nothing stands, and what interrupted saves left is
// removed.  The other writer is a child process of the test's own.
#include "common/host/dos_files.h"
#include "common/host/file_locks.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Another program holding a file's lock: a child that takes it, says so, holds it for
// hold_ms (or until the object goes) and ends.  A child that finds it taken answers why.
class OtherWriter {
public:
    OtherWriter(const std::string& path, FileWriter writer, int hold_ms = 60000) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release_[1]);
            // The test's own locks came along with the fork: this process is another
            // program, and holds none of them.
            host_unlock_file(path.c_str());
            LockHolder holder;
            const char answer = static_cast<char>('0' - host_lock_file(path.c_str(), writer, &holder));
            (void)!::write(ready[1], &answer, 1);
            pollfd p{release_[0], POLLIN, 0};
            (void)::poll(&p, 1, hold_ms);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        char answer = 0;
        if (::read(ready[0], &answer, 1) == 1) result_ = '0' - answer;
        ::close(ready[0]);
    }
    ~OtherWriter() { end(); }
    void end() {
        if (pid_ <= 0) return;
        ::close(release_[1]);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t pid() const { return pid_; }
    int result() const { return result_; }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    int result_ = 99;
};

struct FileLocksTest : ::testing::Test {
    ScratchDir dir;
    std::string file(const char* name) const { return dir.file(name); }
    void TearDown() override {
        for (const char* name : {"KEL.HST", "KEL.PLT", "SYSPARMS.IDX", "NEW.DAT"}) host_unlock_file(file(name).c_str());
    }
};

TEST_F(FileLocksTest, ASecondWriterIsToldWhoHoldsTheFile) {
    struct Case {
        const char* file;
        FileWriter holder;
        const char* refusal;  // with PID for the holder's process id
    };
    const Case cases[] = {
        {"KEL.HST", FileWriter::data_maintenance,
         "The market history is open for writing by another program (data maintenance, process PID); try again "
         "when it has ended."},
        {"SYSPARMS.IDX", FileWriter::holiday_screen,
         "The system parameters are open for writing by another program (set-up's holiday screen, process PID); "
         "try again when it has ended."},
        {"KEL.PLT", FileWriter::initialisation,
         "The indicator constants are open for writing by another program (set-up's initialisation, process PID); "
         "try again when it has ended."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write_file(file(c.file), std::string(512, 'x'));
        OtherWriter other(file(c.file), c.holder);
        ASSERT_EQ(other.result(), lock_taken);
        LockHolder holder;
        const auto started = Clock::now();
        ASSERT_EQ(host_lock_file(file(c.file).c_str(), FileWriter::kel_import, &holder), lock_held);
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(1)) << "a session is not waited for";
        EXPECT_EQ(holder.pid, other.pid());
        EXPECT_EQ(holder.writer, c.holder);
        std::string expected = c.refusal;
        expected.replace(expected.find("PID"), 3, std::to_string(other.pid()));
        EXPECT_EQ(lock_refusal(c.file, holder), expected);
        LockHolder seen;
        ASSERT_TRUE(host_lock_holder(file(c.file).c_str(), &seen));
        EXPECT_EQ(seen.pid, other.pid());
        // Once the other program has ended, the file is free.
        other.end();
        EXPECT_FALSE(host_lock_holder(file(c.file).c_str(), &seen));
        EXPECT_EQ(host_lock_file(file(c.file).c_str(), FileWriter::kel_import, &holder), lock_taken);
        host_unlock_file(file(c.file).c_str());
    }
}

TEST_F(FileLocksTest, ABriefHolderIsWaitedForAndNamedMeanwhile) {
    write_file(file("KEL.HST"), std::string(512, 'x'));
    OtherWriter other(file("KEL.HST"), FileWriter::kel_import, 300);
    ASSERT_EQ(other.result(), lock_taken);
    struct Told {
        int times = 0;
        LockHolder holder;
    } told;
    LockHolder holder;
    const int taken = host_lock_file(file("KEL.HST").c_str(), FileWriter::data_maintenance, &holder,
                                     [](const LockHolder& h, void* context) {
                                         auto* t = static_cast<Told*>(context);
                                         ++t->times;
                                         t->holder = h;
                                     },
                                     &told);
    EXPECT_EQ(taken, lock_taken);
    EXPECT_EQ(told.times, 1);
    EXPECT_EQ(told.holder.pid, other.pid());
    EXPECT_EQ(lock_waiting("KEL.HST", told.holder),
              "Waiting for kel import (process " + std::to_string(other.pid()) + ") to finish writing the market history.");
    // And now this process holds it: the other one would be refused.
    other.end();
    OtherWriter third(file("KEL.HST"), FileWriter::parameter_screen);
    EXPECT_EQ(third.result(), lock_held);
}

// The lock goes with the file that takes the name: a replaced file is never without it,
// and a writer that waited on the file it replaced gets the lock only once the holder
// has given it back.
TEST_F(FileLocksTest, TheLockGoesAlongWithAReplacedFile) {
    write_file(file("KEL.PLT"), std::string(512, 'a'));
    LockHolder holder;
    ASSERT_EQ(host_lock_file(file("KEL.PLT").c_str(), FileWriter::kel_demo, &holder), lock_taken);
    ASSERT_EQ(dos_replace_file(file("KEL.PLT").c_str(), std::string(512, 'b').data(), 512), 0);
    LockHolder seen;
    ASSERT_TRUE(host_lock_holder(file("KEL.PLT").c_str(), &seen)) << "the new file is locked";
    EXPECT_EQ(seen.pid, ::getpid());
    EXPECT_EQ(seen.writer, FileWriter::kel_demo);
    // A writer waiting meanwhile: the file it opened is replaced, the lock carried.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t waiter = ::fork();
    if (waiter == 0) {
        host_unlock_file(file("KEL.PLT").c_str());  // the test's, not this program's
        LockHolder h;
        const int got = host_lock_file(file("KEL.PLT").c_str(), FileWriter::kel_import, &h);
        const long at = now_ms();
        (void)!::write(report[1], &at, sizeof at);
        ::_exit(got == lock_taken ? 0 : 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_EQ(dos_replace_file(file("KEL.PLT").c_str(), std::string(512, 'c').data(), 512), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long given_back = now_ms();
    host_unlock_file(file("KEL.PLT").c_str());
    long taken_at = 0;
    ASSERT_EQ(::read(report[0], &taken_at, sizeof taken_at), static_cast<ssize_t>(sizeof taken_at));
    int status = 0;
    ASSERT_EQ(::waitpid(waiter, &status, 0), waiter);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GE(taken_at, given_back) << "the waiter took the lock of the file that had lost its name";
    EXPECT_EQ(read_file(file("KEL.PLT")), std::string(512, 'c'));
    ::close(report[0]);
    ::close(report[1]);
}

// A file its owner may not write is not written, by its mode: the tests may run as root,
// whom no permission stops, and the rule holds all the same.
TEST_F(FileLocksTest, AFilesModeSaysWhetherItMayChange) {
    struct Case {
        mode_t mode;
        bool writable;
    };
    constexpr Case cases[] = {{0444, false}, {0555, false}, {0400, false}, {0644, true}, {0600, true}, {0640, true}};
    const std::string path = file("NEW.DAT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::filesystem::remove(path);
        write_file(path, std::string(600, 'o'));
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        LockHolder holder;
        const int locked = host_lock_file(path.c_str(), FileWriter::kel_import, &holder);
        if (locked == lock_taken) host_unlock_file(path.c_str());
        const int handle = dos_open(path.c_str(), dos_read_write);
        if (handle >= 0) (void)dos_close(handle);
        const int replaced = dos_replace_file(path.c_str(), "new", 3);
        if (c.writable) {
            EXPECT_EQ(locked, lock_taken);
            EXPECT_GE(handle, 0);
            EXPECT_EQ(replaced, 0);
            EXPECT_EQ(read_file(path), "new");
        } else {
            EXPECT_EQ(locked, lock_read_only);
            EXPECT_EQ(handle, dos_access_denied);
            EXPECT_EQ(replaced, dos_write_protected);
            EXPECT_EQ(dos_replace_start(path.c_str(), "start", 5), dos_write_protected);
            EXPECT_EQ(read_file(path), std::string(600, 'o'));
        }
        ::chmod(path.c_str(), 0600);
    }
}

// A file that is not there is made only where nothing stands under its name: not through
// a link that leads nowhere, and not over a file another program made meanwhile.  The one
// made under a lock is locked from the start.
TEST_F(FileLocksTest, AMissingFileIsMadeOnlyWhereNothingStands) {
    const std::string path = file("NEW.DAT");
    LockHolder holder;
    ASSERT_EQ(host_lock_file(path.c_str(), FileWriter::kel_new, &holder), lock_no_file);
    ASSERT_EQ(dos_replace_file(path.c_str(), "made", 4), 0);
    EXPECT_EQ(read_file(path), "made");
    LockHolder seen;
    ASSERT_TRUE(host_lock_holder(path.c_str(), &seen)) << "the file made is locked from the start";
    EXPECT_EQ(seen.pid, ::getpid());
    host_unlock_file(path.c_str());
    std::filesystem::remove(path);

    ASSERT_EQ(host_lock_file(path.c_str(), FileWriter::kel_new, &holder), lock_no_file);
    write_file(path, "theirs");  // another program's, made meanwhile
    EXPECT_EQ(dos_replace_file(path.c_str(), "mine", 4), dos_name_taken);
    EXPECT_EQ(read_file(path), "theirs");
    host_unlock_file(path.c_str());
    std::filesystem::remove(path);

    std::filesystem::create_symlink(file("elsewhere/target"), path);
    std::filesystem::create_directories(file("elsewhere"));
    EXPECT_EQ(dos_replace_file(path.c_str(), "mine", 4), dos_name_taken);
    EXPECT_FALSE(std::filesystem::exists(file("elsewhere/target")));
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    // Nothing of the attempts is left in either folder.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, 2u);  // the link and the folder
    EXPECT_TRUE(std::filesystem::is_empty(file("elsewhere")));
}

// What an interrupted save left beside a file goes when its next writer takes the lock:
// hidden files of the pattern, and the older versions' NAME.new, once an hour old and held
// by no writer.  Everything else stays.
TEST_F(FileLocksTest, LeftoversOfInterruptedSavesGo) {
    struct Case {
        const char* name;
        bool old;
        bool stays;
    };
    constexpr Case cases[] = {
        {".KEL.HST.AbC123", true, false},   {"KEL.HST.new", true, false},
        {".KEL.HST.Xyz789", false, true},   // young: a save that takes no lock may be writing it
        {".KEL.HST.Held01", true, true},    // a writer holds it
        {".KEL.HST.toolong", true, true},   {".KEL.PLT.AbC123", true, true},
        {"KEL.HST.AbC123", true, true},     {".KEL.HST.Ab-123", true, true},
    };
    write_file(file("KEL.HST"), std::string(512, 'h'));
    for (const Case& c : cases) {
        write_file(file(c.name), "left");
        if (!c.old) continue;
        const timespec two_hours_ago[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file(c.name).c_str(), two_hours_ago, 0), 0);
    }
    std::filesystem::create_directory(file(".KEL.HST.Dir123"));
    OtherWriter holder_of_one(file(".KEL.HST.Held01"), FileWriter::kel_import);
    ASSERT_EQ(holder_of_one.result(), lock_taken);
    LockHolder holder;
    ASSERT_EQ(host_lock_file(file("KEL.HST").c_str(), FileWriter::kel_import, &holder), lock_taken);
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(file(c.name)), c.stays) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(file(".KEL.HST.Dir123")));
}

}  // namespace
