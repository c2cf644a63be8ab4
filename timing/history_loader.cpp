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

int16_t clamp_day(int32_t d) {
    return static_cast<int16_t>(std::clamp<int32_t>(d, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

// Walks back from end_date, handing each slot from the newest down to 0 either a filler
// day (on_filler(k, day)) or a day with data (on_day(k, day, record)); read_one(day,
// &record) reads a day after first_date.  Weekends and the table's holidays take no slot;
// a filler day outside the 16-bit range (only those before the oldest representable day
// are) is never a holiday.
template <typename Reader, typename Filler, typename Market>
void walk_days(const HolidayTable& holidays, int16_t first_date, int16_t end_date, int slots, Reader read_one,
               Filler on_filler, Market on_day) {
    int32_t d = static_cast<int32_t>(end_date) + 1;
    int k = slots;
    while (k > 0) {
        --d;
        if (!is_trading_day(d, holidays)) continue;  // Saturday, Sunday, holiday
        if (d <= first_date) {
            on_filler(--k, clamp_day(d));
            continue;
        }
        DayRecord record;
        read_one(static_cast<int16_t>(d), &record);
        if (!(record.djia_close > 0)) continue;
        on_day(--k, static_cast<int16_t>(d), record);
    }
}

// Reads days through a reader: the period's blocks in one transfer.
struct ReaderDays {
    HistoryReader* reader;
    void operator()(int16_t day, DayRecord* record) const { *record = history_reader_day(reader, day); }
};

// Reads days from a history held in memory; a day past its blocks is a day without data.
struct MemoryDays {
    const HistoryBlocks& history;
    void operator()(int16_t day, DayRecord* record) const { *record = history_blocks_day(history, day); }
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

enum class Load { screen, print };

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

// The fields the printout's graphs draw.
constexpr std::string_view printed_fields[] = {"advances",  "declines",   "new_highs",
                                               "new_lows",  "adv_volume", "dec_volume"};

template <Load L, bool Filler, size_t F>
constexpr bool stores_field() {
    if (L == Load::screen) return true;
    for (const std::string_view name : printed_fields)
        if (name == day_fields[F].name) return true;
    return Filler && day_fields[F].kind != DayFieldKind::price;
}

template <Load L, bool Filler, size_t F>
void store_field(Workspace& ws, size_t i, const DayRecord& r) {
    if constexpr (stores_field<L, Filler, F>()) {
        constexpr DayField f = day_fields[F];
        constexpr SeriesEntry e = history_series_table[series_of_field(F)];
        if constexpr (f.kind == DayFieldKind::count) (ws.*e.history_counts)[i] = r.*f.count;
        else if constexpr (f.kind == DayFieldKind::volume) (ws.*e.history_volumes)[i] = r.*f.volume;
        else (ws.*e.history_reals)[i] = r.*f.price;
    }
}

template <Load L, bool Filler, size_t... F>
void store_fields(Workspace& ws, size_t i, const DayRecord& r, std::index_sequence<F...>) {
    (store_field<L, Filler, F>(ws, i, r), ...);
}

// Slot i: a day with data, or (Filler) a filler slot, whose record is all zeros.
template <Load L, bool Filler>
void store_slot(Workspace& ws, size_t i, int16_t day, const DayRecord& r) {
    ws.day_date[i] = day;
    store_fields<L, Filler>(ws, i, r, std::make_index_sequence<day_field_count>{});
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

// The screen's load once the history is open: slots days up to end_date through read_one.
template <typename Reader>
void load_screen_days(Workspace& ws, const HolidayTable& holidays, int slots, int16_t first, int16_t end_date,
                      float chart_unit, Reader read_one) {
    int first_market = slots;  // the walk fills the slots from the newest down
    const auto filler = [&ws](int k, int16_t day) {
        store_slot<Load::screen, true>(ws, static_cast<size_t>(k), day, DayRecord{});
    };
    const auto market = [&](int k, int16_t day, const DayRecord& r) {
        store_slot<Load::screen, false>(ws, static_cast<size_t>(k), day, r);
        first_market = k;
    };
    walk_days(holidays, first, end_date, slots, read_one, filler, market);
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
    load_screen_days(ws, program_holidays(), slots, reader.first_date, end_date, chart_unit, ReaderDays{&reader});
    return load_ok;
}

int load_history_blocks(Workspace& ws, const HistoryBlocks& history, const HolidayTable& holidays, int slots,
                        int16_t end_date, float chart_unit) {
    slots = clamp_slots(slots);
    if (history.blocks.empty()) return load_no_file;
    if (end_date < history.first_date) return load_before_first_date;
    if (history.last_date == history.first_date) return load_no_data;
    load_screen_days(ws, holidays, slots, history.first_date, end_date, chart_unit, MemoryDays{history});
    return load_ok;
}

// [SECTION] A history decoded once

HistoryDays decode_history_days(const HistoryBlocks& history, const HolidayTable& holidays) {
    HistoryDays out;
    out.first_date = history.first_date;
    out.last_date = history.last_date;
    out.has_blocks = !history.blocks.empty();
    // The filler days, as the walk back from first_date meets them, then turned oldest first.
    out.dates.reserve(static_cast<size_t>(history_slots) + history.blocks.size() * days_per_block);
    for (int32_t d = history.first_date; out.dates.size() < static_cast<size_t>(history_slots); --d)
        if (is_trading_day(d, holidays)) out.dates.push_back(clamp_day(d));
    std::reverse(out.dates.begin(), out.dates.end());
    // Then every slot of the blocks in date order (slot 0 is the header's): the weekdays
    // after first_date, up to the last day a date can name.
    const int32_t slots_held = static_cast<int32_t>(history.blocks.size()) * days_per_block;
    for (int32_t slot = 1; slot < slots_held; ++slot) {
        const int16_t day = history_day_of_slot(history.first_date, slot);
        if (history_slot_of(history.first_date, day) != slot) break;  // past 09/16/2069
        if (!is_trading_day(day, holidays)) continue;
        const DayRecord r = decode_day(history.blocks[static_cast<size_t>(slot / days_per_block)],
                                       static_cast<int>(slot % days_per_block) * day_record_bytes);
        if (!(r.djia_close > 0)) continue;
        out.dates.push_back(day);
        out.records.push_back(r);
    }
    return out;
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
    const auto first_market = static_cast<int>(std::max<size_t>(first, history_slots) - first);
    for (int k = 0; k < first_market; ++k)
        store_slot<Load::screen, true>(ws, static_cast<size_t>(k), days.dates[first + static_cast<size_t>(k)],
                                       DayRecord{});
    for (int k = first_market; k < slots; ++k) {
        const size_t n = first + static_cast<size_t>(k);
        store_slot<Load::screen, false>(ws, static_cast<size_t>(k), days.dates[n], days.records[n - history_slots]);
    }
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

    const auto filler = [&ws](int k, int16_t day) {
        store_slot<Load::print, true>(ws, static_cast<size_t>(k), day, DayRecord{});
    };
    const auto market = [&](int k, int16_t day, const DayRecord& r) {
        const auto i = static_cast<size_t>(k);
        store_slot<Load::print, false>(ws, i, day, r);
        if (k < first_printed_tracker_slot) return;
        if (ws.chart_low[i] > 0 && ws.chart_low[i] < low) {
            low = ws.chart_low[i];
            low_seen = true;
        }
        volume_peak = std::max(volume_peak, ws.total_volume[i]);
        high = std::max(high, ws.chart_high[i]);
    };
    walk_days(program_holidays(), reader.first_date, end_date, print_slots, ReaderDays{&reader}, filler, market);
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
