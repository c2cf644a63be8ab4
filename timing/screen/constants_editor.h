// The indicator constants editor: Ctrl-Enter on the market timing screen opens the
// dialog of the selected indicator on the bottom strip, its fields typed through the
// graphics input line; a changed constant recomputes its indicator at once and shows
// the new readout of the cursor day.
#pragma once

#include "timing/screen/screen_state.h"

// 1 when a constant was changed, else 0.  day is the cursor day, direction the
// direction arrow redrawn afterwards, price_index the closes of the ZigZag.
int edit_constants(TimingScreen& s, int day, int selected, int view, int direction, int price_index);
