#include "timing/history_loader.h"

#include "common/files/calendar.h"
#include "common/files/history_file.h"
#include "common/program_settings.h"
#include "timing/engine/series_math.h"
#include "timing/series/series_table.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <string_view>
#include <utility>

namespace {

// The one place the loaders read program state: the file loads walk over the program's
// holidays (the history file itself is found through the program's data path).
const HolidayTable& program_holidays() { return program().parameters.holidays; }

// Start of the low trackers: above any price a record can hold.
constexpr float low_tracker_start = 10000000000.0f;
constexpr int first_displayed_slot = 200;        // the screen shows history slots 200 to 345
constexpr int first_printed_tracker_slot = 20;   // the printout's bounds come from slots 20 on

constexpr int djia_close_offset = [] {
    for (const DayField& f : day_fields)
        if (std::string_view(f.name) == "djia_close") return f.offset;
    return -1;
}();
static_assert(djia_close_offset >= 0, "the day record holds the DJIA close");

int16_t clamp_day(int32_t d) {
    return static_cast<int16_t>(std::clamp<int32_t>(d, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

// Walks back from end_date, handing each slot from the newest down to 0 either a filler
// day (on_filler(k, day)) or a day with data (on_day(k, day, bytes), the 46 bytes of its
// record, valid until the walk reads on).  block_of(b) gives block b of the history, or
// nullptr for one that reads as zeros.  A day whose DJIA close is not above 0 has no
// data; weekends and the table's holidays take no slot.
//
// The days after first_date are walked weekday by weekday with their record slot beside
// them (one slot a weekday, the header's slot 0 first_date's own); the filler days up to
// first_date day by day.  A filler day outside the 16-bit range (only those before the
// oldest representable day are) is never a holiday.
template <typename Blocks, typename Filler, typename Market>
void walk_days(const HolidayTable& holidays, int16_t first_date, int16_t end_date, int slots, Blocks block_of,
               Filler on_filler, Market on_day) {
    int32_t d = end_date;
    int k = slots;
    while (d > first_date && is_weekend(d)) --d;
    if (d > first_date) {
        int32_t slot = history_slot_of(first_date, static_cast<int16_t>(d));
        int weekday = weekday_of(d);
        int held = 0;  // the block whose bytes are at hand, 0 none
        const uint8_t* block = nullptr;
        while (k > 0 && d > first_date) {
            if (slot >= 1 && !is_holiday(d, holidays)) {
                const int number = static_cast<int>(slot / days_per_block) + 1;
                if (number != held) {
                    held = number;
                    const auto* b = block_of(number);
                    block = b == nullptr ? nullptr : b->data();
                }
                const uint8_t* bytes =
                    block == nullptr ? nullptr : block + (slot % days_per_block) * day_record_bytes;
                // A close of n hundredths reads as n / 100, above 0 exactly when n is.
                if (bytes != nullptr && (bytes[djia_close_offset] | bytes[djia_close_offset + 1] |
                                         bytes[djia_close_offset + 2]) != 0)
                    on_day(--k, static_cast<int16_t>(d), bytes);
            }
            // The weekday before: Friday before a Monday.
            d -= weekday == 0 ? 3 : 1;
            weekday = weekday == 0 ? day_friday : weekday - 1;
            --slot;
        }
    }
    for (; k > 0; --d)
        if (is_trading_day(d, holidays)) on_filler(--k, clamp_day(d));
}

// Blocks through a reader: the period's blocks in one transfer.
struct ReaderBlocks {
    HistoryReader* reader;
    const Block* operator()(int number) const { return history_reader_block(reader, number); }
};

// Blocks of a history held in memory; a block past its end reads as zeros.
struct MemoryBlocks {
    const HistoryBlocks& history;
    const Block* operator()(int number) const {
        return static_cast<size_t>(number) <= history.blocks.size() ? &history.blocks[static_cast<size_t>(number) - 1]
                                                                     : nullptr;
    }
};

// 5 t(x / 5): the largest multiple of 5 not above a non-negative x.
float floor5(double x) { return 5.0f * static_cast<float>(truncate_i32(x / 5.0)); }
// 5 t((x + lift) / 5).
float ceiling5(double x, double lift) { return 5.0f * static_cast<float>(truncate_i32((x + lift) / 5.0)); }

struct Bounds {
    float floor, ceiling;
};

// Floor and ceiling from the trackers; a floor whose tracker was never updated is 0,
// and a ceiling is at least one step of 5 above its floor.
Bounds bounds_of(float low, bool low_seen, float high, double lift) {
    Bounds b{low_seen ? floor5(low) : 0.0f, ceiling5(high, lift)};
    if (!(b.ceiling > b.floor)) b.ceiling = b.floor + 5.0f;
    return b;
}

// [SECTION] From the day record to the workspace
//
// Each field of the day record (day_fields) lands in the history series of the same
// name; the two tables are matched here once, at compile time.  The screen's load
// stores every field.  The printout's stores the fields its graphs draw, and in a filler
// slot clears every count and volume as well (so its unchanged issues and volume read as
// zero there).  Both set day_date, total_volume and the chart series (the DJIA).

// The history series that holds day field f.
constexpr size_t series_of_field(size_t f) {
    for (size_t n = 0; n < history_series_table.size(); ++n)
        if (std::string_view(history_series_table[n].name) == day_fields[f].name) return n;
    return history_series_table.size();
}

constexpr bool every_field_has_its_series() {
    for (size_t f = 0; f < day_fields.size(); ++f) {
        const size_t n = series_of_field(f);
        if (n == history_series_table.size()) return false;
        const SeriesEntry& e = history_series_table[n];
        const bool same_kind = day_fields[f].kind == DayFieldKind::count    ? e.history_counts != nullptr
                               : day_fields[f].kind == DayFieldKind::volume ? e.history_volumes != nullptr
                                                                            : e.history_reals != nullptr;
        if (!same_kind) return false;
    }
    return true;
}
static_assert(every_field_has_its_series(), "every field of the day record has a history series of its name and kind");

template <typename Each, size_t... F>
void each_field(Each each, std::index_sequence<F...>) {
    (each(std::integral_constant<size_t, F>{}), ...);
}
// each(f) for every field number f of the day record, as a compile-time constant.
template <typename Each>
void each_field(Each each) {
    each_field(each, std::make_index_sequence<day_field_count>{});
}

// The series of field F in a workspace.
template <size_t F>
auto& series_of(Workspace& ws) {
    constexpr SeriesEntry e = history_series_table[series_of_field(F)];
    if constexpr (day_fields[F].kind == DayFieldKind::count) return ws.*e.history_counts;
    else if constexpr (day_fields[F].kind == DayFieldKind::volume) return ws.*e.history_volumes;
    else return ws.*e.history_reals;
}

// Field F of a record.
template <size_t F>
auto& member(DayRecord& r) {
    if constexpr (day_fields[F].kind == DayFieldKind::count) return r.*day_fields[F].count;
    else if constexpr (day_fields[F].kind == DayFieldKind::volume) return r.*day_fields[F].volume;
    else return r.*day_fields[F].price;
}

// Field F's place among the fields of its kind.
constexpr size_t rank_of_field(size_t f) {
    size_t rank = 0;
    for (size_t n = 0; n < f; ++n) rank += day_fields[n].kind == day_fields[f].kind ? 1 : 0;
    return rank;
}

constexpr bool kinds_have_their_counts() {
    size_t kinds[3] = {};
    for (const DayField& f : day_fields) ++kinds[static_cast<size_t>(f.kind)];
    return kinds[static_cast<size_t>(DayFieldKind::count)] == history_day_counts &&
           kinds[static_cast<size_t>(DayFieldKind::volume)] == history_day_volumes &&
           kinds[static_cast<size_t>(DayFieldKind::price)] == history_day_prices;
}
static_assert(kinds_have_their_counts(), "five counts, three volumes and nine prices");

// The fields the printout's graphs draw.
constexpr std::string_view printed_fields[] = {"advances",  "declines",   "new_highs",
                                               "new_lows",  "adv_volume", "dec_volume"};

template <bool Filler, size_t F>
constexpr bool printout_stores() {
    for (const std::string_view name : printed_fields)
        if (name == day_fields[F].name) return true;
    return Filler && day_fields[F].kind != DayFieldKind::price;
}

// Printout slot i: a day with data, or (Filler) a filler slot, whose record is all zeros.
template <bool Filler>
void store_print_slot(Workspace& ws, size_t i, int16_t day, DayRecord r) {
    ws.day_date[i] = day;
    each_field([&](auto f) {
        if constexpr (printout_stores<Filler, f()>()) series_of<f()>(ws)[i] = member<f()>(r);
    });
    ws.total_volume[i] = r.adv_volume + r.dec_volume + r.unch_volume;  // each at most 24 bits
    ws.chart_high[i] = r.djia_high;
    ws.chart_low[i] = r.djia_low;
    ws.chart_close[i] = r.djia_close;
}

// Whether a load from an open reader may start: load_ok, or its refusal.
int refusal_of(const HistoryReader& reader, int16_t end_date) {
    return end_date < reader.first_date ? load_before_first_date
           : reader.last_date == reader.first_date ? load_no_data
                                                   : load_ok;
}

// The bounds of a screen load, from the displayed slots (200 up to slots) that hold a
// market day: those from first_market on (the filler slots lie below it).
void set_screen_bounds(Workspace& ws, int first_market, int slots, float chart_unit) {
    float djia_low = low_tracker_start, nyse_low = low_tracker_start, sp_low = low_tracker_start;
    float djia_high = 0, nyse_high = 0, sp_high = 0;
    bool djia_low_seen = false, nyse_low_seen = false, sp_low_seen = false;
    int32_t volume_peak = 0;
    for (int k = std::max(first_market, first_displayed_slot); k < slots; ++k) {
        const auto i = static_cast<size_t>(k);
        // A DJIA low of 0 is a missing figure and never lowers the floor; the NYSE and
        // S&P lows are taken as they stand, zeros included.
        if (ws.chart_low[i] > 0 && ws.chart_low[i] < djia_low) {
            djia_low = ws.chart_low[i];
            djia_low_seen = true;
        }
        volume_peak = std::max({volume_peak, ws.adv_volume[i], ws.dec_volume[i]});
        djia_high = std::max(djia_high, ws.chart_high[i]);
        if (ws.nyse_low[i] < nyse_low) {
            nyse_low = ws.nyse_low[i];
            nyse_low_seen = true;
        }
        if (ws.sp_low[i] < sp_low) {
            sp_low = ws.sp_low[i];
            sp_low_seen = true;
        }
        nyse_high = std::max(nyse_high, ws.nyse_high[i]);
        sp_high = std::max(sp_high, ws.sp_high[i]);
    }

    ws.volume_peak = volume_peak;
    if (chart_unit > 0) {
        const Bounds djia = bounds_of(djia_low, djia_low_seen, djia_high, 4.99);
        const Bounds nyse = bounds_of(nyse_low, nyse_low_seen, nyse_high, 5.99);
        const Bounds sp = bounds_of(sp_low, sp_low_seen, sp_high, 4.99);
        ws.chart_floor = ws.djia_floor = djia.floor;
        ws.chart_ceiling = ws.djia_ceiling = djia.ceiling;
        ws.chart_scale = ws.djia_scale = (djia.ceiling - djia.floor) / chart_unit;
        ws.nyse_floor = nyse.floor;
        ws.nyse_ceiling = nyse.ceiling;
        ws.nyse_scale = (nyse.ceiling - nyse.floor) / chart_unit;
        ws.sp_floor = sp.floor;
        ws.sp_ceiling = sp.ceiling;
        ws.sp_scale = (sp.ceiling - sp.floor) / chart_unit;
    }
}

// Field F of a slot's bytes as decode_day reads it, a price as its hundredths.
template <size_t F>
int32_t raw_field(const uint8_t* slot) {
    constexpr auto at = static_cast<size_t>(day_fields[F].offset);
    if constexpr (day_fields[F].kind == DayFieldKind::count) return static_cast<int16_t>(slot[at] | (slot[at + 1] << 8));
    else return slot[at] + 256 * slot[at + 1] + 65536 * slot[at + 2];
}

// The screen's load once the history is open: slots days up to end_date, from the
// blocks block_of gives.  The prices are kept as hundredths during the walk and then
// divided in one pass, each as decode_day divides it.
template <typename Blocks>
void load_screen_days(Workspace& ws, const HolidayTable& holidays, int slots, int16_t first, int16_t end_date,
                      float chart_unit, Blocks block_of) {
    std::array<std::array<int32_t, history_slots>, history_day_prices> hundredths;
    int first_market = slots;  // the walk fills the slots from the newest down
    const auto store = [&](int k, int16_t day, const uint8_t* bytes) {
        const auto i = static_cast<size_t>(k);
        ws.day_date[i] = day;
        each_field([&](auto f) {
            const int32_t value = bytes == nullptr ? 0 : raw_field<f()>(bytes);
            if constexpr (day_fields[f()].kind == DayFieldKind::price) hundredths[rank_of_field(f())][i] = value;
            else if constexpr (day_fields[f()].kind == DayFieldKind::count) series_of<f()>(ws)[i] = static_cast<int16_t>(value);
            else series_of<f()>(ws)[i] = value;
        });
        ws.total_volume[i] = ws.adv_volume[i] + ws.dec_volume[i] + ws.unch_volume[i];  // each at most 24 bits
    };
    walk_days(
        holidays, first, end_date, slots, block_of, [&](int k, int16_t day) { store(k, day, nullptr); },
        [&](int k, int16_t day, const uint8_t* bytes) {
            store(k, day, bytes);
            first_market = k;
        });
    each_field([&](auto f) {
        if constexpr (day_fields[f()].kind == DayFieldKind::price) {
            const std::array<int32_t, history_slots>& from = hundredths[rank_of_field(f())];
            HistorySeries& to = series_of<f()>(ws);
            for (int k = 0; k < slots; ++k)
                to[static_cast<size_t>(k)] = static_cast<float>(from[static_cast<size_t>(k)]) / 100.0f;
        }
    });
    std::copy_n(ws.djia_high.begin(), slots, ws.chart_high.begin());
    std::copy_n(ws.djia_low.begin(), slots, ws.chart_low.begin());
    std::copy_n(ws.djia_close.begin(), slots, ws.chart_close.begin());
    set_screen_bounds(ws, first_market, slots, chart_unit);
}

int clamp_slots(int slots) {
    assert(slots >= 1 && slots <= history_slots && "the screen loads 346 slots");
    return std::clamp(slots, 1, history_slots);
}

}  // namespace

int load_history(Workspace& ws, int slots, int16_t end_date, float chart_unit) {
    HistoryReader reader;
    const int result = load_history_open(ws, reader, slots, end_date, chart_unit);
    close_history_reader(&reader);
    return result;
}

int load_history_open(Workspace& ws, HistoryReader& reader, int slots, int16_t end_date, float chart_unit) {
    slots = clamp_slots(slots);
    if (reader.handle >= 0 && !history_reader_current(reader)) close_history_reader(&reader);
    if (reader.handle < 0 && open_history_reader(&reader) < 0) return load_no_file;
    if (const int refused = refusal_of(reader, end_date); refused != load_ok) return refused;
    forget_history_span(&reader);
    load_screen_days(ws, program_holidays(), slots, reader.first_date, end_date, chart_unit, ReaderBlocks{&reader});
    return load_ok;
}

int load_history_blocks(Workspace& ws, const HistoryBlocks& history, const HolidayTable& holidays, int slots,
                        int16_t end_date, float chart_unit) {
    slots = clamp_slots(slots);
    if (history.blocks.empty()) return load_no_file;
    if (end_date < history.first_date) return load_before_first_date;
    if (history.last_date == history.first_date) return load_no_data;
    load_screen_days(ws, holidays, slots, history.first_date, end_date, chart_unit, MemoryBlocks{history});
    return load_ok;
}

// [SECTION] A history decoded once
//
// Field f of the day record lives in column rank_of_field(f) of its kind's columns.

namespace {

// The column of field F (Days: HistoryDays, or const HistoryDays).
template <size_t F, typename Days>
auto& column(Days& days) {
    if constexpr (day_fields[F].kind == DayFieldKind::count) return days.counts[rank_of_field(F)];
    else if constexpr (day_fields[F].kind == DayFieldKind::volume) return days.volumes[rank_of_field(F)];
    else return days.prices[rank_of_field(F)];
}

void push_entry(HistoryDays& days, int16_t day, DayRecord r) {
    days.dates.push_back(day);
    each_field([&](auto f) { column<f()>(days).push_back(member<f()>(r)); });
    days.total_volume.push_back(r.adv_volume + r.dec_volume + r.unch_volume);  // each at most 24 bits
}

// The run of n entries from entry `from` of a column into a series from slot 0.
template <typename Series, typename Column>
void copy_run(Series& series, const Column& column, size_t from, int n) {
    std::copy_n(column.begin() + static_cast<std::ptrdiff_t>(from), n, series.begin());
}

}  // namespace

HistoryDays decode_history_days(const HistoryBlocks& history, const HolidayTable& holidays) {
    HistoryDays out;
    out.first_date = history.first_date;
    out.last_date = history.last_date;
    out.has_blocks = !history.blocks.empty();
    // The filler days, as the walk back from first_date meets them, oldest first.
    std::vector<int16_t> fillers;
    for (int32_t d = history.first_date; fillers.size() < static_cast<size_t>(history_slots); --d)
        if (is_trading_day(d, holidays)) fillers.push_back(clamp_day(d));
    for (auto it = fillers.rbegin(); it != fillers.rend(); ++it) push_entry(out, *it, DayRecord{});
    // Then every slot of the blocks in date order (slot 0 is the header's): the weekdays
    // after first_date, up to the last day a date can name.
    const int32_t slots_held = static_cast<int32_t>(history.blocks.size()) * days_per_block;
    for (int32_t slot = 1; slot < slots_held; ++slot) {
        const int16_t day = history_day_of_slot(history.first_date, slot);
        if (history_slot_of(history.first_date, day) != slot) break;  // past 09/16/2069
        if (!is_trading_day(day, holidays)) continue;
        const DayRecord r = decode_day(history.blocks[static_cast<size_t>(slot / days_per_block)],
                                       static_cast<int>(slot % days_per_block) * day_record_bytes);
        if (r.djia_close > 0) push_entry(out, day, r);
    }
    return out;
}

DayRecord history_days_record(const HistoryDays& days, size_t entry) {
    DayRecord r;
    each_field([&](auto f) { member<f()>(r) = column<f()>(days)[entry]; });
    return r;
}

void keep_history_days(HistoryDays* days, size_t entries) {
    entries = std::clamp(entries, static_cast<size_t>(history_slots), days->dates.size());
    days->dates.resize(entries);
    each_field([&](auto f) { column<f()>(*days).resize(entries); });
    days->total_volume.resize(entries);
}

void append_history_day(HistoryDays* days, int16_t day, const DayRecord& record) {
    assert(days->dates.empty() || days->dates.back() < day);
    if (record.djia_close > 0) push_entry(*days, day, record);
}

int load_history_days(Workspace& ws, const HistoryDays& days, int slots, int16_t end_date, float chart_unit) {
    slots = clamp_slots(slots);
    if (!days.has_blocks) return load_no_file;
    if (end_date < days.first_date) return load_before_first_date;
    if (days.last_date == days.first_date) return load_no_data;
    // The window: the slots entries that end with the last day with data up to end_date.
    const auto data_from = days.dates.begin() + history_slots;
    const auto end = std::upper_bound(data_from, days.dates.end(), end_date);
    const auto first = static_cast<size_t>(end - days.dates.begin()) - static_cast<size_t>(slots);
    copy_run(ws.day_date, days.dates, first, slots);
    each_field([&](auto f) { copy_run(series_of<f()>(ws), column<f()>(days), first, slots); });
    copy_run(ws.total_volume, days.total_volume, first, slots);
    std::copy_n(ws.djia_high.begin(), slots, ws.chart_high.begin());
    std::copy_n(ws.djia_low.begin(), slots, ws.chart_low.begin());
    std::copy_n(ws.djia_close.begin(), slots, ws.chart_close.begin());
    const auto first_market = static_cast<int>(std::max<size_t>(first, history_slots) - first);
    set_screen_bounds(ws, first_market, slots, chart_unit);
    return load_ok;
}

int load_print_history(Workspace& ws, int16_t end_date) {
    HistoryReader reader;
    if (open_history_reader(&reader) < 0) return load_no_file;
    if (const int refused = refusal_of(reader, end_date); refused != load_ok) {
        close_history_reader(&reader);
        return refused;
    }

    float low = low_tracker_start, high = 0;
    bool low_seen = false;
    int32_t volume_peak = 0;

    const auto filler = [&ws](int k, int16_t day) { store_print_slot<true>(ws, static_cast<size_t>(k), day, DayRecord{}); };
    const auto market = [&](int k, int16_t day, const uint8_t* bytes) {
        const auto i = static_cast<size_t>(k);
        store_print_slot<false>(ws, i, day, decode_day(std::span<const uint8_t>(bytes, day_record_bytes), 0));
        if (k < first_printed_tracker_slot) return;
        if (ws.chart_low[i] > 0 && ws.chart_low[i] < low) {
            low = ws.chart_low[i];
            low_seen = true;
        }
        volume_peak = std::max(volume_peak, ws.total_volume[i]);
        high = std::max(high, ws.chart_high[i]);
    };
    walk_days(program_holidays(), reader.first_date, end_date, print_slots, ReaderBlocks{&reader}, filler, market);
    close_history_reader(&reader);

    // The printout keeps its multiples of 5 as 16-bit quotients.
    float floor_value = low_seen ? 5.0f * static_cast<float>(truncate_i16(static_cast<double>(low) / 5.0)) : 0.0f;
    float ceiling_value = 5.0f * static_cast<float>(truncate_i16((static_cast<double>(high) + 4.99) / 5.0));
    if (!(ceiling_value > floor_value)) ceiling_value = floor_value + 5.0f;
    ws.chart_floor = floor_value;
    ws.chart_ceiling = ceiling_value;
    ws.chart_scale = (ceiling_value - floor_value) / 10.0f;
    ws.volume_peak = volume_peak;
    return load_ok;
}
