// The host layer: the PC hardware the system was written for, kept as plain state.
//
// The library never talks to a display for each cell or pixel.  Like the PC it writes
// into video memory (the text page and, in graphics modes, the pixel surface) and
// reads a key queue; a backend is the monitor and the keyboard.  Three backends exist:
//
//   terminal   the text page mirrored into the terminal (ncursesw); a graphics mode
//              opens the window beside it for as long as the mode lasts, or is drawn
//              in the terminal as sixel images where it can draw them (QOR_GRAPHICS)
//   window     text pages and graphics modes in a window (SDL2)
//   headless   nothing shown; keys from a script; snapshots (with PNG pictures of the
//              graphics modes) on request
//
// The display is opened the first time a program writes to the screen or asks for a
// key, so a program that ends before that (a wrong start, say) works anywhere.
//
// The host keeps all of its state in one record (host_core.h, its own); each backend
// keeps its own in one record of its own.  The host tells the backends apart only by
// what their Backend record says they can do.
//
// Host settings are environment variables with the QOR_ prefix; the README lists them.
#pragma once

#include "common/host/pc_keys.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------
// Video memory
// ---------------------------------------------------------------------------------

constexpr int text_rows = 25;
constexpr int text_columns = 80;  // 40 in the modes 0, 1, 4, 5, 13 and 19
constexpr int text_page_bytes = 4096;  // page stride in text video memory
constexpr int text_pages = 8;

struct CursorPosition {
    int16_t row = 0;
    int16_t col = 0;
};

// A graphics mode as the host provides it: a surface of its size and colour rules.
struct PixelSurface {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // one colour index per pixel, rows top to bottom
};

// A text drawn on the pixel surface with the graphics text operation: the pen position
// it was handed and its code page 437 bytes (graphics_texts.h keeps the list).
struct GraphicsText {
    int16_t x = 0;
    int16_t y = 0;
    std::string text;
};

// The texts inside a rectangle saved from the screen, for the buffer it was saved into;
// pen positions relative to the rectangle's top-left corner.
struct SavedTexts {
    const uint8_t* buffer = nullptr;
    std::vector<GraphicsText> texts;
};

struct VideoState {
    int16_t mode = 3;          // BIOS video mode in effect
    int16_t columns = text_columns;  // text columns of that mode
    int16_t active_page = 0;
    bool monochrome_adapter = false;  // the equipment list reports a monochrome initial mode
    std::array<CursorPosition, text_pages> cursor{};
    uint8_t cursor_start = 6;  // cursor start scan line register (bit 5 set: hidden)
    uint8_t cursor_end = 7;
    // Character byte then attribute byte for each cell; cell (row, col) of page p at
    // (col + row * columns) * 2 + p * 4096.
    std::array<uint8_t, text_pages * text_page_bytes> text_memory{};

    PixelSurface surface;               // the graphics surface of a graphics mode
    std::array<uint8_t, 16> palette{};  // EGA palette: colour numbers 0 to 63
    uint8_t cga_colour_select = 0;      // CGA colour-select register
    uint8_t border_colour = 0;          // EGA overscan register (the border of mode 13)
    int16_t hercules_page = 0;
    // The Hercules card in graphics (its mode-control port): the display shows the
    // 720 x 348 surface while the BIOS mode byte says 6, as the card's programs set it.
    bool hercules_graphics = false;
    uint8_t hercules_switch = 0;        // Hercules configuration switch (port 3BFh): 0, 1 or 3

    // The graphics texts on the picture, in drawing order, and those of each saved
    // rectangle (graphics_texts.h): what a headless snapshot lists of a graphics screen.
    std::vector<GraphicsText> graphics_texts;
    std::vector<SavedTexts> saved_texts;

    bool cursor_hidden() const { return (cursor_start & 0x20) != 0; }
};

// The process-wide video memory.
VideoState& video();

// Cell access on a page (no bounds beyond the page; callers check rows and columns).
inline uint8_t* text_cell(VideoState& v, int page, int row, int col) {
    return &v.text_memory[static_cast<std::size_t>(page * text_page_bytes + (col + row * v.columns) * 2)];
}

// True for the text modes 0 to 3 and 7.
bool is_text_mode(int mode);
// True when the display shows the pixel surface rather than the text page.
bool shows_graphics(const VideoState& v);
// The mode the display shows: 20 in Hercules graphics, otherwise the BIOS mode.
int displayed_mode(const VideoState& v);

// The BIOS mode set: records the mode, sets the column count, clears the text page
// (blanks of attribute 7) or the pixel surface, homes the cursor of every page, and
// loads the mode's default EGA palette and CGA colour-select value.  Bit 7 of the
// request keeps video memory as it was.  Modes the host has no surface for are
// recorded with an empty surface.  A BIOS mode set takes the display back from the
// Hercules card's graphics page.
void bios_set_mode(int mode);
// The palette a BIOS mode set loads for a mode.
std::array<uint8_t, 16> default_palette(int mode);

// Size of the pixel surface of a graphics mode (0 x 0 for text modes and unknown ones).
void mode_geometry(int mode, int* width, int* height);

// ---------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------

// A PC key event: an ordinary key is its ASCII code with extended 0; a key without an
// ASCII value is its scan code with extended 1.
struct KeyEvent {
    uint16_t code = 0;
    uint16_t extended = 0;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// A key of the PC key table as an event.
constexpr KeyEvent pc_event(pc::Key k) { return KeyEvent{pc_key(k).code, pc_key(k).extended}; }

// 1 when a key is waiting (without taking it), else 0.
int host_key_waiting();
// Waits for and removes one key.
KeyEvent host_read_key();
// Drops the keys typed ahead.  The Escs the host types after the display was closed
// are no type-ahead: they keep coming, so that the program still leaves as Esc leaves.
void host_flush_keys();
// Drops the keys typed ahead up to the first one that opens_input says opens an input
// of its own (a date or a value typed over the screen): that key and every key after it
// stay, in their order, for the input they were typed into.
void host_flush_keys_until(bool (*opens_input)(KeyEvent key));
// Puts a key in the queue as if it had been typed while the program was busy, so that
// a program that only peeks at the keyboard finds it (in-process tests).
void host_type_ahead(KeyEvent key);

// ---------------------------------------------------------------------------------
// Speaker and clock
// ---------------------------------------------------------------------------------

// Sounds freq_hz for duration_ticks timer ticks (18.2 a second).
void host_tone(int freq_hz, int duration_ticks);
// The system timer tick count.
uint32_t host_ticks();

// ---------------------------------------------------------------------------------
// Display
// ---------------------------------------------------------------------------------

// Opens the display on first use and shows video memory as it is now.  Text screen
// operations call host_screen_written(); the display is refreshed before every key wait.
void host_screen_written();
void host_present();
// Tells the backend that the video mode changed (after bios_set_mode).
void host_mode_changed();
// Headless snapshot of the screen (no-op elsewhere); name empty for the next number.
void host_snapshot(const char* name);
// A backend that cannot open leaves its reason here (one sentence); the host shows it
// once the terminal is itself again, and ends the program with status 2.
void host_set_open_failure(const char* reason);
// The user closed the display (the window's close button).  The program is then ended
// the way Esc on its main screen ends it: each key wait gets Esc until the program
// leaves its graphics mode (or 100 Escs went unheeded), and the next key wait after
// that ends it with status 0.  So whatever the program saves on the way out is saved.
void host_request_end();
// Ends the program: closes the display, restoring the terminal, then exits.
[[noreturn]] void host_exit(int status);
// The same, with one line on standard error once the terminal is itself again.
[[noreturn]] void host_exit_with_line(int status, const char* line);

// ---------------------------------------------------------------------------------
// Backends
// ---------------------------------------------------------------------------------

// A backend: the monitor and the keyboard.  The host tells backends apart only by what
// they can do (the flags and optional functions below), never by what they are called.
// Every backend gives next_key; what one leaves out of the rest it does not do (it
// opens at once, shows nothing, is silent, takes no snapshots, has nothing to close).
struct Backend {
    int (*open)() = [] { return 0; };  // 0, or negative when unusable
    void (*present)(const VideoState&) = [](const VideoState&) {};
    bool (*next_key)(KeyEvent* key, int wait_ms) = nullptr;  // wait_ms < 0 waits without limit
    void (*tone)(int freq_hz, int duration_ticks) = [](int, int) {};
    void (*mode_changed)(const VideoState&) = [](const VideoState&) {};
    void (*snapshot)(const VideoState&, const char* name) = [](const VideoState&, const char*) {};
    void (*close)() = [] {};
    // The display shows each change as it is drawn (a window): a drawing in progress is
    // shown at a steady pace as it goes.  Otherwise the screen is shown when the program
    // waits for a key (and a terminal's image when a drawing goes on).
    bool presents_at_once = false;
    // The display shows the graphics modes itself.  One without (the terminal) gets the
    // graphics window for them, or draws them as sixel images.
    bool shows_graphics = false;
    // A text display that can draw the graphics modes as sixel images, or nullptr.
    // draws_sixel answers whether it can: ask true asks the display first (and waits
    // for its answer), false takes the user's word.  start_sixel has it draw them from
    // now on.
    bool (*draws_sixel)(bool ask) = nullptr;
    void (*start_sixel)() = nullptr;
    // A program is about to be started by this one (child_starting), or has ended
    // (child_ended): a backend that keeps the display open meanwhile (headless) hands the
    // child what it needs to go on where its parent stands.  Null: the display is closed
    // for the child and opened again after it.
    void (*child_starting)(bool replaces) = nullptr;
    void (*child_ended)() = nullptr;
};

// QOR_GRAPHICS: where a display that shows only text shows the graphics modes.
enum class GraphicsChoice {
    host_decides,  // unset: the window where a desktop is reachable, else the terminal's
                   // images where it answers that it draws them
    window,        // the graphics window
    sixel,         // the terminal draws them as sixel images
    none,          // nowhere: a program that sets a graphics mode is told so and ends
};

// The backends a program is linked with, and the host settings that name them.  Each
// program's main installs its table (all_backends.h); the texts of QOR_DISPLAY and
// QOR_GRAPHICS are read only through it.
struct BackendTable {
    // The display a QOR_DISPLAY text names ("" when unset: the display of a program in a
    // terminal), or nullptr for a text that names none of this program's.
    const Backend* (*display_named)(const std::string& setting) = nullptr;
    // The choice a QOR_GRAPHICS text makes ("" when unset: host_decides), false for a
    // text that makes none; and the text of a choice.  Null in a program whose displays
    // all show the graphics modes themselves: every text then leaves it to the host.
    bool (*graphics_choice_named)(const std::string& setting, GraphicsChoice* choice) = nullptr;
    const char* (*graphics_choice_setting)(GraphicsChoice choice) = nullptr;
    // The window that shows the graphics modes of a display that shows only text: the
    // host opens it when a program sets a graphics mode and closes it on the return to a
    // text mode; keys come from it while it is open.  nullptr in a program without one.
    const Backend* graphics_window = nullptr;
};
void host_install_backends(const BackendTable& table);

// Where the graphics modes of a program are shown here: the host's one answer to whether
// graphics can be shown.
enum class GraphicsPlace {
    nowhere,  // not here (no desktop and no terminal images, or QOR_GRAPHICS=none)
    display,  // the display shows them itself (QOR_DISPLAY window, or headless snapshots)
    window,   // the graphics window beside the terminal, on the reachable desktop
    sixel,    // the terminal draws them as sixel images
};
struct GraphicsQuestion {
    // QOR_GRAPHICS decides, as it does for a program that sets a graphics mode.  False:
    // where they could be shown whatever the user chose (a window display, a desktop).
    bool heed_choice = true;
    // Without a desktop (and QOR_GRAPHICS leaving it to the host), the open display is
    // asked whether it draws sixel images, and its answer awaited.  False: only the
    // settings are read.  Nothing is opened either way: a display that is not open is
    // not asked, and no window is opened to find out.
    bool ask_terminal = false;
};
// An unknown QOR_GRAPHICS text counts as a choice the host does not make: with a
// desktop the answer is the window (where the program started then refuses the text).
GraphicsPlace host_graphics_place(const GraphicsQuestion& question);

// Checks the host settings a program reads as it runs (QOR_TODAY, QOR_SNAPSHOT_DIR): a
// setting that cannot be used ends the program before it shows anything, with one line
// on standard error naming the setting and the reason, and status 2.
void host_check_settings();
// The backend in use (opening the display if needed); for tests and diagnostics.
const Backend* host_backend();
// Around a program started by this one: the display is closed before (so the child
// never inherits a terminal in raw mode) and opened again after, showing video memory as
// it was; a display that was not open stays closed.  A program that replaces this one
// (replaces true) gets the display closed and nothing after.
void host_release_display(bool replaces);
void host_retake_display();
// Forget the open backend, the key queue and video memory (tests that run several
// programs in one process); the installed backends stay.
void host_reset_for_tests();
