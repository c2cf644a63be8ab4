#include "common/files/history_file.h"

#include "common/files/calendar.h"
#include "common/host/dos_files.h"
#include "common/program_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace {

struct BlockCache {
    Block block{};
    int handle = -1;
    int block_number = 0;  // 0: nothing cached
};

// The size of the open history file, kept as this process changes it, so that a run of
// reads asks the operating system for it once.
struct KnownSize {
    int handle = -1;
    long bytes = -1;
};

// Whole blocks read ahead of the block asked for, in one transfer: the loaders walk a
// run of 35 blocks backwards, and asking the operating system for each one costs more
// than all the arithmetic of an analysis.  Blocks are still counted one by one as the
// caller reads them, and what this process writes is written through into the run.
struct ReadAhead {
    int handle = -1;
    int first = 0;  // number of the first block held
    int count = 0;
    int last_asked = 0;
    std::array<Block, 32> blocks{};
};

// Everything this file keeps between calls, for the file opened last.
struct HistoryFileState {
    // The handle open_history could open for reading only (the user may not write the
    // file), or -1.
    int read_only_handle = -1;
    // Why the last open_history refused a file it could open, or "".
    std::string open_problem;
    BlockCache cache;
    KnownSize known_size;
    ReadAhead ahead;
    HistoryStats stats;
};

HistoryFileState state;

// The one place this file reads the program's state: the parameters give the data
// folder and the holidays by which the data end is found.
const SystemParameters& parameters() { return program().parameters; }

void forget_cache() {
    state.cache.handle = -1;
    state.cache.block_number = 0;
    state.known_size = KnownSize{};
    state.ahead.handle = -1;
}

// The file's size in bytes; -1 when unknown.
long file_bytes(int handle) {
    if (state.known_size.handle == handle && state.known_size.bytes >= 0) return state.known_size.bytes;
    const long size = dos_file_size(handle);
    if (size < 0) return -1;
    state.known_size.handle = handle;
    state.known_size.bytes = size;
    return size;
}

// Blocks the file holds, a partly written last block included; -1 when unknown.
int32_t blocks_in_file(int handle) {
    const long size = file_bytes(handle);
    if (size < 0) return -1;
    const long blocks = (size + block_bytes - 1) / block_bytes;
    return static_cast<int32_t>(std::min<long>(blocks, std::numeric_limits<int32_t>::max()));
}

bool holds_ahead(int handle, int block_number) {
    const ReadAhead& a = state.ahead;
    return a.handle == handle && block_number >= a.first && block_number < a.first + a.count;
}

// Fills the run with the whole blocks around block_number: the blocks before it when the
// reads walk backwards (the loaders), the blocks after it when they walk forwards.
bool read_ahead(int handle, int block_number) {
    const long whole = file_bytes(handle) / block_bytes;  // a partly written last block is read on its own
    if (block_number > whole) return false;
    const int span = static_cast<int>(state.ahead.blocks.size());
    const bool forwards = state.ahead.handle == handle && block_number == state.ahead.last_asked + 1;
    const int first = forwards ? block_number : std::max(1, block_number - span + 1);
    const int last = forwards ? static_cast<int>(std::min<long>(whole, block_number + span - 1)) : block_number;
    const long got = dos_read_at(handle, static_cast<long>(first - 1) * block_bytes, state.ahead.blocks.data(),
                                 static_cast<long>(last - first + 1) * block_bytes);
    state.ahead.handle = handle;
    state.ahead.first = first;
    state.ahead.count = got > 0 ? static_cast<int>(got / block_bytes) : 0;
    return holds_ahead(handle, block_number);
}

long counted_read(int handle, int block_number, Block& buffer) {
    ++state.stats.block_reads;
    const bool held = holds_ahead(handle, block_number) || read_ahead(handle, block_number);
    state.ahead.last_asked = block_number;
    if (!held) return read_block(handle, block_number, buffer);
    buffer = state.ahead.blocks[static_cast<size_t>(block_number - state.ahead.first)];
    return block_bytes;
}

bool counted_write(int handle, int block_number, const Block& buffer) {
    ++state.stats.block_writes;
    const bool whole = write_block(handle, block_number, buffer) == block_bytes;
    if (!whole) {
        // The file may now hold part of the block: ask again next time.
        if (state.known_size.handle == handle) state.known_size = KnownSize{};
        if (state.ahead.handle == handle) state.ahead.handle = -1;
        return false;
    }
    if (holds_ahead(handle, block_number))
        state.ahead.blocks[static_cast<size_t>(block_number - state.ahead.first)] = buffer;
    if (state.known_size.handle == handle)
        state.known_size.bytes = std::max(state.known_size.bytes, static_cast<long>(block_number) * block_bytes);
    return true;
}

// Block and offset of slot n (n >= 1); block 0 when the slot lies beyond the last block
// number a block file can have.
void locate(int32_t slot, int* block_number, int* offset) {
    const int32_t block = slot / days_per_block + 1;
    *block_number = block <= std::numeric_limits<int16_t>::max() ? static_cast<int>(block) : 0;
    *offset = static_cast<int>((slot % days_per_block) * day_record_bytes);
}

int16_t to_day(int32_t d) {
    return static_cast<int16_t>(std::clamp<int32_t>(d, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

// The first weekday (holidays counted) after day d.
int16_t weekday_after(int16_t d) {
    int32_t next = d + 1;
    while (is_weekend(next)) ++next;
    return to_day(next);
}

}  // namespace

double day_field_value(const DayRecord& r, int field) {
    if (field < 0 || field >= day_field_count) return 0;
    const DayField& f = day_fields[static_cast<size_t>(field)];
    switch (f.kind) {
        case DayFieldKind::count: return r.*f.count;
        case DayFieldKind::volume: return r.*f.volume;
        case DayFieldKind::price: return r.*f.price;
    }
    return 0;
}

void set_day_field(DayRecord& r, int field, double value) {
    if (field < 0 || field >= day_field_count) return;
    if (std::isnan(value)) value = 0;
    const DayField& f = day_fields[static_cast<size_t>(field)];
    switch (f.kind) {
        case DayFieldKind::count:
            r.*f.count = static_cast<int16_t>(std::clamp(std::trunc(value), -32768.0, 32767.0));
            break;
        case DayFieldKind::volume:
            r.*f.volume = static_cast<int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
            break;
        case DayFieldKind::price: r.*f.price = static_cast<float>(value); break;
    }
}

namespace {

// The slot's bytes as they lie, read without further checks once the whole slot is
// known to fit (the record is decoded for every day of every load).
using SlotBytes = std::span<const uint8_t, day_record_bytes>;

template <size_t F>
void decode_field(SlotBytes slot, DayRecord& r) {
    constexpr DayField f = day_fields[F];
    constexpr auto at = static_cast<size_t>(f.offset);
    if constexpr (f.kind == DayFieldKind::count) {
        r.*f.count = static_cast<int16_t>(slot[at] | (slot[at + 1] << 8));
    } else {
        const int32_t n = slot[at] + 256 * slot[at + 1] + 65536 * slot[at + 2];
        if constexpr (f.kind == DayFieldKind::volume) {
            r.*f.volume = n;
        } else {
            // Hundredths of at most 24 bits are exact in single precision, and the
            // single-precision quotient is the double one rounded to single precision
            // (double precision holds more than twice the bits, so rounding twice cannot
            // differ from rounding once).
            r.*f.price = static_cast<float>(n) / 100.0f;
        }
    }
}

template <size_t... F>
void decode_fields(SlotBytes slot, DayRecord& r, std::index_sequence<F...>) {
    (decode_field<F>(slot, r), ...);
}

}  // namespace

DayRecord decode_day(std::span<const uint8_t> b, int at) {
    DayRecord r;
    if (at >= 0 && static_cast<size_t>(at) + day_record_bytes <= b.size()) {
        decode_fields(b.subspan(static_cast<size_t>(at)).first<day_record_bytes>(), r,
                      std::make_index_sequence<day_field_count>{});
        return r;
    }
    // A slot cut short by the buffer's end: each field that fits is read, the rest are 0.
    for (const DayField& f : day_fields) {
        switch (f.kind) {
            case DayFieldKind::count: r.*f.count = get_word(b, at + f.offset); break;
            case DayFieldKind::volume: r.*f.volume = get_count24(b, at + f.offset); break;
            case DayFieldKind::price: r.*f.price = static_cast<float>(get_price24(b, at + f.offset)); break;
        }
    }
    return r;
}

void encode_day(std::span<uint8_t> b, int at, const DayRecord& r) {
    for (const DayField& f : day_fields) {
        switch (f.kind) {
            case DayFieldKind::count: put_word(b, at + f.offset, r.*f.count); break;
            case DayFieldKind::volume: put_count24(b, at + f.offset, r.*f.volume); break;
            case DayFieldKind::price: put_price24(b, at + f.offset, r.*f.price); break;
        }
    }
}

int32_t slot_field(std::span<const uint8_t> slot, int field) {
    if (field < 0 || field >= day_field_count) return 0;
    const DayField& f = day_fields[static_cast<size_t>(field)];
    return f.kind == DayFieldKind::count ? get_word(slot, f.offset) : get_count24(slot, f.offset);
}

void set_slot_field(std::span<uint8_t> slot, int field, int32_t value) {
    if (field < 0 || field >= day_field_count) return;
    const DayField& f = day_fields[static_cast<size_t>(field)];
    switch (f.kind) {
        case DayFieldKind::count: put_word(slot, f.offset, static_cast<int16_t>(value)); break;
        case DayFieldKind::volume: put_count24(slot, f.offset, value); break;
        case DayFieldKind::price: put_price24_cents(slot, f.offset, value); break;
    }
}

int32_t history_slot_of(int16_t first_date, int16_t day) {
    return weekday_number(day) - weekday_number(first_date);
}

int16_t history_day_of_slot(int16_t first_date, int32_t slot) {
    const int64_t w = static_cast<int64_t>(weekday_number(first_date)) + slot;
    const int64_t week = w >= 0 ? w / 5 : -((-w + 4) / 5);  // floor division
    const int64_t day = 7 * week + (w - 5 * week);
    return static_cast<int16_t>(std::clamp<int64_t>(day, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

std::string history_path() {
    char path[history_path_max];
    history_path_into(path);
    return path;
}

void history_path_into(char (&path)[history_path_max]) {
    // The data path holds at most 14 characters, but a caller may have set any text.
    const std::string& data_path = parameters().data_path;
    size_t length = std::min(data_path.size(), sizeof path - 9);
    std::memcpy(path, data_path.data(), length);
    if (length == 0 || path[length - 1] != '\\') path[length++] = '\\';
    std::memcpy(path + length, "KEL.HST", 8);
}

const HistoryStats& history_stats() { return state.stats; }

int ensure_block(int handle, int block_number, Block& buffer, int16_t* block_count) {
    buffer.fill(0);
    if (block_number < 1) return history_io_error;
    const int32_t held = blocks_in_file(handle);
    if (held < 0) return history_io_error;
    const int16_t count = *block_count;
    // A history the user may only read is read as it is: a block past its end is a
    // block of zeros, as the file would gain, and nothing is written.
    if (handle == state.read_only_handle) {
        if (block_number <= held && counted_read(handle, block_number, buffer) <= 0) return history_io_error;
        return 0;
    }

    if (block_number <= held) {
        // The block exists: it is read, never replaced.  A partly written last block
        // reads as far as it goes, the rest zeros.
        if (counted_read(handle, block_number, buffer) <= 0) return history_io_error;
        if (count > 0 && count < held) {
            // A header that counts fewer blocks than the file holds is brought up to date.
            Block header{};
            if (counted_read(handle, 1, header) <= 0) return history_io_error;
            put_word(header, history_block_count_offset, static_cast<int16_t>(held));
            if (!counted_write(handle, 1, header)) return history_io_error;
            *block_count = static_cast<int16_t>(held);
        }
        return 0;
    }

    if (count <= 0) {
        // Count not known: only the missing block itself is added.
        return counted_write(handle, block_number, buffer) ? 0 : history_io_error;
    }

    // Known count: every block from the file's end up to this one is added as zeros,
    // then the header counts them.
    for (int32_t k = std::max<int32_t>(held, 0) + 1; k <= block_number; ++k)
        if (!counted_write(handle, static_cast<int>(k), buffer)) return history_io_error;
    if (count < block_number) {
        Block header{};
        if (counted_read(handle, 1, header) <= 0) return history_io_error;
        put_word(header, history_block_count_offset, static_cast<int16_t>(block_number));
        if (!counted_write(handle, 1, header)) return history_io_error;
        *block_count = static_cast<int16_t>(block_number);
    }
    return 0;
}

namespace {

// The cached block holding day d's slot, read as read_day reads it; the slot's offset in
// *offset.  0, or read_day's negative results.
int cache_day_block(int handle, int16_t first_date, int16_t day, int use_cache, int16_t* block_count, int* offset) {
    const int32_t slot = history_slot_of(first_date, day);
    if (slot < 1) return history_no_slot;  // the header's slot, or before it
    int block_number = 0;
    locate(slot, &block_number, offset);
    if (block_number == 0) return history_no_slot;

    if (use_cache == 0 || state.cache.block_number != block_number || state.cache.handle != handle) {
        const int result = ensure_block(handle, block_number, state.cache.block, block_count);
        if (result < 0) {
            forget_cache();
            return history_io_error;
        }
        state.cache.handle = handle;
        state.cache.block_number = block_number;
    }
    return 0;
}

}  // namespace

int read_day(int handle, int16_t first_date, int16_t day, int use_cache, DayRecord* record, int16_t* block_count) {
    int offset = 0;
    const int result = cache_day_block(handle, first_date, day, use_cache, block_count, &offset);
    if (result == history_io_error) *record = DayRecord{};
    if (result < 0) return result;
    *record = decode_day(state.cache.block, offset);
    return 0;
}

int read_day_slot(int handle, int16_t first_date, int16_t day, DaySlot* slot, int16_t* block_count) {
    int offset = 0;
    const int result = cache_day_block(handle, first_date, day, 0, block_count, &offset);
    if (result == history_io_error) slot->fill(0);
    if (result < 0) return result;
    std::copy_n(state.cache.block.begin() + offset, day_record_bytes, slot->begin());
    return 0;
}

DayRecord history_blocks_day(const HistoryBlocks& history, int16_t day) {
    const int32_t slot = history_slot_of(history.first_date, day);
    if (slot < 1) return DayRecord{};
    int block_number = 0, offset = 0;
    locate(slot, &block_number, &offset);
    if (block_number == 0 || static_cast<size_t>(block_number) > history.blocks.size()) return DayRecord{};
    return decode_day(history.blocks[static_cast<size_t>(block_number - 1)], offset);
}

int write_day(int handle, int16_t first_date, int16_t day, const DayRecord& record) {
    DaySlot slot{};
    encode_day(slot, 0, record);
    return write_day_slot(handle, first_date, day, slot);
}

int write_day_slot(int handle, int16_t first_date, int16_t day, const DaySlot& slot) {
    const int32_t n = history_slot_of(first_date, day);
    if (n < 1) return history_no_slot;  // never the header
    int block_number = 0, offset = 0;
    locate(n, &block_number, &offset);
    if (block_number == 0) return history_no_slot;

    Block block{};
    (void)counted_read(handle, block_number, block);  // a missing block starts as zeros
    std::copy(slot.begin(), slot.end(), block.begin() + offset);
    if (!counted_write(handle, block_number, block)) return history_io_error;
    // A later cached read of this block sees what was written.
    if (state.cache.handle == handle && state.cache.block_number == block_number) state.cache.block = block;
    return 0;
}

int close_history(int handle, int16_t last_date, int16_t day_last_used) {
    int result = 0;
    if (last_date < day_last_used) {
        Block header{};
        if (counted_read(handle, 1, header) < history_first_date_offset + 4) {
            result = history_io_error;
        } else {
            put_word(header, history_last_date_offset, day_last_used);
            if (!counted_write(handle, 1, header)) result = history_io_error;
        }
    }
    forget_cache();
    if (handle == state.read_only_handle) state.read_only_handle = -1;
    if (dos_close(handle) != 0) result = history_io_error;
    return result;
}

int16_t find_data_end(int handle, int16_t first_date) {
    const HolidayTable& holidays = parameters().holidays;
    const int16_t earliest = weekday_after(first_date);
    int32_t today = today_day_number();
    while (today > first_date && !is_trading_day(to_day(today), holidays)) --today;
    if (today <= first_date) return earliest;

    bool seen[day_field_count] = {};
    bool below_one[day_field_count] = {};
    int32_t below_one_day[day_field_count] = {};
    int unseen = day_field_count;
    int16_t local_count = 0;  // not known: missing blocks are added as zeros
    int32_t d = today;
    while (unseen > 0 && d > first_date) {
        DayRecord record;
        // A day that cannot be read counts as a day without data.
        (void)read_day(handle, first_date, to_day(d), 0, &record, &local_count);
        for (int f = 0; f < day_field_count; ++f) {
            if (day_field_value(record, f) >= 1.0) {
                if (!seen[f]) --unseen;
                seen[f] = true;
            } else {
                below_one[f] = true;
                below_one_day[f] = d;
            }
        }
        --d;
        while (d > first_date && !is_trading_day(to_day(d), holidays)) --d;
    }
    int32_t end = today;
    for (int f = 0; f < day_field_count; ++f)
        if (below_one[f] && below_one_day[f] < end) end = below_one_day[f];
    return std::max(to_day(end), earliest);
}

const std::string& history_open_problem() { return state.open_problem; }

namespace {

// A file shorter than the blocks its header counts was cut short (a copy broken off, a
// disk that filled): what is missing cannot be told from days without data, so it is
// not read as a history; nor is one whose dates are out of order or beyond what the
// calendar's two-digit years reach (1970 to 2069).  True, with the reason kept for
// history_open_problem, when the header is refused.
bool refuse_header(const char* path, long size, int16_t first, int16_t last, int16_t count) {
    char text[history_path_max + 160];
    text[0] = '\0';
    if (count > 0 && size >= 0 && size < static_cast<long>(count) * block_bytes) {
        std::snprintf(text, sizeof text, "%s holds %ld bytes, but its header counts %d blocks (%ld bytes): it was cut short.",
                      path, size, static_cast<int>(count), static_cast<long>(count) * block_bytes);
    } else if (first < first_two_digit_day || last < first_two_digit_day) {
        std::snprintf(text, sizeof text, "%s is no history this system can read: its header's dates lie before 1970.", path);
    } else if (first > last) {
        std::snprintf(text, sizeof text, "%s is no history this system can read: its first date is after its last date.",
                      path);
    }
    state.open_problem = text;
    return text[0] != '\0';
}

}  // namespace

int open_history(int16_t* first_date, int16_t* last_date, int16_t* block_count) {
    state.open_problem.clear();
    char path[history_path_max];
    history_path_into(path);
    int handle = dos_open(path, dos_read_write);
    bool read_only = false;
    if (handle == dos_access_denied) {
        // A history the user may not write is still shown; only storing days fails.
        handle = dos_open(path, dos_read_only);
        read_only = true;
    }
    if (handle < 0) return history_io_error;
    forget_cache();
    state.read_only_handle = read_only ? handle : -1;

    Block header{};
    if (counted_read(handle, 1, header) < day_record_bytes) {
        // Too short to hold a header: not a history file this system can use.
        (void)dos_close(handle);
        return history_io_error;
    }
    const int16_t first = get_signed_word(header, history_first_date_offset);
    const int16_t last = get_signed_word(header, history_last_date_offset);
    int16_t count = get_word(header, history_block_count_offset);
    *first_date = first;
    *last_date = last;
    // A damaged header is refused (refuse_header says which).
    if (refuse_header(path, file_bytes(handle), first, last, count)) {
        (void)dos_close(handle);
        if (handle == state.read_only_handle) state.read_only_handle = -1;
        return history_io_error;
    }
    if (count > 0) {
        *block_count = count;
        return handle;
    }

    // Count not known (or damaged): work it out from where the data ends, but never
    // below the blocks the file already holds.
    const int16_t end = find_data_end(handle, first);
    const int32_t from_data = history_slot_of(first, end) / days_per_block + 1;
    const int32_t held = blocks_in_file(handle);
    count = static_cast<int16_t>(std::clamp<int32_t>(std::max(from_data, held), 1, 32767));
    if (counted_read(handle, 1, header) >= day_record_bytes) {
        put_word(header, history_block_count_offset, count);
        if (end < last) put_word(header, history_last_date_offset, end);
        // A header that cannot be written is worked out again at the next open.
        (void)counted_write(handle, 1, header);
    }
    *block_count = count;
    return handle;
}

int open_history_reader(HistoryReader* r) {
    close_history_reader(r);
    state.open_problem.clear();
    char path[history_path_max];
    history_path_into(path);
    if (!host_path_into(path, r->host_path.data(), r->host_path.size())) return history_io_error;
    const int handle = dos_open(r->host_path.data(), dos_read_only);
    if (handle < 0) return history_io_error;
    long size = -1;
    Block header{};
    ++state.stats.reader_transfers;
    // Too short to hold a header: not a history file this system can use.
    if (!dos_handle_identity(handle, &r->identity, &size) ||
        dos_read_at(handle, 0, header.data(), day_record_bytes) != day_record_bytes) {
        (void)dos_close(handle);
        return history_io_error;
    }
    const int16_t first = get_signed_word(header, history_first_date_offset);
    const int16_t last = get_signed_word(header, history_last_date_offset);
    const int16_t count = get_word(header, history_block_count_offset);
    if (refuse_header(path, size, first, last, count)) {
        (void)dos_close(handle);
        return history_io_error;
    }
    r->handle = handle;
    r->first_date = first;
    r->last_date = last;
    r->block_count = count;
    r->span_count = 0;
    return 0;
}

void close_history_reader(HistoryReader* r) {
    if (r->handle >= 0) (void)dos_close(r->handle);
    r->handle = -1;
    r->span_count = 0;
}

bool history_reader_current(const HistoryReader& r) {
    DosFileIdentity now;
    return r.handle >= 0 && host_path_identity(r.host_path.data(), &now) && now == r.identity;
}

void forget_history_span(HistoryReader* r) { r->span_count = 0; }

static_assert(sizeof(HistoryReader::span) == static_cast<size_t>(history_span_blocks) * block_bytes,
              "the span is one run of bytes, read in one transfer");

const Block* history_reader_block(HistoryReader* r, int block_number) {
    if (block_number < 1 || r->handle < 0) return nullptr;
    if (block_number < r->span_first || block_number >= r->span_first + r->span_count) {
        // The block and the ones before it, in one transfer; what lies past the file's
        // end (a partly written last block's rest included) reads as zeros.
        const int first = std::max(1, block_number - history_span_blocks + 1);
        const int count = block_number - first + 1;
        ++state.stats.reader_transfers;
        const long got = dos_read_at(r->handle, static_cast<long>(first - 1) * block_bytes, r->span.data(),
                                     static_cast<long>(count) * block_bytes);
        if (got < 0) {
            r->span_count = 0;
            return nullptr;
        }
        auto* bytes = reinterpret_cast<uint8_t*>(r->span.data());
        std::memset(bytes + got, 0, static_cast<size_t>(count) * block_bytes - static_cast<size_t>(got));
        r->span_first = first;
        r->span_count = count;
    }
    return &r->span[static_cast<size_t>(block_number - r->span_first)];
}
