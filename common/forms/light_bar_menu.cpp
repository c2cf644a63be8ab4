/*
 * Draws a menu as a row or a column of items and lets the user pick one. run_menu first works out
 * where the items and the box stand, reports that rectangle, draws if the mode asks for it, and
 * then handles keys until an item is chosen or the menu is cancelled. The bar moves by rewriting
 * the old item in plain colours and the new one in bold colours. Typed letters collect in a prefix
 * that matches compares with the items, and the result is left in the descriptor's current.
 */
#include "common/forms/light_bar_menu.h"

#include "common/files/system_parameters.h"
#include "common/help/help_viewer.h"
#include "common/program_settings.h"
#include "common/tui/text_filter.h"
#include "common/tui/text_screen.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Worked out afresh by each run_menu call, which is how mode 2 finds the items of a menu drawn
// earlier from the same descriptor.
struct Layout {
    std::vector<int> columns;  // the column of each item's first line
    int widest = 0;
};

// The texts are stored line by line, not item by item: with 4 items, the second line of item 2 is
// at 1 * 4 + 2 = 6.
const char* item_text(const Menu& m, int item, int line) { return m.items[line * m.count + item]; }
int text_length(const char* text) { return static_cast<int>(std::strlen(text)); }

// Writes one item: a column's item on its bar (blanked first when bar is set), a row's
// item with all its lines.
void show_item(const Menu& m, const Layout& l, int item, int fg, int bg, bool bar) {
    if (item < 0 || item >= m.count) return;
    if (m.vertical != 0) {
        const int row = m.row + item;
        if (bar) {
            set_cursor(row, m.column - m.horizontal_margin);
            // The bar is as wide as the widest item plus both margins, so it has the same size on
            // every item: width 10 and margin 2 give 14 cells, starting 2 left of the text.
            put_cells(l.widest + 2 * m.horizontal_margin, ' ', fg, bg);
        }
        // A column shows the first line of each item only, since its items stand on consecutive
        // rows.
        put_text_at(row, m.column, fg, bg, item_text(m, item, 0));
        return;
    }
    for (int line = 0; line < m.lines; ++line)
        put_text_at(m.row + line, l.columns[static_cast<size_t>(item)], fg, bg, item_text(m, item, line));
}

// The blanked bar also returns the margin cells to the plain colours, which the text alone would
// not cover.
void show_plain(const Menu& m, const Layout& l, int item) {
    show_item(m, l, item, program().parameters.colour_scheme.menu_text_fg, program().parameters.colour_scheme.menu_text_bg, true);
}
void show_current(const Menu& m, const Layout& l, int item) {
    show_item(m, l, item, program().parameters.colour_scheme.menu_bold_fg, program().parameters.colour_scheme.menu_bold_bg, true);
}

// The items whose filtered first line begins with typed; the first of them in first.
int matches(const Menu& m, const std::string& typed, int* first) {
    int n = 0;
    *first = -1;
    for (int i = 0; i < m.count; ++i) {
        const std::string t = filter_text(item_text(m, i, 0), filter_leading | filter_upper);
        // typed must already be in capitals, as the item text is. An item shorter than typed does
        // not match.
        if (t.compare(0, typed.size(), typed) == 0) {
            if (n++ == 0) *first = i;
        }
    }
    return n;
}

char upper(int ch) { return static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch); }

}  // namespace

void run_menu(int mode, Menu& m, MenuRect* rect) {
    // With no items the call returns at once, leaving rect and current unchanged.
    if (m.count <= 0 || m.items == nullptr) return;
    set_cursor_shape(1, 0, 0);
    Layout l;
    int total = 0;
    for (int i = 0; i < m.count; ++i) {
        const int n = text_length(item_text(m, i, 0));
        total += n;
        l.widest = std::max(l.widest, n);
    }
    const bool boxed = m.box_style != 0;
    MenuRect r;
    if (m.vertical == 0) {
        r = {m.row, m.row + m.lines - 1, m.column, 79};
        // One blank between neighbouring items is counted before the free columns are shared out.
        total += m.count - 1;
        if (boxed) {
            r.top = std::max(r.top - m.vertical_margin - 1, 0);
            r.bottom = std::min(r.bottom + m.vertical_margin + 1, 24);
            total += 2 * m.horizontal_margin + 2;
        }
        // The free columns are shared out between the items; the first few gaps get one more.
        const int gap = m.count > 1 ? (80 - total) / (m.count - 1) : 0;
        // What the division leaves over. Three items 4, 4 and 5 wide without box or margin give
        // total 15, gap 32 and extra 1; they start at columns 0, 38 and 75, and the last one ends
        // at column 79.
        int extra = 80 - (m.count - 1) * gap - total;
        int col = boxed ? m.horizontal_margin + 1 : m.horizontal_margin;
        for (int i = 0; i < m.count; ++i) {
            if (i > 0) {
                // Steps over the previous item, its counted blank and the gap.
                col += gap + text_length(item_text(m, i - 1, 0)) + 1;
                if (extra > 0) {
                    ++col;
                    --extra;
                }
            }
            l.columns.push_back(col);
        }
    } else {
        r = {m.row, std::min(m.row + m.count - 1, 24), m.column, std::min(m.column + l.widest - 1, 79)};
        if (boxed) {
            // The extra 1 is the border. Four items from row 5 with a margin of 1 fill rows 5 to
            // 8, and the box runs from 3 to 10; the limits keep it on rows 0 to 24 and columns 0
            // to 79.
            r.top = std::max(m.row - m.vertical_margin - 1, 0);
            r.bottom = std::min(r.bottom + m.vertical_margin + 1, 24);
            r.left = std::max(m.column - m.horizontal_margin - 1, 0);
            r.right = std::min(r.right + m.horizontal_margin + 1, 79);
        }
        for (int i = 0; i < m.count; ++i) l.columns.push_back(m.column);
    }
    // Filled in for every mode, before anything is drawn.
    if (rect != nullptr) *rect = r;

    if (mode == 0 || mode == 1) {
        if (boxed)
            open_box(r.left, r.top, r.right, r.bottom, m.box_style, program().parameters.colour_scheme.menu_border_fg,
                     program().parameters.colour_scheme.menu_border_bg, program().parameters.colour_scheme.menu_title_fg, m.title);
        for (int i = 0; i < m.count; ++i)
            show_item(m, l, i, program().parameters.colour_scheme.menu_text_fg, program().parameters.colour_scheme.menu_text_bg, false);
    }
    // A descriptor that still holds -1 from a cancel starts again on the first item.
    if (m.current < 0 || m.current >= m.count) m.current = 0;
    show_current(m, l, m.current);
    // Mode 0 stops here, with the current item already highlighted.
    if (mode != 1 && mode != 2) return;

    // Keys typed ahead are kept, each acting in turn.
    bool prefix_state = false;
    std::string typed;
    // The bar's position is kept locally; the descriptor gets the outcome after the loop.
    int current = m.current;
    // Moves the bar to another item; a move starts the letters afresh.
    auto move_to = [&](int item) {
        // Moving to the item already current redraws nothing, but the typed letters are still
        // forgotten.
        if (item != current) {
            show_plain(m, l, current);
            current = item;
            show_current(m, l, current);
        }
        prefix_state = false;
        typed.clear();
    };
    int chosen = -2;  // -2 while the selection runs
    while (chosen == -2) {
        int code = 0;
        const int extended = read_key(&code);
        if (extended != 0) {
            const int last = m.count - 1;
            if (code == key_f1) {
                if (m.help != nullptr) show_help(m.help[current]);
            } else if (code == key_home) {
                move_to(0);
            } else if (code == key_end) {
                move_to(last);
            } else if (m.vertical == 0 && code == key_left) {
                move_to(current == 0 ? last : current - 1);
            } else if (m.vertical == 0 && code == key_right) {
                move_to(current == last ? 0 : current + 1);
            } else if (m.vertical == 0 && code == key_down) {
                chosen = current;
            } else if (m.vertical != 0 && code == key_down) {
                move_to(current == last ? 0 : current + 1);
            } else if (m.vertical != 0 && code == key_up) {
                if (current == 0) chosen = -1;
                else move_to(current - 1);
            } else {
                beep();
            }
            // Extended codes must not reach the tests below, where they could pass for typed
            // characters.
            continue;
        }
        if (code == key_enter) {
            chosen = current;
        } else if (code == key_esc) {
            chosen = -1;
        } else if (code >= 32 && code <= 126) {
            int first = -1;
            if (!prefix_state) {
                const std::string one(1, upper(code));
                const int n = matches(m, one, &first);
                if (n == 0) {
                    beep();
                } else if (n == 1) {
                    move_to(first);
                    chosen = first;
                } else {
                    move_to(first);
                    // Set after move_to, which clears both the flag and the letters.
                    prefix_state = true;
                    typed = one;
                }
            } else {
                typed += upper(code);
                // With "Save", "Scale" and "Sort", S makes Save current, and C then leaves Scale
                // as the only match, which is chosen without Enter. If one item's whole text
                // begins another's, typing it leaves two matches and Enter has to decide.
                const int n = matches(m, typed, &first);
                if (n == 0) {
                    beep();
                    // The refused letter is dropped, so the next one extends the prefix that last
                    // matched.
                    typed.pop_back();
                } else if (n == 1) {
                    move_to(first);
                    chosen = first;
                }
            }
        } else {
            beep();
        }
    }
    m.current = chosen;
    // The bar is not blanked again, so its margins keep their highlight while the text is
    // rewritten.
    if (chosen >= 0 && m.vertical != 0) show_item(m, l, chosen, program().parameters.colour_scheme.menu_bold_fg + 16, program().parameters.colour_scheme.menu_bold_bg, false);
}
