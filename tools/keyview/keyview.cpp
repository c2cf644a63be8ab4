// keyview: shows the PC key event each key gives, so that a user can see what the
// programs receive from this terminal (F2 for F1, the stand-ins for Ctrl-Enter and
// Ctrl-Backspace, keys the terminal keeps for itself).  Esc twice in a row ends.
//
//   keyview            in a terminal (or with QOR_DISPLAY=headless and QOR_KEYS)
#include "common/host/all_backends.h"
#include "common/host/guarded_main.h"
#include "common/host/host.h"
#include "common/host/terminal/terminal_backend.h"
#include "common/tui/text_screen.h"

#include <cstdio>
#include <string>

namespace {

constexpr int frame_fg = 15, text_fg = 7, heading_fg = 14, note_fg = 8, bg = 1;
constexpr int list_top = 5, list_bottom = 21;

struct PcKeyName {
    pc::Key key;
    const char* name;
};

// clang-format off
constexpr PcKeyName pc_key_names[] = {
    {pc::ctrl_c, "Ctrl-C (break)"},    {pc::shift_tab, "Shift-Tab"},      {pc::f1, "F1"},
    {pc::f2, "F2"},                    {pc::f3, "F3"},                    {pc::f4, "F4"},
    {pc::f5, "F5"},                    {pc::f6, "F6"},                    {pc::f7, "F7"},
    {pc::f8, "F8"},                    {pc::f9, "F9"},                    {pc::f10, "F10"},
    {pc::f11, "F11"},                  {pc::f12, "F12"},                  {pc::home, "Home"},
    {pc::up, "Up"},                    {pc::pgup, "PgUp"},                {pc::left, "Left"},
    {pc::right, "Right"},              {pc::end, "End"},                  {pc::down, "Down"},
    {pc::pgdn, "PgDn"},                {pc::ins, "Ins"},                  {pc::del, "Del"},
    {pc::ctrl_left, "Ctrl-Left"},      {pc::ctrl_right, "Ctrl-Right"},    {pc::ctrl_end, "Ctrl-End"},
    {pc::ctrl_pgdn, "Ctrl-PgDn"},      {pc::ctrl_home, "Ctrl-Home"},      {pc::ctrl_pgup, "Ctrl-PgUp"},
    {pc::ctrl_up, "Ctrl-Up"},          {pc::ctrl_down, "Ctrl-Down"},      {pc::ctrl_ins, "Ctrl-Ins"},
    {pc::ctrl_del, "Ctrl-Del"},        {pc::backspace, "Backspace"},      {pc::tab, "Tab"},
    {pc::ctrl_enter, "Ctrl-Enter"},    {pc::enter, "Enter"},              {pc::esc, "Esc"},
    {pc::space, "Space"},              {pc::ctrl_backspace, "Ctrl-Backspace"}, {pc::ctrl_backslash, "Ctrl-\\"},
    {pc::ctrl_bracket, "Ctrl-]"},      {pc::ctrl_6, "Ctrl-6"},            {pc::ctrl_minus, "Ctrl--"},
};
// clang-format on

// The PC key's name, in code page 437 (a character key is shown as itself).
std::string pc_key_name(KeyEvent k) {
    for (const PcKeyName& n : pc_key_names)
        if (pc_event(n.key) == k) return n.name;
    if (k.extended != 0) return "(scan code)";
    if (k.code >= 1 && k.code <= 26) return std::string("Ctrl-") + static_cast<char>('A' + k.code - 1);
    if (k.code == 0 || k.code > 255) return "(character)";
    return std::string("'") + static_cast<char>(k.code) + "'";
}

void draw_screen(const std::string& terminal) {
    clear_screen(text_fg, bg);
    set_cursor_shape(1, 0, 0);
    draw_box(0, 22, 0, 79, 2, frame_fg, bg, heading_fg, " Key viewer ");
    put_text_at(1, 2, text_fg, bg, "Each key you press is shown as the PC key the programs receive from it.");
    put_text_at(2, 2, text_fg, bg, "F2 is a second F1. Press Esc twice in a row to end.");
    for (int c = 1; c < 79; ++c) put_text_at(3, c, frame_fg, bg, "\xC4");
    put_text_at(3, 0, frame_fg, bg, "\xC7");
    put_text_at(3, 79, frame_fg, bg, "\xB6");
    put_text_at(4, 2, heading_fg, bg, "PC key              code extended    from the terminal");
    if (!terminal.empty()) put_text_at(23, 1, note_fg, 0, terminal.c_str());
}

// Adds a line at the bottom of the list, the older ones moving up.
void add_line(const std::string& text, int fg) {
    scroll_window(1, text_fg, bg, list_top, 1, list_bottom, 78, 0);
    std::string line = text.substr(0, 76);
    put_text_at(list_bottom, 2, fg, bg, line.c_str());
}

int keyview_main(int, char**) {
    install_backends();
    (void)host_backend();  // the display opens now, so that the terminal can say what it is
    // The terminal describes itself, and reports its keys, only when it is the display.
    const std::string about = terminal_description();
    const bool terminal = !about.empty();
    draw_screen(about);
    long dropped_before = 0;
    bool last_was_esc = false;
    for (;;) {
        int code = 0;
        const int extended = read_key(&code);
        const KeyEvent k{static_cast<uint16_t>(code), static_cast<uint16_t>(extended)};
        std::string source;
        if (terminal) {
            const TerminalKeyReport report = terminal_key_report();
            if (report.dropped != dropped_before) {
                add_line("(dropped: " + report.last_dropped + ", a key that means nothing to the programs)", note_fg);
                dropped_before = report.dropped;
            }
            source = report.source;
        }
        char figures[40];
        std::snprintf(figures, sizeof figures, "%4d     %d       ", code, extended);
        std::string name = pc_key_name(k);
        name.resize(20, ' ');
        add_line(name + figures + source, text_fg);
        const bool esc = k == KeyEvent{27, 0};
        if (esc && last_was_esc) break;
        last_was_esc = esc;
    }
    host_exit(0);
}

}  // namespace

int main(int argc, char** argv) { return guarded_main("keyview", keyview_main, argc, argv); }
