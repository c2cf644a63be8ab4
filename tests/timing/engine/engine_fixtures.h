// Workspaces for the engine tests: blank records, single days set by hand, and a
// deterministic market of 346 days.  A Workspace is about 80 KB, so fixtures live on
// the heap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "timing/series/workspace.h"

std::unique_ptr<Workspace> blank_workspace();

// The DJIA's high, low and close at history slot i.
void set_djia(Workspace& ws, int i, float high, float low, float close);
// The same price in all three indexes' closes (high and low equal to it).
void set_flat_djia(Workspace& ws, int i, float close);
// The NYSE volumes at slot i, in thousands of shares, with total_volume.
void set_volumes(Workspace& ws, int i, int32_t advancing, int32_t declining, int32_t unchanged = 0);

// A day on which no rule fires (window day 100 and every other): flat DJIA bars and
// volume average, the close on its average, every oscillator at 0, a middling
// stochastic and money flow, an ADX of 40, no trend, cycle phase 2.
std::unique_ptr<Workspace> quiet_day();

// A plausible market: random walks of the three indexes with highs above and lows
// below the closes, breadth counts and volumes of the usual size, consecutive weekday
// day numbers.  The same seed gives the same market.
void fill_market(Workspace& ws, uint32_t seed);

// The engine tests note here which series they check on their own; the indicator table
// test fails for every series of the table without such a note.
bool note_series_test(const std::string& name);
bool series_has_test(const std::string& name);
