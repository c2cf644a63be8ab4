// gfxdemo: the graphics test picture in the mode of a board code, in the window (or
// headless), with the keys it receives shown on its bottom line and, when standard
// output is not the terminal the program runs in, printed there.
//
//   gfxdemo BOARD [COLOUR [MEMORY_KB]]
//
// BOARD 1 Hercules, 2 CGA, 3 EGA, 4 CGA-compatible, 5 VGA; COLOUR 1 for a colour
// display (default 1); MEMORY_KB the EGA's memory (default 256).  B sounds the beep;
// Esc goes back to text mode, where a key ends the program.
#include "common/graphics/fonts.h"
#include "common/graphics/modes.h"
#include "common/host/all_backends.h"
#include "common/host/guarded_main.h"
#include "common/host/host.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"
#include "tools/gfxdemo/test_picture.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char* key_name(int code, int extended) {
    struct Name {
        int code, extended;
        const char* name;
    };
    static constexpr Name names[] = {
        {3, 1, "Ctrl-C / Ctrl-Break"}, {59, 1, "F1"},          {71, 1, "Home"},       {72, 1, "Up"},
        {73, 1, "PgUp"},               {75, 1, "Left"},        {77, 1, "Right"},      {79, 1, "End"},
        {80, 1, "Down"},               {81, 1, "PgDn"},        {82, 1, "Ins"},        {83, 1, "Del"},
        {115, 1, "Ctrl-Left"},         {116, 1, "Ctrl-Right"}, {117, 1, "Ctrl-End"},  {118, 1, "Ctrl-PgDn"},
        {119, 1, "Ctrl-Home"},         {132, 1, "Ctrl-PgUp"},  {8, 0, "Backspace"},   {9, 0, "Tab"},
        {10, 0, "Ctrl-Enter"},         {13, 0, "Enter"},       {27, 0, "Esc"},        {127, 0, "Ctrl-Backspace"},
    };
    for (const Name& n : names)
        if (n.code == code && n.extended == extended) return n.name;
    return "";
}

int gfxdemo_main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: gfxdemo BOARD [COLOUR [MEMORY_KB]]  (BOARD 1 to 5)\n");
        return 2;
    }
    const int board = decimal_value(argv[1]);
    const int colour = argc > 2 ? decimal_value(argv[2]) : 1;
    const int memory = argc > 3 ? decimal_value(argv[3]) : 256;
    if (board < 1 || board > 5) {
        std::fprintf(stderr, "gfxdemo: the board code is 1 (Hercules), 2 (CGA), 3 (EGA), 4 or 5 (VGA).\n");
        return 2;
    }
    install_backends();
    const bool print_keys = ::isatty(STDOUT_FILENO) == 0;
    int display_class = 0;
    start_graphics(board, colour, memory, &display_class, 0);
    draw_test_picture(board, display_class);
    show_test_picture_line(display_class, "Press keys; B beeps, Esc leaves.");
    for (;;) {
        int code = 0;
        const int extended = read_key(&code);
        if (print_keys) {
            std::printf("key %d %d\n", code, extended);
            std::fflush(stdout);
        }
        if (code == 27 && extended == 0) break;
        if ((code == 'b' || code == 'B') && extended == 0) beep();
        char line[80];
        const char* name = key_name(code, extended);
        if (*name == '\0' && extended == 0 && code >= 32 && code < 256) {
            std::snprintf(line, sizeof line, "Key: code %d, extended %d  '%c'", code, extended, static_cast<char>(code));
        } else {
            std::snprintf(line, sizeof line, "Key: code %d, extended %d  %s", code, extended, name);
        }
        show_test_picture_line(display_class, line);
    }
    if (board == 1) install_hercules_driver(0);
    set_video_mode(board == 1 ? 7 : 3, 0, 0);
    put_text_at(0, 0, 7, 0, "gfxdemo: back in text mode; press a key to end.");
    int code = 0;
    read_key(&code);
    host_exit(0);
}

}  // namespace

int main(int argc, char** argv) { return guarded_main("gfxdemo", gfxdemo_main, argc, argv); }
