#include "setup/form_steps.h"

#include "common/program_settings.h"

#include "common/files/system_parameters.h"
#include "common/forms/colour_roles.h"
#include "common/host/host.h"
#include "common/tui/text_screen.h"

#include <string>

int next_field(int k, int key, int extended, const field_def& f, int last, bool* finished) {
    if (extended == 0) {
        if (key == key_esc || k == last) *finished = true;
        return *finished ? k : f.link_right;
    }
    switch (key) {
        case key_home:
        case key_pgup: return 0;
        case key_up:
            if (k == 0) *finished = true;
            return k == 0 ? k : f.link_up;
        case key_left: return f.link_left;
        case key_right: return f.link_right;
        case key_end:
        case key_pgdn: return last;
        case key_down:
            if (k == last) *finished = true;
            return k == last ? k : f.link_down;
        default: return k;  // the same field again
    }
}

void report_failure(const char* text) {
    ColourPair c = input_colours();
    if (c.fg == c.bg) c = {0, 7};
    const int rows = notice_and_wait(text, c.fg, c.bg);
    const ColourScheme& scheme = program().parameters.colour_scheme;
    for (int row = message_row - rows + 1; row <= message_row; ++row) {
        set_cursor(row, 0);
        put_cells(text_columns, ' ', scheme.screen_fg, scheme.screen_bg);
    }
    set_cursor(message_row, 0);
}

namespace {

void tell_waiting(const LockHolder& holder, void*) {
    ColourPair c = input_colours();
    if (c.fg == c.bg) c = {0, 7};
    (void)show_notice(lock_waiting("SYSPARMS.IDX", holder).c_str(), c.fg, c.bg);
}

}  // namespace

bool take_parameter_lock(FileWriter me) {
    LockHolder holder;
    if (host_lock_file("SYSPARMS.IDX", me, &holder, tell_waiting, nullptr) != lock_held) return true;
    report_failure(lock_refusal("SYSPARMS.IDX", holder).c_str());
    return false;
}

Block current_parameter_block(const Block& read_at_start) {
    Block now = read_at_start;
    if (read_parameter_block(now) <= 0) return read_at_start;
    return now;
}

int save_or_report(const Block& block, const char* nothing_saved) {
    const int saved = save_parameter_block(block);
    std::string text;
    if (saved == parameter_file_missing)
        text = std::string("SYSPARMS.IDX was not found: ") + nothing_saved + ". Initialise it first; press a key.";
    else if (saved == parameter_file_read_only)
        text = std::string("SYSPARMS.IDX is read-only: ") + nothing_saved + ". Press a key.";
    else if (saved != 0)
        text = std::string("SYSPARMS.IDX could not be written: ") + nothing_saved + ". Press a key.";
    if (!text.empty()) report_failure(text.c_str());
    return saved;
}
