// The market timing screen, function 5 of the module: the price chart of one of the
// three indexes, one of 24 indicator plots, the readouts, the trend word and the two
// expert ratings of a cursor day, and the keys that move through them.
#pragma once

#include "timing/screen/screen_state.h"

// Runs the screen from the module's start-up arguments and parameters until Esc; the
// constants are saved to "KEL.PLT" when the editor changed them.
void run_timing_screen();

// The day n days from day in the screen's direction, over the 146 days shown, wrapping,
// skipping days without data.
int step_cursor(const TimingScreen& s, int day, int n);

// Loads another period: 1 earlier (L), 0 later (R), 2 the end date set (D).  1 when a
// period was loaded; the cursor then stands on its last day, moving left.
int load_period(TimingScreen& s, int how);
