#include "common/files/block_file.h"

#include "common/host/dos_files.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(BlockFileTest, WordsRoundTripThroughTheSignedReader) {
    struct Case {
        int value;
        const char* bytes;
    };
    constexpr Case cases[] = {
        {0, "00 00"},
        {253, "fd 00"},
        {4012, "ac 0f"},
        {32767, "ff 7f"},
        {-300, "d4 ff"},    // remainder with the sign of the value, stored as a byte
        {-1000, "18 fd"},
        {-32767, "01 81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Block b{};
        put_word(b, 10, static_cast<int16_t>(c.value));
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 10, b.begin() + 12), hex_bytes(c.bytes));
        EXPECT_EQ(get_signed_word(b, 10), c.value);
    }
    // The plain reader takes the same bytes as a 16-bit two's complement value.
    Block b{};
    put_word(b, 0, -300);
    EXPECT_EQ(get_word(b, 0), -44);
    EXPECT_EQ(get_unsigned_word(b, 0), 65492);
}

TEST(BlockFileTest, CountsAndPricesUseThreeBytes) {
    Block b{};
    put_count24(b, 0, 16777215);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 3), hex_bytes("ff ff ff"));
    EXPECT_EQ(get_count24(b, 0), 16777215);

    struct PriceCase {
        float value;
        int stored;
        double read_back;
    };
    const PriceCase prices[] = {
        {12.345f, 1235, 12.35},        // half up from the single-precision value
        {0.004f, 0, 0.0},
        {2000.5f, 200050, 2000.5},
        {2012.335f, 201233, 2012.33},  // 2012.3349609375 in single precision
        {167772.14f, 16777214, 167772.14},
        {167772.15f, 0, 0.0},          // 167772.15625 in single precision: one past the limit
    };
    for (const PriceCase& c : prices) {
        SCOPED_TRACE(c.value);
        put_price24(b, 20, c.value);
        EXPECT_EQ(get_count24(b, 20), c.stored);
        EXPECT_DOUBLE_EQ(get_price24(b, 20), c.read_back);
    }
}

TEST(BlockFileTest, FieldsOutsideTheBufferAreNeverTouched) {
    Block b{};
    b.fill(0xAA);
    put_word(b, 511, 1);
    put_count24(b, 510, 1);
    put_price24(b, -1, 1.0f);
    for (uint8_t byte : b) ASSERT_EQ(byte, 0xAA);
    EXPECT_EQ(get_word(b, 511), 0);
    EXPECT_EQ(get_count24(b, 510), 0);
    // Non-numbers and huge values have a defined conversion.
    put_price24(b, 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(get_count24(b, 0), 0);
    put_price24(b, 0, std::numeric_limits<float>::infinity());
    EXPECT_EQ(get_count24(b, 0), 0xFFFFFF);
}

TEST(BlockFileTest, TextFieldsArePaddedWithNuls) {
    Block b{};
    b.fill(0xEE);
    put_text_field(b, 0, 14, "C:\\QOR\\DATA");
    EXPECT_EQ(get_text(b, 0, 14), "C:\\QOR\\DATA");
    EXPECT_EQ(b[11], 0);
    EXPECT_EQ(b[13], 0);
    EXPECT_EQ(b[14], 0xEE);
    put_text_field(b, 0, 14, "ABCDEFGHIJKLMNOP");  // cut to the field, no NUL
    EXPECT_EQ(get_text(b, 0, 14), "ABCDEFGHIJKLMN");
    EXPECT_EQ(b[14], 0xEE);
}

struct ChainFile {
    ScratchDir dir;
    int handle = -1;
    explicit ChainFile(const std::vector<Block>& blocks) {
        std::vector<uint8_t> bytes;
        for (const Block& b : blocks) bytes.insert(bytes.end(), b.begin(), b.end());
        write_file(dir.file("CHAIN.MSG"), bytes);
        handle = dos_open((dir.path + "/CHAIN.MSG").c_str(), dos_read_only);
    }
    ~ChainFile() { (void)dos_close(handle); }
};

// Lays a record stream into chained blocks starting at block `first`.
std::vector<Block> chain_blocks(const std::string& stream, int first) {
    std::vector<Block> blocks;
    for (size_t from = 0; from < stream.size(); from += 510) {
        Block b{};
        const bool last = from + 510 >= stream.size();
        put_word(b, 0, last ? int16_t{0} : static_cast<int16_t>(first + static_cast<int>(blocks.size()) + 1));
        for (size_t k = 0; k < 510 && from + k < stream.size(); ++k) b[2 + k] = static_cast<uint8_t>(stream[from + k]);
        blocks.push_back(b);
    }
    return blocks;
}

std::string record(char marker, const std::string& text) {
    return std::string(1, marker) + static_cast<char>(text.size()) + text;
}

TEST(BlockFileTest, ChainRecordsSurviveBlockBoundaries) {
    // 509 bytes of filler records put the next record's marker on offset 511 of block 1,
    // so its length byte sits at offset 2 of block 2; a later record's text runs over
    // the boundary of blocks 2 and 3.
    const std::string first(200, 'a');
    std::string stream = record('^', first) + record('^', std::string(200, 'f')) + record('^', std::string(103, 'g'));
    stream += record('^', "marker at the end");           // marker at 511
    ASSERT_EQ(stream.size(), 528u);                          // 18 bytes into block 2
    stream += record('^', std::string(200, 'b')) + record('^', std::string(200, 'b'));
    stream += record('^', std::string(510 - 422 - 10 - 2, 'b'));   // ends 10 bytes before block 3
    stream += record('\\', std::string(30, 'c'));         // runs from block 2 into block 3
    stream += '~';
    const std::vector<Block> blocks = chain_blocks(stream, 1);
    ASSERT_EQ(blocks.size(), 3u);
    ChainFile f(blocks);
    const std::vector<ChainLine> lines = read_text_chain(f.handle, 1);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].text, first.substr(0, chain_line_max));   // longer texts keep 84 characters
    EXPECT_EQ(lines[3].marker, '^');
    EXPECT_EQ(lines[3].text, "marker at the end");
    EXPECT_EQ(lines[6].text, std::string(76, 'b'));
    EXPECT_EQ(lines[7].marker, '\\');
    EXPECT_EQ(lines[7].text, std::string(30, 'c'));
}

TEST(BlockFileTest, DamagedChainsEndInsteadOfLooping) {
    const std::string long_stream = record('^', std::string(80, 'x')) + record('^', std::string(80, 'y')) +
                                    record('^', std::string(80, 'z')) + record('^', std::string(80, 'w')) +
                                    record('^', std::string(80, 'v')) + record('^', std::string(80, 'u')) +
                                    record('^', std::string(80, 't'));  // no '~': runs on into block 2
    struct Case {
        const char* name;
        int link;  // link of block 1
    };
    constexpr Case cases[] = {
        {"link to itself", 1},
        {"zero link", 0},
        {"link outside the file", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Block b{};
        put_word(b, 0, static_cast<int16_t>(c.link));
        for (size_t k = 0; k < 510 && k < long_stream.size(); ++k) b[2 + k] = static_cast<uint8_t>(long_stream[k]);
        ChainFile f({b});
        const std::vector<ChainLine> lines = read_text_chain(f.handle, 1);
        EXPECT_EQ(lines.size(), 6u);  // the lines that lie wholly in block 1
    }
    ChainFile empty({});
    EXPECT_TRUE(read_text_chain(empty.handle, 1).empty());
}

TEST(BlockFileTest, ReadingPastTheEndLeavesTheBuffer) {
    Block one{};
    one.fill(0x11);
    ChainFile f({one});
    Block buffer{};
    buffer.fill(0x5A);
    EXPECT_EQ(read_block(f.handle, 2, buffer), 0);
    for (uint8_t byte : buffer) ASSERT_EQ(byte, 0x5A);
    EXPECT_EQ(read_block(f.handle, 1, buffer), 512);
    EXPECT_EQ(buffer[0], 0x11);
}

}  // namespace
