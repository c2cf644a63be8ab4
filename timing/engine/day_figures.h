// The figures of the loaded days that more than one computation reads (the workspace's
// DayFigures): the analysis derives them once per load, and a computation run on its
// own derives the ones it reads before it starts.  Each figure is a function of the
// loaded series of its day (and the day before) alone, so deriving it again gives the
// same bits.
#pragma once

#include "timing/series/workspace.h"

// The first history slots any computation reads a figure from: the user-adjustable
// volume accumulation and on-balance volume sum up to 60 days before slot 201, and the
// user's money flow up to 41 days before slot 201.
constexpr int first_weighted_slot = 141;
constexpr int first_flow_slot = 160;

// up_move, down_move and true_range (slots 1 to 345).
void derive_movement(Workspace& ws);

// net_volume (slots 1 to 345) and, with trin, trin_index.
void derive_breadth_volume(Workspace& ws, bool trin);

// weighted_volume and balance_volume from history slot first (at least 1) on.
void derive_weighted_volume(Workspace& ws, int first);

// up_flow and down_flow from history slot first (at least 1) on.
void derive_money_flow(Workspace& ws, int first);

// All of them, for every computation after the analysis.
void derive_day_figures(Workspace& ws);
