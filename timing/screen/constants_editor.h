// The indicator constants editor: Ctrl-Enter on the market timing screen opens the
// dialog of the selected indicator on the bottom strip, its fields typed through the
// graphics input line; a changed constant recomputes its indicator at once and shows
// the new readout of the cursor day.
#pragma once

#include "timing/screen/screen_state.h"

// The dialog of the selected indicator of the view on screen.  1 when a constant was
// changed, else 0.  The new readout is the cursor day's, the direction arrow is drawn
// again afterwards, and the ZigZag follows the charted index.
int edit_constants(TimingScreen& s);
