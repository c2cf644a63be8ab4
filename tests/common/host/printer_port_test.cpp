// The printer ports: file and command sinks, and the status byte they give.
#include "common/host/printer_port.h"

#include "tests/support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct PrinterPortTest : ::testing::Test {
    ScratchDir dir;
    void SetUp() override {
        host_printer_close_all();
        unsetenv("QOR_LPT1");
        unsetenv("QOR_LPT2");
        unsetenv("QOR_LPT3");
    }
    void TearDown() override {
        host_printer_close_all();
        unsetenv("QOR_LPT1");
        unsetenv("QOR_LPT2");
        unsetenv("QOR_LPT3");
    }
    static void send(int port, const std::string& bytes) {
        for (char c : bytes) host_printer_put(port, static_cast<uint8_t>(c));
    }
};

TEST_F(PrinterPortTest, AFileSinkIsWrittenAfreshByEachRun) {
    const std::string path = dir.file("out.prn");
    write_file(path, "an older printout, longer than the new one");
    setenv("QOR_LPT2", path.c_str(), 1);
    EXPECT_EQ(host_printer_status(1), printer_ready);
    send(1, std::string("\x1b" "E\0\xff", 4));
    host_printer_close(1);
    EXPECT_EQ(read_file(path), std::string("\x1b" "E\0\xff", 4));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

TEST_F(PrinterPortTest, Lpt1DefaultsToLpt1PrnInTheWorkingDirectory) {
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    send(0, "abc");
    host_printer_close(0);
    std::filesystem::current_path(here);
    EXPECT_EQ(read_file(dir.file("LPT1.PRN")), "abc");
}

// A sink that cannot be used reports the I/O-error bit, with a sentence that says why.
// Whatever can be found out without opening it is found by a status request; a command
// that refuses once started is caught at the first byte.
TEST_F(PrinterPortTest, APortWithoutAWorkingSinkReportsTheIoErrorBitAndWhy) {
    struct Case {
        const char* id;
        int port;
        std::string sink;    // "" leaves the setting unset
        int status;          // what a status request says before a byte went out
        const char* reason;  // a part of the problem's sentence
    };
    const Case cases[] = {
        {"LPT2 without a setting", 1, "", printer_io_error_status, "QOR_LPT2 is not set"},
        {"LPT3 without a setting", 2, "", printer_io_error_status, "QOR_LPT3 is not set"},
        {"a file in a missing folder", 0, dir.file("missing/LPT1.PRN"), printer_io_error_status, "does not exist"},
        {"a folder", 0, dir.path, printer_io_error_status, "is a folder"},
        {"a command that cannot be found", 0, "|no-such-spooler-qor -o raw", printer_io_error_status,
         "no-such-spooler-qor cannot be found"},
        {"a bare bar", 0, "|", printer_io_error_status, "is empty"},
        {"a command that ends at once", 0, "|false", printer_ready, "ended as it started"},
        {"a command that ends soon after its start", 0, "|sleep 0.05", printer_ready, "ended as it started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        host_printer_close_all();
        const char* names[] = {"QOR_LPT1", "QOR_LPT2", "QOR_LPT3"};
        if (c.sink.empty()) unsetenv(names[c.port]);
        else setenv(names[c.port], c.sink.c_str(), 1);
        EXPECT_EQ(host_printer_status(c.port), c.status);
        EXPECT_EQ(host_printer_put(c.port, 'x'), printer_io_error_status);
        EXPECT_NE(host_printer_problem(c.port).find(c.reason), std::string::npos) << host_printer_problem(c.port);
        const PrinterOutcome o = host_printer_finish(c.port);
        EXPECT_TRUE(o.opened);
        EXPECT_EQ(o.bytes, 0);
        EXPECT_NE(o.problem.find(c.reason), std::string::npos) << o.problem;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

// The sink is opened by the first byte: status requests alone make no file and start no
// command, so a printout that sends nothing leaves nothing behind.
TEST_F(PrinterPortTest, NothingSentMakesNoFileAndStartsNoCommand) {
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    EXPECT_EQ(host_printer_status(0), printer_ready);  // the default, LPT1.PRN
    EXPECT_FALSE(host_printer_finish(0).opened);
    setenv("QOR_LPT2", dir.file("named.prn").c_str(), 1);
    const std::string started = dir.file("started");
    setenv("QOR_LPT3", ("|touch " + started).c_str(), 1);
    for (int port : {1, 2}) {
        EXPECT_EQ(host_printer_status(port), printer_ready);
        EXPECT_EQ(host_printer_status(port), printer_ready);
        EXPECT_FALSE(host_printer_finish(port).opened);
    }
    std::filesystem::current_path(here);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

// The default printer file is the system's choice of name and is never written through a
// link in its place; a file the user names is opened as named, through its link.
TEST_F(PrinterPortTest, TheDefaultFileIsNotWrittenThroughALinkANamedOneIs) {
    const std::string target = dir.file("target");
    write_file(target, "the user's file");
    std::filesystem::create_directory(dir.file("inst"));
    std::filesystem::create_symlink(target, dir.file("inst/LPT1.PRN"));
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir.file("inst"));
    EXPECT_EQ(host_printer_status(0), printer_io_error_status);
    EXPECT_NE(host_printer_problem(0).find("LPT1.PRN in " + dir.file("inst") + " is a link"), std::string::npos)
        << host_printer_problem(0);
    EXPECT_EQ(host_printer_put(0, 'x'), printer_io_error_status);
    host_printer_close(0);
    EXPECT_EQ(read_file(target), "the user's file");

    setenv("QOR_LPT1", "LPT1.PRN", 1);  // named by the user: the link is followed
    EXPECT_EQ(host_printer_status(0), printer_ready);
    send(0, "abc");
    const PrinterOutcome o = host_printer_finish(0);
    std::filesystem::current_path(here);
    EXPECT_EQ(read_file(target), "abc");
    EXPECT_EQ(o.where, dir.file("inst/LPT1.PRN"));
    EXPECT_EQ(o.problem, "");
}

// What became of a stream: the file's absolute path and size, or the command and how it
// ended.
TEST_F(PrinterPortTest, FinishingAPortTellsWhereTheStreamWent) {
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    send(0, std::string(5000, 'x'));
    const PrinterOutcome file = host_printer_finish(0);
    std::filesystem::current_path(here);
    EXPECT_TRUE(file.opened);
    EXPECT_FALSE(file.is_command);
    EXPECT_EQ(file.where, dir.file("LPT1.PRN"));
    EXPECT_EQ(file.bytes, 5000);
    EXPECT_EQ(file.problem, "");

    struct Case {
        const char* id;
        std::string command;
        int status;
        const char* problem;  // a part of it; "" none
    };
    const Case cases[] = {
        {"takes it all", "dd of=" + dir.file("spooled") + " status=none", 0, ""},
        {"takes it and fails", "sh -c cat\\ >/dev/null;\\ echo\\ no\\ such\\ queue\\ >&2;\\ exit\\ 4", 4,
         "ended with status 4 (it said: no such queue)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        setenv("QOR_LPT1", ("|" + c.command).c_str(), 1);
        send(0, "abc");
        const PrinterOutcome o = host_printer_finish(0);
        EXPECT_TRUE(o.opened);
        EXPECT_TRUE(o.is_command);
        EXPECT_EQ(o.where, c.command);
        EXPECT_EQ(o.command_status, c.status);
        EXPECT_FALSE(o.command_stopped);
        if (*c.problem == '\0') EXPECT_EQ(o.problem, "");
        else EXPECT_NE(o.problem.find(c.problem), std::string::npos) << o.problem;
    }
    EXPECT_EQ(read_file(dir.file("spooled")), "abc");
}

TEST_F(PrinterPortTest, PortNumbersOutsideZeroToTwoAreRefused) {
    EXPECT_EQ(host_printer_status(3), -1);
    EXPECT_EQ(host_printer_status(-1), -1);
    EXPECT_EQ(host_printer_put(3, 'x'), -1);
}

TEST_F(PrinterPortTest, AFailedSinkIsOpenedAnewOnTheNextStatusRequest) {
    const std::string path = dir.file("later/out.prn");
    setenv("QOR_LPT1", path.c_str(), 1);
    EXPECT_EQ(host_printer_status(0), printer_io_error_status);
    std::filesystem::create_directory(dir.file("later"));  // the user mends it
    EXPECT_EQ(host_printer_status(0), printer_ready);
    send(0, "ok");
    host_printer_close(0);
    EXPECT_EQ(read_file(path), "ok");
}

TEST_F(PrinterPortTest, ACommandSinkGetsTheBytesThroughItsStandardInput) {
    const std::string path = dir.file("spooled");
    const std::string sink = "|dd of=" + path + " status=none";
    setenv("QOR_LPT3", sink.c_str(), 1);
    EXPECT_EQ(host_printer_status(2), printer_ready);
    std::string bytes;
    for (int k = 0; k < 10000; ++k) bytes += static_cast<char>(k % 256);  // past the buffer
    send(2, bytes);
    EXPECT_EQ(host_printer_status(2), printer_ready);
    host_printer_close(2);  // the end of its input, and the host waits for it
    EXPECT_EQ(read_file(path), bytes);
}

TEST_F(PrinterPortTest, ACommandThatEndsWhilePrintingTurnsTheStatusToAnError) {
    setenv("QOR_LPT1", "|dd of=/dev/null bs=1 count=1 status=none", 1);  // takes one byte, then leaves
    EXPECT_EQ(host_printer_status(0), printer_ready);
    for (int k = 0; k < 20000; ++k) host_printer_put(0, 'x');
    int status = printer_ready;
    for (int k = 0; k < 400 && status == printer_ready; ++k) {
        status = host_printer_status(0);
        usleep(5000);
    }
    EXPECT_EQ(status, printer_io_error_status);
}

}  // namespace
