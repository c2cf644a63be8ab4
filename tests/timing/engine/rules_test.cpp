/*
 * Each expert rule is run alone on one prepared day, to check what it writes and that it writes
 * nothing else. A table row gives the inputs that differ from a quiet day on which no rule fires,
 * and the weight and message expected in return. Both result lists are filled with a sentinel
 * first, so a write to a wrong place shows, and so does a message that was written and then taken
 * back. Further tests cover the quiet day itself, days and rule numbers out of range, and the
 * direction value that is passed to the rules as an argument.
 */
#include "timing/engine/rules.h"

#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <set>

#include "tests/timing/engine/engine_fixtures.h"

namespace {

// Rules look back over earlier days, so the rated day has to lie well inside the window. The
// longest list given in the table has five values and fills slots 96 to 100.
constexpr int day = 100;                  // the rated window day
// Window and history series number the same day differently. With an offset of 180, window day 100
// is history slot 280, so a case that sets a price uses hist and one that sets an indicator uses
// day. Mixing them up would change a day the rule does not look at.
constexpr int hist = day + window_offset;  // the same day in the history series


// Values of a series on the days up to the rated day, the last one on it.
void ending(WindowSeries& s, std::initializer_list<float> values) {
    // The start is counted back so that the last value lands on the rated day: four values start
    // at 100 + 1 - 4 = 97 and fill 97 to 100. Earlier slots keep what the quiet day put there. The
    // subtraction is unsigned, so a list longer than day + 1 values would wrap round to a huge
    // index.
    size_t j = day + 1 - values.size();
    for (const float v : values) s[j++] = v;
}
// The history overload does the same from slot 280, so four closes fill 277 to 280. The type of
// the series picks the overload, which lets a case name closes and indicators side by side without
// converting the day itself.
void ending(HistorySeries& s, std::initializer_list<float> values) {
    // One value goes to hist itself, two to hist - 1 and hist, so the value before the last is
    // always the day before.
    size_t i = hist + 1 - values.size();
    for (const float v : values) s[i++] = v;
}

// It must differ from every weight and message in the table and also from 0, because 0 is what a
// rule leaves when it withdraws its message.
constexpr int untouched = -1;  // the sentinel the lists start with
// A fresh list holds 0 as well, so a withdrawn message looks like one that was never written.
// Starting from -1 is what lets the table tell the two apart: rule 6 in a weak up trend expects 0,
// while rule 7 in the same trend expects -1.
constexpr int erased = 0;      // a message-first rule took its message back

// One row is one call of expert_rule. The fields are filled by position, so a new field has to go
// at the end or every row must change with it.
struct RuleCase {
    // Shown through SCOPED_TRACE when a check fails, so it should tell the row apart from its
    // neighbours.
    const char* what;
    // Also fixes where the message is expected: position rule - 1 of the fired list.
    int rule;
    // Changes the quiet day before the rule runs. It may be null, as in most rows of rule 19,
    // where trend and phase are the whole input.
    std::function<void(Workspace&)> setup;
    // In the rows, trend 1 is no trend, 2 weak up, 3 strong up, 4 weak down and 5 strong down.
    // Trend and phase are stored in the workspace for the rated day, while direction is handed to
    // the rule as an argument. Rows of rules 8, 9 and 10 show that direction alone can silence a
    // rule or change its weight.
    int trend, phase, direction;
    // This is not the rule number: rule 1 uses slot 6 and rule 19 uses slot 38. Bullish and
    // bearish rows of one rule share the slot.
    int slot;     // the rule's weight slot
    // The hundreds are the up percentage and the last two digits the down percentage. So 7422 is
    // 74 up and 22 down, and 590 is 5 up and 90 down, which makes a row's bullish or bearish side
    // easy to check.
    int weight;   // or untouched
    // Independent of the weight: a message-first rule can leave erased here while its weight stays
    // untouched.
    int message;  // or untouched, or erased
};

using W = Workspace;

// Whatever a row does not set comes from quiet_day, and some rows depend on that. "8 direction 0,
// ADX of 40" sets no ADX, and the rows of rule 20 with OBV above 0 set no OBV. A change to the
// quiet day can therefore change what these rows test. Many rows come in pairs that differ in one
// input, such as an ADX of 30 against 35 for rule 9, to pin down the exact limit.
const RuleCase rule_cases[] = {
    // Rule 1: three-day runs with a rising volume average.
    {"1 bullish, strong up", 1, [](W& w) { ending(w.djia_close, {2000, 2010, 2020, 2030}); ending(w.volume_avg, {1, 2, 3, 4}); },
     3, 2, 0, 6, 7422, 121},
    {"1 bearish, strong down", 1, [](W& w) { ending(w.djia_close, {2030, 2020, 2010, 2000}); ending(w.volume_avg, {1, 2, 3, 4}); },
     5, 2, 0, 6, 1778, 122},
    {"1 four equal closes are bearish", 1, [](W& w) { ending(w.volume_avg, {1, 2, 3, 4}); }, 5, 2, 0, 6, 1778, 122},
    {"1 four equal closes in a strong up trend", 1, [](W& w) { ending(w.volume_avg, {1, 2, 3, 4}); }, 3, 2, 0, 6,
     untouched, untouched},
    {"1 volume average not rising", 1, [](W& w) { ending(w.djia_close, {2000, 2010, 2020, 2030}); }, 3, 2, 0, 6,
     untouched, untouched},
    // Rule 2: four days 3.5 % away from the average.
    {"2 exactly 103.5, weak up", 2, [](W& w) { ending(w.djia_close_pct, {103.5f, 103.5f, 103.5f, 103.5f}); }, 2, 2, 0,
     7, 9005, 123},
    {"2 above, strong up", 2, [](W& w) { ending(w.djia_close_pct, {104, 105, 104, 106}); }, 3, 2, 0, 7, 8013, 124},
    {"2 exactly 96.5, weak down", 2, [](W& w) { ending(w.djia_close_pct, {96.5f, 96.5f, 96.5f, 96.5f}); }, 4, 2, 0, 7,
     1085, 125},
    {"2 below, strong down", 2, [](W& w) { ending(w.djia_close_pct, {96, 95, 96, 94}); }, 5, 2, 0, 7, 2669, 126},
    {"2 only three days", 2, [](W& w) { ending(w.djia_close_pct, {103, 104, 104, 104}); }, 2, 2, 0, 7, untouched,
     untouched},
    // Rule 3: the stochastic leaving 20 or 80 with the spread.
    {"3 bullish, no trend", 3, [](W& w) { ending(w.stoch21, {15, 18, 25}); ending(w.ema_spread, {0, 1}); }, 1, 2, 0,
     8, 7815, 127},
    {"3 bullish, weak down", 3, [](W& w) { ending(w.stoch21, {15, 25, 25}); ending(w.ema_spread, {0, 1}); }, 4, 2, 0,
     8, 8213, 128},
    {"3 bullish, strong down", 3, [](W& w) { ending(w.stoch21, {25, 15, 20}); ending(w.ema_spread, {0, 1}); }, 5, 2,
     0, 8, 8312, 129},
    {"3 bearish, no trend", 3, [](W& w) { ending(w.stoch21, {85, 79, 75}); ending(w.ema_spread, {1, 0}); }, 1, 2, 0,
     8, 1976, 130},
    {"3 bearish, weak up", 3, [](W& w) { ending(w.stoch21, {85, 79, 80}); ending(w.ema_spread, {1, 0}); }, 2, 2, 0,
     8, 2570, 131},
    {"3 bearish, strong down", 3, [](W& w) { ending(w.stoch21, {75, 85, 75}); ending(w.ema_spread, {1, 0}); }, 5, 2,
     0, 8, 2867, 132},
    {"3 bullish, weak up", 3, [](W& w) { ending(w.stoch21, {15, 18, 25}); ending(w.ema_spread, {0, 1}); }, 2, 2, 0, 8,
     untouched, untouched},
    // Rule 4: the stochastic leaving 20 or 80 with the volume accumulation slope.
    {"4 bullish, no trend", 4, [](W& w) { ending(w.stoch21, {15, 25, 22}); ending(w.va21_slope10, {0, 1}); }, 1, 2, 0,
     10, 7025, 133},
    {"4 bullish, weak down", 4, [](W& w) { ending(w.stoch21, {15, 25, 22}); ending(w.va21_slope10, {0, 1}); }, 4, 2,
     0, 10, 8708, 134},
    {"4 bullish, strong down", 4, [](W& w) { ending(w.stoch21, {15, 25, 22}); ending(w.va21_slope10, {0, 1}); }, 5,
     2, 0, 10, 7520, 134},
    {"4 bearish, no trend", 4, [](W& w) { ending(w.stoch21, {85, 79, 75}); ending(w.va21_slope10, {1, 0}); }, 1, 2, 0,
     10, 2372, 135},
    {"4 reads the slope, not the spread", 4, [](W& w) { ending(w.stoch21, {15, 25, 22}); ending(w.ema_spread, {0, 1}); },
     1, 2, 0, 10, untouched, untouched},
    // Rule 5: the close crossing its average.
    {"5 bullish, no trend", 5, [](W& w) { ending(w.djia_close_pct, {99, 101}); ending(w.va21_slope10, {0, 1}); }, 1, 2,
     0, 13, 6826, 136},
    {"5 bullish, weak down", 5, [](W& w) { ending(w.djia_close_pct, {99, 101}); ending(w.va21_slope10, {0, 1}); }, 4,
     2, 0, 13, 7124, 137},
    {"5 bearish, no trend", 5, [](W& w) { ending(w.djia_close_pct, {101, 99}); ending(w.va21_slope10, {1, 0}); }, 1, 2,
     0, 13, 2272, 138},
    {"5 bearish, strong down", 5, [](W& w) { ending(w.djia_close_pct, {101, 99}); ending(w.va21_slope10, {1, 0}); }, 5,
     2, 0, 13, 1679, 139},
    // Rule 6 (message first): a 21-day extreme against the breadth oscillator.
    {"6 bullish, no trend", 6, [](W& w) { w.djia_low[hist] = 1900; w.breadth_osc[day] = 5; }, 1, 2, 0, 14, 8510, 140},
    {"6 bullish, strong down", 6, [](W& w) { w.djia_low[hist] = 1900; w.breadth_osc[day] = 5; }, 5, 2, 0, 14, 8510,
     140},
    {"6 bullish, weak up: message taken back", 6, [](W& w) { w.djia_low[hist] = 1900; w.breadth_osc[day] = 5; }, 2, 2,
     0, 14, untouched, erased},
    {"6 bearish, no trend", 6, [](W& w) { w.djia_high[hist] = 2100; w.breadth_osc[day] = -5; }, 1, 2, 0, 14, 590, 141},
    {"6 bearish, strong up", 6, [](W& w) { w.djia_high[hist] = 2100; w.breadth_osc[day] = -5; }, 3, 2, 0, 14, 2273,
     141},
    {"6 bearish, weak down: message taken back", 6, [](W& w) { w.djia_high[hist] = 2100; w.breadth_osc[day] = -5; }, 4,
     2, 0, 14, untouched, erased},
    {"6 a trend state outside 1 to 5 has no key", 6, [](W& w) { w.djia_low[hist] = 1900; w.breadth_osc[day] = 5; }, 6,
     2, 0, 14, untouched, erased},
    {"6 a closing low is not a low of the day's low", 6,
     [](W& w) { w.djia_close[hist] = 1950; w.djia_low[hist - 1] = 1900; w.breadth_osc[day] = 5; }, 1, 2, 0, 14,
     untouched, untouched},
    {"6 a day both a 21-day low and high is bullish", 6, [](W& w) { w.breadth_osc[day] = 5; }, 1, 2, 0, 14, 8510, 140},
    // Rule 7: the same against the volume oscillator, message with the weight.
    {"7 bullish, no trend", 7, [](W& w) { w.djia_low[hist] = 1900; w.volume_osc[day] = 5; }, 1, 2, 0, 16, 9005, 142},
    {"7 bullish, weak up writes nothing at all", 7, [](W& w) { w.djia_low[hist] = 1900; w.volume_osc[day] = 5; }, 2, 2,
     0, 16, untouched, untouched},
    {"7 bearish, no trend", 7, [](W& w) { w.djia_high[hist] = 2100; w.volume_osc[day] = -5; }, 1, 2, 0, 16, 1085, 143},
    {"7 bearish, weak up", 7, [](W& w) { w.djia_high[hist] = 2100; w.volume_osc[day] = -5; }, 2, 2, 0, 16, 2075, 144},
    {"7 bearish, strong up", 7, [](W& w) { w.djia_high[hist] = 2100; w.volume_osc[day] = -5; }, 3, 2, 0, 16, 590, 144},
    // Rule 8: the close back above 96.5 % of its average.
    {"8 direction 0, ADX below 40", 8,
     [](W& w) { ending(w.djia_close_pct, {96, 97}); ending(w.va21_slope10, {0, 1}); w.adx_fixed[day] = 35; }, 1, 2, 0,
     19, 9005, 145},
    {"8 direction 0, ADX of 40", 8, [](W& w) { ending(w.djia_close_pct, {96, 97}); ending(w.va21_slope10, {0, 1}); }, 1,
     2, 0, 19, untouched, untouched},
    {"8 direction -1 needs no ADX test", 8,
     [](W& w) { ending(w.djia_close_pct, {96, 97}); ending(w.va21_slope10, {0, 1}); }, 1, 2, -1, 19, 7811, 146},
    {"8 direction +1 never", 8, [](W& w) { ending(w.djia_close_pct, {96, 97}); ending(w.va21_slope10, {0, 1}); }, 1, 2,
     1, 19, untouched, untouched},
    // Rule 9: a weak ADX with the directional difference turning.
    {"9 bullish, direction 0", 9, [](W& w) { ending(w.di_diff, {-10, -8, -6, -4, -3}); w.adx_fixed[day] = 30; }, 1, 2,
     0, 20, 7015, 147},
    {"9 bullish, direction -1", 9, [](W& w) { ending(w.di_diff, {-10, -8, -6, -4, -3}); w.adx_fixed[day] = 30; }, 1, 2,
     -1, 20, 8010, 149},
    {"9 bearish, direction 0", 9, [](W& w) { ending(w.di_diff, {10, 8, 6, 4, 3}); w.adx_fixed[day] = 30; }, 1, 2, 0, 20,
     1570, 148},
    {"9 bearish, direction -1", 9, [](W& w) { ending(w.di_diff, {10, 8, 6, 4, 3}); w.adx_fixed[day] = 30; }, 1, 2, -1,
     20, 1580, 150},
    {"9 direction +1", 9, [](W& w) { ending(w.di_diff, {10, 8, 6, 4, 3}); w.adx_fixed[day] = 30; }, 1, 2, 1, 20,
     untouched, untouched},
    {"9 ADX of 35", 9, [](W& w) { ending(w.di_diff, {10, 8, 6, 4, 3}); w.adx_fixed[day] = 35; }, 1, 2, 0, 20,
     untouched, untouched},
    // Rule 10: the ADX falling through 30 with everything weakening.
    {"10 everything falling", 10,
     [](W& w) {
         // The rule needs all five series to fall together. Four of them only have to drop from
         // the day before, here from 1 to 0, while the ADX must also pass 30, here from 31 to 29.
         ending(w.ema_spread, {1, 0});
         ending(w.adx_fixed, {31, 29});
         ending(w.di_diff, {1, 0});
         ending(w.va_pct21, {1, 0});
         ending(w.breadth_osc, {1, 0});
     },
     1, 2, 0, 21, 1570, 151},
    {"10 direction -1", 10,
     [](W& w) {
         // The inputs equal those of the firing row above, so only the direction of -1 can keep
         // the rule silent.
         ending(w.ema_spread, {1, 0});
         ending(w.adx_fixed, {31, 29});
         ending(w.di_diff, {1, 0});
         ending(w.va_pct21, {1, 0});
         ending(w.breadth_osc, {1, 0});
     },
     1, 2, -1, 21, untouched, untouched},
    {"10 breadth not falling", 10,
     [](W& w) {
         // The breadth oscillator is left at its quiet values, so four of the five conditions hold
         // and the rule must still write nothing.
         ending(w.ema_spread, {1, 0});
         ending(w.adx_fixed, {31, 29});
         ending(w.di_diff, {1, 0});
         ending(w.va_pct21, {1, 0});
     },
     1, 2, 0, 21, untouched, untouched},
    // Rule 11 (message first): a 21-day extreme against the volume accumulation.
    {"11 bullish, weak down", 11, [](W& w) { w.djia_low[hist] = 1900; w.va_pct21[day] = 10; w.adx_fixed[day] = 30; }, 4,
     2, 0, 22, 7718, 152},
    {"11 bullish, strong down", 11, [](W& w) { w.djia_low[hist] = 1900; w.va_pct21[day] = 10; w.adx_fixed[day] = 30; },
     5, 2, 0, 22, 6624, 152},
    {"11 bullish, weak up: message taken back", 11,
     [](W& w) { w.djia_low[hist] = 1900; w.va_pct21[day] = 10; w.adx_fixed[day] = 30; }, 2, 2, 0, 22, untouched, erased},
    {"11 bearish, weak up", 11, [](W& w) { w.djia_high[hist] = 2100; w.va_pct21[day] = -10; ending(w.adx_fixed, {28, 29, 30}); },
     2, 2, 0, 22, 1580, 153},
    {"11 bearish, strong up", 11,
     [](W& w) { w.djia_high[hist] = 2100; w.va_pct21[day] = -10; ending(w.adx_fixed, {28, 29, 30}); }, 3, 2, 0, 22, 1580,
     153},
    {"11 bearish needs a rising ADX", 11, [](W& w) { w.djia_high[hist] = 2100; w.va_pct21[day] = -10; w.adx_fixed.fill(30); },
     2, 2, 0, 22, untouched, untouched},
    // Rule 12 (message first): a closing extreme the A/D average does not confirm.
    {"12 bullish, weak down", 12, [](W& w) { w.djia_close[hist] = 1950; w.ad_ema[day - 1] = -5; }, 4, 2, 0, 25, 8508,
     154},
    {"12 bullish, no trend", 12, [](W& w) { w.djia_close[hist] = 1950; w.ad_ema[day - 1] = -5; }, 1, 2, 0, 25, 6725,
     154},
    {"12 bullish confirmed by the A/D average", 12, [](W& w) { w.djia_close[hist] = 1950; }, 1, 2, 0, 25, untouched,
     untouched},
    {"12 bearish, no trend", 12, [](W& w) { w.djia_close[hist] = 2050; w.ad_ema[day - 1] = 5; w.adx_fixed[day] = 25; },
     1, 2, 0, 25, 3065, 155},
    {"12 bearish, strong up: message taken back", 12,
     [](W& w) { w.djia_close[hist] = 2050; w.ad_ema[day - 1] = 5; w.adx_fixed[day] = 25; }, 3, 2, 0, 25, untouched,
     erased},
    {"12 bearish needs an ADX below 28", 12,
     [](W& w) { w.djia_close[hist] = 2050; w.ad_ema[day - 1] = 5; w.adx_fixed[day] = 28; }, 1, 2, 0, 25, untouched,
     untouched},
    // Rule 13 (message first, bullish only).
    {"13 no trend", 13, [](W& w) { w.djia_close[hist] = 1950; w.breadth_osc[day - 1] = -5; }, 1, 2, 0, 27, 6723, 156},
    {"13 weak down", 13, [](W& w) { w.djia_close[hist] = 1950; w.breadth_osc[day - 1] = -5; }, 4, 2, 0, 27, 8607, 156},
    {"13 a low of the day's low is not a closing low", 13,
     [](W& w) { w.djia_low[hist] = 1900; w.djia_close[hist - 1] = 1990; w.breadth_osc[day - 1] = -5; }, 1, 2, 0, 27,
     untouched, untouched},
    {"12 a high of the day's high is not a closing high", 12,
     [](W& w) { w.djia_high[hist] = 2100; w.djia_close[hist - 1] = 2010; w.ad_ema[day - 1] = 5; w.adx_fixed[day] = 25; },
     1, 2, 0, 25, untouched, untouched},
    {"13 strong up: message taken back", 13, [](W& w) { w.djia_close[hist] = 1950; w.breadth_osc[day - 1] = -5; }, 3, 2,
     0, 27, untouched, erased},
    // Rules 14 to 16 (message first): zero crossings.
    {"14 bullish, strong down", 14, [](W& w) { ending(w.ad_ema, {-1, 1}); w.volume_osc[day] = 5; w.breadth_osc[day] = 5; },
     5, 2, 0, 29, 9010, 157},
    {"14 bullish, weak down: message taken back", 14,
     [](W& w) { ending(w.ad_ema, {-1, 1}); w.volume_osc[day] = 5; w.breadth_osc[day] = 5; }, 4, 2, 0, 29, untouched,
     erased},
    {"14 bearish, strong up", 14, [](W& w) { ending(w.ad_ema, {1, -1}); w.volume_osc[day] = -5; w.breadth_osc[day] = -5; },
     3, 2, 0, 29, 1090, 158},
    {"15 bullish, no trend", 15, [](W& w) { ending(w.volume_osc, {-1, 1}); w.ad_ema[day] = 5; w.breadth_osc[day] = 5; },
     1, 2, 0, 30, 7121, 159},
    {"15 bearish, strong down", 15,
     [](W& w) { ending(w.volume_osc, {1, -1}); w.ad_ema[day] = -5; w.breadth_osc[day] = -5; }, 5, 2, 0, 30, 1085, 160},
    {"15 bullish, weak down: message taken back", 15,
     [](W& w) { ending(w.volume_osc, {-1, 1}); w.ad_ema[day] = 5; w.breadth_osc[day] = 5; }, 4, 2, 0, 30, untouched,
     erased},
    {"15 crossing to 0 is no crossing", 15,
     [](W& w) { ending(w.volume_osc, {-1, 0}); w.ad_ema[day] = 5; w.breadth_osc[day] = 5; }, 1, 2, 0, 30, untouched,
     untouched},
    {"16 bullish, weak down", 16, [](W& w) { ending(w.breadth_osc, {-1, 1}); w.ad_ema[day] = 5; w.volume_osc[day] = 5; },
     4, 2, 0, 31, 8510, 161},
    {"16 bullish, strong down: message taken back", 16,
     [](W& w) { ending(w.breadth_osc, {-1, 1}); w.ad_ema[day] = 5; w.volume_osc[day] = 5; }, 5, 2, 0, 31, untouched,
     erased},
    {"16 bearish, strong down", 16,
     [](W& w) { ending(w.breadth_osc, {1, -1}); w.ad_ema[day] = -5; w.volume_osc[day] = -5; }, 5, 2, 0, 31, 1079, 162},
    // Rule 17 (message first): turns of the volume accumulation slopes.
    {"17 slope 10 turning up below 0, no trend", 17,
     [](W& w) { ending(w.va21_slope10, {-2, -3, -2.5f}); ending(w.va21_slope5, {0, 1}); w.ema_spread[day] = -1; }, 1, 2,
     0, 33, 7025, 163},
    {"17 the same, weak up: message taken back", 17,
     [](W& w) { ending(w.va21_slope10, {-2, -3, -2.5f}); ending(w.va21_slope5, {0, 1}); w.ema_spread[day] = -1; }, 2, 2,
     0, 33, untouched, erased},
    {"17 slope 10 turning down above 0, no trend", 17,
     [](W& w) { ending(w.va21_slope10, {2, 3, 2.5f}); ending(w.va21_slope5, {1, 0}); w.ema_spread[day] = 1; }, 1, 2, 0,
     33, 2570, 164},
    {"17 the same, strong down", 17,
     [](W& w) { ending(w.va21_slope10, {2, 3, 2.5f}); ending(w.va21_slope5, {1, 0}); w.ema_spread[day] = 1; }, 5, 2, 0,
     33, 1085, 164},
    {"17 slope 5 turning up with slope 10 rising, strong down", 17,
     [](W& w) { ending(w.va21_slope5, {-2, -3, -2.5f}); ending(w.va21_slope10, {0, 1}); w.ema_spread[day] = -1; }, 5, 2,
     0, 33, 7619, 163},
    {"17 slope 5 turning up with slope 3 rising, weak down", 17,
     [](W& w) { ending(w.va21_slope5, {-2, -3, -2.5f}); ending(w.va21_slope3, {0, 1}); w.ema_spread[day] = -1; }, 4, 2,
     0, 33, 8114, 163},
    {"17 a turn against the spread", 17,
     [](W& w) { ending(w.va21_slope10, {-2, -3, -2.5f}); ending(w.va21_slope5, {0, 1}); w.ema_spread[day] = 1; }, 1, 2,
     0, 33, untouched, untouched},
    // Rule 18: the money flow through 25 or 75.
    {"18 up through 25, no trend", 18, [](W& w) { ending(w.mfi14, {24, 26}); }, 1, 2, 0, 36, 9005, 165},
    {"18 up through 25, weak down", 18, [](W& w) { ending(w.mfi14, {24, 26}); }, 4, 2, 0, 36, 6525, 166},
    {"18 up through 25, strong down", 18, [](W& w) { ending(w.mfi14, {24, 26}); }, 5, 2, 0, 36, 6525, 166},
    {"18 up through 25, strong up", 18, [](W& w) { ending(w.mfi14, {24, 26}); }, 3, 2, 0, 36, untouched, untouched},
    {"18 down through 75, no trend", 18, [](W& w) { ending(w.mfi14, {76, 74}); }, 1, 2, 0, 36, 1580, 167},
    {"18 down through 75, strong down", 18, [](W& w) { ending(w.mfi14, {76, 74}); }, 5, 2, 0, 36, 2867, 168},
    {"18 up to exactly 25", 18, [](W& w) { ending(w.mfi14, {24, 25}); }, 1, 2, 0, 36, untouched, untouched},
    // Rule 19: cycle phase and trend state.
    {"19 phase 1, no trend", 19, nullptr, 1, 1, 0, 38, 7515, 169},
    {"19 phase 1, weak down", 19, nullptr, 4, 1, 0, 38, 2072, 172},
    {"19 phase 1, strong down", 19, nullptr, 5, 1, 0, 38, 8015, 173},
    {"19 phase 1, weak up", 19, nullptr, 2, 1, 0, 38, untouched, untouched},
    {"19 phase 2, strong down", 19, nullptr, 5, 2, 0, 38, 2071, 174},
    {"19 phase 3, weak up", 19, nullptr, 2, 3, 0, 38, 2070, 175},
    {"19 phase 4, strong down", 19, nullptr, 5, 4, 0, 38, 1082, 171},
    {"19 phase 5, no trend", 19, nullptr, 1, 5, 0, 38, untouched, untouched},
    {"19 phase 5, weak up", 19, nullptr, 2, 5, 0, 38, untouched, untouched},
    {"19 phase 5, strong up", 19, nullptr, 3, 5, 0, 38, untouched, untouched},
    {"19 phase 5, weak down", 19, nullptr, 4, 5, 0, 38, untouched, untouched},
    {"19 phase 5, strong down", 19, nullptr, 5, 5, 0, 38, untouched, untouched},
    {"19 phase 6, strong up", 19, nullptr, 3, 6, 0, 38, 8015, 170},
    {"19 phase 6, weak down", 19, nullptr, 4, 6, 0, 38, 8015, 176},
    {"19 phase 6, strong down", 19, nullptr, 5, 6, 0, 38, 8015, 177},
    {"19 a phase outside 1 to 6 does not alias", 19, nullptr, 0, 2, 0, 38, untouched, untouched},
    // Rule 20: cycle phase and on-balance volume.
    {"20 phase 1, OBV above 0", 20, nullptr, 1, 1, 0, 39, 7520, 178},
    {"20 phase 1, OBV below 0", 20, [](W& w) { w.obv[day] = -5; }, 1, 1, 0, 39, untouched, untouched},
    {"20 phase 3, OBV below 0", 20, [](W& w) { w.obv[day] = -5; }, 1, 3, 0, 39, 2372, 179},
    {"20 phase 4, OBV below 0", 20, [](W& w) { w.obv[day] = -5; }, 1, 4, 0, 39, 1677, 179},
    {"20 phase 5, OBV below 0", 20, [](W& w) { w.obv[day] = -5; }, 1, 5, 0, 39, 3065, 180},
    {"20 phase 6, OBV above 0", 20, nullptr, 1, 6, 0, 39, 7520, 181},
    {"20 phase 2", 20, [](W& w) { w.obv[day] = -5; }, 1, 2, 0, 39, untouched, untouched},
};

// Checks every slot of both lists, not just the expected one, so a rule that writes into another
// rule's place fails too.
TEST(ExpertRules, EachRuleWritesOnlyItsOwnSlotAndPosition) {
    // Collects the rules for which some row expects a weight, for the coverage check at the end.
    std::set<int> fired;
    for (const RuleCase& c : rule_cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a new workspace, so no setup carries over into the next row.
        auto ws = quiet_day();
        // Calling an empty std::function would throw, hence the test before the call.
        if (c.setup) c.setup(*ws);
        // Stored after the setup has run, so the row's trend and phase columns win over anything
        // the setup or the quiet day put there.
        ws->trend_state[day] = static_cast<int16_t>(c.trend);
        ws->cycle_phase[day] = static_cast<int16_t>(c.phase);
        RuleLists lists;
        // Must come before the call: a fresh list holds zeros, which could not be told from a
        // withdrawn message.
        lists.weights.fill(untouched);
        lists.fired.fill(untouched);
        expert_rule(c.rule, *ws, day, c.direction, &lists);
        for (size_t k = 0; k < rating_slots; ++k) {
            SCOPED_TRACE(k);
            // For "19 phase 1, no trend", slot 38 must hold 7515 and every other slot must still
            // be -1.
            EXPECT_EQ(lists.weights[k], k == static_cast<size_t>(c.slot) ? c.weight : untouched);
            // For the same row the message 169 belongs at position 18.
            EXPECT_EQ(lists.fired[k], k == static_cast<size_t>(c.rule - 1) ? c.message : untouched);
        }
        // Rows expecting no weight carry -1 and are not counted, so a rule tested only for its
        // silence is still reported below.
        if (c.weight > 0) fired.insert(c.rule);
    }
    // Guards the table itself: a rule added to the engine without a firing row here fails the
    // test.
    for (int rule = 1; rule <= rule_count; ++rule) EXPECT_EQ(fired.count(rule), 1u) << "rule " << rule << " never fires";
}

// The table relies on this: if a rule fired on the quiet day unaided, a row could pass without its
// setup having any effect.
TEST(ExpertRules, NoRuleFiresOnTheQuietDay) {
    auto ws = quiet_day();
    RuleLists lists;
    // All rules share one pair of lists, and each has its own slot and position, so a weight or
    // message left by one of them is still there at the end.
    for (int rule = 1; rule <= rule_count; ++rule) expert_rule(rule, *ws, day, 0, &lists);
    EXPECT_EQ(lists.weights, WeightList{});
    EXPECT_EQ(lists.fired, WeightList{});
}

TEST(ExpertRules, DaysAndRulesOutsideTheirRangesDoNothing) {
    auto ws = quiet_day();
    // Strong up on every day, so the trend is the same whichever slot is asked for.
    ws->trend_state.fill(3);
    // Together with the rising volume average below, these are the inputs of the row "1 bullish,
    // strong up".
    ending(ws->djia_close, {2000, 2010, 2020, 2030});
    ending(ws->volume_avg, {1, 2, 3, 4});
    // Slots run from 0 to 165, so -1, 166 and 1000 have no data to read and must be turned away
    // before any lookup. Days 0 and 2 exist but lack the three earlier days that a four-day rule
    // such as rule 2 needs: from day 2 it would reach slot -1.
    for (const int j : {-1, 0, 2, 166, 1000}) {
        SCOPED_TRACE(j);
        RuleLists lists;
        for (int rule = 1; rule <= rule_count; ++rule) expert_rule(rule, *ws, j, 0, &lists);
        EXPECT_EQ(lists.fired, WeightList{});
    }
    RuleLists lists;
    // Rule numbers start at 1. Number 0 would put its message at position -1, in front of the
    // list.
    expert_rule(0, *ws, day, 0, &lists);
    expert_rule(21, *ws, day, 0, &lists);
    EXPECT_EQ(lists.fired, WeightList{});
    // The control for the checks above: rule 1 does fire with this workspace and list, so the
    // silence of rules 0 and 21 comes from their numbers.
    expert_rule(1, *ws, day, 0, &lists);
    EXPECT_EQ(lists.fired[0], 121) << "the same day does fire rule 1";
}

// The direction is 0 unless the ADX slope on the day is above 1. Beyond that it follows the DJIA
// average against the day before: -1 if it fell, otherwise 1.
TEST(RuleDirection, FromTheAdxSlopeAndTheDjiaAverage) {
    struct Case {
        const char* what;
        float slope, average_before, average;
        int expected;
    };
    // The first row sits exactly on the limit with a falling average, so a test for "at least 1"
    // would give -1 and fail. The last row settles the tie: an unchanged average counts as rising.
    const Case cases[] = {
        {"ADX slope not above 1", 1, 2010, 2000, 0},
        {"rising ADX, falling average", 1.5f, 2010, 2000, -1},
        {"rising ADX, rising average", 1.5f, 1990, 2000, 1},
        {"rising ADX, unchanged average", 1.5f, 2000, 2000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ws = blank_workspace();
        ws->adx_slope5[day] = c.slope;
        ws->djia_ema7[day - 1] = c.average_before;
        ws->djia_ema7[day] = c.average;
        EXPECT_EQ(rule_direction(*ws, day), c.expected);
    }
    auto ws = blank_workspace();
    // The slope passes its limit on every day, so the 0 expected for slot 0 can only come from the
    // missing day before. Without that check the function would read slot -1 of the average.
    ws->adx_slope5.fill(5);
    EXPECT_EQ(rule_direction(*ws, 0), 0) << "no day before window slot 0";
}

}  // namespace
