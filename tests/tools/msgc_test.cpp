/*
 * Tests the message compiler at three levels. Faulty sources go straight to the parser, which must
 * give back a line number and a reason. A good source is then parsed, built into bytes, written to
 * a scratch file and read back through the viewer's own reader, so compiler and reader must agree
 * on the format. Last, the msgc program itself is run on files, checking its exit status, its
 * error text and whether an output file appears.
 */
#include "tools/msgc/message_compiler.h"

#include "common/files/block_file.h"
#include "common/help/message_file.h"
#include "common/host/dos_files.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

std::string source_with(const std::string& body) {
    return "# a comment\n\n@message 7\n@rows 2 20\n@columns 0 79\n@frame 3\n@title Seven\n" + body + "@end\n";
}

TEST(MsgcTest, FaultsAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        std::string source;
        int line;
        const char* reason_part;
    };
    // Columns 10 to 20 are 11 wide yet hold 7 characters of text, so nine are refused. A missing
    // @end is reported at the last line, missing @rows at the @message line.
    const Case cases[] = {
        {"line over 84", source_with(std::string(85, 'x') + "\n"), 8, "at most 84"},
        {"line wider than the window", "@message 1\n@rows 1 5\n@columns 10 20\n" + std::string(9, 'y') + "\n@end\n", 4,
         "text area holds 7"},
        {"duplicate number", source_with("") + "@message 7\n@rows 1 2\n@columns 1 9\n@end\n", 9, "first at line 3"},
        {"text outside", "hello\n", 1, "outside a message"},
        {"no end", "@message 2\n@rows 1 3\n@columns 1 9\ntext\n", 4, "has no @end"},
        {"bad rows", "@message 2\n@rows 5 5\n", 2, "@rows"},
        {"bad frame", "@message 2\n@frame 6\n", 2, "@frame"},
        {"long title", "@message 2\n@title " + std::string(39, 't') + "\n", 2, "at most 38"},
        {"no geometry", "@message 2\n@end\n", 1, "no @rows"},
        {"unknown directive", "@message 2\n@colour 4\n", 2, "unknown directive"},
        {"not in code page 437", source_with("snow ☃\n"), 8, "code page 437"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MessageSource> messages;
        CompileError error;
        EXPECT_FALSE(parse_message_source(c.source, &messages, &error));
        EXPECT_EQ(error.line, c.line);
        // Only a part of the reason is compared, so the rest of the wording may change freely.
        EXPECT_NE(error.reason.find(c.reason_part), std::string::npos) << error.reason;
    }
}

TEST(MsgcTest, CompiledFilesReadBackThroughTheViewer) {
    // Long lines split chains across blocks; a second index block is needed for 130.
    std::string body;
    for (int k = 0; k < 30; ++k) body += "line " + std::to_string(k) + " " + std::string(60, static_cast<char>('a' + k % 26)) + "\n";
    body += "@@ starts with an at sign, ½ and ░ map to code page 437\n";
    const std::string source = source_with(body) + "@message 130\n@rows 1 3\n@columns 1 60\n@end\n";
    std::vector<MessageSource> messages;
    CompileError error;
    ASSERT_TRUE(parse_message_source(source, &messages, &error)) << error.line << ": " << error.reason;
    const std::vector<uint8_t> bytes = build_message_file(messages);
    ASSERT_EQ(bytes.size() % 512, 0u);

    ScratchDir dir;
    write_file(dir.file("T.MSG"), bytes);
    const int h = dos_open(dir.file("T.MSG").c_str(), dos_read_only);
    ASSERT_GE(h, 0);
    MessageGeometry g;
    MessageLines lines;
    ASSERT_EQ(read_message(h, 7, &g, &lines), 0);
    EXPECT_EQ(g.line_count, 31);
    EXPECT_EQ(g.top, 2);
    EXPECT_EQ(g.bottom, 20);
    EXPECT_EQ(g.left, 0);
    EXPECT_EQ(g.right, 79);
    EXPECT_EQ(g.style, 3);
    EXPECT_EQ(g.title, "Seven");
    // Index 0 is a header line, so the 31 body lines sit at 1 to 31 and the size is one more than
    // line_count.
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[1].text, "line 0 " + std::string(60, 'a'));
    // 29 % 26 is 3, hence the letter d.
    EXPECT_EQ(lines[30].text, "line 29 " + std::string(60, 'd'));
    // The doubled at sign comes back as one, and the two UTF-8 characters as single code page 437
    // bytes.
    EXPECT_EQ(lines[31].text, "@ starts with an at sign, \xAB and \xB0 map to code page 437");
    EXPECT_EQ(lines[31].mark, '>');
    ASSERT_EQ(read_message(h, 130, &g, &lines), 0);
    EXPECT_EQ(lines.size(), 1u);   // a header line alone
    EXPECT_EQ(read_message(h, 8, &g, &lines), 1);
    (void)dos_close(h);
}

TEST(MsgcTest, ToolRefusesAndWritesNothing) {
    ScratchDir dir;
    write_file(dir.file("bad.txt"), "@message 1\n@rows 1 4\n@columns 1 9\n" + std::string(90, 'x') + "\n@end\n");
    const RunResult r = run_program("msgc", {dir.file("bad.txt"), "-o", dir.file("OUT.MSG")}, dir.path, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bad.txt:4:"), std::string::npos) << r.err;
    EXPECT_FALSE(dos_file_exists(dir.file("OUT.MSG").c_str()));
    // A number used in two sources of one file is refused, naming both places.
    write_file(dir.file("a.txt"), "@message 5\n@rows 1 3\n@columns 1 9\n@end\n");
    write_file(dir.file("b.txt"), "\n@message 5\n@rows 1 3\n@columns 1 9\n@end\n");
    const RunResult twice = run_program("msgc", {dir.file("a.txt"), dir.file("b.txt"), "-o", dir.file("OUT.MSG")}, dir.path, {});
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find("b.txt:2: duplicate message number 5 (first at "), std::string::npos) << twice.err;
    // This must come before the good run below, which writes the same OUT.MSG.
    EXPECT_FALSE(dos_file_exists(dir.file("OUT.MSG").c_str()));
    write_file(dir.file("good.txt"), "");
    EXPECT_EQ(run_program("msgc", {dir.file("good.txt"), "-o", dir.file("OUT.MSG")}, dir.path, {}).status, 0);
    // An empty source still compiles, to one 512-byte block that is zero except in bytes 506 and
    // 508. The explicit length 4 keeps the zero bytes inside the literal.
    EXPECT_EQ(read_file(dir.file("OUT.MSG")), std::string(512, '\0') .replace(506, 4, std::string("\x01\x00\x02\x00", 4)));
}

}  // namespace
