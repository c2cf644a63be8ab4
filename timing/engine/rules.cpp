// The twenty expert rules.
//
// Reads:   djia_close, djia_high, djia_low, volume_avg (history slots i - 20 to i);
//          djia_close_pct, ema_spread, cycle_phase, ad_ema, volume_osc, breadth_osc,
//          va_pct21, va21_slope3, va21_slope5, va21_slope10, stoch21, obv, mfi14,
//          adx_fixed, di_diff, trend_state, adx_slope5, djia_ema7 (window slots j - 20
//          to j), with i = j + 180.
// Writes:  one weight slot and one fired-rules entry per rule (rule n at fired[n - 1]).
// First valid window slot: 3 (the rules look up to three days back; the 21-day tests
//          stop at slot 0).  The screen rates slots 20 to 165.
// Fixed weights: the tables below, UUDD (UU the up, DD the down percentage).
//
// A rule's setup is 0 (none), 1 (the bullish pattern) or 2 (the bearish pattern); its
// key is the day's trend state t plus 5 x (setup - 1), so keys 1 to 5 are the bullish
// setup in trend states 1 to 5 and keys 6 to 10 the bearish one.  Unless a rule says
// otherwise the bearish test runs after the bullish one and wins when both hold.
// Rules marked "message first" write their message as soon as the setup is found and
// take it back when their table has nothing for the key; the others write the message
// only together with a weight.
#include "timing/engine/rules.h"

#include <span>

#include "timing/engine/series_math.h"

namespace {

constexpr int bullish = 1;
constexpr int bearish = 2;

struct Entry {
    int8_t key;
    int16_t weight;
    int16_t message;  // 0 in the tables of message-first rules
};

// The day being rated, with the 21-day extremes of the DJIA that five rules share.
struct Day {
    const Workspace& ws;
    size_t j;  // window slot
    size_t i;  // the same day in the history series
    int trend;
    int phase;
    int direction;
    RuleLists& lists;
    bool lowest_low, highest_high, lowest_close, highest_close;
};

int key_of(const Day& d, int setup) {
    if (setup == 0 || d.trend < 1 || d.trend > 5) return 0;  // no key matches a trend state outside 1 to 5
    return d.trend + 5 * (setup - 1);
}

bool rising(const WindowSeries& x, size_t j) { return x[j - 1] < x[j]; }
bool falling(const WindowSeries& x, size_t j) { return x[j - 1] > x[j]; }
bool crosses_up(const WindowSeries& x, size_t j, float v) { return x[j - 1] < v && v < x[j]; }
bool crosses_down(const WindowSeries& x, size_t j, float v) { return x[j - 1] > v && v > x[j]; }

bool lowest21(const WindowSeries& s, size_t j) { return is_lowest(s, 21, static_cast<int>(j)); }
bool highest21(const WindowSeries& s, size_t j) { return is_highest(s, 21, static_cast<int>(j)); }

const Entry* find(std::span<const Entry> table, int key) {
    for (const Entry& e : table)
        if (e.key == key) return &e;
    return nullptr;
}

void fire(Day& d, int rule, int slot, int16_t weight, int16_t message) {
    d.lists.weights[static_cast<size_t>(slot)] = weight;
    d.lists.fired[static_cast<size_t>(rule - 1)] = message;
}

// A rule that writes its message with its weight.
void keyed(Day& d, int rule, int slot, int setup, std::span<const Entry> table) {
    if (const Entry* e = find(table, key_of(d, setup))) fire(d, rule, slot, e->weight, e->message);
}

// A message-first rule.
void message_first(Day& d, int rule, int slot, int setup, int16_t bullish_message, int16_t bearish_message,
                   std::span<const Entry> table) {
    if (setup == 0) return;
    int16_t& entry = d.lists.fired[static_cast<size_t>(rule - 1)];
    entry = setup == bullish ? bullish_message : bearish_message;
    if (const Entry* e = find(table, key_of(d, setup)))
        d.lists.weights[static_cast<size_t>(slot)] = e->weight;
    else
        entry = 0;
}

int pick(bool bull, bool bear) { return bear ? bearish : bull ? bullish : 0; }

// Rule 1: a three-day run of closes while the volume average rises.
void rule_1(Day& d) {
    const HistorySeries& c = d.ws.djia_close;
    const HistorySeries& v = d.ws.volume_avg;
    const size_t i = d.i;
    const bool volume_rising = v[i] > v[i - 1] && v[i - 1] > v[i - 2] && v[i - 2] > v[i - 3];
    const bool up = c[i] >= c[i - 1] && c[i - 1] >= c[i - 2] && c[i - 2] >= c[i - 3];
    const bool down = c[i] <= c[i - 1] && c[i - 1] <= c[i - 2] && c[i - 2] <= c[i - 3];
    static constexpr Entry table[] = {{3, 7422, 121}, {10, 1778, 122}};
    keyed(d, 1, 6, pick(up && volume_rising, down && volume_rising), table);
}

// Rule 2: the close at least 3.5 % away from its average for four days.
void rule_2(Day& d) {
    const WindowSeries& p = d.ws.djia_close_pct;
    bool above = true, below = true;
    for (size_t k = d.j - 3; k <= d.j; ++k) {
        above = above && p[k] >= 103.5f;
        below = below && p[k] <= 96.5f;
    }
    static constexpr Entry table[] = {{2, 9005, 123}, {3, 8013, 124}, {9, 1085, 125}, {10, 2669, 126}};
    keyed(d, 2, 7, pick(above, below), table);
}

// The 21-day stochastic climbing out of 20 or falling out of 80.
bool leaves_oversold(const Day& d) {
    const WindowSeries& s = d.ws.stoch21;
    return s[d.j] >= 20 && (s[d.j - 2] < 20 || s[d.j - 1] < 20);
}
bool leaves_overbought(const Day& d) {
    const WindowSeries& s = d.ws.stoch21;
    return s[d.j] <= 80 && (s[d.j - 2] > 80 || s[d.j - 1] > 80);
}

// Rule 3: the stochastic leaving 20 or 80 with the average spread turning the same way.
void rule_3(Day& d) {
    const WindowSeries& e = d.ws.ema_spread;
    static constexpr Entry table[] = {{1, 7815, 127}, {4, 8213, 128}, {5, 8312, 129},
                                      {6, 1976, 130}, {7, 2570, 131}, {10, 2867, 132}};
    keyed(d, 3, 8, pick(leaves_oversold(d) && rising(e, d.j), leaves_overbought(d) && falling(e, d.j)), table);
}

// Rule 4: the stochastic leaving 20 or 80 with the volume accumulation slope agreeing.
void rule_4(Day& d) {
    const WindowSeries& s = d.ws.va21_slope10;
    static constexpr Entry table[] = {{1, 7025, 133}, {4, 8708, 134}, {5, 7520, 134}, {6, 2372, 135}};
    keyed(d, 4, 10, pick(leaves_oversold(d) && rising(s, d.j), leaves_overbought(d) && falling(s, d.j)), table);
}

// Rule 5: the close crossing its average with the volume accumulation slope agreeing.
void rule_5(Day& d) {
    const WindowSeries& p = d.ws.djia_close_pct;
    const WindowSeries& s = d.ws.va21_slope10;
    const size_t j = d.j;
    const bool up = p[j] > 100 && p[j - 1] < 100 && rising(s, j);
    const bool down = p[j] < 100 && p[j - 1] > 100 && falling(s, j);
    static constexpr Entry table[] = {{1, 6826, 136}, {4, 7124, 137}, {6, 2272, 138}, {10, 1679, 139}};
    keyed(d, 5, 13, pick(up, down), table);
}

// A 21-day low against a positive oscillator; failing that, a 21-day high against a
// negative one.  The bullish setup is tested first and excludes the bearish one.
int extreme_against(const Day& d, const WindowSeries& oscillator) {
    if (d.lowest_low && oscillator[d.j] > 0) return bullish;
    if (d.highest_high && oscillator[d.j] < 0) return bearish;
    return 0;
}

// Rule 6 (message first): a 21-day extreme against the breadth oscillator.
void rule_6(Day& d) {
    static constexpr Entry table[] = {{1, 8510, 0}, {4, 8510, 0}, {5, 8510, 0}, {6, 590, 0}, {8, 2273, 0}};
    message_first(d, 6, 14, extreme_against(d, d.ws.breadth_osc), 140, 141, table);
}

// Rule 7: a 21-day extreme against the volume oscillator.
void rule_7(Day& d) {
    static constexpr Entry table[] = {{1, 9005, 142}, {6, 1085, 143}, {7, 2075, 144}, {8, 590, 144}};
    keyed(d, 7, 16, extreme_against(d, d.ws.volume_osc), table);
}

// Rule 8 (no trend key): the close crossing back above 96.5 % of its average.
void rule_8(Day& d) {
    const WindowSeries& p = d.ws.djia_close_pct;
    const size_t j = d.j;
    const bool recovers = p[j] > 96.5f && p[j - 1] < 96.5f && rising(d.ws.va21_slope10, j);
    if (d.direction == 0 && recovers && d.ws.adx_fixed[j] < 40) fire(d, 8, 19, 9005, 145);
    if (d.direction == -1 && recovers) fire(d, 8, 19, 7811, 146);
}

// Rule 9 (no trend key): a weak ADX with the directional difference turning.
void rule_9(Day& d) {
    if (d.direction != 0 && d.direction != -1) return;
    const size_t j = d.j;
    const float di = d.ws.di_diff[j];
    if (!(d.ws.adx_fixed[j] < 35) || di == 0) return;
    const float slope = trend_slope(5, static_cast<int>(j), d.ws.di_diff);
    const int setup = pick(di < 0 && slope > 0, di > 0 && slope < 0);
    if (setup == bullish) {
        if (d.direction == 0)
            fire(d, 9, 20, 7015, 147);
        else
            fire(d, 9, 20, 8010, 149);
    } else if (setup == bearish) {
        if (d.direction == 0)
            fire(d, 9, 20, 1570, 148);
        else
            fire(d, 9, 20, 1580, 150);
    }
}

// Rule 10 (no trend key): the ADX falling through 30 with everything weakening.
void rule_10(Day& d) {
    if (d.direction != 0) return;
    const Workspace& ws = d.ws;
    const size_t j = d.j;
    if (falling(ws.ema_spread, j) && ws.adx_fixed[j - 1] > 30 && ws.adx_fixed[j] < 30 && falling(ws.di_diff, j) &&
        falling(ws.va_pct21, j) && falling(ws.breadth_osc, j))
        fire(d, 10, 21, 1570, 151);
}

// Rule 11 (message first): a 21-day extreme against the volume accumulation.
void rule_11(Day& d) {
    const Workspace& ws = d.ws;
    const size_t j = d.j;
    int setup = 0;
    if (d.lowest_low && ws.va_pct21[j] > 0 && ws.adx_fixed[j] < 35)
        setup = bullish;
    else if (d.highest_high && ws.va_pct21[j] < 0 && ws.adx_fixed[j] < 33 &&
             trend_slope(3, static_cast<int>(j), ws.adx_fixed) > 0)
        setup = bearish;
    static constexpr Entry table[] = {{1, 6624, 0}, {5, 6624, 0}, {4, 7718, 0}, {7, 1580, 0}, {8, 1580, 0}};
    message_first(d, 11, 22, setup, 152, 153, table);
}

// Rule 12 (message first): a 21-day closing extreme the A/D average does not confirm.
void rule_12(Day& d) {
    const Workspace& ws = d.ws;
    int setup = 0;
    if (d.lowest_close && !lowest21(ws.ad_ema, d.j))
        setup = bullish;
    else if (d.highest_close && !highest21(ws.ad_ema, d.j) && ws.adx_fixed[d.j] < 28)
        setup = bearish;
    static constexpr Entry table[] = {{1, 6725, 0}, {5, 6725, 0}, {4, 8508, 0}, {6, 3065, 0}, {7, 3065, 0}};
    message_first(d, 12, 25, setup, 154, 155, table);
}

// Rule 13 (message first, bullish only): a 21-day closing low the breadth oscillator
// does not confirm.
void rule_13(Day& d) {
    const int setup = d.lowest_close && !lowest21(d.ws.breadth_osc, d.j) ? bullish : 0;
    static constexpr Entry table[] = {{1, 6723, 0}, {5, 6723, 0}, {4, 8607, 0}};
    message_first(d, 13, 27, setup, 156, 0, table);
}

// Rules 14 to 16 (message first): one of the A/D average, the volume oscillator and the
// breadth oscillator crossing zero while the other two stand on the side it crosses to.
int zero_cross(const WindowSeries& crossing, const WindowSeries& other1, const WindowSeries& other2, size_t j) {
    const bool up = crosses_up(crossing, j, 0) && other1[j] > 0 && other2[j] > 0;
    const bool down = crosses_down(crossing, j, 0) && other1[j] < 0 && other2[j] < 0;
    return pick(up, down);
}

void rule_14(Day& d) {
    static constexpr Entry table[] = {{1, 6726, 0}, {2, 7025, 0}, {3, 7817, 0}, {5, 9010, 0}, {6, 2273, 0},
                                      {7, 1283, 0}, {8, 1090, 0}, {9, 1580, 0}, {10, 1580, 0}};
    message_first(d, 14, 29, zero_cross(d.ws.ad_ema, d.ws.volume_osc, d.ws.breadth_osc, d.j), 157, 158, table);
}

void rule_15(Day& d) {
    static constexpr Entry table[] = {{1, 7121, 0}, {2, 7520, 0}, {3, 6926, 0}, {5, 8510, 0}, {6, 1778, 0},
                                      {7, 1085, 0}, {8, 2867, 0}, {9, 2773, 0}, {10, 1085, 0}};
    message_first(d, 15, 30, zero_cross(d.ws.volume_osc, d.ws.ad_ema, d.ws.breadth_osc, d.j), 159, 160, table);
}

void rule_16(Day& d) {
    static constexpr Entry table[] = {{1, 7320, 0}, {2, 6530, 0}, {3, 6530, 0}, {4, 8510, 0}, {6, 2273, 0},
                                      {7, 1085, 0}, {8, 1085, 0}, {9, 1085, 0}, {10, 1079, 0}};
    message_first(d, 16, 31, zero_cross(d.ws.breadth_osc, d.ws.ad_ema, d.ws.volume_osc, d.j), 161, 162, table);
}

// Rule 17 (message first): turns of the volume accumulation slopes against the spread.
// A slope below 0 that has just turned up from a dip (bullish), or one above 0 that
// has just turned down from a peak (bearish), confirmed by another slope.
void rule_17(Day& d) {
    const Workspace& ws = d.ws;
    const WindowSeries& s10 = ws.va21_slope10;
    const WindowSeries& s5 = ws.va21_slope5;
    const WindowSeries& s3 = ws.va21_slope3;
    const float spread = ws.ema_spread[d.j];
    const size_t j = d.j;
    auto turns_up = [&](const WindowSeries& s) { return s[j] < 0 && spread < 0 && s[j - 1] < s[j] && s[j - 1] < s[j - 2]; };
    auto turns_down = [&](const WindowSeries& s) {
        return s[j] > 0 && spread > 0 && s[j - 1] > s[j] && s[j - 1] > s[j - 2];
    };
    int setup = 0;
    if (turns_up(s10) && rising(s5, j))
        setup = bullish;
    else if (turns_down(s10) && falling(s5, j))
        setup = bearish;
    else if (turns_up(s5) && rising(s10, j))
        setup = bullish;
    else if (turns_down(s5) && falling(s10, j))
        setup = bearish;
    else if (turns_up(s5) && rising(s3, j))
        setup = bullish;
    else if (turns_down(s5) && falling(s3, j))
        setup = bearish;
    static constexpr Entry table[] = {{1, 7025, 0}, {3, 6728, 0}, {4, 8114, 0}, {5, 7619, 0},
                                      {6, 2570, 0}, {7, 2570, 0}, {10, 1085, 0}};
    message_first(d, 17, 33, setup, 163, 164, table);
}

// Rule 18: the 14-day money flow climbing through 25 or falling through 75.
void rule_18(Day& d) {
    const WindowSeries& m = d.ws.mfi14;
    static constexpr Entry table[] = {{1, 9005, 165}, {4, 6525, 166}, {5, 6525, 166}, {6, 1580, 167}, {10, 2867, 168}};
    keyed(d, 18, 36, pick(crosses_up(m, d.j, 25), crosses_down(m, d.j, 75)), table);
}

// Rule 19 (no setup): the cycle phase read with the trend state.
void rule_19(Day& d) {
    struct PhaseEntry {
        int8_t phase, trend;
        int16_t weight, message;
    };
    static constexpr PhaseEntry table[] = {
        {1, 1, 7515, 169}, {1, 4, 2072, 172}, {1, 5, 8015, 173}, {2, 5, 2071, 174}, {3, 2, 2070, 175},
        {4, 5, 1082, 171}, {6, 3, 8015, 170}, {6, 4, 8015, 176}, {6, 5, 8015, 177},
    };
    for (const PhaseEntry& e : table)
        if (e.phase == d.phase && e.trend == d.trend) fire(d, 19, 38, e.weight, e.message);
}

// Rule 20 (no setup): the cycle phase read with the side of zero on-balance volume is on.
void rule_20(Day& d) {
    const float obv = d.ws.obv[d.j];
    switch (d.phase) {
        case 1:
            if (obv > 0) fire(d, 20, 39, 7520, 178);
            break;
        case 3:
            if (obv < 0) fire(d, 20, 39, 2372, 179);
            break;
        case 4:
            if (obv < 0) fire(d, 20, 39, 1677, 179);
            break;
        case 5:
            if (obv < 0) fire(d, 20, 39, 3065, 180);
            break;
        case 6:
            if (obv > 0) fire(d, 20, 39, 7520, 181);
            break;
        default: break;
    }
}

Day day_of(const Workspace& ws, int j, int rule_direction, RuleLists* lists) {
    const auto w = static_cast<size_t>(j);
    const int i = j + window_offset;
    return {ws,
            w,
            w + window_offset,
            ws.trend_state[w],
            ws.cycle_phase[w],
            rule_direction,
            *lists,
            is_lowest(ws.djia_low, 21, i),
            is_highest(ws.djia_high, 21, i),
            is_lowest(ws.djia_close, 21, i),
            is_highest(ws.djia_close, 21, i)};
}

}  // namespace

int rule_direction(const Workspace& ws, int j) {
    if (j < 1 || j >= window_slots) return 0;
    const auto w = static_cast<size_t>(j);
    if (!(ws.adx_slope5[w] > 1.0f)) return 0;
    return ws.djia_ema7[w - 1] > ws.djia_ema7[w] ? -1 : +1;
}

void run_rules(const Workspace& ws, int j, int rule_direction, RuleLists* lists) {
    if (j < 3 || j >= window_slots) return;
    Day d = day_of(ws, j, rule_direction, lists);
    rule_1(d);
    rule_2(d);
    rule_3(d);
    rule_4(d);
    rule_5(d);
    rule_6(d);
    rule_7(d);
    rule_8(d);
    rule_9(d);
    rule_10(d);
    rule_11(d);
    rule_12(d);
    rule_13(d);
    rule_14(d);
    rule_15(d);
    rule_16(d);
    rule_17(d);
    rule_18(d);
    rule_19(d);
    rule_20(d);
}

void expert_rule(int n, const Workspace& ws, int j, int rule_direction, RuleLists* lists) {
    if (j < 3 || j >= window_slots) return;
    Day d = day_of(ws, j, rule_direction, lists);
    switch (n) {
        case 1: rule_1(d); break;
        case 2: rule_2(d); break;
        case 3: rule_3(d); break;
        case 4: rule_4(d); break;
        case 5: rule_5(d); break;
        case 6: rule_6(d); break;
        case 7: rule_7(d); break;
        case 8: rule_8(d); break;
        case 9: rule_9(d); break;
        case 10: rule_10(d); break;
        case 11: rule_11(d); break;
        case 12: rule_12(d); break;
        case 13: rule_13(d); break;
        case 14: rule_14(d); break;
        case 15: rule_15(d); break;
        case 16: rule_16(d); break;
        case 17: rule_17(d); break;
        case 18: rule_18(d); break;
        case 19: rule_19(d); break;
        case 20: rule_20(d); break;
        default: break;
    }
}
