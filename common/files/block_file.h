// Block files: every data file of the system is a run of 512-byte blocks numbered from
// 1; block n lies at byte (n - 1) * 512.  Fields sit at fixed offsets of a block:
//
//   encoding   bytes  values                         stored as
//   word       2      0..65535 or -32768..32767      low byte first
//   count24    3      0..16 777 215                  low byte first
//   price24    3      0.00..167 772.15               hundredths (cents), as count24
//   text       n      NUL-padded, no NUL when full
//
// Message files also hold text chains: blocks that each begin with the word link of
// the chain's next block (0 = none) and together, from byte 2 of the first block on and
// skipping the two link bytes of each further block, form one byte stream of records:
//
//   OFFSET SIZE DESCRIPTION
//   0      1    marker: '^' line with more to follow, '\' last line of a message of
//                 several, '|' only line, '~' end of chain (nothing follows it)
//   1      1    text length L (at most 84)
//   2      L    the line's characters, no terminator
//
// A record may be split anywhere by a block boundary, even between marker and length.
// Every accessor checks its offset against the buffer: content from a file never makes
// the program read or write outside a block.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr int block_bytes = 512;
using Block = std::array<uint8_t, block_bytes>;

// Whole-block transfers on an open file: the byte count moved (512 for a whole block;
// a short read leaves the rest of the buffer as it was).  Writing past the end extends
// the file.
long read_block(int handle, int block_number, Block& buffer);
long write_block(int handle, int block_number, const Block& buffer);

// Field access; an offset whose field does not fit inside the buffer reads as 0 and
// writes nothing.
int16_t get_word(std::span<const uint8_t> buffer, int offset);
int16_t get_signed_word(std::span<const uint8_t> buffer, int offset);
uint16_t get_unsigned_word(std::span<const uint8_t> buffer, int offset);
void put_word(std::span<uint8_t> buffer, int offset, int16_t value);
int32_t get_count24(std::span<const uint8_t> buffer, int offset);
void put_count24(std::span<uint8_t> buffer, int offset, int32_t value);
double get_price24(std::span<const uint8_t> buffer, int offset);
// A price from a real: hundredths, rounded half up (a single-precision value is the
// nearest float to its cents only up to 131072: above, floats lie 1/64 apart, so a price
// kept as a text goes in through its cents below, never through a float).
void put_price24(std::span<uint8_t> buffer, int offset, float value);
// A price from its whole hundredths, stored as they are.
void put_price24_cents(std::span<uint8_t> buffer, int offset, int32_t cents);
// A fixed-width text field: up to width bytes, stopping at the first NUL.
std::string get_text(std::span<const uint8_t> buffer, int offset, int width);
// The text, then NULs up to the width (a text as long as the field has no NUL).
void put_text_field(std::span<uint8_t> buffer, int offset, int width, const std::string& text);

// One line of a text chain.
struct ChainLine {
    char marker = 0;
    std::string text;  // at most 84 characters
};

constexpr int chain_line_max = 84;

// The lines of the chain starting at first_block, up to its '~' record.  The chain also
// ends at a zero link, at a link outside the file and at a block it has already visited,
// so a damaged file never makes the reader loop.
std::vector<ChainLine> read_text_chain(int handle, int first_block);
