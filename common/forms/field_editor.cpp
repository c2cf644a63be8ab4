#include "common/forms/field_editor.h"

#include "common/forms/colour_roles.h"
#include "common/forms/edit_state.h"
#include "common/forms/number_text.h"
#include "common/help/help_viewer.h"
#include "common/host/host.h"
#include "common/tui/text_screen.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

int cells_of(const field_def& f) { return f.length > 0 ? f.length - 1 : 0; }

// Writes a text into the field's cells: a masked field shows one '*' a character.
void show_text(const field_def& f, const char* text, ColourPair c) {
    const size_t n = strnlen(text, static_cast<size_t>(cells_of(f)));
    const std::string shown = f.masked != 0 ? std::string(n, '*') : std::string(text, n);
    put_text_at(f.row, f.column, c.fg, c.bg, shown.c_str());
}

void blank_field(const field_def& f, ColourPair c) {
    set_cursor(f.row, f.column);
    put_cells(cells_of(f), ' ', c.fg, c.bg);
}

// Blanks the field, then shows the mask and the text over it.
void redisplay(field_def& f, const EditState& s) {
    const ColourPair in = input_colours();
    blank_field(f, in);
    const char* mask = field_mask(f);
    if (mask[0] != '\0') {
        const std::string shown(mask, strnlen(mask, static_cast<size_t>(cells_of(f))));
        put_text_at(f.row, f.column, in.fg, in.bg, shown.c_str());
    }
    show_text(f, s.text, in);
}

void clear_message_line(ColourPair c) {
    set_cursor(message_row, 0);
    put_cells(text_columns, ' ', c.fg, c.bg);
}

constexpr int host_path_row = message_row - 1;

// The folder a DOS path being typed stands for here, on the row above the prompt; a
// line too long for the row keeps the host path's end, where its folder's name is.
void show_host_path(const field_def& f, const char* text, ColourPair c) {
    if (f.shows_host_path == 0) return;
    set_cursor(host_path_row, 0);
    put_cells(text_columns, ' ', c.fg, c.bg);
    if (text[0] == '\0') return;
    const std::string lead = std::string("On this computer ") + text + " is ";
    const std::string host = host_path_shown(text) + ".";
    constexpr size_t width = text_columns - 2;
    std::string line = lead + host;
    if (line.size() > width) {
        const size_t keep = width - std::min(width, lead.size() + 3);
        line = lead + "..." + host.substr(host.size() - std::min(keep, host.size()));
        line.resize(std::min(line.size(), width));
    }
    set_cursor(host_path_row, 0);
    put_text_centred(line.c_str(), c.fg, c.bg);
}

// The type letter that decides a keystroke at a position: a 'P' field's position
// types, the field's own letter otherwise.
char effective_type(const field_def& f, int position) {
    if (f.type != 'P') return f.type;
    const char* types = f.position_types != nullptr ? f.position_types : "";
    if (position < static_cast<int>(std::strlen(types))) return types[position];
    return 'A';
}

bool numeric(char type) { return type == 'I' || type == 'N' || type == 'M'; }

enum class Outcome { go_on, end_edit };

// Types one character; refused keys beep and change nothing.
Outcome type_character(field_def& f, EditState& s, int* key, bool literal) {
    const ColourPair in = input_colours();
    const char type = effective_type(f, s.position);
    int k = *key;
    // A literal of the mask goes in as it stands, whatever the position's type says.
    if (!literal) {
        int r = check_key(s.position, &k, type, f.choices, s.text);
        if (r == key_corrected) {
            show_text(f, s.text, in);
            r = key_accepted;
        }
        if (r != key_accepted) {
            beep();
            return Outcome::go_on;
        }
    }
    *key = k;
    if (insert_char(s, k) < 0) {
        beep();  // the field is full and the cursor stands past its last cell
        return Outcome::go_on;
    }
    if ((f.type == 'I' || type == 'N' || type == 'M' || type == 'B' || type == 'T') && s.position == 1)
        blank_field(f, in);
    show_text(f, s.text, in);
    return s.position >= s.length - 1 ? Outcome::end_edit : Outcome::go_on;
}

// Acts on one key by the key table; end_edit when the key ends the edit.
Outcome act_on_key(field_def& f, EditState& s, int* key, int extended, bool literal) {
    const bool words = f.type == 'A' || f.type == 'U';
    if (extended != 0) {
        switch (*key) {
            case key_f1: show_help(f.help_number); return Outcome::go_on;
            case key_up: case key_pgup: case key_down: case key_pgdn:
            case key_ctrl_end: case key_ctrl_pgdn: case key_ctrl_home: case key_ctrl_pgup:
                return Outcome::end_edit;
            case key_home: s.position = 0; return Outcome::go_on;
            case key_end: s.position = s.text_length; return Outcome::go_on;
            case key_left: return move_left(s) == 0 ? Outcome::end_edit : Outcome::go_on;
            case key_right: return move_right(s) == 0 ? Outcome::end_edit : Outcome::go_on;
            case key_ins: s.insert = !s.insert; return Outcome::go_on;
            case key_del: delete_char(s, s.position); redisplay(f, s); return Outcome::go_on;
            case key_ctrl_left:
                if (words) return word_left(s) == 0 ? Outcome::end_edit : Outcome::go_on;
                s.position = 0;
                return Outcome::go_on;
            case key_ctrl_right:
                if (words) return word_right(s) == 0 ? Outcome::end_edit : Outcome::go_on;
                s.position = s.text_length;
                return Outcome::go_on;
            default: return Outcome::go_on;
        }
    }
    switch (*key) {
        case key_ctrl_d: clear_text(s); redisplay(f, s); return Outcome::go_on;
        case key_backspace:
            if (s.position == 0) return Outcome::go_on;
            delete_char(s, s.position - 1);
            back_left(s);
            redisplay(f, s);
            return Outcome::go_on;
        case key_ctrl_k: delete_to_end(s, s.position); redisplay(f, s); return Outcome::go_on;
        case key_ctrl_enter: case key_enter: case key_esc: case key_plus: case key_ctrl_backspace:
            return Outcome::end_edit;
        default:
            if (!is_printable(*key)) return Outcome::go_on;
            return type_character(f, s, key, literal);
    }
}

}  // namespace

const char* field_mask(field_def& f) {
    if (f.mask != nullptr && f.mask[0] != '\0') return f.mask;
    if (f.type != 'D') return "";
    if (f.date_mask_text[0] == '\0') date_mask(f.date_mask_text);
    return f.date_mask_text;
}

field_def make_field(const FieldLayout& layout) {
    field_def f;
    f.row = layout.row;
    f.column = layout.column;
    f.link_up = layout.link_up;
    f.link_right = layout.link_right;
    f.link_down = layout.link_down;
    f.link_left = layout.link_left;
    f.required = layout.required;
    f.length = layout.length;
    f.type = layout.type;
    f.help_number = layout.help_number;
    f.choices = layout.choices;
    f.maximum = layout.maximum;
    f.minimum = layout.minimum;
    f.prompt = layout.prompt;
    f.masked = layout.masked;
    f.shows_host_path = layout.shows_host_path;
    return f;
}

int edit_field(field_def& f, int* key) {
    assert(f.result != nullptr && f.length >= 1 && "a field needs its buffers before it is edited");
    const ColourPair in = input_colours(), data = data_colours(), text = text_colours();
    const int length = f.length;
    std::vector<char> work(static_cast<size_t>(length), '\0');
    EditState s;
    s.text = work.data();
    s.length = length;
    s.type = f.type;
    s.mask = field_mask(f);
    const char* initial = f.initial != nullptr ? f.initial : "";

    clear_message_line(in);
    if (f.prompt != nullptr) put_text_centred(f.prompt, in.fg, in.bg);
    blank_field(f, in);
    redisplay(f, s);  // the mask under the empty field
    if (initial[0] != '\0') {
        s.text_length = static_cast<int>(strnlen(initial, static_cast<size_t>(length - 1)));
        std::memcpy(s.text, initial, static_cast<size_t>(s.text_length));
        s.text[s.text_length] = '\0';
        show_text(f, s.text, in);
    }
    show_host_path(f, s.text, in);
    // The keys typed ahead are kept: each one acts (a pasted run of dates fills the
    // fields in turn, three Downs move three fields).

    int extended = 0;
    for (bool done = false; !done;) {
        set_cursor(f.row, f.column + s.position);
        set_cursor_shape(0, 12, 13);
        // A literal of the mask under the cursor is typed by the editor itself.
        const char under = s.position < static_cast<int>(std::strlen(s.mask)) ? s.mask[s.position] : '\0';
        const bool literal = (f.type == 'P' || f.type == 'D') && is_punctuation(under);
        if (literal) {
            *key = under;
            extended = 0;
        } else {
            extended = read_key(key);
        }
        set_cursor_shape(1, 0, 0);
        done = act_on_key(f, s, key, extended, literal) == Outcome::end_edit;
        show_host_path(f, s.text, in);
        if (s.text[0] == '\0' && f.required != 0 && *key != key_esc && *key != key_f1) {
            done = false;
            beep();
        }
    }

    // A 'P' field holding only a literal that went in by itself is empty.
    if (f.type == 'P' && s.text_length == 1 && is_punctuation(s.text[0])) clear_text(s);
    if (numeric(f.type)) {
        f.value = s.text[0] != '\0' ? clamp_number(f.maximum, f.minimum, s.text, length) : 0;
        s.text_length = static_cast<int>(std::strlen(s.text));
    }
    for (int k = s.text_length - 1; k > 0 && s.text[k] == ' '; --k) s.text[k] = '\0';
    std::memcpy(f.result, s.text, static_cast<size_t>(length));
    // Numbers are shown with their separators; the result keeps the plain text.
    if ((f.type == 'N' || f.type == 'M') && s.text[0] != '\0' && f.masked == 0) format_number(s.text, length);
    blank_field(f, data);
    show_text(f, s.text, data);

    if (f.shows_host_path != 0) {
        set_cursor(host_path_row, 0);
        put_cells(text_columns, ' ', text.fg, text.bg);
    }
    clear_message_line(text);
    set_cursor_shape(1, 0, 0);
    return extended;
}

void allocate_field_buffers(field_def* table, int count) {
    for (int k = 0; k < count; ++k) {
        field_def& f = table[k];
        const size_t bytes = f.length > 0 ? f.length : 1;
        f.initial = new (std::nothrow) char[bytes]();
        f.result = new (std::nothrow) char[bytes]();
        if (f.initial == nullptr || f.result == nullptr) {
            set_cursor(message_row, 0);
            put_cells(text_columns, ' ', 0, 7);
            put_text_centred("Unable to allocate memory to data field.", 0, 7);
            host_exit(1);
        }
    }
}

void free_field_buffers(field_def* table, int count) {
    for (int k = 0; k < count; ++k) {
        delete[] table[k].result;
        delete[] table[k].initial;
        table[k].result = nullptr;
        table[k].initial = nullptr;
    }
}
