/*
 * Edits one line of text on a graphics screen, directly in the caller's buffer. edit_graphic_field
 * wraps that buffer in an EditState and repeats one cycle: draw the cursor, take a key, erase the
 * cursor, pass the key to act_on_key. act_on_key moves the position or changes the text through
 * the edit-state functions, redraws after a change and says whether the edit is over. The buffer
 * changes key by key and no copy of the old text is kept, so Esc ends the edit without bringing it
 * back.
 */
#include "common/forms/graphic_field.h"

#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/forms/edit_state.h"
#include "common/forms/number_text.h"
#include "common/graphics/drawing.h"
#include "common/graphics/modes.h"
#include "common/graphics/text.h"
#include "common/help/message_browser.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"

#include <cstring>
#include <vector>

namespace {

struct Colours {
    int fg = 7, bg = 0;
};

float cell_height() {
    float h = 14;
    screen_metrics(graphics().display_class, nullptr, nullptr, nullptr, &h);
    return h;
}

// The reference line of a text row: its band's bottom, kept on the screen at both ends.
int row_y(int row) {
    // With a height of 14, row 3 gives 42, row 25 gives 349 instead of 350 and row 1 gives 15
    // instead of 14. Text and cursor both take their y from here, so they shift together.
    int y = static_cast<int>(static_cast<float>(row) * cell_height());
    if (row == 25) --y;
    if (row == 1) ++y;
    return y;
}

// The selection colour serves as background only on a colour display of class 2 or 3, and only if
// it differs from the data colour; with equal colours the text would vanish into its bar.
Colours editing_colours() {
    const ColourScheme& c = program().parameters.colour_scheme;
    const int cls = graphics().display_class;
    if (program().colour_display == 1 && (cls == 2 || cls == 3) && c.plot_selection != c.plot_data)
        return {c.plot_data, c.plot_selection};
    return {c.screen_bg, c.plot_data};  // inverse where the selection colour cannot show
}

Colours style_colours(int style) {
    const ColourScheme& c = program().parameters.colour_scheme;
    switch (style) {
        case field_editing: return editing_colours();
        case field_label: return {c.screen_fg, c.screen_bg};
        default: return {c.plot_data, c.screen_bg};
    }
}

// The date template: blanks with the date format's separator between the groups.
void date_template(char* out) {
    // The separator is taken from index 3 of the date format; with '/' there the template becomes
    // "  /  /  ".
    const char sep = program().date_format[3];
    // Nine bytes include the NUL, so out must hold at least nine; the two '?' are placeholders
    // overwritten on the next line.
    std::memcpy(out, "  ?  ?  ", 9);
    out[2] = out[5] = sep;
}

constexpr const char* help_hint = "Press PgDn or PgUp for next screen, or ESCape to quit.";

enum class Outcome { go_on, end_edit };

// The state of one edit. s.text and s.mask point into buffers owned by edit_graphic_field's caller
// and by that function itself, so this must not outlive the call.
struct GraphicEdit {
    EditState s;
    int row = 0, column = 0;
    const int16_t* help_list = nullptr;
    int help_count = 0;

    void show() const { show_graphic_field(column, row, field_editing, s.length - 1, s.mask, s.text); }
};

Outcome type_character(GraphicEdit& e, int* key) {
    EditState& s = e.s;
    int k = *key;
    // check_key works on the copy k, so a refused key leaves *key as it was read; an accepted or
    // corrected one is handed back through *key.
    const int r = check_key(s.position, &k, s.type, "", s.text);
    if (r == key_corrected) e.show();
    if (r != key_accepted && r != key_corrected) {
        beep();
        return Outcome::go_on;
    }
    *key = k;
    if (insert_char(s, k) < 0) {
        beep();  // the cursor stands past the last cell of a full field
        return Outcome::go_on;
    }
    e.show();
    // Filling the last cell ends the edit: with length 9 the eighth character brings the position
    // to 8, which is length - 1.
    return s.position >= s.length - 1 ? Outcome::end_edit : Outcome::go_on;
}

// Extended and ordinary keys have separate code sets, so the flag must be tested before the code
// is looked at. *key changes only for a typed character; every other key reaches the caller as it
// was read.
Outcome act_on_key(GraphicEdit& e, int* key, int extended) {
    EditState& s = e.s;
    if (extended != 0) {
        switch (*key) {
            case key_f1:
                browse_messages(e.help_list, e.help_count, browse_plain, help_hint);
                return Outcome::go_on;
            case key_up: case key_pgup: case key_down: case key_pgdn:
            case key_ctrl_end: case key_ctrl_pgdn: case key_ctrl_home: case key_ctrl_pgup:
                return Outcome::end_edit;
            // A result of 0 from a move means that the cursor had nowhere to go inside the text,
            // and that ends the edit.
            case key_left: return move_left(s) == 0 ? Outcome::end_edit : Outcome::go_on;
            case key_right: return move_right(s) == 0 ? Outcome::end_edit : Outcome::go_on;
            case key_home: s.position = 0; return Outcome::go_on;
            case key_end: s.position = s.text_length; return Outcome::go_on;
            case key_ctrl_left:
                // Word moves exist for type 'A' alone; in other types the key acts like Home here
                // and like End below.
                if (s.type == 'A') return word_left(s) == 0 ? Outcome::end_edit : Outcome::go_on;
                s.position = 0;
                return Outcome::go_on;
            case key_ctrl_right:
                if (s.type == 'A') return word_right(s) == 0 ? Outcome::end_edit : Outcome::go_on;
                s.position = s.text_length;
                return Outcome::go_on;
            case key_del: delete_char(s, s.position); e.show(); return Outcome::go_on;
            default: return Outcome::go_on;
        }
    }
    switch (*key) {
        case key_ctrl_d: clear_text(s); e.show(); return Outcome::go_on;
        case key_backspace:
            if (s.position > 0) {
                // The character is deleted by its index before back_left changes the position; the
                // other way round, the wrong cell would be removed.
                delete_char(s, s.position - 1);
                back_left(s);
            }
            e.show();
            return Outcome::go_on;
        case key_ctrl_k: delete_to_end(s, s.position); e.show(); return Outcome::go_on;
        case key_ctrl_enter: case key_enter: case key_esc: case key_ctrl_backspace:
            return Outcome::end_edit;
        default:
            // '+' is an ordinary character here: the number types refuse it.
            if (!is_printable(*key)) return Outcome::go_on;
            return type_character(e, key);
    }
}

}  // namespace

void show_graphic_field(int column, int row, int style, int width, const char* templ, const char* text) {
    const Colours c = style_colours(style);
    const int cls = graphics().display_class;
    int height = static_cast<int>(cell_height());
    if (cls == 0) --height;
    if (cls == 1) ++height;
    const int x = 8 * column, y = row_y(row);
    // The band is cleared first so that characters deleted since the last drawing disappear. The
    // template and the text then share one origin, which puts the date separators in their own
    // cells.
    fill_size(x, y, 8 * width, height, c.bg);
    if (templ != nullptr && templ[0] != '\0') draw_text(0, templ, c.fg, x, y - 2);
    if (text != nullptr && text[0] != '\0') draw_text(0, text, c.fg, x, y - 2);
}

// Draws a line under one cell, or removes it by drawing it again in the background colour. Column
// 10 covers x 81 to 87. It uses the editing colours, so erasing matches a field shown in
// field_editing style.
void graphic_cursor(int column, int row, int erase) {
    const Colours c = editing_colours();
    const int y = row_y(row);
    draw_line(8 * column + 1, y, 8 * column + 7, y, erase != 0 ? c.bg : c.fg);
}

int edit_graphic_field(int* key, int row, int column, int required, int length, char type, char* text,
                       const int16_t* help_list, int help_count) {
    // At least one cell besides the NUL is needed; otherwise nothing is drawn and *key is left
    // untouched.
    if (length < 2 || text == nullptr) return 0;
    char templ[9] = "";
    if (type == 'D') date_template(templ);

    GraphicEdit e;
    e.row = row;
    e.column = column;
    e.help_list = help_list;
    e.help_count = help_count;
    EditState& s = e.s;
    s.text = text;
    s.length = length;
    s.type = type;
    s.mask = templ;  // the date's separators stay in their places; other types have none
    // The forced NUL keeps strlen inside the buffer and cuts an initial text that is too long.
    text[length - 1] = '\0';
    s.text_length = static_cast<int>(std::strlen(text));
    e.show();

    int extended = 0;
    for (bool done = false; !done;) {
        graphic_cursor(column + s.position, row, 0);
        // The date's separators go in by themselves (while the field has room for them).
        if (type == 'D' && (s.position == 2 || s.position == 5) && s.position < length - 1) {
            *key = templ[s.position];
            // No key is read here: with extended at 0, act_on_key treats the separator as a typed
            // character. After "12" the position is 2, so the separator goes in before the next
            // read.
            extended = 0;
        } else {
            extended = read_key(key);
        }
        // The cursor must be erased before act_on_key moves the position, or the old line would
        // stay on the screen.
        graphic_cursor(column + s.position, row, 1);
        done = act_on_key(e, key, extended) == Outcome::end_edit;
        // An empty required field overrides the end of the edit for every key but Esc. F1 never
        // ends the edit, so its exception merely spares the beep.
        if (text[0] == '\0' && required != 0 && *key != key_esc && *key != key_f1) {
            done = false;
            beep();
        }
    }

    // Numbers are shown with their separators; the buffer keeps the plain text.
    if ((type == 'N' || type == 'M') && text[0] != '\0') {
        std::vector<char> shown(static_cast<size_t>(length), '\0');
        std::memcpy(shown.data(), text, static_cast<size_t>(length));
        // The formatted copy is right-aligned: with length 9, "1234.5" is shown as " 1,234.5".
        format_number(shown.data(), length);
        show_graphic_field(column, row, field_normal, length - 1, templ, shown.data());
    } else {
        show_graphic_field(column, row, field_normal, length - 1, templ, text);
    }
    return extended;
}
