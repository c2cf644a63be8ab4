/*
 * Rates the next trading day before it happens, over a grid of possible days. run_tomorrow takes
 * the end date's record, derives one day for each pair of breadth level and index move, and lets
 * workers rate each as if it followed the history. Days and cells share one order, level by level
 * and move by move within a level, and the workers share only a counter that hands out places in
 * it. The rules and sentences are read off the finished cells, so they come after the workers; the
 * table and JSON writers only print the grid. The moves must be sorted and include 0, which
 * parse_moves ensures for a list it accepts.
 */
#include "tools/kel/kel_tomorrow.h"

#include "common/files/calendar.h"
#include "common/files/history_file.h"
#include "timing/engine/rating.h"
#include "timing/history_loader.h"
#include "tools/kel/kel_analyse.h"
#include "tools/kel/kel_dates.h"
#include "tools/kel/kel_history.h"
#include "tools/kel/kel_workers.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <thread>

namespace {

// Places of the fields in a StoredDay, as in the record's slot.
constexpr size_t advances_field = 0, declines_field = 1;
constexpr size_t adv_volume_field = 5, dec_volume_field = 6;
constexpr size_t djia_close_field = 10;
constexpr size_t first_price_field = 8;  // djia_high; then low, close, and the same for NYSE and S&P
constexpr int index_count = 3;

constexpr int shown_signal = 90;              // a rating of 90 or more is a signal

// The loops below use a field's place in day_fields as its place in a StoredDay, so the array must
// have as many places as the record has fields.
static_assert(std::tuple_size_v<StoredDay> == day_field_count, "a stored day holds every field of the record");
// The sentences and rules call the row at this level the median, in words that do not follow the
// table of percentiles.
static_assert(tomorrow_percentiles[tomorrow_median_level] == 50, "the median level is the 50th percentile");

// floor(a / b) for b > 0.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// a / b rounded half away from zero, for b > 0.
int64_t rounded_div(int64_t a, int64_t b) { return a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b)); }

// The slot of a day: block number (from 1) and the offset of its first byte; block 0
// for a day without a slot.
void slot_place(int16_t first_date, int16_t day, int* block_number, int* offset) {
    // Slot 0 counts as no slot, so slot 1 lies one record length into block 1. Slot days_per_block
    // is the first of block 2, at offset 0.
    const int32_t slot = history_slot_of(first_date, day);
    *block_number = slot < 1 ? 0 : slot / days_per_block + 1;
    *offset = slot < 1 ? 0 : slot % days_per_block * day_record_bytes;
}

// These codes do not follow the order of the price fields, where the DJIA comes first, so an index
// code must not be used to pick a price field.
const char* index_title(int index) {
    switch (index) {
        case 0: return "NYSE Composite";
        case 1: return "S&P 500";
        default: return "DJIA";
    }
}

// Zero gets no sign; to_string supplies the minus itself.
std::string signed_number(int n) { return (n > 0 ? "+" : "") + std::to_string(n); }

std::string percentile_label(int p) { return std::to_string(p) + "th"; }

bool fires(const TomorrowCell& c, int16_t message) {
    return std::find(c.fired.begin(), c.fired.end(), message) != c.fired.end();
}

// The column of the unchanged close. Without a 0 among the moves the search would end at
// moves.size(), one past the last column, and the callers would read outside the grid.
int centre_move(const TomorrowGrid& g) {
    return static_cast<int>(std::find(g.moves.begin(), g.moves.end(), 0) - g.moves.begin());
}

// The places along the median row that come first by the nearness rule of nearest_change:
// the fewest steps from the unchanged close, the larger move on a tie.
std::vector<int> moves_by_nearness(const TomorrowGrid& g) {
    // With moves of -1%, 0% and +1% the centre is 1 and the order comes out as 1, 2, 0: the
    // unchanged close, then the rise, then the fall. A larger place means a larger move because
    // the moves are sorted.
    const int centre = centre_move(g);
    std::vector<int> order(g.moves.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    std::stable_sort(order.begin(), order.end(), [centre](int a, int b) {
        const int da = std::abs(a - centre), db = std::abs(b - centre);
        return da != db ? da < db : a > b;
    });
    return order;
}

// The sentence of one side (0 up, 1 down) at the median breadth.
std::string side_sentence(const TomorrowGrid& g, int side) {
    const char* name = side == 0 ? "an up" : "a down";
    // Picks the rating of the side asked for, so the search for a signal and the search for the
    // highest rating serve up and down alike.
    const auto rating = [side](const TomorrowCell& c) { return side == 0 ? c.up : c.down; };
    const std::string where = "at the median breadth (net advances " +
                              signed_number(g.net_advances[tomorrow_median_level]) + ")";
    // The smallest moves by size: one, or a fall and a rise of the same size.
    int smallest = -1;
    std::vector<int> found;
    for (size_t k = 0; k < g.moves.size(); ++k) {
        if (rating(g.cell(tomorrow_median_level, static_cast<int>(k))) < shown_signal) continue;
        const int size = std::abs(g.moves[k]);
        // A smaller move discards what was found so far, and an equal one joins it. If -2%, -1%
        // and +1% reach the signal, -2% is taken first, -1% replaces it and +1% is added, so the
        // sentence names -1% or +1%.
        if (smallest < 0 || size < smallest) {
            smallest = size;
            found.clear();
        }
        if (size == smallest) found.push_back(static_cast<int>(k));
    }
    const auto ratings = [&g](int k) {
        const TomorrowCell& c = g.cell(tomorrow_median_level, k);
        return "(up " + std::to_string(c.up) + ", down " + std::to_string(c.down) + ")";
    };
    if (!found.empty()) {
        std::string s = "The smallest move " + where + " that gives " + name + " rating of 90 or more is ";
        for (size_t n = 0; n < found.size(); ++n) {
            if (n > 0) s += " or ";
            s += move_label(g.moves[static_cast<size_t>(found[n])]) + " " + ratings(found[n]);
        }
        return s + ".";
    }
    // No move reaches the signal, so the highest rating is named instead. The walk goes outward
    // from the unchanged close and only a strictly higher rating replaces the best, so among equal
    // ratings the move nearest to 0 stays.
    int best = -1;
    for (const int k : moves_by_nearness(g))
        if (best < 0 || rating(g.cell(tomorrow_median_level, k)) > rating(g.cell(tomorrow_median_level, best))) best = k;
    // A grid with a single move is worded without a range; otherwise the sorted list gives its
    // ends as the smallest and the largest move.
    const std::string moves = g.moves.size() == 1 ? "of " + move_label(g.moves.front())
                                                  : "from " + move_label(g.moves.front()) + " to " +
                                                        move_label(g.moves.back());
    return "No move " + moves + " " + where +
           " gives " + name + " rating of 90 or more; the highest is " +
           std::to_string(rating(g.cell(tomorrow_median_level, best))) + ", at " +
           move_label(g.moves[static_cast<size_t>(best)]) + ".";
}

// The messages that fire in some cells but not all, with where each changes.
std::vector<TomorrowRule> changing_rules(const TomorrowGrid& g) {
    // The map sorts by message number, which gives the rules their order in both outputs. Its
    // counts are compared with the number of cells, which relies on a cell listing a message once.
    std::map<int16_t, size_t> cells_fired;
    for (const TomorrowCell& c : g.cells)
        for (const int16_t m : c.fired)
            if (m != no_rule_message) ++cells_fired[m];
    const int levels = static_cast<int>(tomorrow_percentiles.size());
    const int moves = static_cast<int>(g.moves.size());
    std::vector<TomorrowRule> rules;
    for (const auto& [message, count] : cells_fired) {
        // A message that fires in every cell tells nothing about where it changes; one that fires
        // nowhere never entered the map.
        if (count == g.cells.size()) continue;
        // Only the median row and the unchanged column are examined. A message may vary elsewhere
        // in the grid and yet be constant along one or both of these lines, and then that line has
        // no change to report.
        std::vector<bool> row, column;
        for (int k = 0; k < moves; ++k) row.push_back(fires(g.cell(tomorrow_median_level, k), message));
        for (int l = 0; l < levels; ++l) column.push_back(fires(g.cell(l, centre_move(g)), message));
        rules.push_back({message, nearest_change(row, centre_move(g)), nearest_change(column, tomorrow_median_level)});
    }
    return rules;
}

// The record a cell's day reads as from the history, its prices to the hundredth.
DayRecord cell_record(const StoredDay& day) {
    // The day goes through the stored form and back, so that it is decoded by the same routine as
    // a record of the history. The block is zeroed first and holds this one day at offset 0.
    Block block{};
    put_stored_day(block, 0, day);
    return decode_day(block, 0);
}

// One worker: rates cells taken one at a time from next, each in the worker's own copy
// of the days up to the end date with the cell's day after them, in tomorrow's place.
void tomorrow_worker(const HistoryDays& up_to_end, const std::vector<StoredDay>* days,
                     TomorrowGrid* grid, std::atomic<size_t>* next) {
    // Each worker alters a copy of its own; the days in up_to_end are only read, so the workers
    // need no lock for them.
    HistoryDays history = up_to_end;
    // Tomorrow may lie past the last date the history covers, so the copy's range is stretched to
    // include it.
    history.last_date = std::max(history.last_date, grid->date);
    // One workspace per worker serves all its cells in turn; a shared one would let the threads
    // overwrite each other's window.
    auto ws = std::make_unique<Workspace>();
    for (;;) {
        // fetch_add gives each number to one worker only, so no two threads write the same cell. A
        // worker that draws a number past the end has nothing left to do and leaves.
        const size_t n = next->fetch_add(1);
        if (n >= days->size()) return;
        // Cuts off the day of the cell before, if there was one. Without this the second cell
        // would be rated with the first cell's day still in its history.
        keep_history_days(&history, up_to_end.dates.size());
        append_history_day(&history, grid->date, cell_record((*days)[n]));
        TomorrowCell& cell = grid->cells[n];
        // The history has data up to the end date, before tomorrow: the load cannot be refused.
        if (load_history_days(*ws, history, history_slots, grid->date, analysis_chart_unit) != load_ok) continue;
        DayRating rating;
        rate_window_end(*ws, &rating);
        cell.up = shown_percent(rating.up);
        cell.down = shown_percent(rating.down);
        // Zero entries in the rating's list stand for no message and are dropped, so the counts in
        // changing_rules do not see them.
        for (const int16_t message : rating.fired)
            if (message != 0) cell.fired.push_back(message);
    }
}

// Flushing comes first because a buffered write may fail only then. The stream's error flag also
// keeps earlier failures, which is why the writers below need not check each fprintf.
bool written(std::FILE* out) { return std::fflush(out) == 0 && !std::ferror(out); }

}  // namespace

// Gives a day of zeros when the date has no slot or its block lies beyond those present. The
// callers rely on that: a DJIA close of 0 reads as a day without data.
StoredDay stored_day(std::span<const Block> blocks, int16_t first_date, int16_t day) {
    StoredDay d{};
    int block_number = 0, offset = 0;
    slot_place(first_date, day, &block_number, &offset);
    if (block_number == 0 || static_cast<size_t>(block_number) > blocks.size()) return d;
    // Block numbers count from 1, the span from 0.
    const Block& b = blocks[static_cast<size_t>(block_number - 1)];
    for (size_t f = 0; f < day_fields.size(); ++f) {
        const int at = offset + day_fields[f].offset;
        // A price is its hundredths as a count24.
        d[f] = day_fields[f].kind == DayFieldKind::count ? get_word(b, at) : get_count24(b, at);
    }
    return d;
}

// A count is narrowed to 16 bits here and no range is checked, so the day must have passed
// stored_day_problem first, as run_tomorrow sees to.
void put_stored_day(Block& block, int offset, const StoredDay& day) {
    for (size_t f = 0; f < day_fields.size(); ++f) {
        const int at = offset + day_fields[f].offset;
        if (day_fields[f].kind == DayFieldKind::count) put_word(block, at, static_cast<int16_t>(day[f]));
        else put_count24(block, at, day[f]);
    }
}

// The result is a place from 0 in a sorted list. For the 50th percentile of 346 values it is (50 x
// 345 + 50) / 100 = 173; the 100th gives 345, the last place, and percentile 0 gives 0. The
// product is taken in 64 bits.
int percentile_position(int percentile, int values) {
    // floor(p / 100 x (n - 1) + 0.5) in whole numbers: floor((p (n - 1) + 50) / 100).
    return static_cast<int>(floor_div(static_cast<int64_t>(percentile) * (values - 1) + 50, 100));
}

// Starts from a copy of the end date's record, so every field not assigned below keeps that day's
// figure. Nothing here keeps the results within the limits of a record; stored_day_problem tests
// that afterwards.
StoredDay cell_day(const StoredDay& end, int net_advances, int move) {
    StoredDay d = end;
    const int64_t s = static_cast<int64_t>(end[advances_field]) + end[declines_field];
    const int64_t t = static_cast<int64_t>(end[adv_volume_field]) + end[dec_volume_field];
    // Advances and declines keep their sum s, so a - (s - a) = net gives a = (s + net) / 2. With s
    // = 3001 and net = 400 that is 1700 advances and 1301 declines, a net of 399, since an odd sum
    // cannot give an even net. A net beyond the sum is held at 0 or s.
    const int64_t a = std::max<int64_t>(0, std::min(floor_div(s + net_advances, 2), s));
    d[advances_field] = static_cast<int32_t>(a);
    d[declines_field] = static_cast<int32_t>(s - a);
    // The volume of both sides keeps its total t and is split in the proportion of the advances:
    // with t = 900, a = 1700 and s = 3001 the advancing part is 509.8, rounded to 510, and the
    // rest is 390. Without advances or declines there is no proportion to divide by, so the total
    // is halved.
    const int64_t adv_volume = s == 0 ? rounded_div(t, 2) : rounded_div(t * a, s);
    d[adv_volume_field] = static_cast<int32_t>(adv_volume);
    d[dec_volume_field] = static_cast<int32_t>(t - adv_volume);
    for (int index = 0; index < index_count; ++index) {
        // Each index takes three fields in a row: high, low and close.
        const size_t at = first_price_field + 3 * static_cast<size_t>(index);
        const int64_t h = end[at], l = end[at + 1], c = end[at + 2];
        // c' = c (1 + m / 100) with m in hundredths of a percent: c (10000 + m) / 10000.
        const int64_t moved = rounded_div(c * (10000 + move), 10000);
        // The new range spans the old and the new close, widened by the end date's own distances
        // from close to high and from low to close. With high 201000, low 198500, close 200000 and
        // a move of +1%, the close becomes 202000, the high 202000 + 1000 = 203000 and the low
        // 200000 - 1500 = 198500.
        d[at] = static_cast<int32_t>(std::max(c, moved) + (h - c));
        d[at + 1] = static_cast<int32_t>(std::min(c, moved) - (c - l));
        d[at + 2] = static_cast<int32_t>(moved);
    }
    return d;
}

// Reports the first field that does not fit, in the order of the record, or an empty text when all
// fit.
std::string stored_day_problem(const StoredDay& day) {
    for (size_t f = 0; f < day_fields.size(); ++f) {
        const DayField& field = day_fields[f];
        const int32_t most = field.kind == DayFieldKind::count    ? day_count_max
                             : field.kind == DayFieldKind::volume ? day_volume_max
                                                                  : day_hundredths_max;
        // Below zero is possible for a low: with a close of 100 and a low of 40, a move of -50%
        // gives 50 - 60 = -10.
        if (day[f] >= 0 && day[f] <= most) continue;
        if (field.kind == DayFieldKind::price) {
            char text[64];
            std::snprintf(text, sizeof text, "%s %.2f (a price is 0.00 to 167772.15)", field.name, day[f] / 100.0);
            return text;
        }
        return std::string(field.name) + " " + std::to_string(day[f]) + " (" + field.name + " are 0 to " +
               std::to_string(most) + ")";
    }
    return "";
}

// Counts in 32 bits so that the search can step past the last 16-bit date. A result above that
// limit means that no trading day was found, and the caller has to test for it before narrowing.
int32_t trading_day_after(int16_t day, const HolidayTable& holidays) {
    int32_t d = day;
    for (++d; d <= std::numeric_limits<int16_t>::max(); ++d)
        if (is_trading_day(d, holidays)) return d;
    return d;
}

// Finds the neighbouring places where the line changes between fired and not fired, as close to
// centre as possible. A line without a change, or with fewer than two places, gives no pair.
std::optional<std::pair<int, int>> nearest_change(const std::vector<bool>& line, int centre) {
    std::optional<std::pair<int, int>> best;
    int best_steps = 0;
    for (int k = 0; k + 1 < static_cast<int>(line.size()); ++k) {
        if (line[static_cast<size_t>(k)] == line[static_cast<size_t>(k) + 1]) continue;
        // Steps run from centre to the nearer place of the pair. With values 0 0 1 1 1 0 and
        // centre 3, the pair (1, 2) is 1 step away and so is (4, 5); the tie goes to the later
        // one, (4, 5).
        const int steps = k + 1 <= centre ? centre - (k + 1) : k - centre;
        // Later pairs lie on the side of the larger values: an equal count of steps wins.
        if (!best || steps <= best_steps) {
            best = std::pair{k, k + 1};
            best_steps = steps;
        }
    }
    return best;
}

// Moves are whole hundredths of a percent. The sign is taken apart from the size because -50 / 100
// is 0 and would lose it: -50 gives "-0.5", 125 gives "1.25" and 5 gives "0.05".
std::string move_number(int move) {
    const int size = std::abs(move);
    std::string s = (move < 0 ? "-" : "") + std::to_string(size / 100);
    if (size % 100 != 0) {
        char decimals[4];
        std::snprintf(decimals, sizeof decimals, "%02d", size % 100);
        s += ".";
        // A last decimal of zero is dropped, so 150 reads "1.5"; whole percentages never get here.
        s += decimals[1] == '0' ? std::string(1, decimals[0]) : std::string(decimals);
    }
    return s;
}

// The plus sign is added here and not in move_number, because the JSON output prints move_number
// bare and a JSON number may not begin with a plus.
std::string move_label(int move) { return (move > 0 ? "+" : "") + move_number(move) + "%"; }

// The caller's list is replaced only when the whole text is accepted; on false, why holds the
// reason and moves is unchanged.
bool parse_moves(const std::string& text, std::vector<int>* moves, std::string* why) {
    std::vector<int> list;
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        // An empty text, two commas in a row or a comma at the end gives an empty item, which has
        // no digits and is refused like any other bad one.
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // [+|-]digits[.d[d]]
        size_t k = item.empty() || (item[0] != '+' && item[0] != '-') ? 0 : 1;
        const size_t digits_from = k;
        // Reading stops once the number passes 1000, so a long run of digits cannot overflow.
        // "12345678" stops at 1234 with digits left over, and the test that the whole item was
        // used then refuses it.
        long whole = 0;
        while (k < item.size() && item[k] >= '0' && item[k] <= '9' && whole <= 1000) whole = whole * 10 + (item[k++] - '0');
        bool ok = k > digits_from;
        int hundredths = 0;
        if (ok && k < item.size() && item[k] == '.') {
            const size_t decimals_from = ++k;
            // The weight goes 10, 1, 0: "1.5" adds 50 and "1.25" adds 20 and 5. A third decimal
            // stays unread and fails the test for the item's end.
            for (int weight = 10; k < item.size() && item[k] >= '0' && item[k] <= '9' && weight > 0; weight /= 10)
                hundredths += (item[k++] - '0') * weight;
            ok = k > decimals_from;
        }
        ok = ok && k == item.size();
        // The sign applies to whole and hundredths together, so "-0.5" is -50. "-0" becomes plain
        // 0 and counts as the unchanged close.
        const long value = (item.starts_with("-") ? -1 : 1) * (whole * 100 + hundredths);
        if (!ok || value < -tomorrow_move_limit || value > tomorrow_move_limit) {
            *why = "'" + item + "' is not a move in percent from -50 to +50 with at most two decimals";
            return false;
        }
        // Values are compared, not spellings: "1", "+1" and "1.0" are the same move.
        if (std::find(list.begin(), list.end(), static_cast<int>(value)) != list.end()) {
            *why = "names " + move_label(static_cast<int>(value)) + " twice";
            return false;
        }
        list.push_back(static_cast<int>(value));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    if (list.size() > static_cast<size_t>(tomorrow_moves_max)) {
        *why = "names more than " + std::to_string(tomorrow_moves_max) + " moves";
        return false;
    }
    if (std::find(list.begin(), list.end(), 0) == list.end()) {
        *why = "must include 0, the unchanged close at which the breadth levels are compared";
        return false;
    }
    // Later steps read place as size: the tie rules prefer the higher place as the larger move,
    // and the sentences take the first and last as the ends of the range.
    std::sort(list.begin(), list.end());
    *moves = list;
    return true;
}

// On false, error says why and the grid may be partly filled, so it should not be used.
bool run_tomorrow(const TomorrowOptions& options, TomorrowGrid* grid, std::string* error) {
    *grid = TomorrowGrid{};
    AnalysisOptions analysis;
    analysis.data_folder = options.data_folder;
    analysis.sysparms = options.sysparms;
    analysis.index = options.index;
    AnalysisInputs in;
    HistoryImageFile image;  // the cells' days live only in the workers' copies
    if (!open_rated_history(analysis, &in, &image, error)) return false;
    const HolidayTable& holidays = in.parameters.holidays;
    // The DJIA close decides whether a day has data, whichever index is charted. The first date
    // itself is never accepted, which also ends the walk back below.
    const auto has_data = [&image, &holidays](int32_t d) {
        const auto day = static_cast<int16_t>(d);
        return d > image.first_date && is_trading_day(d, holidays) && stored_day(image.blocks, image.first_date, day)[djia_close_field] > 0;
    };
    // Gives 0 when no day qualifies, so 0 cannot stand for a date; an end date of 0 in the options
    // likewise means the last day with data.
    const auto last_with_data = [&](int32_t from) {
        for (int32_t d = from; d > image.first_date; --d)
            if (has_data(d)) return d;
        return int32_t{0};
    };
    int32_t end = options.end_date;
    if (end == 0) {
        end = last_with_data(image.last_date);
        if (end == 0) {
            *error = "the history holds no data";
            return false;
        }
    } else if (!has_data(end)) {
        // A date the user named is never replaced in silence: the run is refused and the last
        // usable day before it is offered.
        const int32_t before = last_with_data(end - 1);
        *error = us_date(static_cast<int16_t>(end)) + " is no trading day with data" +
                 (before == 0 ? std::string(", and none comes before it")
                              : " (the last one before it is " + us_date(static_cast<int16_t>(before)) + ")");
        return false;
    }
    const int32_t tomorrow = trading_day_after(static_cast<int16_t>(end), holidays);
    // Dates are 16-bit numbers, so this test has to come before tomorrow is narrowed below.
    if (tomorrow > std::numeric_limits<int16_t>::max()) {
        *error = "no trading day follows " + us_date(static_cast<int16_t>(end)) + ": dates end at 09/16/2069";
        return false;
    }
    grid->end_date = static_cast<int16_t>(end);
    grid->date = static_cast<int16_t>(tomorrow);
    grid->index = options.index;
    grid->moves = options.moves;

    // Decoded once, up to the end date: every cell's window is a view onto these days
    // with the cell's day after them.
    HistoryDays up_to_end =
        decode_history_days(HistoryBlocks{image.first_date, image.last_date, image.blocks}, holidays);
    // Drops the days after the end date, so a grid for an earlier date does not see what followed.
    // The search skips the first history_slots entries, but the count is measured from begin(), so
    // those entries are kept as well.
    keep_history_days(&up_to_end, static_cast<size_t>(std::upper_bound(up_to_end.dates.begin() + history_slots,
                                                                        up_to_end.dates.end(), grid->end_date) -
                                                       up_to_end.dates.begin()));

    // The breadth levels, from the end date's own window.
    auto ws = std::make_unique<Workspace>();
    if (load_history_days(*ws, up_to_end, history_slots, grid->end_date, analysis_chart_unit) != load_ok) {
        *error = "the history holds no data";
        return false;
    }
    std::vector<int> nets;
    // Slots without a DJIA close hold no trading day and would add false zeros to the net
    // advances. The end date was checked to have a close, so the list is not empty when the
    // percentiles are looked up.
    for (size_t i = 0; i < static_cast<size_t>(history_slots); ++i)
        if (ws->djia_close[i] > 0) nets.push_back(ws->advances[i] - ws->declines[i]);
    std::sort(nets.begin(), nets.end());
    for (size_t l = 0; l < tomorrow_percentiles.size(); ++l)
        grid->net_advances[l] = nets[static_cast<size_t>(percentile_position(tomorrow_percentiles[l], static_cast<int>(nets.size())))];

    // Every cell's day, checked before any is rated.
    const StoredDay end_day = stored_day(image.blocks, image.first_date, grid->end_date);
    // Filled level by level with the moves inside, the same order in which the workers fill the
    // cells and the cells are read by level and move.
    std::vector<StoredDay> days;
    for (size_t l = 0; l < tomorrow_percentiles.size(); ++l) {
        for (const int move : grid->moves) {
            days.push_back(cell_day(end_day, grid->net_advances[l], move));
            // The workers later store each day without a range check, so one that does not fit a
            // record has to stop the run here.
            const std::string problem = stored_day_problem(days.back());
            if (!problem.empty()) {
                *error = "the day for a move of " + move_label(move) + " at the " +
                         percentile_label(tomorrow_percentiles[l]) + " percentile would hold " + problem +
                         ", which a history cannot; the figures of " + us_date(grid->end_date) +
                         " do not fit together";
                return false;
            }
        }
    }

    // The cells get their final number before any thread starts, since each worker writes into its
    // place by index and growing the vector would move them.
    grid->cells.resize(days.size());
    std::atomic<size_t> next{0};
    // At least one worker, and no more than there are cells, since further ones would find nothing
    // to rate.
    const int jobs = std::clamp(options.jobs, 1, static_cast<int>(days.size()));
    // The references captured here are to local variables, and the next lines read the cells, so
    // all workers must have ended when this returns.
    run_workers(jobs, [&] { tomorrow_worker(up_to_end, &days, grid, &next); });

    grid->rules = changing_rules(*grid);
    grid->sentences = {side_sentence(*grid, 0), side_sentence(*grid, 1)};
    return true;
}

bool write_tomorrow_table(const TomorrowGrid& g, std::FILE* out) {
    std::fprintf(out, "Tomorrow, %s, the trading day after %s (%s charted)\n", us_date(g.date).c_str(),
                 us_date(g.end_date).c_str(), index_title(g.index));
    std::fprintf(out,
                 "Up/down ratings in percent by the move of the three index closes (columns) and the\n"
                 "net advances at percentiles of the 346 days up to %s (rows); * marks a\n"
                 "rating of 90 or more.\n\n",
                 us_date(g.end_date).c_str());
    // The place kept for the mark leaves a blank at the end of an unmarked last column, which is
    // cut from each line.
    const auto trimmed = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    // A column: a blank, the pair right-aligned, then the mark; at least "100/0" wide.
    const auto pair_of = [](const TomorrowCell& c) { return std::to_string(c.up) + "/" + std::to_string(c.down); };
    int width = 5;
    for (const int move : g.moves) width = std::max(width, static_cast<int>(move_label(move).size()));
    for (const TomorrowCell& c : g.cells) width = std::max(width, static_cast<int>(pair_of(c).size()));
    char text[64];
    // The heading takes 14 characters, as do the percentile in 5, the net advances in 8 and the
    // blank after them in the rows; a change to one needs the other.
    std::string line = "  pct     net ";
    for (const int move : g.moves) {
        // The blank after the label stands where the rows have their mark, so headings and pairs
        // end in the same column.
        std::snprintf(text, sizeof text, " %*s ", width, move_label(move).c_str());
        line += text;
    }
    std::fprintf(out, "%s\n", trimmed(line).c_str());
    for (int l = 0; l < static_cast<int>(tomorrow_percentiles.size()); ++l) {
        std::snprintf(text, sizeof text, "%5s%8s ", percentile_label(tomorrow_percentiles[static_cast<size_t>(l)]).c_str(),
                      signed_number(g.net_advances[static_cast<size_t>(l)]).c_str());
        line = text;
        for (int m = 0; m < static_cast<int>(g.moves.size()); ++m) {
            const TomorrowCell& c = g.cell(l, m);
            std::snprintf(text, sizeof text, " %*s%c", width, pair_of(c).c_str(),
                          c.up >= shown_signal || c.down >= shown_signal ? '*' : ' ');
            line += text;
        }
        std::fprintf(out, "%s\n", trimmed(line).c_str());
    }

    std::fputs("\n", out);
    if (g.rules.empty()) {
        std::fputs("No rule fires in some cells but not in all.\n", out);
    } else {
        std::fputs("Rules that fire in some cells but not in all (explanation messages), and the cells\n"
                   "on either side of where each starts or stops firing:\n",
                   out);
        // A rule's places along the moves are read in the median row, and its places along the
        // levels in this column.
        const int centre = centre_move(g);
        for (const TomorrowRule& r : g.rules) {
            const auto state = [&r](const TomorrowCell& c) { return fires(c, r.message) ? "fired" : "not fired"; };
            // Without a change along the line all its cells agree, so the cell at the median and
            // the unchanged close tells whether the rule fired in all of them or in none.
            std::string by_move = "fired in no cell";
            if (r.by_move) {
                const auto [a, b] = *r.by_move;
                by_move = "between " + move_label(g.moves[static_cast<size_t>(a)]) + " (" +
                          state(g.cell(tomorrow_median_level, a)) + ") and " +
                          move_label(g.moves[static_cast<size_t>(b)]) + " (" + state(g.cell(tomorrow_median_level, b)) +
                          ")";
            } else if (fires(g.cell(tomorrow_median_level, centre), r.message)) {
                by_move = "fired in every cell";
            }
            std::string by_breadth = "fired in no cell";
            if (r.by_breadth) {
                const auto [a, b] = *r.by_breadth;
                by_breadth = "between the " + percentile_label(tomorrow_percentiles[static_cast<size_t>(a)]) + " (" +
                             state(g.cell(a, centre)) + ") and the " +
                             percentile_label(tomorrow_percentiles[static_cast<size_t>(b)]) + " (" +
                             state(g.cell(b, centre)) + ")";
            } else if (fires(g.cell(tomorrow_median_level, centre), r.message)) {
                by_breadth = "fired in every cell";
            }
            std::fprintf(out, "  %3d  by move, at the median breadth:     %s\n", r.message, by_move.c_str());
            std::fprintf(out, "       by breadth, at an unchanged close: %s\n", by_breadth.c_str());
        }
    }
    std::fprintf(out, "\n%s\n%s\n", g.sentences[0].c_str(), g.sentences[1].c_str());
    return written(out);
}

bool write_tomorrow_json(const TomorrowGrid& g, std::FILE* out) {
    std::fprintf(out, "{\"date\": \"%s\", \"moves\": [", iso_date(g.date).c_str());
    // Moves are written in percent, not in the stored hundredths: 150 becomes 1.5.
    for (size_t m = 0; m < g.moves.size(); ++m) std::fprintf(out, "%s%s", m == 0 ? "" : ", ", move_number(g.moves[m]).c_str());
    std::fputs("],\n\"breadth\": [", out);
    for (size_t l = 0; l < tomorrow_percentiles.size(); ++l)
        std::fprintf(out, "%s{\"percentile\": %d, \"net_advances\": %d}", l == 0 ? "" : ", ", tomorrow_percentiles[l],
                     g.net_advances[l]);
    std::fputs("],\n\"cells\": [", out);
    for (int l = 0; l < static_cast<int>(tomorrow_percentiles.size()); ++l) {
        for (int m = 0; m < static_cast<int>(g.moves.size()); ++m) {
            const TomorrowCell& c = g.cell(l, m);
            // The first cell alone has no comma before it, which takes both counters at 0; testing
            // only the move would drop the comma at the start of each level.
            std::fprintf(out, "%s{\"move\": %s, \"percentile\": %d, \"up\": %d, \"down\": %d, \"fired\": [",
                         l == 0 && m == 0 ? "\n  " : ",\n  ", move_number(g.moves[static_cast<size_t>(m)]).c_str(),
                         tomorrow_percentiles[static_cast<size_t>(l)], c.up, c.down);
            for (size_t f = 0; f < c.fired.size(); ++f) std::fprintf(out, "%s%d", f == 0 ? "" : ", ", c.fired[f]);
            std::fputs("]}", out);
        }
    }
    std::fputs("],\n\"rules\": [", out);
    for (size_t n = 0; n < g.rules.size(); ++n) {
        const TomorrowRule& r = g.rules[n];
        std::fprintf(out, "%s{\"message\": %d, \"by_move\": ", n == 0 ? "\n  " : ",\n  ", r.message);
        // The pair is given as the two moves themselves rather than their places in the list, and
        // null says that the median row has no change. The breadth pair below gives percentiles in
        // the same way.
        if (r.by_move)
            std::fprintf(out, "[%s, %s]", move_number(g.moves[static_cast<size_t>(r.by_move->first)]).c_str(),
                         move_number(g.moves[static_cast<size_t>(r.by_move->second)]).c_str());
        else
            std::fputs("null", out);
        std::fputs(", \"by_breadth\": ", out);
        if (r.by_breadth)
            std::fprintf(out, "[%d, %d]", tomorrow_percentiles[static_cast<size_t>(r.by_breadth->first)],
                         tomorrow_percentiles[static_cast<size_t>(r.by_breadth->second)]);
        else
            std::fputs("null", out);
        std::fputs("}", out);
    }
    // The sentences are our own texts: no character in them needs escaping.
    std::fprintf(out, "],\n\"sentences\": [\"%s\", \"%s\"]}\n", g.sentences[0].c_str(), g.sentences[1].c_str());
    return written(out);
}
