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

TEST_F(PrinterPortTest, APortWithoutAWorkingSinkReportsTheIoErrorBit) {
    struct Case {
        const char* id;
        int port;
        std::string sink;  // "" leaves the setting unset
    };
    const Case cases[] = {
        {"LPT2 without a setting", 1, ""},
        {"LPT3 without a setting", 2, ""},
        {"a file in a missing folder", 0, dir.file("missing/LPT1.PRN")},
        {"a folder", 0, dir.path},
        {"a command that cannot be started", 0, "|no-such-spooler-qor -o raw"},
        {"a command that ends at once", 0, "|false"},
        {"a command that ends soon after its start", 0, "|sleep 0.05"},
        {"a bare bar", 0, "|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        host_printer_close_all();
        const char* names[] = {"QOR_LPT1", "QOR_LPT2", "QOR_LPT3"};
        if (c.sink.empty()) unsetenv(names[c.port]);
        else setenv(names[c.port], c.sink.c_str(), 1);
        EXPECT_EQ(host_printer_status(c.port), printer_io_error_status);
        EXPECT_NE(host_printer_status(c.port) & 0x08, 0);
        EXPECT_EQ(host_printer_put(c.port, 'x'), printer_io_error_status);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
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
