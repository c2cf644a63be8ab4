/*
 * Writes an RGB picture to disk as a PNG while its rows arrive one at a time, doing the filtering,
 * deflate coding and checksums itself. open() writes the header and the start of IDAT, put_row()
 * filters a row, adds it to the Adler-32 and hands it to the match coder or the stored blocks, and
 * close() ends the stream and fills in the IDAT length. Both ways gather bytes in out_, which
 * flush_output() checks, counts and writes. Positions in the filtered data are absolute offsets,
 * and subtracting base_ makes one an index into window_. A failure sticks in failed_ until close()
 * reports it.
 */
#include "tools/prnview/png_rows.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Must stay a power of two: hash_of() keeps the low bits with a mask of hash_size - 1.
constexpr int hash_size = 16384;
constexpr int bucket_size = 16;   // positions kept for one hash; halved when full
constexpr int window_bytes = 32768;
constexpr int longest_match = 258;
// A step reads up to the longest match past the byte after the one it codes.
constexpr int lookahead_bytes = longest_match + 4;
// Deflate's 16-bit length would allow larger blocks. This size decides where the block headers
// fall, and close() uses the same 32767 in its length measure.
constexpr int stored_block_bytes = 32767;
constexpr size_t output_buffer_bytes = 1 << 16;
constexpr long idat_length_offset = 33;  // signature 8, IHDR chunk 25

// Entry n is the CRC register after the eight bits of byte n have gone through the reflected
// polynomial, which lets crc_update() take a whole byte at a step.
constexpr std::array<uint32_t, 256> crc_table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}();

// The running CRC-32 (kept inverted, as it starts at all ones).
uint32_t crc_update(uint32_t crc, const uint8_t* bytes, size_t count) {
    for (size_t k = 0; k < count; ++k) crc = crc_table[(crc ^ bytes[k]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Match lengths 3 to 258 and distances 1 to 32768: the first value of each code and its
// extra bits.
constexpr uint16_t length_base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 259};
// One entry fewer than length_base: the 259 there is no code but the stop for the search in
// deflate_step(), which looks one entry ahead. The 32768 ending distance_base does the same, as
// distances there reach 32767 at most.
constexpr uint8_t length_extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t distance_base[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                      49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                      2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32768};
constexpr uint8_t distance_extra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                      7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Huffman codes are sent from their top bit, while emit_bits() fills each byte from the low end,
// so a code is mirrored first: 0011 in 4 bits becomes 1100. Extra bits are sent unmirrored.
uint32_t reversed(uint32_t code, int bits) {
    uint32_t r = 0;
    for (int k = 0; k < bits; ++k) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

// Reads d[0] to d[2], so three bytes must be there. The mixing decides which positions share a
// list, and with it which matches are found, so any change here changes the bytes of the file.
int hash_of(const uint8_t* d) {
    uint32_t h = d[0] + (static_cast<uint32_t>(d[1]) << 8) + (static_cast<uint32_t>(d[2]) << 16);
    h ^= h << 3;
    h += h >> 5;
    h ^= h << 4;
    h += h >> 17;
    h ^= h << 25;
    h += h >> 6;
    return static_cast<int>(h & (hash_size - 1));
}

// Picks the neighbour nearest to a + b - c, with ties going to a, then b. A PNG reader repeats the
// same choice, so the order is fixed. For a=10, b=20, c=10 the estimate is 20 and b is taken.
uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    if (pb <= pc) return static_cast<uint8_t>(b);
    return static_cast<uint8_t>(c);
}

void put_u32be(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v >> 24);
    at[1] = static_cast<uint8_t>(v >> 16);
    at[2] = static_cast<uint8_t>(v >> 8);
    at[3] = static_cast<uint8_t>(v);
}

}  // namespace

PngRowWriter::PngRowWriter() = default;

// Only releases the handle of a picture that was never closed; the file then stays on disk without
// its ending.
PngRowWriter::~PngRowWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

bool PngRowWriter::open(const std::string& path, int width, int height, bool stored) {
    // Refuses a second picture while one is in progress. After close() the same object can be
    // opened again, which is why all the state is reset below.
    if (file_ != nullptr || width <= 0 || height <= 0) return false;
    // A filter byte and three bytes a pixel: a row 100 pixels wide takes 301. Worked out in 64
    // bits so that the size test below cannot itself overflow.
    const int64_t row_bytes = 1 + 3 * static_cast<int64_t>(width);
    data_length_ = row_bytes * height;
    // The largest IDAT: every byte stored, with a block header for each 32767.
    if (data_length_ + (data_length_ / stored_block_bytes + 1) * 5 + 6 > std::numeric_limits<int32_t>::max()) return false;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    failed_ = false;
    stored_ = stored;
    width_ = width;
    height_ = height;
    rows_ = 0;
    above_.assign(static_cast<size_t>(width) * 3, 0);
    candidate_.assign(static_cast<size_t>(width) * 3, 0);
    filtered_.assign(static_cast<size_t>(row_bytes), 0);
    window_.clear();
    base_ = next_ = 0;
    if (!stored_) {
        hash_positions_.assign(static_cast<size_t>(hash_size) * bucket_size, 0);
        hash_count_.assign(hash_size, 0);
    }
    bit_buffer_ = 0;
    bit_count_ = 0;
    adler_a_ = 1;
    adler_b_ = 0;
    adler_run_ = 0;
    block_.clear();
    block_fed_ = 0;
    out_.clear();
    idat_length_ = 0;

    // IHDR's 13 data bytes start at offset 16, and its CRC at 29 covers type and data, 17 bytes
    // from offset 12. Bytes 26 to 28 stay zero: the standard compression and filter methods, not
    // interlaced.
    uint8_t head[33] = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    put_u32be(head + 16, static_cast<uint32_t>(width));
    put_u32be(head + 20, static_cast<uint32_t>(height));
    head[24] = 8;  // bits a channel
    head[25] = 2;  // RGB
    put_u32be(head + 29, ~crc_update(0xFFFFFFFFu, head + 12, 17));
    const uint8_t idat_head[8] = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};  // the length comes last
    if (std::fwrite(head, 1, sizeof head, file_) != sizeof head ||
        std::fwrite(idat_head, 1, sizeof idat_head, file_) != sizeof idat_head)
        failed_ = true;
    // A chunk's CRC covers its type and data but not its length, so close() can fill in the length
    // without touching the CRC.
    idat_crc_ = crc_update(0xFFFFFFFFu, idat_head + 4, 4);
    // The zlib header: a 32 KB window, the second of four compression levels.
    emit_byte(0x78);
    // Read as one big-endian number, the two header bytes must be a multiple of 31 (0x785E is 31 x
    // 994), so neither can be changed alone.
    emit_byte(0x5E);
    if (!stored_) {
        emit_bits(1, 1);  // the last block
        emit_bits(1, 2);  // of fixed Huffman codes
    }
    return !failed_;
}

void PngRowWriter::filter_row(const uint8_t* rgb) {
    const int n = width_ * 3;
    const uint8_t* up = above_.data();
    int8_t* f = candidate_.data();
    long best_sum = std::numeric_limits<long>::max();
    for (int type = 0; type < 5; ++type) {
        long sum = 0;
        // The first pixel has nothing to its left (nor above-left).
        for (int k = 0; k < n; ++k) {
            const int left = k >= 3 ? rgb[k - 3] : 0;
            int predicted = 0;
            switch (type) {
                case 1: predicted = left; break;
                case 2: predicted = up[k]; break;
                case 3: predicted = (left + up[k]) >> 1; break;
                case 4: predicted = paeth(left, up[k], k >= 3 ? up[k - 3] : 0); break;
                default: break;
            }
            // The difference wraps modulo 256 and is then read as signed: 5 predicted as 250 gives
            // 11, a magnitude of 11 and not 245.
            f[k] = static_cast<int8_t>(static_cast<uint8_t>(rgb[k] - predicted));
            sum += std::abs(static_cast<int>(f[k]));
        }
        if (sum < best_sum) {
            best_sum = sum;
            filtered_[0] = static_cast<uint8_t>(type);
            std::memcpy(filtered_.data() + 1, f, static_cast<size_t>(n));
        }
    }
    // Done last, as every filter above still reads the old row. The unfiltered row is kept because
    // a reader predicts from restored pixels.
    std::memcpy(above_.data(), rgb, static_cast<size_t>(n));
}

bool PngRowWriter::put_row(const uint8_t* rgb) {
    // A row too many also marks the picture as failed, so a caller may ignore the results here and
    // rely on close().
    if (file_ == nullptr || failed_ || rows_ >= height_) {
        failed_ = true;
        return false;
    }
    filter_row(rgb);
    // Counted before flush_output() runs, which empties the buffer whatever its size once the last
    // row is in.
    ++rows_;
    // The Adler-32 is taken over the filtered bytes before coding, filter bytes included, so it is
    // the same for both ways of writing. The count towards the next reduction runs on across rows.
    for (const uint8_t b : filtered_) {
        adler_a_ += b;
        adler_b_ += adler_a_;
        if (++adler_run_ == 5552) {  // the most bytes before the sums can overflow
            adler_a_ %= 65521;
            adler_b_ %= 65521;
            adler_run_ = 0;
        }
    }
    if (stored_) {
        store(filtered_.data(), filtered_.size());
    } else {
        window_.insert(window_.end(), filtered_.begin(), filtered_.end());
        deflate_ready(false);
    }
    flush_output();
    return !failed_;
}

void PngRowWriter::store(const uint8_t* bytes, size_t count) {
    for (size_t k = 0; k < count;) {
        // Blocks ignore row ends: a block left partly filled waits in block_ for the next row, or
        // for close() after the last.
        const size_t take = std::min(count - k, static_cast<size_t>(stored_block_bytes) - block_.size());
        block_.insert(block_.end(), bytes + k, bytes + k + take);
        k += take;
        if (block_.size() < static_cast<size_t>(stored_block_bytes)) continue;
        const auto length = static_cast<uint16_t>(block_.size());
        // The last-block flag. When the data is an exact multiple of 32767, say 65534 bytes, the
        // second block is marked here and close() finds block_ empty.
        emit_byte(block_fed_ + length == data_length_ ? 1 : 0);
        emit_byte(static_cast<uint8_t>(length));
        emit_byte(static_cast<uint8_t>(length >> 8));
        emit_byte(static_cast<uint8_t>(~length));
        emit_byte(static_cast<uint8_t>(~length >> 8));
        out_.insert(out_.end(), block_.begin(), block_.end());
        block_fed_ += length;
        block_.clear();
        flush_output();
    }
}

// Both positions must still be in window_, with most bytes readable from at. The two stretches may
// overlap: in a run of equal bytes, a match from one byte back can be 258 long.
int64_t PngRowWriter::match_length(int64_t from, int64_t at, int64_t limit) const {
    const uint8_t* a = window_.data() + (from - base_);
    const uint8_t* b = window_.data() + (at - base_);
    const int64_t most = std::min<int64_t>(limit, longest_match);
    int64_t k = 0;
    // Eight bytes at a time while they agree, then byte by byte.
    for (; k + 8 <= most; k += 8) {
        uint64_t x = 0, y = 0;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        if (x != y) break;
    }
    while (k < most && a[k] == b[k]) ++k;
    return k;
}

// Codes the byte at next_: a match, or a literal.  limit is the bytes the whole data
// holds past next_ (any value past the lookahead while more rows are to come).
void PngRowWriter::deflate_step(int64_t limit) {
    const int64_t i = next_;
    const uint8_t* here = window_.data() + (i - base_);
    const int h = hash_of(here);
    int64_t* list = &hash_positions_[static_cast<size_t>(h) * bucket_size];
    int count = hash_count_[static_cast<size_t>(h)];
    // With best at 3 and a test of >=, three bytes are enough for a match. The list runs from
    // oldest to newest, so of equal lengths the newest wins.
    int64_t best = 3, best_at = -1;
    for (int j = 0; j < count; ++j) {
        // Keeps distances to 32767 at most, and also keeps the comparison off bytes that
        // deflate_ready() has dropped from window_.
        if (list[j] <= i - window_bytes) continue;
        const int64_t d = match_length(list[j], i, limit);
        if (d >= best) {
            best = d;
            best_at = list[j];
        }
    }
    // Drops the older eight positions and closes up the rest, so the list stays in order of age.
    if (count == bucket_size) {
        std::memmove(list, list + bucket_size / 2, sizeof list[0] * (bucket_size / 2));
        count = bucket_size / 2;
    }
    // Added after the search, so a byte cannot match itself. Only bytes at which a step starts are
    // listed; those covered by a match are passed over.
    list[count++] = i;
    hash_count_[static_cast<size_t>(h)] = static_cast<uint8_t>(count);
    if (best_at >= 0) {
        // A longer match at the next byte takes this byte as a literal.
        const int h2 = hash_of(here + 1);
        const int64_t* next_list = &hash_positions_[static_cast<size_t>(h2) * bucket_size];
        const int next_count = hash_count_[static_cast<size_t>(h2)];
        for (int j = 0; j < next_count; ++j) {
            // The same window limit as above, measured from i + 1.
            if (next_list[j] <= i - (window_bytes - 1)) continue;
            if (match_length(next_list[j], i + 1, limit - 1) > best) {
                best_at = -1;
                break;
            }
        }
    }
    if (best_at < 0) {
        emit_code(*here);
        ++next_;
        return;
    }
    const int length = static_cast<int>(best), distance = static_cast<int>(i - best_at);
    // Finds the last code whose base is not above the length. Length 20 stops at j = 12 (base 19,
    // next 23) and is sent as symbol 269 with the value 1 in two extra bits.
    int j = 0;
    while (length > length_base[j + 1] - 1) ++j;
    emit_code(257 + j);
    if (length_extra[j] != 0) emit_bits(static_cast<uint32_t>(length - length_base[j]), length_extra[j]);
    j = 0;
    while (distance > distance_base[j + 1] - 1) ++j;
    // Distance codes all have five bits. Distance 100 gives j = 13 (base 97), then the value 3 in
    // five extra bits.
    emit_bits(reversed(static_cast<uint32_t>(j), 5), 5);
    if (distance_extra[j] != 0) emit_bits(static_cast<uint32_t>(distance - distance_base[j]), distance_extra[j]);
    next_ += length;
}

// Codes what the rows given so far allow: all of it after the last row.
void PngRowWriter::deflate_ready(bool last) {
    const int64_t end = base_ + static_cast<int64_t>(window_.size());
    // A step hashes at two neighbouring bytes and so needs four. Until the last row it also waits
    // for 262 bytes, enough for a full match here and at the next byte, so the choices do not
    // depend on where the rows end.
    while (next_ < end - 3 && (last || end - next_ >= lookahead_bytes))
        deflate_step(last ? end - next_ : std::numeric_limits<int64_t>::max());
    if (last) {
        // The last bytes, at most three, are too few for a step and go out as literals.
        for (; next_ < end; ++next_) emit_code(window_[static_cast<size_t>(next_ - base_)]);
        // Zero bits then fill up the last byte, since the Adler-32 that close() adds must start on
        // a byte boundary.
        emit_code(256);  // the end of the block
        while (bit_count_ != 0) emit_bits(0, 1);
        return;
    }
    // Only the last 32 KB can be matched; what lies before goes once it is a lot.
    const int64_t keep_from = next_ - window_bytes;
    // Waiting for a megabyte saves moving the rest of the window at each row. base_ moves by the
    // amount dropped, so positions in the hash lists stay valid.
    if (keep_from - base_ >= (1 << 20)) {
        window_.erase(window_.begin(), window_.begin() + (keep_from - base_));
        base_ = keep_from;
    }
}

// The code must have no bits set above count. At most 7 bits are left over from before and the
// longest piece is 13, so the 32-bit buffer has room.
void PngRowWriter::emit_bits(uint32_t code, int count) {
    bit_buffer_ |= code << bit_count_;
    bit_count_ += count;
    while (bit_count_ >= 8) {
        out_.push_back(static_cast<uint8_t>(bit_buffer_));
        bit_buffer_ >>= 8;
        bit_count_ -= 8;
    }
}

// A symbol of the fixed Huffman codes: literals 0-143 in 8 bits, 144-255 in 9, the end
// and lengths 256-279 in 7, 280-287 in 8.
void PngRowWriter::emit_code(int symbol) {
    // Each range counts up from its own first code: 0x30, 0x190, 0 and 0xC0. Literal 65 is sent as
    // 0x71 in 8 bits, and the end symbol 256 as seven zero bits.
    if (symbol <= 143) emit_bits(reversed(static_cast<uint32_t>(0x30 + symbol), 8), 8);
    else if (symbol <= 255) emit_bits(reversed(static_cast<uint32_t>(0x190 + symbol - 144), 9), 9);
    else if (symbol <= 279) emit_bits(reversed(static_cast<uint32_t>(symbol - 256), 7), 7);
    else emit_bits(reversed(static_cast<uint32_t>(0xC0 + symbol - 280), 8), 8);
}

// Goes past the bit buffer, so it fits only where no bits are pending: the zlib header, the stored
// blocks, and the Adler-32 after the padding.
void PngRowWriter::emit_byte(uint8_t b) { out_.push_back(b); }

void PngRowWriter::flush_output() {
    if (out_.size() < output_buffer_bytes && rows_ < height_) return;
    if (out_.empty()) return;
    // All IDAT data, the zlib header included, leaves through here in file order, which keeps the
    // running CRC and the length right.
    idat_crc_ = crc_update(idat_crc_, out_.data(), out_.size());
    idat_length_ += static_cast<int64_t>(out_.size());
    if (!failed_ && std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size()) failed_ = true;
    out_.clear();
}

// The file is closed whatever the answer. After needs_stored it stays on disk without its ending,
// for the caller to overwrite.
PngRowWriter::Closed PngRowWriter::close() {
    if (file_ == nullptr) return Closed::failed;
    bool ok = !failed_ && rows_ == height_;
    bool too_long = false;
    if (ok) {
        if (stored_) {
            // What is left is the last block. It is empty when store() already marked a full block
            // as the last.
            if (!block_.empty()) {
                const auto length = static_cast<uint16_t>(block_.size());
                emit_byte(1);
                emit_byte(static_cast<uint8_t>(length));
                emit_byte(static_cast<uint8_t>(length >> 8));
                emit_byte(static_cast<uint8_t>(~length));
                emit_byte(static_cast<uint8_t>(~length >> 8));
                out_.insert(out_.end(), block_.begin(), block_.end());
                block_.clear();
            }
        } else {
            deflate_ready(true);
            // Holds the two zlib header bytes but not yet the Adler-32. For 100000 bytes of rows
            // the limit below is 100000 + 2 + 4 x 5 = 100022.
            const int64_t coded = idat_length_ + static_cast<int64_t>(out_.size());
            too_long = coded > data_length_ + 2 + ((data_length_ + 32766) / 32767) * 5;
        }
    }
    if (ok && !too_long) {
        // The sums may be part way to their next reduction, so they are reduced once more; b goes
        // first, high byte first.
        const uint32_t a = adler_a_ % 65521, b = adler_b_ % 65521;
        for (const uint32_t v : {b >> 8, b, a >> 8, a}) emit_byte(static_cast<uint8_t>(v));
        // All rows are in, so this writes everything held, and only then are the CRC and length
        // used below final.
        flush_output();
        // The IDAT's CRC, then the whole IEND chunk: a zero length, its type and the CRC of the
        // type alone.
        uint8_t tail[16] = {};
        put_u32be(tail, ~idat_crc_);
        const uint8_t iend[8] = {0, 0, 0, 0, 'I', 'E', 'N', 'D'};
        std::memcpy(tail + 4, iend, sizeof iend);
        put_u32be(tail + 12, ~crc_update(0xFFFFFFFFu, iend + 4, 4));
        uint8_t length[4];
        put_u32be(length, static_cast<uint32_t>(idat_length_));
        ok = !failed_ && std::fwrite(tail, 1, sizeof tail, file_) == sizeof tail &&
             std::fseek(file_, idat_length_offset, SEEK_SET) == 0 && std::fwrite(length, 1, 4, file_) == 4;
    }
    // fclose() stands first so that it runs even after an earlier failure; its own result counts
    // too, as it writes the last buffered bytes.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    window_ = {};
    hash_positions_ = {};
    hash_count_ = {};
    out_ = {};
    if (!ok) return Closed::failed;
    return too_long ? Closed::needs_stored : Closed::written;
}
