#include "setup/form_steps.h"

#include "common/program_settings.h"

#include "common/files/system_parameters.h"
#include "common/forms/colour_roles.h"
#include "common/host/host.h"
#include "common/tui/text_screen.h"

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
    notice_and_wait(text, c.fg, c.bg);
    set_cursor(message_row, 0);
    const ColourScheme& scheme = program().parameters.colour_scheme;
    put_cells(text_columns, ' ', scheme.screen_fg, scheme.screen_bg);
}

int save_or_report(const Block& block) {
    const int saved = save_parameter_block(block);
    if (saved == parameter_file_missing)
        report_failure("SYSPARMS.IDX was not found: nothing was saved. Initialise it first; press a key.");
    else if (saved != 0)
        report_failure("SYSPARMS.IDX could not be written: nothing was saved. Press a key.");
    return saved;
}
