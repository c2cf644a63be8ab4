// A PNG picture written a row at a time, for pictures too tall to be held whole (the
// printed pages one under the other).
//
// The bytes are exactly those stb_image_write's stbi_write_png gives the same picture
// (the snapshots and the golden pictures are written by it), so a picture written row
// by row and one written whole are the same file:
//
//   rows       RGB, 8 bits a channel; each row's filter is the one of the five whose
//              filtered bytes, taken as signed, have the least sum of magnitudes (the
//              first of equals), with a row of zeros above the first
//   deflate    one block of the fixed Huffman codes; a match is sought at every byte
//              not inside an earlier match, among the last 16 positions (trimmed to 8
//              when full) with the same hash of three bytes, within 32 KB back, the
//              longest and of equals the newest; a match is given up for a literal when
//              the next byte has a longer one
//   fallback   when that comes out longer than the rows themselves (by the measure
//              stbi_write_png uses) it writes stored blocks instead.  A stream cannot
//              be taken back, so close() then answers needs_stored and the caller
//              writes the picture again, rows and all, with stored set
//   chunks     IHDR, one IDAT (its length written last), IEND
//
// What it holds: one row and the one above it, 32 KB of the filtered rows and the match
// table (16384 x 16 positions), whatever the picture's height.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class PngRowWriter {
public:
    enum class Closed { written, needs_stored, failed };

    PngRowWriter();
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // Starts the file; false when it cannot be created or the picture is empty or
    // larger than a PNG's one IDAT chunk holds.
    bool open(const std::string& path, int width, int height, bool stored = false);
    // One row of width x 3 bytes, top to bottom; false once writing has failed.
    bool put_row(const uint8_t* rgb);
    // Ends the file after the last row.  needs_stored: the file as written is not
    // stbi_write_png's (see above); failed: it could not be written, or the rows were
    // not all given.
    Closed close();

private:
    void filter_row(const uint8_t* rgb);
    void deflate_ready(bool last);
    void deflate_step(int64_t limit);
    int64_t match_length(int64_t from, int64_t at, int64_t limit) const;
    void emit_bits(uint32_t code, int count);
    void emit_code(int symbol);
    void emit_byte(uint8_t b);
    void store(const uint8_t* bytes, size_t count);
    void flush_output();

    std::FILE* file_ = nullptr;
    bool failed_ = false;
    bool stored_ = false;
    int width_ = 0, height_ = 0, rows_ = 0;
    int64_t data_length_ = 0;  // the filtered rows: height x (1 + width x 3)

    std::vector<uint8_t> above_;     // the row above, as given
    std::vector<int8_t> candidate_;  // a row under one filter
    std::vector<uint8_t> filtered_;  // the filter byte and the row under the chosen filter

    // The filtered rows from base_ on; next_ is the first byte not yet coded.
    std::vector<uint8_t> window_;
    int64_t base_ = 0, next_ = 0;
    std::vector<int64_t> hash_positions_;  // 16 a hash
    std::vector<uint8_t> hash_count_;
    uint32_t bit_buffer_ = 0;
    int bit_count_ = 0;
    uint32_t adler_a_ = 1, adler_b_ = 0;
    int adler_run_ = 0;

    // Stored blocks: the block being filled.
    std::vector<uint8_t> block_;
    int64_t block_fed_ = 0;

    // The IDAT data: counted, checked and written through a buffer.
    std::vector<uint8_t> out_;
    int64_t idat_length_ = 0;
    uint32_t idat_crc_ = 0;
};
