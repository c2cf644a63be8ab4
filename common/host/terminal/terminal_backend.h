// The terminal backend: the text page mirrored into the terminal (ncursesw).
//
//   screen    the active page of the text page, anchored at the top left, 80 x 25 (40
//             columns in modes 0 and 1); code page 437 as Unicode (a UTF-8 character
//             type is set up: the user's, or C.UTF-8); the colours as terminal_cells.h
//             maps them (NO_COLOR respected); the cursor shown, hidden and placed as
//             the video state says.  Only the cells that changed are redrawn.
//   too small a terminal smaller than the page shows a message saying so instead, and
//             the screen comes back when it grows; meanwhile keys are dropped, all but
//             Ctrl-C, so that nothing is typed into a screen nobody can see
//   graphics  where the host has the terminal draw them (start_sixel): the pixel
//             surface as a sixel image (sixel_frame.h), the cursor hidden; a picture is
//             sent only when it changed, and changes in quick succession are one frame;
//             the return to a text mode clears the image and redraws the page.  Else a
//             message says that the graphics screen is in its window; keys still work.
//   asking    whether the terminal draws sixel images is asked with the primary
//             device-attributes query, sent as the terminal opens when no desktop is
//             reachable and QOR_GRAPHICS leaves the choice to the host; its reply is
//             taken out of the keys, so a terminal that gives none costs nothing at the
//             start, and at most half a second from the opening when the program
//             first needs the answer.  Drawing images, the terminal is asked for the
//             largest image it draws and, where its size comes without pixels, for its
//             text area in pixels, with the device-attributes query behind them: its
//             answer, which every terminal gives, says that no other will come
//   keys      raw mode; every key through the one table of terminal_keys.h; the
//             extended key protocol (modifyOtherKeys) is asked for, so that
//             Ctrl-Enter and Ctrl-Backspace come as their own keys where the terminal
//             can send them; Esc answers after 25 ms
//   bell      the tone is the terminal bell, once for a run of tones in quick
//             succession (a held key); a tone of 0 Hz or 0 ticks is silent; nothing
//             waits for the tone's length
//   restore   the terminal is given back as it was when the host closes the display,
//             on SIGINT, SIGTERM, SIGHUP and SIGQUIT from outside (then the signal
//             ends the program as it would have), when the terminal's input goes away,
//             and on SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (then the signal takes
//             its course: the default action, or a sanitizer's report)
#pragma once

#include "common/host/host.h"

#include <string>

extern const Backend terminal_backend;

// For tools/keyview: how the last key came from the terminal, and the keys dropped.
struct TerminalKeyReport {
    std::string source;        // the last key as the terminal sent it: the name ncurses
                               // gives it (KEY_LEFT, kLFT5) or its characters (\E[13;5u, ^H, a, U+00E9)
    long dropped = 0;          // keys dropped since the terminal opened
    std::string last_dropped;  // the last of them, shown the same way
};
TerminalKeyReport terminal_key_report();

// One line about the open terminal: its type, what its Backspace key sends, colours;
// "" when the terminal is not open (another backend is the display).
std::string terminal_description();
