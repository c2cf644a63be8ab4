/*
 * Moves 512-byte blocks between an open file and memory, packs and unpacks low-byte-first fields,
 * and reads chains of linked text records. The field accessors share one bounds test.
 * read_text_chain takes single bytes from a ChainStream, which loads the next block only when a
 * byte past the current one is asked for, so the record parser never handles links or block
 * boundaries itself.
 */
#include "common/files/block_file.h"

#include "common/host/dos_files.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace {

// The signs are tested before the casts: offset -1 with size 2 would otherwise wrap to a sum of 1
// and pass.
bool fits(std::span<const uint8_t> buffer, int offset, int size) {
    return offset >= 0 && size >= 0 && static_cast<size_t>(offset) + static_cast<size_t>(size) <= buffer.size();
}

// The chain as one byte stream, following the links from block to block.
struct ChainStream {
    int handle = -1;
    Block block{};
    int position = block_bytes;  // past the end: the first byte read follows next_link
    int next_link = 0;
    bool ended = false;
    std::set<int> visited;

    bool open_block(int number) {
        if (number <= 0 || visited.count(number) != 0) return false;
        visited.insert(number);
        // Cleared so that after a short read the bytes past the file's end are 0, which is no
        // marker, and not leftovers of the previous block.
        block.fill(0);
        // Two bytes or fewer hold at most the link and no text, so the chain ends here.
        if (read_block(handle, number, block) <= 2) return false;
        next_link = get_unsigned_word(block, 0);
        position = 2;
        return true;
    }

    // The next byte of the stream, or -1 once the chain has ended.
    int next() {
        if (ended) return -1;
        if (position >= block_bytes && !open_block(next_link)) {
            ended = true;
            return -1;
        }
        return block[static_cast<size_t>(position++)];
    }
};

}  // namespace

long read_block(int handle, int block_number, Block& buffer) {
    if (block_number < 1) return 0;
    Block incoming;
    // Read into a local block first, so a failed read leaves the caller's buffer untouched.
    const long n = dos_read_at(handle, static_cast<long>(block_number - 1) * block_bytes, incoming.data(), block_bytes);
    if (n <= 0) return 0;
    std::memcpy(buffer.data(), incoming.data(), static_cast<size_t>(n));
    return n;
}

long write_block(int handle, int block_number, const Block& buffer) {
    if (block_number < 1) return 0;
    const long n = dos_write_at(handle, static_cast<long>(block_number - 1) * block_bytes, buffer.data(), block_bytes);
    return n < 0 ? 0 : n;
}

int16_t get_word(std::span<const uint8_t> buffer, int offset) {
    return static_cast<int16_t>(get_unsigned_word(buffer, offset));
}

uint16_t get_unsigned_word(std::span<const uint8_t> buffer, int offset) {
    if (!fits(buffer, offset, 2)) return 0;
    const auto at = static_cast<size_t>(offset);
    // Bytes 0x34 0x12 give 0x1234, that is 4660.
    return static_cast<uint16_t>(buffer[at] | (buffer[at + 1] << 8));
}

int16_t get_signed_word(std::span<const uint8_t> buffer, int offset) {
    if (!fits(buffer, offset, 2)) return 0;
    const auto at = static_cast<size_t>(offset);
    const int lo = buffer[at], hi = buffer[at + 1];
    const int value = hi < 128 ? lo + 256 * hi : -((256 - hi) * 256 + 256 - lo);
    return static_cast<int16_t>(value);
}

void put_word(std::span<uint8_t> buffer, int offset, int16_t value) {
    if (!fits(buffer, offset, 2)) return;
    const auto at = static_cast<size_t>(offset);
    // The remainder keeps the sign of the value and each part is stored as a byte, so
    // non-negative values are plain low-byte-first words.
    const int t = value / 256;
    const int low = value - 256 * t;
    buffer[at] = static_cast<uint8_t>(low & 0xFF);
    buffer[at + 1] = static_cast<uint8_t>(t & 0xFF);
}

int32_t get_count24(std::span<const uint8_t> buffer, int offset) {
    if (!fits(buffer, offset, 3)) return 0;
    const auto at = static_cast<size_t>(offset);
    return buffer[at] + 256 * buffer[at + 1] + 65536 * buffer[at + 2];
}

void put_count24(std::span<uint8_t> buffer, int offset, int32_t value) {
    if (!fits(buffer, offset, 3)) return;
    const auto at = static_cast<size_t>(offset);
    // Split into a low word and a third byte: 70000 leaves 4464, stored as 112 and 17, then 1 for
    // the 65536.
    const int32_t low16 = value % 65536;
    buffer[at] = static_cast<uint8_t>((low16 % 256) & 0xFF);
    buffer[at + 1] = static_cast<uint8_t>((low16 / 256) & 0xFF);
    buffer[at + 2] = static_cast<uint8_t>((value / 65536) & 0xFF);
}

double get_price24(std::span<const uint8_t> buffer, int offset) {
    return get_count24(buffer, offset) / 100.0;
}

void put_price24(std::span<uint8_t> buffer, int offset, float value) {
    // Hundredths, half up; a value that is no number or beyond 32 bits is held at the
    // nearest limit so that the conversion is defined for every input.
    const double scaled = (static_cast<double>(value) + 0.005) * 100.0;
    int32_t n = 0;
    // NaN fails both limit comparisons below, so without this test it would reach the cast, which
    // is undefined for it.
    if (std::isnan(scaled)) n = 0;
    else if (scaled >= 2147483647.0) n = std::numeric_limits<int32_t>::max();
    else if (scaled <= -2147483648.0) n = std::numeric_limits<int32_t>::min();
    else n = static_cast<int32_t>(scaled);
    put_price24_cents(buffer, offset, n);
}

void put_price24_cents(std::span<uint8_t> buffer, int offset, int32_t cents) { put_count24(buffer, offset, cents); }

std::string get_text(std::span<const uint8_t> buffer, int offset, int width) {
    std::string out;
    for (int k = 0; k < width && fits(buffer, offset + k, 1); ++k) {
        const uint8_t c = buffer[static_cast<size_t>(offset + k)];
        if (c == 0) break;
        out += static_cast<char>(c);
    }
    return out;
}

void put_text_field(std::span<uint8_t> buffer, int offset, int width, const std::string& text) {
    // Checked byte by byte, so a field reaching past the buffer is cut there. Longer text is cut
    // at the width, and the NULs wipe what an earlier, longer text left.
    for (int k = 0; k < width && fits(buffer, offset + k, 1); ++k)
        buffer[static_cast<size_t>(offset + k)] =
            k < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(k)]) : 0;
}

std::vector<ChainLine> read_text_chain(int handle, int first_block) {
    std::vector<ChainLine> lines;
    ChainStream stream;
    stream.handle = handle;
    stream.next_link = first_block;
    for (;;) {
        const int marker = stream.next();
        if (marker != '^' && marker != '\\' && marker != '|') break;  // '~', or a damaged record
        const int length = stream.next();
        if (length < 0) break;
        ChainLine line;
        line.marker = static_cast<char>(marker);
        for (int k = 0; k < length; ++k) {
            const int c = stream.next();
            if (c < 0) break;
            // Characters beyond the limit are still consumed, which keeps the stream aligned on
            // the next record's marker.
            if (k < chain_line_max) line.text += static_cast<char>(c);
        }
        // A line cut off by the chain's end is dropped. One whose last character is the chain's
        // last byte is kept, because ended is set only when a further byte is requested.
        if (stream.ended) break;
        lines.push_back(std::move(line));
    }
    return lines;
}
