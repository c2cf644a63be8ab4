/*
 * Reads a workspace series through its table entry. The one member pointer set in the entry
 * decides the slot count, the element type and the array read. Both slot readers check the slot
 * against that count before indexing, and series_value picks the reader that fits the entry.
 */
#include "timing/series/series_table.h"

namespace {

bool inside(int slot, int length) { return slot >= 0 && slot < length; }

}  // namespace

bool series_is_window(const SeriesEntry& e) { return e.window_reals != nullptr || e.window_states != nullptr; }

int series_length(const SeriesEntry& e) { return series_is_window(e) ? window_slots : history_slots; }

bool series_is_integer(const SeriesEntry& e) {
    return e.history_counts != nullptr || e.history_volumes != nullptr || e.window_states != nullptr;
}

// A real series matches no branch here and gives 0, so test series_is_integer first.
int32_t series_integer(const Workspace& ws, const SeriesEntry& e, int slot) {
    if (!inside(slot, series_length(e))) return 0;
    const auto s = static_cast<size_t>(slot);
    if (e.history_counts != nullptr) return (ws.*e.history_counts)[s];
    if (e.history_volumes != nullptr) return (ws.*e.history_volumes)[s];
    if (e.window_states != nullptr) return (ws.*e.window_states)[s];
    return 0;
}

float series_real(const Workspace& ws, const SeriesEntry& e, int slot) {
    // Slot 200 passes for a history series but gives 0 for a window series, which ends at 165.
    if (!inside(slot, series_length(e))) return 0;
    const auto s = static_cast<size_t>(slot);
    if (e.history_reals != nullptr) return (ws.*e.history_reals)[s];
    if (e.window_reals != nullptr) return (ws.*e.window_reals)[s];
    return 0;
}

double series_value(const Workspace& ws, const SeriesEntry& e, int slot) {
    // A double holds every int32_t and float exactly, so neither conversion rounds.
    return series_is_integer(e) ? static_cast<double>(series_integer(ws, e, slot))
                                : static_cast<double>(series_real(ws, e, slot));
}

const SeriesEntry* find_series(std::string_view name) {
    for (const SeriesEntry& e : history_series_table)
        if (name == e.name) return &e;
    for (const SeriesEntry& e : window_series_table)
        if (name == e.name) return &e;
    return nullptr;
}
