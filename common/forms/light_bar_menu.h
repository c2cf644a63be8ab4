// The light-bar menu: a row or a column of items, one of them highlighted, chosen with
// the cursor keys, Enter or the first letters of an item; drawn in the menu colours of
// the colour scheme (menu_text, menu_bold, menu_border, menu_title).
//
// run_menu's modes: 0 draws the menu, 1 draws it and runs the selection, 2 runs the
// selection on a menu already drawn.  The selection:
//   F1                     the current item's help message
//   Left, Right            the item before or after, wrapping (a row); beeps (a column)
//   Up, Down               a column: the item above or below, Down wrapping to the first
//                          and Up on the first item cancelling; a row: Down chooses the
//                          current item, Up beeps
//   Home, End              the first, the last item
//   Enter                  chooses the current item; Esc cancels
//   a character            chooses the only item whose text (without its leading blanks,
//                          in capitals) begins with what was typed; with several such
//                          items the first becomes current and the next character
//                          narrows the choice; a character no item takes beeps
// Keys typed ahead are kept, each acting in turn.  The choice is left in the
// descriptor's current item: -1 after a cancel.  A column's
// chosen item is written again blinking.
#pragma once

struct Menu {
    int row = 0;                   // row of the first item (a row menu: of its first lines)
    int column = 0;                // column of the first item (a column menu)
    int vertical = 0;              // 0 a row of items, 1 a column
    int box_style = 0;             // 0 no box, otherwise a draw_box style
    int vertical_margin = 0;       // rows between the items and the box
    int horizontal_margin = 0;     // columns between the items and the box
    int lines = 1;                 // lines per item
    int count = 0;                 // number of items
    int current = 0;               // the item highlighted; the choice; -1 after a cancel
    const char* title = "";        // on the box's top line
    const int* help = nullptr;     // one help message for each item
    const char* const* items = nullptr;  // count * lines texts: every first line, then every second line
};

struct MenuRect {
    int top = 0, bottom = 0, left = 0, right = 0;
};

void run_menu(int mode, Menu& menu, MenuRect* rect);
