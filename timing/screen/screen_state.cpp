/*
 * Sets the pixel units from which the layout helpers compute rows, columns and panel edges.
 */
#include "timing/screen/screen_state.h"

#include "common/graphics/modes.h"

void set_screen_geometry(TimingScreen& s, int display_class) {
    // Otherwise the record keeps its geometry, after a reset class 2 with 8 by 14 cells.
    if (display_class < 0 || display_class > 3) return;  // the metrics know only classes 0 to 3
    s.display_class = display_class;
    screen_metrics(display_class, &s.chart_unit, &s.panel_half_height, &s.cell_width, &s.cell_height);
}
