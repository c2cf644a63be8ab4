// The colour selection screen.
//
// Index:
//   [SECTION] State        the hint colours, the two copies of the menu words, the menu
//   [SECTION] Texts        the three sets of instructions
//   [SECTION] Samples      each area's elements: the words they edit and how they look
//   [SECTION] Steps        select_element, pick_colour, paint_rect, the resets
//   [SECTION] Screen       the area editors and the screen's loop
#include "setup/colour_screen.h"

#include "common/files/system_parameters.h"
#include "common/help/help_viewer.h"
#include "common/help/parameter_loader.h"
#include "common/host/host.h"
#include "common/program_settings.h"
#include "common/forms/light_bar_menu.h"
#include "common/tui/text_screen.h"

#include <array>
#include <vector>

namespace {

// [SECTION] State

// The instructions keep the screen colours of the moment the screen was entered.
int hint_fg = 7, hint_bg = 0;

// The four menu colours that are swapped in and out of the scheme, so that the selection menu can
// keep its look while edited values wait. edit_colours holds two of these: display and pending.
struct MenuWords {
    uint16_t text_fg, text_bg, bold_fg, bold_bg;
};
MenuWords menu_words_of(const ColourScheme& s) { return {s.menu_text_fg, s.menu_text_bg, s.menu_bold_fg, s.menu_bold_bg}; }
// Writes these four words alone. The menu's border and title colours are not swapped, so edits to
// them stay in the scheme.
void put_menu_words(ColourScheme& s, const MenuWords& w) {
    s.menu_text_fg = w.text_fg;
    s.menu_text_bg = w.text_bg;
    s.menu_bold_fg = w.bold_fg;
    s.menu_bold_bg = w.bold_bg;
}

// Entry k is the upper line of item k and entry k + 7 its lower line: entries 2 and 9 make "Text"
// over "Screens". Both lines of an item have the same width.
constexpr const char* menu_items[14] = {
    " Paint  ", " Menus ", "  Text   ", "   Help   ", " Screen ", " Color ", " Black/White ",
    " Screen ", "       ", " Screens ", " Messages ", " Plots  ", " Reset ", "    Reset    ",
};
// One help number for each item, in menu order. A new item needs an entry here, two strings in
// menu_items and a case in edit_colours.
constexpr int menu_help[7] = {21, 22, 23, 24, 25, 26, 27};

Menu colour_menu() {
    Menu m;
    m.row = 1;
    m.column = 0;
    m.vertical = 0;
    m.box_style = 3;
    // Two lines for seven items take 2 * 7 = 14 strings, the size of menu_items.
    m.lines = 2;
    m.count = 7;
    m.current = 0;
    m.title = " Color Selection ";
    m.help = menu_help;
    m.items = menu_items;
    return m;
}

// [SECTION] Texts

void hint(int row, int col, const char* text) { put_text_at(row, col, hint_fg, hint_bg, text); }
// Draws a character by its number in the PC character set, for the arrows and line pieces within
// the hints.
void hint_char(int row, int col, int ch) {
    set_cursor(row, col);
    put_cells(1, ch, hint_fg, hint_bg);
}
// The Enter key drawn as its symbol: a left arrowhead, a line and a corner.
void enter_symbol(int row, int col) {
    hint_char(row, col, 17);
    hint_char(row, col + 1, 196);
    hint_char(row, col + 2, 217);
}
// Clears rows 18 to 22 and columns 2 to 47, which is the inside of the box edit_colours draws once
// from row 17 to 23 and column 1 to 48. A wider window would wipe its frame.
void clear_instructions() { scroll_window(0, hint_bg, hint_bg, 18, 2, 22, 47, 0); }

void instructions_menu() {
    clear_instructions();
    hint(18, 3, "To select colors for a specific screen  use");
    hint(19, 3, "the cursor keys to move the selector bar to");
    hint(20, 3, "your selection and press [");
    enter_symbol(20, 29);
    hint(20, 32, "] or enter the");
    hint(21, 3, "first character of the selection.");
    hint(22, 3, "Press [Esc] to exit from Color Selection.");
}

void instructions_area() {
    clear_instructions();
    // These 25 characters fill columns 3 to 27; area_editor writes the element's name from column
    // 29. A 19-character name then ends at column 47, just inside the box.
    hint(18, 3, "Area To Select(Blinking):");
    hint(20, 3, "Press [");
    hint_char(20, 10, 27);
    hint(20, 11, "] and [");
    hint_char(20, 18, 26);
    hint(20, 19, "] to select area to modify.");
    hint(21, 3, "Press [");
    enter_symbol(21, 10);
    hint(21, 13, "] to modify selected area.");
    hint(22, 3, "Press [Esc] to exit to menu selections.");
}

// Row 22 is left empty for pick_colour's notice that the background is fixed.
void instructions_palette() {
    clear_instructions();
    hint(19, 3, "Use the cursor keys to select new colors");
    hint(20, 3, "from the palette.");
    hint(21, 3, "Press [");
    enter_symbol(21, 10);
    hint(21, 13, "] to save the selected color.");
}

// [SECTION] Samples

void cell(int row, int col, int ch, int fg, int bg) {
    set_cursor(row, col);
    put_cells(1, ch, fg, bg);
}
void cells(int row, int col, int n, int ch, int fg, int bg) {
    set_cursor(row, col);
    put_cells(n, ch, fg, bg);
}

using Draw = void (*)(int fg, int bg);

// One editable part of a sample. The colours are pointers to members, so pick_colour changes the
// scheme itself and the next draw shows the result.
struct Element {
    // Ends in spaces because a new name is written over the previous one without clearing it.
    const char* name;
    uint16_t ColourScheme::*fg;
    uint16_t ColourScheme::*bg;
    // True where only the foreground may be chosen here, because the background belongs to another
    // element or to the screen.
    bool fixed;
    Draw draw;
};

// Menus
void menu_text(int fg, int bg) {
    put_text_at(10, 17, fg, bg, " Selection Two   ");
    put_text_at(11, 17, fg, bg, " Selection Three ");
    put_text_at(12, 17, fg, bg, " Selection Four  ");
}
void menu_bold(int fg, int bg) { put_text_at(9, 17, fg, bg, " Selection One   "); }
// The title is passed in its own foreground, so redrawing the border does not give it the border's
// colour. It shares the border's background.
void menu_border(int fg, int bg) { draw_box(8, 13, 16, 34, 3, fg, bg, program().parameters.colour_scheme.menu_title_fg, " Menu Title "); }
void menu_title(int fg, int bg) { put_text_at(8, 19, fg, bg, " Menu Title "); }

// Text screens
void text_text(int fg, int bg) {
    put_text_at(6, 13, fg, bg, "IBM");
    put_text_at(7, 13, fg, bg, "International Business Machines");
    put_text_at(9, 13, fg, bg, "08/31/87");
    put_text_at(10, 13, fg, bg, " 169 3/8");
    put_text_at(11, 13, fg, bg, " 166 5/8");
    put_text_at(12, 13, fg, bg, " 166 5/8");
}
void text_bold(int fg, int bg) {
    put_text_at(13, 13, fg, bg, "16320   ");
    put_text_at(15, 4, fg, bg, "   Enter ticker symbol or ESC to exit.   ");
}
void text_border(int fg, int bg) {
    draw_box(5, 14, 4, 44, 3, fg, bg, program().parameters.colour_scheme.text_title_fg, " Text Screen Title ");
    // The divider spans the box: a joint at column 4, 39 line cells from 5 to 43, and a joint at
    // 44.
    cell(8, 4, 195, fg, bg);
    cells(8, 5, 39, 196, fg, bg);
    cell(8, 44, 180, fg, bg);
}
void text_title(int fg, int bg) { put_text_at(5, 15, fg, bg, " Text Screen Title "); }
// The labels belong to no element. They use the screen colours and are drawn once, before the
// elements, as the area's frame.
void text_labels() {
    const int fg = program().parameters.colour_scheme.screen_fg, bg = program().parameters.colour_scheme.screen_bg;
    const char* labels[7] = {"ticker ", "name", "date", "high", "low", "close", "volume"};
    const int rows[7] = {6, 7, 9, 10, 11, 12, 13};
    for (int k = 0; k < 7; ++k) put_text_at(rows[k], 6, fg, bg, labels[k]);
}

// Help messages
void help_text(int fg, int bg) {
    put_text_at(9, 5, fg, bg, " You may receive on-line help anywhere ");
    put_text_at(10, 5, fg, bg, " in the system by pressing the F1 key. ");
}
void help_bold(int fg, int bg) { put_text_at(13, 4, fg, bg, "          Press any key to exit.         "); }
void help_border(int fg, int bg) { draw_box(8, 11, 4, 44, 5, fg, bg, fg, ""); }

// Screen plots: a small market timing screen.  The price bars rise one row a column
// step from row 11 to row 6 and fall back, the wave repeating.
constexpr int price_rows[15] = {11, 10, 9, 8, 7, 6, 7, 8, 9, 10, 11, 10, 9, 8, 7};
// Every second column, which leaves room for the range strokes between the bars. The last bar, i =
// 14, stands in column 30 and its stroke in 31, where the time axis ends.
int price_column(int i) { return 2 + 2 * i; }
// Tells whether the wave goes up from bar i to the next. Smaller rows are higher: from i = 0 to 5
// the row goes from 11 to 6, so 0 to 4 rise, 5 to 9 fall, and 10 starts again.
bool rising(int i) { return i % 10 < 5; }

void plot_data(int fg, int bg) {
    put_text_at(4, 1, fg, bg, "XYZ   Security    08/31/87");
    const char* readouts[7] = {"94 3/4", "94 7/8", "93 1/2", "106.10", "105.96", "104.56", "   592"};
    // Rows 4 to 10, beside the labels plot_frame puts at column 34; the two lists must keep the
    // same order.
    for (int k = 0; k < 7; ++k) put_text_at(4 + k, 42, fg, bg, readouts[k]);
    put_text_at(12, 42, fg, bg, " 72.24");
    put_text_at(15, 40, fg, bg, "42  37");
    cell(8, 30, 24, fg, bg);
}
// Frames the RSI reading, whose label and value stand in row 12 between the box's sides at columns
// 33 and 48.
void plot_selection(int fg, int bg) { draw_box(11, 13, 33, 48, 1, fg, bg, fg, ""); }
void plot_price(int fg, int bg) {
    for (int i = 0; i < 15; ++i) cell(price_rows[i], price_column(i), 179, fg, bg);
}
void plot_close(int fg, int bg) {
    // One row above the bar, a cell that neither plot_price nor plot_ranges writes, so each of the
    // three can be redrawn without erasing the others.
    for (int i = 0; i < 15; ++i) cell(price_rows[i] - 1, price_column(i), 46, fg, bg);
}
void plot_ranges(int fg, int bg) {
    for (int i = 0; i < 15; ++i) {
        const int r = price_rows[i], c = price_column(i);
        // A rising bar has both strokes in the column to its right: i = 0 (row 11, column 2) gives
        // rows 10 and 11 of column 3. A falling one has the first below it: i = 5 (row 6, column
        // 12) gives row 7 of column 12 and row 6 of column 13.
        if (rising(i)) {
            cell(r - 1, c + 1, 47, fg, bg);
            cell(r, c + 1, 47, fg, bg);
        } else {
            cell(r + 1, c, 92, fg, bg);
            cell(r, c + 1, 92, fg, bg);
        }
    }
}
void plot_bands(int fg, int bg) {
    cells(13, 2, 30, 196, fg, bg);
    cells(15, 2, 30, 196, fg, bg);
    // The dots mark where the indicator's wave crosses the upper band. They overwrite line cells,
    // so the lines must be drawn first.
    for (int c : {7, 11, 17, 21, 27, 31}) cell(13, c, 249, fg, bg);
}
void plot_within(int fg, int bg) {
    // The wave repeats every ten columns. From b = 2, columns 2 to 6 run between the bands, 7
    // crosses, 8 to 10 lie above (plot_outside), and 11 crosses back.
    for (int b : {2, 12, 22}) {
        cell(14, b, 249, fg, bg);
        cells(14, b + 1, 3, 46, fg, bg);
        cell(14, b + 4, 249, fg, bg);
    }
}
void plot_outside(int fg, int bg) {
    for (int b : {2, 12, 22}) {
        cell(12, b + 6, 46, fg, bg);
        cell(12, b + 7, 249, fg, bg);
        cell(12, b + 8, 46, fg, bg);
    }
}
void plot_frame() {
    const int fg = program().parameters.colour_scheme.screen_fg, bg = program().parameters.colour_scheme.screen_bg;
    // The plain line goes down first, then rows 13, 15 and 16 are overwritten with joints and the
    // corner. Row 12 stays open and parts the price chart from the indicator below.
    for (int r = 5; r <= 16; ++r)
        if (r != 12) cell(r, 1, 179, fg, bg);
    cell(13, 1, 195, fg, bg);
    cell(15, 1, 195, fg, bg);
    cell(16, 1, 192, fg, bg);
    cells(16, 2, 30, 196, fg, bg);
    const char* labels[7] = {"Close", "High", "Low", "High %", "Close %", "Low %", "Volume"};
    for (int k = 0; k < 7; ++k) put_text_at(4 + k, 34, fg, bg, labels[k]);
    put_text_at(12, 34, fg, bg, "RSI");
    draw_box(14, 16, 37, 48, 2, fg, bg, fg, "  ER ");
}

using S = ColourScheme;
// The first entry is the one an area starts on. The title is fixed because its background is the
// border's word, which the Border element edits.
const Element menu_elements[] = {
    {"Text     ", &S::menu_text_fg, &S::menu_text_bg, false, menu_text},
    {"Bold Text", &S::menu_bold_fg, &S::menu_bold_bg, false, menu_bold},
    {"Border   ", &S::menu_border_fg, &S::menu_border_bg, false, menu_border},
    {"Title    ", &S::menu_title_fg, &S::menu_border_bg, true, menu_title},
};
// Text is fixed too: edit_colours copies the screen background into text_bg before this area
// opens.
const Element text_elements[] = {
    {"Text     ", &S::text_fg, &S::text_bg, true, text_text},
    {"Bold Text", &S::text_bold_fg, &S::text_bold_bg, false, text_bold},
    {"Border   ", &S::text_border_fg, &S::text_border_bg, false, text_border},
    {"Title    ", &S::text_title_fg, &S::text_border_bg, true, text_title},
};
const Element help_elements[] = {
    {"Text     ", &S::help_text_fg, &S::help_text_bg, false, help_text},
    {"Bold Text", &S::help_bold_fg, &S::help_bold_bg, false, help_bold},
    {"Border   ", &S::help_border_fg, &S::help_border_bg, false, help_border},
};
// All eight stand on the screen background, which Paint Screen edits, so only their foregrounds
// can be chosen here.
const Element plot_elements[] = {
    {"Data               ", &S::plot_data, &S::screen_bg, true, plot_data},
    {"Selection Indicator", &S::plot_selection, &S::screen_bg, true, plot_selection},
    {"Price Data         ", &S::plot_price, &S::screen_bg, true, plot_price},
    {"Closing Price      ", &S::plot_close, &S::screen_bg, true, plot_close},
    {"Trading Ranges     ", &S::plot_ranges, &S::screen_bg, true, plot_ranges},
    {"Indicator Bands    ", &S::plot_bands, &S::screen_bg, true, plot_bands},
    {"Within Bands       ", &S::plot_within, &S::screen_bg, true, plot_within},
    {"Outside Bands   ", &S::plot_outside, &S::screen_bg, true, plot_outside},
};

struct Area {
    const Element* elements;
    // Given as a plain number where edit_colours calls area_editor; it must follow the length of
    // the element table.
    int count;
    void (*frame)();  // the parts of the sample no element edits (may be null)
};

void draw_element(const Element& e, bool blinking) {
    const int fg = program().parameters.colour_scheme.*e.fg;
    // Colours run from 0 to 15, and 16 on top of the foreground asks for blinking: 7 is drawn as
    // 23. The scheme itself keeps 7.
    e.draw(blinking ? fg + 16 : fg, program().parameters.colour_scheme.*e.bg);
}

// [SECTION] Screen (the palette)

constexpr int palette_top = 6, palette_left = 53;

// The background a cell of the palette area shows: the palette column's, or the hint
// background outside the grid.
int palette_bg_at(int row, int col) {
    // The grid covers rows 6 to 21 and columns 53 to 76, three columns for each background. Column
    // 58 gives (58 - 53) / 3 = 1; column 52, where the frame around background 0 begins, is
    // outside.
    if (row < palette_top || row > palette_top + 15 || col < palette_left || col > palette_left + 23) return hint_bg;
    return (col - palette_left) / 3;
}

void draw_palette() {
    draw_box(4, 23, 51, 78, 3, program().parameters.colour_scheme.menu_border_fg, program().parameters.colour_scheme.menu_border_bg, program().parameters.colour_scheme.menu_title_fg,
             " Color Palette ");
    // Rows are foregrounds and column triples backgrounds, the layout pick_colour computes its
    // frame from. The grid is drawn once, so whatever covers it must be put back.
    for (int f = 0; f < 16; ++f)
        for (int b = 0; b < 8; ++b) {
            const int col = palette_left + 3 * b;
            cell(palette_top + f, col, ' ', f, b);
            cell(palette_top + f, col + 1, 4, f, b);
            cell(palette_top + f, col + 2, ' ', f, b);
        }
}

}  // namespace

// [SECTION] Steps

void select_element(int* index, int last) {
    // The caller reads the outcome from index: changed after an arrow, -1 after Esc, unchanged
    // after Enter. That needs last above 0, since with a single element an arrow would look like
    // Enter. The arrows wrap: with last 3, left from 0 gives 3.
    for (;;) {
        int code = 0;
        const int extended = read_key(&code);
        if (extended != 0 && code == key_f1) {
            show_help(29);
        } else if (extended != 0 && code == key_left) {
            *index = *index <= 0 ? last : *index - 1;
            return;
        } else if (extended != 0 && code == key_right) {
            *index = *index >= last ? 0 : *index + 1;
            return;
        } else if (extended == 0 && code == key_enter) {
            return;
        } else if (extended == 0 && code == key_esc) {
            *index = -1;
            return;
        } else {
            beep();
        }
    }
}

// Handles one step. It returns 1 after changing a colour, so that the caller can redraw its sample
// and call again, and 0 on Enter or Esc. Both keys leave the colours as last stepped; the old ones
// are not kept here.
int pick_colour(uint16_t* fg, uint16_t* bg, bool fixed) {
    // The frame lies one cell outside the colour's three columns. Foreground 7 on background 1 is
    // at row 13, columns 56 to 58, so the frame takes rows 12 to 14 and columns 55 to 59.
    const int top = *fg + 5, left = 3 * *bg + 52, bottom = *fg + 7, right = 3 * *bg + 56;
    std::vector<uint8_t> under(static_cast<size_t>(rect_bytes(top, left, bottom, right)));
    save_rect(top, left, bottom, right, under.data());
    // A double frame around the cell, white on whatever lies under each of its characters.
    auto frame = [&](int row, int col, int ch) { cell(row, col, ch, 15, palette_bg_at(row, col)); };
    frame(top, left, 201);
    for (int c = left + 1; c < right; ++c) frame(top, c, 205);
    frame(top, right, 187);
    frame(top + 1, left, 186);
    frame(top + 1, right, 186);
    frame(bottom, left, 200);
    for (int c = left + 1; c < right; ++c) frame(bottom, c, 205);
    frame(bottom, right, 188);
    if (fixed) hint(22, 3, "Background color can not be changed.");

    int result = -1;
    while (result < 0) {
        int code = 0;
        const int extended = read_key(&code);
        int dfg = 0, dbg = 0;
        if (extended != 0 && code == key_f1) {
            show_help(30);
            continue;
        }
        if (extended != 0 && code == key_up) dfg = -1;
        else if (extended != 0 && code == key_down) dfg = 1;
        else if (extended != 0 && (code == key_left || code == key_right) && !fixed) dbg = code == key_left ? -1 : 1;
        else if (extended == 0 && (code == key_enter || code == key_esc)) result = 0;
        // Enter and Esc also leave both steps at 0, so they must get out before the test that
        // beeps. With a fixed background the left and right keys do reach that beep.
        if (result == 0) break;
        if (dfg == 0 && dbg == 0) {
            beep();
            continue;
        }
        // A colour is never shown on itself: such a step is taken twice.
        for (int step = 0; step < 2; ++step) {
            *fg = static_cast<uint16_t>((*fg + 16 + dfg) % 16);
            *bg = static_cast<uint16_t>((*bg + 8 + dbg) % 8);
            // Foreground 6 on background 7 stepped down would be 7 on 7, so it goes on to 8. The
            // 16 and 8 added above keep a step back from 0 from turning negative: 0 becomes 15, or
            // 7 for a background.
            if (*fg != *bg) break;
        }
        result = 1;
    }
    // The corners were computed before the step, so this uncovers the old cell although fg and bg
    // have moved on. The next call frames the new one.
    restore_rect(top, left, bottom, right, under.data());
    return result;
}

// Recolours a rectangle and leaves its characters standing. It returns -1 and paints nothing when
// the corner is off the screen or the size is out of range.
int paint_rect(int top, int left, int bottom, int right, int fg, int bg) {
    const int height = bottom - top + 1, width = right - left + 1;
    if (left < 0 || left > 79 || top < 0 || top > 24 || height < 1 || height > 25 || width < 1 || width > 80) return -1;
    VideoState& v = video();
    const uint8_t attribute = text_attribute(fg, bg);
    // A rectangle that passes the check may still reach over the edge, such as columns 70 to 85,
    // so the loops stop at the screen's limits. Byte 1 of a cell is its attribute, byte 0 the
    // character.
    for (int r = top; r <= bottom && r < text_rows; ++r)
        for (int c = left; c <= right && c < v.columns; ++c) text_cell(v, 0, r, c)[1] = attribute;
    return 0;
}

// Replaces the whole scheme, the menu words included, so edit_colours has to take pending anew
// afterwards.
void reset_colours() { program().parameters.colour_scheme = colour_defaults; }
void reset_black_white() { program().parameters.colour_scheme = mono_defaults; }

// [SECTION] Screen

namespace {

void paint_sample_area() { paint_rect(4, 1, 16, 48, program().parameters.colour_scheme.screen_fg, program().parameters.colour_scheme.screen_bg); }

// Runs one area until Esc: the arrows move the blinking mark, and Enter opens the palette for the
// marked element. The changes go straight into the program's scheme.
void area_editor(const Area& area) {
    paint_sample_area();
    if (area.frame != nullptr) area.frame();
    // Drawn from last to first, so that boxes come before the texts inside them and element 0, the
    // one selected at the start, comes last and blinking.
    for (int k = area.count - 1; k >= 0; --k) draw_element(area.elements[k], k == 0);
    hint(18, 29, area.elements[0].name);
    int index = 0;
    for (;;) {
        const int previous = index;
        select_element(&index, area.count - 1);
        // The marked element is left blinking; edit_colours clears the sample area next.
        if (index < 0) return;
        const Element& before = area.elements[previous];
        draw_element(before, false);
        // An unchanged index means Enter was pressed.
        if (index == previous) {
            instructions_palette();
            // Each step returns 1 and the sample is redrawn in the new colours before the palette
            // is asked again.
            while (pick_colour(&(program().parameters.colour_scheme.*before.fg), &(program().parameters.colour_scheme.*before.bg), before.fixed) != 0)
                draw_element(before, false);
            draw_element(before, false);
            // This also wipes the element's name, which is why the name is written again below
            // even when the selection has not moved.
            instructions_area();
        }
        draw_element(area.elements[index], true);
        hint(18, 29, area.elements[index].name);
    }
}

void paint_screen_editor() {
    auto sample = [] {
        const int fg = program().parameters.colour_scheme.screen_fg, bg = program().parameters.colour_scheme.screen_bg;
        paint_rect(4, 1, 16, 48, fg, bg);
        // Corners and edge middles alone mark the extent of the sample, rows 4 to 16 and columns 1
        // to 48.
        cell(4, 1, 218, fg, bg);
        cells(4, 23, 3, 196, fg, bg);
        cell(4, 48, 191, fg, bg);
        cell(10, 1, 179, fg, bg);
        cell(10, 48, 179, fg, bg);
        cell(16, 1, 192, fg, bg);
        cells(16, 23, 3, 196, fg, bg);
        cell(16, 48, 217, fg, bg);
        put_text_at(13, 13, fg, bg, "Plain screens show their");
        put_text_at(14, 13, fg, bg, "text in these colors.");
    };
    sample();
    instructions_palette();
    // The whole sample has one pair of colours, so after a step it is enough to repaint the
    // attributes; no text is written again.
    while (pick_colour(&program().parameters.colour_scheme.screen_fg, &program().parameters.colour_scheme.screen_bg, false) != 0)
        paint_rect(4, 1, 16, 48, program().parameters.colour_scheme.screen_fg, program().parameters.colour_scheme.screen_bg);
}

}  // namespace

// Shows the selection menu round after round and edits the program's colour scheme in place.
// Between rounds the scheme holds the menu words of the moment of entry, while the edited ones
// wait in pending.
void edit_colours(int board, int colour) {
    // Paired with restore_module_help at the end, so a new way out of the loop must also pass
    // there.
    use_library_help();
    const MenuWords display = menu_words_of(program().parameters.colour_scheme);
    MenuWords pending = display;
    hint_fg = program().parameters.colour_scheme.screen_fg;
    hint_bg = program().parameters.colour_scheme.screen_bg;
    clear_screen(program().parameters.colour_scheme.screen_fg, program().parameters.colour_scheme.screen_bg);
    draw_palette();
    draw_box(17, 23, 1, 48, 3, program().parameters.colour_scheme.menu_border_fg, program().parameters.colour_scheme.menu_border_bg, program().parameters.colour_scheme.menu_title_fg, "");

    Menu menu = colour_menu();
    int mode = 1;
    for (;;) {
        instructions_menu();
        MenuRect rect;
        run_menu(mode, menu, &rect);
        // Esc leaves current at -1, which makes choice 0; the items count from 1 in the order of
        // menu_items.
        const int choice = menu.current + 1;
        set_cursor_shape(1, 0, 0);
        // Removes the notice of an earlier reset. The longer one has 41 characters, exactly
        // columns 6 to 46.
        scroll_window(0, hint_fg, hint_bg, 10, 6, 10, 46, 0);
        if (choice >= 2 && choice <= 5) instructions_area();
        if (choice == 0) {
            menu.current = 0;
            break;
        }
        switch (choice) {
            case 1: paint_screen_editor(); break;
            case 2:
                // The edited words go back into the scheme first, so that the sample shows them
                // and the palette starts from them.
                put_menu_words(program().parameters.colour_scheme, pending);
                area_editor({menu_elements, 4, nullptr});
                break;
            case 3:
                program().parameters.colour_scheme.text_bg = program().parameters.colour_scheme.screen_bg;
                area_editor({text_elements, 4, text_labels});
                break;
            case 4: area_editor({help_elements, 3, nullptr}); break;
            case 5:
                // Plot colours can be edited only with a colour display on an EGA (3) or VGA (5)
                // board; otherwise a help message is shown instead.
                if (colour == 1 && (board == 3 || board == 5)) area_editor({plot_elements, 8, plot_frame});
                else show_help(28);
                break;
            case 6:
                reset_colours();
                hint(10, 9, "** Default Colors Have Been Reset **");
                break;
            case 7:
                reset_black_white();
                hint(10, 6, "** Default Black/White Have Been Reset **");
                break;
            default: break;
        }
        // Only these choices change the menu words. Taking pending after another choice would copy
        // the display's words over earlier edits.
        if (choice == 2 || choice == 6 || choice == 7) {
            // The selection menu keeps its look while the screen is shown.
            pending = menu_words_of(program().parameters.colour_scheme);
            put_menu_words(program().parameters.colour_scheme, display);
        }
        // Clears the finished sample. After a reset the area is left alone, so that the notice
        // stays readable until the next choice.
        if (choice != 6 && choice != 7) scroll_window(0, hint_fg, hint_bg, 4, 1, 16, 48, 0);
        mode = 2;
    }
    // Until here the scheme holds the words of the moment of entry; without this the caller would
    // lose the edits to the menu's text colours.
    put_menu_words(program().parameters.colour_scheme, pending);
    set_cursor_shape(0, 6, 7);
    restore_module_help();
}
