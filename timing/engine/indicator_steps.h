// The recurrences of the user-adjustable indicators as day steps (see
// analysis_steps.h): each routine of oscillators.h, breadth.h and trend.h runs its own
// steps in a pass of its own, and compute_indicator_series runs them all together.
// Each step's arithmetic is its routine's, in the same order, whichever pass runs it;
// what a routine derives from finished values is left to its finishing function.
#pragma once

#include <array>
#include <cmath>

#include "timing/engine/analysis_steps.h"
#include "timing/engine/indicator_constants.h"
#include "timing/engine/lanes.h"
#include "timing/engine/series_math.h"
#include "timing/series/workspace.h"

constexpr int first_output_slot = window_offset + first_shown_slot;  // history slot 200

// What a step left for a shown slot that its finishing function completes.
enum class SlotState : int8_t { untouched, zero, value };

// -- Phase -------------------------------------------------------------------------
// The two averages of the DJIA close behind "Phase" (slots 1 to 345), like a price
// pass: leading days without data (LeadingDays) show 0, a later day without data is
// passed over.  Their values of the shown days go to
// e1 and e2, which finish_phase divides.
struct PhaseAverages {
    const HistorySeries& close;
    std::array<SlotState, window_slots>& state;
    std::array<SinglePair, window_slots>& averages;
    AveragePair pair;
    LeadingDays leading{close};

    PhaseAverages(const Workspace& ws, const IndicatorConstants& k, std::array<SlotState, window_slots>& st,
                  std::array<SinglePair, window_slots>& av);

    void day(int i) {
        if (i < 1) return;
        const auto s = static_cast<size_t>(i);
        if (float next; leading.stands_in(i, &next)) {
            pair.v = SinglePair{next, next};
            if (i >= first_output_slot) state[s - window_offset] = SlotState::zero;
            return;
        }
        const float c = close[s];
        if (!(c > 0)) return;
        pair.v = pair.next(pair_of(c));
        if (i < first_output_slot) return;
        state[s - window_offset] = SlotState::value;
        averages[s - window_offset] = pair.v;
    }
};
void finish_phase(Workspace& ws, const std::array<SlotState, window_slots>& state,
                  const std::array<SinglePair, window_slots>& averages);

// -- n-day volume accumulation and on-balance volume -------------------------------
// The sums p and q of "d VA%" over the n days before each shown day, from slot
// 201 - n: a day without a high and a low leaves them (and its percentage) as they
// were.  finish_volume_sums divides them.
struct VolumeSums {
    const Workspace& ws;
    int n;
    std::array<SlotState, window_slots>& state;
    std::array<SinglePair, window_slots>& sums;
    SinglePair pq{};

    void day(int i) {
        if (i < first_output_slot + 1 - n) return;
        const auto s = static_cast<size_t>(i);
        if (!(ws.djia_high[s] > 0) || !(ws.djia_low[s] > 0)) return;
        const double w = ws.figures.weighted_volume[s];
        const double volume = ws.total_volume[s];
        // p + w - the day n back, q + volume - the day n back; the first n days only add
        // (adding -0 leaves a sum exactly as it was).
        const auto old = s - static_cast<size_t>(n);
        const Pair left = i <= first_output_slot
                              ? pair_of(-0.0)
                              : Pair{-static_cast<double>(ws.figures.weighted_volume[old]),
                                     -static_cast<double>(ws.total_volume[old])};
        pq = to_singles((__builtin_convertvector(pq, Pair) + Pair{w, volume}) + left);
        if (i < first_output_slot) return;
        state[s - window_offset] = SlotState::value;
        sums[s - window_offset] = pq;
    }
};
void finish_volume_sums(Workspace& ws, const std::array<SlotState, window_slots>& state,
                        const std::array<SinglePair, window_slots>& sums);

// The sums of "d OBV%": the on-balance volume of the n days before each shown day and
// their volume (from 1, so the percentage is defined from the first day), from slot
// 201 - n; a day without a close counts 0 and shows 0.
struct BalanceSums {
    const Workspace& ws;
    int n;
    std::array<SlotState, window_slots>& state;
    std::array<SinglePair, window_slots>& sums;
    std::array<float, history_slots>& day_volume;  // each day's on-balance volume in millions (zeros)
    SinglePair sq{0.0f, 1.0f};

    static double volume(const Workspace& ws, size_t s) {
        return static_cast<double>(int64_t{ws.adv_volume[s]} + ws.dec_volume[s]);
    }

    void day(int i) {
        if (i < first_output_slot + 1 - n) return;
        const auto s = static_cast<size_t>(i);
        if (!(ws.djia_close[s] > 0)) {
            day_volume[s] = 0;
            if (i >= first_output_slot) state[s - window_offset] = SlotState::zero;
            return;
        }
        const double t = volume(ws, s);
        const double v = ws.figures.balance_volume[s];
        day_volume[s] = to_single(v);
        // The sum: + v, after the first n days less the day n back first; the volume:
        // + t, after the first n days less the day n back.
        const auto old = s - static_cast<size_t>(n);
        const bool full = i > first_output_slot;
        const Pair first = full ? Pair{-static_cast<double>(day_volume[old]), t} : Pair{v, t};
        const Pair second = full ? Pair{v, -volume(ws, old)} : pair_of(-0.0);
        sq = to_singles((__builtin_convertvector(sq, Pair) + first) + second);
        if (i < first_output_slot) return;
        state[s - window_offset] = SlotState::value;
        sums[s - window_offset] = sq;
    }
};
void finish_balance_sums(Workspace& ws, const std::array<SlotState, window_slots>& state,
                         const std::array<SinglePair, window_slots>& sums);

// -- A/D oscillator, A/D line and Sum-Index (slots 0 to 345) -------------------------
struct AdOscillator {
    Workspace& ws;
    AveragePair averages;
    SinglePair sum_line{};  // the Sum-Index and the A/D line

    AdOscillator(Workspace& w, const IndicatorConstants& k);

    void day(int i) {
        const auto s = static_cast<size_t>(i);
        const double net = static_cast<double>(ws.advances[s]) - ws.declines[s];  // 0 on filler slots
        averages.v = averages.next(pair_of(net));
        const float osc = to_single(static_cast<double>(averages.v[0]) - averages.v[1]);
        sum_line = to_singles(__builtin_convertvector(sum_line, Pair) + Pair{osc, net});
        if (i < window_offset) return;
        const size_t j = s - window_offset;
        ws.ad_osc[j] = osc;
        ws.ad_line[j] = sum_line[1];
        ws.sum_index[j] = sum_line[0];
    }
};

// -- User-constant directional movement ------------------------------------------------
// The n-day true range and directional movement (Wilder's smoothing) behind "ADX-ADXR"
// and "DM Index", slots 1 to 345: plain sums for the first n - 1 days (a day whose two
// movements are equal adds to neither), then S - S / n + the day's value, the larger
// movement of the day counting and equal movements as a down day.  Their values go to
// range and movements from slot n on.
struct DmiSmoothing {
    const DayFigures& f;
    int n;
    std::array<float, history_slots>& range;
    std::array<SinglePair, history_slots>& movements;  // +DM and -DM
    float t = 0;
    SinglePair pm{};

    void day(int i) {
        if (i < 1) return;
        const auto s = static_cast<size_t>(i);
        const SinglePair moves{f.up_move[s], f.down_move[s]};
        const double tr = f.true_range[s];
        if (i < n) {
            t = to_single(t + tr);
            // Strictly the larger movement: (up, 0), (0, down), or (0, 0) when equal.
            const SinglePair larger = larger_lane(moves);
            const SinglePair strict = larger_lane(swapped(moves));
            const SinglePair added = singles_of(larger[0], strict[0]);
            pm = to_singles(__builtin_convertvector(pm, Pair) + __builtin_convertvector(added, Pair));
            return;
        }
        const Pair m = __builtin_convertvector(larger_lane(moves), Pair);
        t = to_single(t - static_cast<double>(t) / n + tr);
        const Pair p = __builtin_convertvector(pm, Pair);
        pm = to_singles(p - p / static_cast<double>(n) + m);
        range[s] = t;
        movements[s] = pm;
    }
};

// The ADX of the user-constant directional movement over n days: the directional
// indexes of slots n to 2n - 1 summed, their mean on slot 2n, then (ADX (n - 1) + DX) / n;
// into adx from slot 2n on.
struct DmiAverage {
    int n;
    const std::array<float, history_slots>& dx;
    std::array<float, history_slots>& adx;
    float x = 0, a = 0;

    void day(int i) {
        if (i < n) return;
        const auto s = static_cast<size_t>(i);
        if (i < 2 * n) {
            x = to_single(static_cast<double>(x) + dx[s]);
            return;
        }
        a = i == 2 * n ? to_single(static_cast<double>(x) / n) : to_single((static_cast<double>(a) * (n - 1) + dx[s]) / n);
        adx[s] = a;
    }
};

// +DI - -DI into dm_index (write_dm_index) and the directional indexes into dx (for
// DmiAverage) of slots n to 345 (trend.cpp); then adx_n and adxr_n from adx.
void dmi_indexes(Workspace& ws, int n, const std::array<float, history_slots>& range,
                 const std::array<SinglePair, history_slots>& movements, bool write_dm_index,
                 std::array<float, history_slots>* dx);
void finish_dmi_average(Workspace& ws, int n, const std::array<float, history_slots>& adx);

// -- Hi/Lo, MACD, volume oscillator, Traders Index ---------------------------------------
// The average of new highs less new lows (hi_lo from slot 200).
struct HiLoAverage {
    Workspace& ws;
    double a;
    float e;

    void day(int i) {
        const auto s = static_cast<size_t>(i);
        const double net = static_cast<double>(ws.new_highs[s]) - ws.new_lows[s];
        e = i == 0 ? to_single(net) : to_single(a * net + (1 - a) * e);
        if (i >= first_output_slot) ws.hi_lo[s - window_offset] = e;
    }
};

// MACD: the difference of two averages of the DJIA close (days without data
// included), its signal average and their difference (from slot 200).
struct MacdAverages {
    Workspace& ws;
    AveragePair averages;
    double a3;
    float g = 0;

    MacdAverages(Workspace& w, const IndicatorConstants& k);

    void day(int i) {
        if (i < 1) return;
        const auto s = static_cast<size_t>(i);
        averages.v = averages.next(pair_of(ws.djia_close[s]));
        const float m = to_single(static_cast<double>(averages.v[0]) - averages.v[1]);
        g = to_single((1 - a3) * g + a3 * m);
        if (i < first_output_slot) return;
        const size_t j = s - window_offset;
        ws.macd[j] = m;
        ws.macd_signal[j] = g;
        ws.macdi[j] = to_single(static_cast<double>(m) - g);
    }
};

// The fast and slow average of the day's volume against the volume average, on the
// days with a high and a low (the others show 0); volume_ratio holds each day's ratio.
struct VolumeOscillator {
    Workspace& ws;
    const std::array<double, history_slots>& ratio;
    AveragePair averages;

    VolumeOscillator(Workspace& w, const IndicatorConstants& k, const std::array<double, history_slots>& r);

    void day(int i) {
        const auto s = static_cast<size_t>(i);
        if (i >= first_output_slot) ws.vol_osc[s - window_offset] = 0;
        if (!(ws.djia_high[s] > 0) || !(ws.djia_low[s] > 0)) return;  // the averages stand still
        const double v = ratio[s];
        if (i == 0) {
            averages.v = SinglePair{to_single(v), to_single(v)};
            return;
        }
        averages.v = averages.next(pair_of(v));
        if (i >= first_output_slot)
            ws.vol_osc[s - window_offset] = to_single((static_cast<double>(averages.v[0]) - averages.v[1]) * 100.0);
    }
};
// Each day's volume against the volume average (0 unless both are above 0).
void volume_ratios(const Workspace& ws, std::array<double, history_slots>& ratio);

// The average of the day's Traders Index from 1; a day without one leaves it unchanged
// (trin from slot 200).
struct TrinAverage {
    Workspace& ws;
    double a;
    float e = 1;

    void day(int i) {
        if (i < 1) return;
        const auto s = static_cast<size_t>(i);
        const double index = ws.figures.trin_index[s];
        const double t = index == index ? index : e;  // NaN: none
        e = to_single((1 - a) * e + a * t);
        if (i >= first_output_slot) ws.trin[s - window_offset] = e;
    }
};

// -- Positive and negative volume indexes (window slots 0 to 165) ------------------------
// From 100: a day on which volume rose adds the close's percentage change to the
// positive index, any other day to the negative one; each index has its average.
struct VolumeIndexes {
    Workspace& ws;
    const std::array<double, window_slots>& change;
    AveragePair averages;
    SinglePair indexes{100.0f, 100.0f};

    VolumeIndexes(Workspace& w, const IndicatorConstants& k, const std::array<double, window_slots>& c);

    void day(int i) {
        if (i < window_offset) return;
        const auto j = static_cast<size_t>(i - window_offset);
        if (j == 0) {
            ws.pvi[0] = ws.nvi[0] = ws.pvi_avg[0] = ws.nvi_avg[0] = 100;
            averages.v = SinglePair{100.0f, 100.0f};
            return;
        }
        const auto s = static_cast<size_t>(i);
        // (volume rose, volume did not rise)
        const PairMask rose = (pair_of(ws.total_volume[s]) > pair_of(ws.total_volume[s - 1])) ^ PairMask{0, -1};
        const Pair before = __builtin_convertvector(indexes, Pair);
        indexes = to_singles(pick(rose, before + change[j], before));
        averages.v = averages.next(__builtin_convertvector(indexes, Pair));
        ws.pvi[j] = indexes[0];
        ws.nvi[j] = indexes[1];
        ws.pvi_avg[j] = averages.v[0];
        ws.nvi_avg[j] = averages.v[1];
    }
};
// The percentage change of the DJIA close into each window slot after 0 (0 when the
// day before has no close); changes are added, not compounded.
void close_changes(const Workspace& ws, std::array<double, window_slots>& change);
