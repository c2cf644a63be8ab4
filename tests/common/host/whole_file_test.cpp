// Files read whole are read up to the limit of their kind and refused past it, without
// reading what lies beyond: a sparse file of the limit and one byte more costs nothing,
// and /dev/zero ends at the limit.  Each program that reads such a file says so in one
// line.
#include "common/host/key_script.h"
#include "common/host/whole_file.h"
#include "tests/support/test_support.h"
#include "tools/msgc/message_compiler.h"
#include "tools/prnview/prn_render.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// A file of size bytes that takes no room on the disk.
std::string sparse_file(const ScratchDir& dir, const std::string& name, size_t size) {
    const std::string path = dir.file(name);
    // resize_file works only on a file that exists, so an empty one is written first. The bytes
    // added by the growth read back as zeros.
    write_file(path, std::string());
    std::filesystem::resize_file(path, size);
    return path;
}

TEST(WholeFileTest, ReadsUpToTheLimitAndRefusesPastIt) {
    ScratchDir dir;
    constexpr size_t limit = 1000;
    write_file(dir.file("at-limit"), std::string(limit, 'k'));
    std::filesystem::create_directory(dir.file("folder"));
    struct Case {
        const char* what;
        std::string path;
        WholeFile expected;
        size_t bytes;
    };
    // The cases sit on both sides of the limit: 1000 bytes are read and 1001 are refused. The two
    // devices are told apart by reading, since a character device reports a size of 0 whether it
    // ends at once or never. Opening a folder for reading can succeed on Linux, so it must fail as
    // cannot_read and not come back as an empty file.
    const Case cases[] = {
        {"a file of the limit", dir.file("at-limit"), WholeFile::read, limit},
        {"one byte more", sparse_file(dir, "past", limit + 1), WholeFile::too_large, 0},
        {"a device that never ends", "/dev/zero", WholeFile::too_large, 0},
        {"an empty device", "/dev/null", WholeFile::read, 0},
        {"a folder", dir.file("folder"), WholeFile::cannot_read, 0},
        {"no such file", dir.file("missing"), WholeFile::cannot_read, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The string starts with nine characters, so a reader that appended would give 1009 bytes
        // at the limit, and one that left the string alone on a refusal would give 9 where 0 is
        // expected.
        std::string bytes = "left over";
        EXPECT_EQ(read_whole_file(c.path, limit, &bytes), c.expected);
        EXPECT_EQ(bytes.size(), c.bytes);
    }
    // A pipe says no size: it is read until the limit is passed.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string more(limit + 1, 'p');
    // Nothing reads the pipe until this write returns, so the 1001 bytes must fit in the pipe's
    // buffer. A limit raised beyond that buffer would leave the test waiting here for ever.
    ASSERT_EQ(::write(fds[1], more.data(), more.size()), static_cast<ssize_t>(more.size()));
    ::close(fds[1]);
    std::string bytes;
    EXPECT_EQ(read_whole_descriptor(fds[0], limit, &bytes), WholeFile::too_large);
    ::close(fds[0]);
    // 64 << 20 is 67,108,864 bytes: a megabyte counts 1024 x 1024 here.
    EXPECT_EQ(megabytes_text(size_t{64} << 20), "64 MB");
}

TEST(WholeFileTest, EachProgramRefusesAFilePastItsLimitInOneLine) {
    ScratchDir dir;
    for (const char* f : {"KEL.MSG", "QORLIB.MSG"}) write_file(dir.file(f), read_file(bin_path(f)));
    // The files take their sizes from the limit constants, but the expected lines below spell out
    // 1, 16 and 64 MB. Whoever changes a constant must change its line too.
    const std::string keys = sparse_file(dir, "keys.txt", key_script_limit_bytes + 1);
    const std::string source = sparse_file(dir, "big.txt", message_source_limit_bytes + 1);
    const std::string stream = sparse_file(dir, "big.prn", printer_stream_limit_bytes + 1);
    struct Case {
        const char* program;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int status;
        std::string line;
    };
    const std::vector<std::string> setup_args = {"S", "0", "1", "1", "3", "5", "1"};
    // setup gets its file through the environment and ends with status 2; msgc and prnview get
    // theirs as an argument and end with status 1.
    const Case cases[] = {
        {"setup", setup_args, {{"QOR_DISPLAY", "headless"}, {"QOR_KEYS_FILE", keys}}, 2,
         "QOR_KEYS_FILE=" + keys + " is larger than 1 MB, the most a key script may be.\n"},
        {"setup", setup_args, {{"QOR_DISPLAY", "headless"}, {"QOR_KEYS_FILE", "/dev/zero"}}, 2,
         "QOR_KEYS_FILE=/dev/zero is larger than 1 MB, the most a key script may be.\n"},
        {"msgc", {source, "-o", dir.file("out.msg")}, {}, 1,
         "msgc: " + source + " is larger than 16 MB, the most a message source may be\n"},
        {"msgc", {"/dev/zero", "-o", dir.file("out.msg")}, {}, 1,
         "msgc: /dev/zero is larger than 16 MB, the most a message source may be\n"},
        {"prnview", {stream, "-o", dir.file("out.png")}, {}, 1,
         "prnview: " + stream + " is larger than 64 MB, the most a printer stream may be\n"},
        {"prnview", {"/dev/zero", "-o", dir.file("out.png")}, {}, 1,
         "prnview: /dev/zero is larger than 64 MB, the most a printer stream may be\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const RunResult r = run_program(c.program, c.args, dir.path, c.env);
        EXPECT_EQ(r.status, c.status);
        // The whole error output is compared, so a second line or a missing newline fails too.
        EXPECT_EQ(r.err, c.line);
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.msg")) || std::filesystem::exists(dir.file("out.png")))
            << "nothing written";
    }
}

}  // namespace
