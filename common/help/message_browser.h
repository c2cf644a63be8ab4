// The graphics message browser: messages of the current help file shown one at a time
// over a graphics screen, stepped through with PgDn and PgUp (wrapping), ended with Esc.
//
// A message's window is its index entry's rows and columns taken as text cells of the
// graphics screen (no frame, no title); the hint goes on the strip under the charts.
// Styles: 0 a plain list; 1 a list whose F1 picks the current message and ends the
// browse, leaving the covered areas saved; 2 a browse that saves nothing itself and
// restores the areas the preceding style 1 browse saved.
#pragma once

#include <cstdint>

constexpr int browse_plain = 0;
constexpr int browse_pick = 1;
constexpr int browse_after_pick = 2;

// 1 when a style 1 browse ended with F1, otherwise 0; the failed open's result when the
// help file cannot be opened.  Entries of 0 or less are skipped; a list without a
// message to show ends at once.
int browse_messages(const int16_t* list, int count, int style, const char* hint);
