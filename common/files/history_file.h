// The market history file "KEL.HST" in the data directory: one 46-byte record slot per
// weekday, eleven slots to a 512-byte block.  The directory is the program's data_path
// (program().parameters), and find_data_end walks back over the program's holidays:
// this file reads those two and no other program state.
//
// Addressing.  The slot of day d is n = weekday_number(d) - weekday_number(first_date):
// block n / 11 + 1, byte offset 46 * (n mod 11).  Saturdays and Sundays have no slot of
// their own (they address the following Monday's); holidays have one and stay empty.
// Slot 0 is first_date's own and holds the header, so the first day that can hold data
// is the weekday after first_date.  Bytes 506 to 511 of every block are unused and kept.
//
// Header (the first 46 bytes of block 1):
//
//   OFFSET SIZE DESCRIPTION
//   0      2    first_date: signed word, day number whose slot holds this header
//   2      2    last_date: signed word, last day for which data has been entered
//   4      4    unused
//   8      2    block_count: word, blocks in the file; 0 = not known, and the next
//                 open_history works it out from the data
//   10     36   unused
//
// Day record (one slot):
//
//   OFFSET SIZE DESCRIPTION
//   0      2    advances      NYSE advancing issues        word, 0..32767
//   2      2    declines      NYSE declining issues        word
//   4      2    unchanged     NYSE unchanged issues        word
//   6      2    new_highs     NYSE issues at new highs     word
//   8      2    new_lows      NYSE issues at new lows      word
//   10     3    adv_volume    advancing volume, thousands  count24, 0..16 777 215
//   13     3    dec_volume    declining volume, thousands  count24
//   16     3    unch_volume   unchanged volume, thousands  count24
//   19     3    djia_high     Dow Jones Industrials        price24, 0.00..167 772.15
//   22     3    djia_low                                   price24
//   25     3    djia_close                                 price24
//   28     3    nyse_high     NYSE Composite               price24
//   31     3    nyse_low                                   price24
//   34     3    nyse_close                                 price24
//   37     3    sp_high       S&P 500                      price24
//   40     3    sp_low                                     price24
//   43     3    sp_close                                   price24
//
// An all-zero record is a day without data.  In memory a day is a DayRecord with the
// same 17 fields in the same order; data maintenance numbers them 0 to 16.
//
// read_day keeps one block in a process-wide cache so that a run of days costs one file
// read per block.  The cache belongs to the file opened last: open_history and
// close_history empty it, and write_day keeps it equal to the block it writes.
//
// A block that the file holds is never overwritten with zeros: reading a day past the
// end extends the file with zero blocks, and the header's block_count never falls
// below the blocks the file holds.  Only data maintenance reads days that way; the
// screen and the printout read through a HistoryReader, which never writes.
#pragma once

#include "common/files/block_file.h"
#include "common/host/dos_files.h"

#include <array>
#include <span>
#include <cstdint>
#include <string>

struct DayRecord {
    int16_t advances = 0, declines = 0, unchanged = 0, new_highs = 0, new_lows = 0;
    int32_t adv_volume = 0, dec_volume = 0, unch_volume = 0;  // thousands of shares
    float djia_high = 0, djia_low = 0, djia_close = 0;
    float nyse_high = 0, nyse_low = 0, nyse_close = 0;
    float sp_high = 0, sp_low = 0, sp_close = 0;
    friend bool operator==(const DayRecord&, const DayRecord&) = default;
};

constexpr int day_record_bytes = 46;
constexpr int days_per_block = 11;
constexpr int history_first_date_offset = 0;
constexpr int history_last_date_offset = 2;
constexpr int history_block_count_offset = 8;

// The limits of what a record holds.
constexpr int32_t day_count_max = 32767;
constexpr int32_t day_volume_max = 16777215;   // thousands of shares
constexpr int32_t day_hundredths_max = 16777215;  // prices, in hundredths

// The 17 fields in slot order, as data maintenance and the tools number them.  This one
// table drives the slot's decoding and encoding and the access to a field by number:
// each entry names the DayRecord member that holds it (the one of its kind).
enum class DayFieldKind { count, volume, price };
struct DayField {
    const char* name;
    DayFieldKind kind;
    int offset;  // within the slot
    int16_t DayRecord::* count = nullptr;   // kind count: a word
    int32_t DayRecord::* volume = nullptr;  // kind volume: a count24
    float DayRecord::* price = nullptr;     // kind price: a price24
};
constexpr DayField count_field(const char* name, int offset, int16_t DayRecord::* member) {
    return {name, DayFieldKind::count, offset, member, nullptr, nullptr};
}
constexpr DayField volume_field(const char* name, int offset, int32_t DayRecord::* member) {
    return {name, DayFieldKind::volume, offset, nullptr, member, nullptr};
}
constexpr DayField price_field(const char* name, int offset, float DayRecord::* member) {
    return {name, DayFieldKind::price, offset, nullptr, nullptr, member};
}
constexpr int day_field_count = 17;
constexpr std::array<DayField, day_field_count> day_fields = {{
    count_field("advances", 0, &DayRecord::advances),
    count_field("declines", 2, &DayRecord::declines),
    count_field("unchanged", 4, &DayRecord::unchanged),
    count_field("new_highs", 6, &DayRecord::new_highs),
    count_field("new_lows", 8, &DayRecord::new_lows),
    volume_field("adv_volume", 10, &DayRecord::adv_volume),
    volume_field("dec_volume", 13, &DayRecord::dec_volume),
    volume_field("unch_volume", 16, &DayRecord::unch_volume),
    price_field("djia_high", 19, &DayRecord::djia_high),
    price_field("djia_low", 22, &DayRecord::djia_low),
    price_field("djia_close", 25, &DayRecord::djia_close),
    price_field("nyse_high", 28, &DayRecord::nyse_high),
    price_field("nyse_low", 31, &DayRecord::nyse_low),
    price_field("nyse_close", 34, &DayRecord::nyse_close),
    price_field("sp_high", 37, &DayRecord::sp_high),
    price_field("sp_low", 40, &DayRecord::sp_low),
    price_field("sp_close", 43, &DayRecord::sp_close),
}};

// The table's promises: the fields follow one another without gap or overlap, each
// names a member of its own kind, and together they fill the slot.
constexpr bool day_fields_tile_the_slot() {
    int next = 0;
    for (const DayField& f : day_fields) {
        if (f.offset != next) return false;
        const bool named = f.kind == DayFieldKind::count    ? f.count != nullptr && !f.volume && !f.price
                           : f.kind == DayFieldKind::volume ? f.volume != nullptr && !f.count && !f.price
                                                            : f.price != nullptr && !f.count && !f.volume;
        if (!named) return false;
        next += f.kind == DayFieldKind::count ? 2 : 3;
    }
    return next == day_record_bytes;
}
static_assert(day_fields_tile_the_slot(), "the day record's fields tile its 46-byte slot");

// Field k of a record as a real (counts and volumes exactly).
double day_field_value(const DayRecord& record, int field);
// Sets field k: counts and volumes truncated toward zero and held to their integer type,
// prices rounded to single precision.  The caller keeps values within the limits.
void set_day_field(DayRecord& record, int field, double value);
// A record in its slot encoding at offset..offset+45 of a block, and back.  A price
// reads as the single-precision value nearest to its hundredths.
DayRecord decode_day(std::span<const uint8_t> block, int offset);
void encode_day(std::span<uint8_t> block, int offset, const DayRecord& record);

// A day's slot as the file holds it, for those that keep a day's figures exactly: a
// price is its whole hundredths there, which a single-precision real holds exactly only
// up to 131072.
using DaySlot = std::array<uint8_t, day_record_bytes>;
// Field k of a slot (its bytes from the slot's first on) in the units the file keeps:
// counts as signed words, volumes as count24, prices in hundredths.  set_slot_field
// stores the value as the field's encoding does (the caller keeps it within the limits).
int32_t slot_field(std::span<const uint8_t> slot, int field);
void set_slot_field(std::span<uint8_t> slot, int field, int32_t value);

// Results.
constexpr int history_io_error = -1;  // the file could not be opened, read or written
constexpr int history_no_slot = -2;   // the date has no record slot (up to first_date)

// The slot number n of day d (0 = the header's slot; negative before first_date).
int32_t history_slot_of(int16_t first_date, int16_t day);
// The weekday whose slot is n (n >= 0); the inverse of history_slot_of for weekdays.
// Slots past the last representable day give 32767.
int16_t history_day_of_slot(int16_t first_date, int32_t slot);
// The file's DOS path: the program's data_path, a backslash when it does not end in
// one, "KEL.HST".
std::string history_path();
// The same into a buffer, without allocating (the loaders open the file this way).
constexpr size_t history_path_max = 272;
void history_path_into(char (&path)[history_path_max]);

// Opens the file for reading and writing (never creating it); a file the user may only
// read is opened for reading, read as it is (days past its end read as zeros and
// nothing is added) and refuses every write.  Gives the handle, or -1 when the file
// cannot be opened or is too short to hold its header.  A header whose
// block_count is 0 (or damaged, below 0) gets its count worked out and written back,
// with last_date lowered to the end of complete data; the caller receives the header's
// own last_date and the new count.
[[nodiscard]] int open_history(int16_t* first_date, int16_t* last_date, int16_t* block_count);
// Why the last open_history refused a file that exists, in one sentence naming the file
// (a file shorter than the blocks its header counts); "" when it could not be opened at
// all or was opened.
const std::string& history_open_problem();

// Reads the record of day d.  use_cache 0 reads the block from the file; 1 uses the
// cached block when it is this one.  A block past the end of the file is added as zeros
// (with a known block_count, the header's count follows).  0, history_io_error (the
// record then reads as zeros) or history_no_slot (day up to first_date: the record is
// left as it was).
[[nodiscard]] int read_day(int handle, int16_t first_date, int16_t day, int use_cache, DayRecord* record,
                           int16_t* block_count);

// Writes the record of day d into its slot; the rest of the block stays as it is.  0,
// history_io_error when the write failed, or history_no_slot (nothing is written).
[[nodiscard]] int write_day(int handle, int16_t first_date, int16_t day, const DayRecord& record);

// The same two for a day's slot bytes: read_day with use_cache 0, and write_day.
[[nodiscard]] int read_day_slot(int handle, int16_t first_date, int16_t day, DaySlot* slot, int16_t* block_count);
[[nodiscard]] int write_day_slot(int handle, int16_t first_date, int16_t day, const DaySlot& slot);

// Raises the header's last_date to day_last_used when that is later than last_date (the
// value open_history gave), then closes the file.  0, or history_io_error when the
// header could not be written or the file not closed.
[[nodiscard]] int close_history(int handle, int16_t last_date, int16_t day_last_used);

// Makes block b exist and reads it into buffer.  block_count 0 means not known: a
// missing block is written as zeros.  A known count below b is raised (in the header
// too) and the blocks past the file's end up to b are written as zeros.  0, or
// history_io_error when a read or a needed write failed (the buffer then holds zeros
// for whatever could not be read).
[[nodiscard]] int ensure_block(int handle, int block_number, Block& buffer, int16_t* block_count);

// The day up to which the file's data is complete: today (from the host clock), or the
// last trading day before it, when every field of that day holds 1 or more; otherwise
// the earliest day of the trailing run in which some field was below 1.  The scan stops
// at first_date: for a file in which some field never reaches 1 the result is the first
// trading day after first_date that the scan reached, and never earlier than the first
// weekday after first_date.
[[nodiscard]] int16_t find_data_end(int handle, int16_t first_date);

// A history read whole into memory by a reader that must never change the file (the
// backtest reads it once, read-only, and loads many windows from it on several threads):
// block n at blocks[n - 1].  Nothing here is shared or cached, so any number of threads
// may read one image at once.
struct HistoryBlocks {
    int16_t first_date = 0;
    int16_t last_date = 0;
    std::span<const Block> blocks;
};

// The record of day d; a day up to first_date, or whose block lies past the end of the
// image, reads as zeros (a day without data), as the file's own zero blocks would.
DayRecord history_blocks_day(const HistoryBlocks& history, int16_t day);

// A history that is only read, never written: the market timing screen and the chart
// printout read the file this way, whatever period they show.
//
// open_history_reader opens the file for reading only and refuses what open_history
// refuses (history_open_problem says why), but writes nothing: a block past the file's
// end reads as zeros, and a header whose block_count is not known stays as it is.  The
// reader then stays open until close_history_reader, so that the screen's loads of other
// periods need no new open.  A load starts with forget_history_span and reads the blocks
// of its period in one transfer: the block asked for and the blocks before it, as many as
// a 346-day period spans with room for holidays and missing days (the loads walk back
// from their end date).  Only a block outside them costs another transfer.
constexpr int history_span_blocks = 36;  // 18 KB
constexpr size_t history_host_path_max = 4096;

struct HistoryReader {
    int handle = -1;  // -1: not open
    int16_t first_date = 0, last_date = 0, block_count = 0;  // the header as read at the open
    DosFileIdentity identity;  // the file opened, and its host path
    std::array<char, history_host_path_max> host_path{};
    int span_first = 0;  // number of the first block held
    int span_count = 0;  // blocks held; 0 when nothing is
    std::array<Block, history_span_blocks> span{};
};

// 0, or history_io_error (the reader is then closed) when the file cannot be opened or
// is no history this system can read.
[[nodiscard]] int open_history_reader(HistoryReader* reader);
void close_history_reader(HistoryReader* reader);
// Whether the history's path still names the file the reader holds: false once another
// program has put a new file in its place (kel import renames one there) or removed it.
[[nodiscard]] bool history_reader_current(const HistoryReader& reader);
// Forgets the blocks read, so that what other programs have written since is read anew.
void forget_history_span(HistoryReader* reader);
// Block b (1 or more) from the span, which is read first when it does not hold the
// block (the block and the ones before it); a block past the file's end is zeros.
// nullptr when the file cannot be read.  Valid until the next read through the reader.
const Block* history_reader_block(HistoryReader* reader, int block_number);

// Counts of transfers made by this file's operations (benchmarks and tests): blocks read
// and written by the operations over a handle, and the reads a HistoryReader asked of
// the operating system.
struct HistoryStats {
    long block_reads = 0;
    long block_writes = 0;
    long reader_transfers = 0;
};
const HistoryStats& history_stats();
