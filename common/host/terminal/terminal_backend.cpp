// The terminal backend.  Index:
//   [SECTION] State
//   [SECTION] Giving the terminal back (exit, signals, crashes)
//   [SECTION] Screen
//   [SECTION] Keys
//   [SECTION] Bell
//   [SECTION] Open and close
#include "common/host/terminal/terminal_backend.h"

#include "common/host/io_retry.h"
#include "common/host/screen_image.h"
#include "common/host/settings.h"
#include "common/host/terminal/sixel_frame.h"
#include "common/host/terminal/terminal_cells.h"
#include "common/host/terminal/terminal_keys.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <type_traits>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------
// [SECTION] State
// ---------------------------------------------------------------------------------

constexpr int page_rows = 25;
constexpr int page_columns_max = text_columns;
constexpr int escape_delay_ms = 25;

// Ask the terminal for modifyOtherKeys level 1, and give it up again.
constexpr char extended_keys_on[] = "\033[>4;1m";
constexpr char extended_keys_off[] = "\033[>4m";

using Clock = std::chrono::steady_clock;

// The sixel images: whether the terminal was asked and what it answered, whether it
// draws the graphics modes, and the picture it shows.
enum class Asked { not_yet, waiting, sixel, no_sixel };
struct SixelImages {
    SixelLibrary library;  // libsixel, opened when first needed
    Asked asked = Asked::not_yet;
    Clock::time_point asked_at;
    bool attributes_due = false;  // a query went out and its reply has not come
    bool area_due = false;
    bool limit_due = false;
    int reported_area_w = 0, reported_area_h = 0;  // the text area in pixels, as reported
    int image_limit_w = 0, image_limit_h = 0;      // the largest image the terminal draws
    bool on = false;               // the terminal draws the graphics modes
    bool image_on_screen = false;  // until the screen is cleared
    IndexedPicture sent;
    SixelLayout sent_layout;
    Clock::time_point last_frame;
    bool frame_waiting = false;
    IndexedPicture waiting_picture;
    SixelLayout waiting_layout;
};

// What the terminal shows now, so that present() redraws only what changed.
enum class Showing { nothing, page, notice, image };

// The terminal backend's state (all but what the signal handler reads: GiveBack below).
struct Terminal {
    SCREEN* screen = nullptr;
    ColourDepth depth = ColourDepth::none;
    KeyMap keys;
    std::deque<InputItem> pending;  // read ahead while decoding an escape sequence
    int failed_reads = 0;           // reads in a row that failed without a time limit
    TerminalKeyReport report;

    Showing showing = Showing::nothing;
    std::string notice_shown;
    bool too_small = false;
    int shown_columns = 0;
    std::array<uint16_t, page_rows * page_columns_max> shadow{};  // character | attribute << 8
    int cursor_visibility = -1;

    SixelImages sixel;

    // The bell: the last tone of a run.
    std::chrono::steady_clock::time_point last_tone;
    bool toned = false;
};
Terminal terminal;

constexpr auto reply_time = std::chrono::milliseconds(500);
constexpr char device_attributes_query[] = "\033[c";
constexpr char area_size_query[] = "\033[14t";
constexpr char image_limit_query[] = "\033[?2;1;0S";
// Pictures closer together than this are sent as one: the last of them.
constexpr auto frame_gap = std::chrono::milliseconds(50);

// ---------------------------------------------------------------------------------
// [SECTION] Giving the terminal back (exit, signals, crashes)
// ---------------------------------------------------------------------------------
//
// A signal handler may only do what is safe at any moment, so the bytes that give the
// terminal back are prepared while the terminal opens (and again when it changes size),
// and the handler only writes them and puts the saved line modes back.

// Signals from outside that end the program: the terminal is given back, then the
// signal ends the program by its default action.  One that was ignored when the
// terminal opened (nohup) stays ignored.
constexpr int end_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Crashes: the terminal is given back, then the signal takes its earlier course (the
// default action, or a sanitizer's report).
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int signal_count = std::size(end_signals) + std::size(crash_signals);

// What the handler reads, in a record of its own: plain data with nothing to construct
// or destroy, so it is there, ready, from the first instruction of the program to the
// last.  The restore bytes change only with the ending signals held off.
struct GiveBack {
    int handled_signal[signal_count];
    struct sigaction earlier_action[signal_count];
    bool installed[signal_count];
    char restore_bytes[512];
    volatile sig_atomic_t restore_length;
    volatile sig_atomic_t owed;  // the terminal is open: the bytes are owed to it
    struct termios shell_modes;
    bool have_shell_modes;
    int modes_fd;  // the terminal ncurses sets the modes of: its output
    // A stack of its own for the handler, so that a stack overflow still gives the
    // terminal back.
    alignas(16) char handler_stack[64 * 1024];
};
static_assert(std::is_trivially_default_constructible_v<GiveBack> && std::is_trivially_destructible_v<GiveBack>,
              "a signal handler reads this at any moment");
GiveBack give_back;  // all zero: nothing owed

void write_all(const char* bytes, size_t length) { (void)write_fully(STDOUT_FILENO, bytes, length); }

// Async-signal-safe.
void give_terminal_back() {
    if (!give_back.owed) return;
    give_back.owed = 0;
    write_all(give_back.restore_bytes, static_cast<size_t>(give_back.restore_length));
    if (give_back.have_shell_modes) ::tcsetattr(give_back.modes_fd, TCSANOW, &give_back.shell_modes);
}

bool is_crash_signal(int sig) {
    for (int s : crash_signals)
        if (s == sig) return true;
    return false;
}

void on_signal(int sig, siginfo_t* info, void*) {
    const int saved_errno = errno;
    give_terminal_back();
    for (int k = 0; k < signal_count; ++k) {
        if (give_back.handled_signal[k] != sig) continue;
        if (is_crash_signal(sig)) {
            ::sigaction(sig, &give_back.earlier_action[k], nullptr);
        } else {
            struct sigaction by_default {};
            by_default.sa_handler = SIG_DFL;
            ::sigemptyset(&by_default.sa_mask);
            ::sigaction(sig, &by_default, nullptr);
        }
    }
    // A fault of the processor comes again when the instruction is retried, now under
    // the earlier action, with its own address; a signal that was sent is sent again.
    // It is blocked while this handler runs and arrives as the handler returns.
    if (!is_crash_signal(sig) || info == nullptr || info->si_code <= 0) ::raise(sig);
    errno = saved_errno;
}

// Holds off the signals from outside while the restore bytes change or the terminal
// closes.  (A crash cannot be held off; it does not come from outside.)
void block_end_signals(sigset_t* previous) {
    sigset_t all;
    ::sigemptyset(&all);
    for (int s : end_signals) ::sigaddset(&all, s);
    ::sigprocmask(SIG_BLOCK, &all, previous);
}

void install_signal_handlers() {
    stack_t old_stack{};
    if (::sigaltstack(nullptr, &old_stack) == 0 && (old_stack.ss_flags & SS_DISABLE) != 0) {
        stack_t own{};
        own.ss_sp = give_back.handler_stack;
        own.ss_size = sizeof give_back.handler_stack;
        ::sigaltstack(&own, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = on_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    for (int s : end_signals) ::sigaddset(&action.sa_mask, s);
    int k = 0;
    for (int s : end_signals) {
        give_back.handled_signal[k] = s;
        give_back.installed[k] = false;
        if (::sigaction(s, nullptr, &give_back.earlier_action[k]) == 0 &&
            give_back.earlier_action[k].sa_handler != SIG_IGN)
            give_back.installed[k] = ::sigaction(s, &action, nullptr) == 0;
        ++k;
    }
    for (int s : crash_signals) {
        give_back.handled_signal[k] = s;
        give_back.installed[k] = ::sigaction(s, &action, &give_back.earlier_action[k]) == 0;
        ++k;
    }
}

void remove_signal_handlers() {
    for (int k = 0; k < signal_count; ++k) {
        if (give_back.installed[k]) ::sigaction(give_back.handled_signal[k], &give_back.earlier_action[k], nullptr);
        give_back.installed[k] = false;
    }
}

// A capability without its padding ($<5>), which only slow terminals need.
void append_capability(std::string& out, const char* cap) {
    if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return;
    for (const char* p = cap; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
}

void prepare_restore_bytes() {
    // CAN first: it ends an escape sequence the screen output may be in the middle of.
    std::string bytes = "\030";
    const char* cup = tigetstr("cup");
    if (cup != nullptr && cup != reinterpret_cast<char*>(-1)) append_capability(bytes, tiparm(cup, LINES - 1, 0));
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) append_capability(bytes, tigetstr(name));
    bytes += extended_keys_off;
    // Without an alternate screen the shell goes on below the last line of the page.
    const char* rmcup = tigetstr("rmcup");
    if (rmcup == nullptr || rmcup == reinterpret_cast<char*>(-1) || rmcup[0] == '\0') bytes += "\r\n";
    sigset_t previous;
    block_end_signals(&previous);
    const size_t n = std::min(bytes.size(), sizeof give_back.restore_bytes);
    std::memcpy(give_back.restore_bytes, bytes.data(), n);
    give_back.restore_length = static_cast<sig_atomic_t>(n);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// ---------------------------------------------------------------------------------
// [SECTION] Screen
// ---------------------------------------------------------------------------------

attr_t curses_attributes(const CellStyle& s) {
    attr_t a = A_NORMAL;
    if (s.bold) a |= A_BOLD;
    if (s.dim) a |= A_DIM;
    if (s.blink) a |= A_BLINK;
    if (s.reverse) a |= A_REVERSE;
    return a;
}

void draw_cell(int row, int col, wchar_t glyph, const CellStyle& s) {
    const wchar_t text[2] = {s.blank ? L' ' : glyph, L'\0'};
    cchar_t cell;
    setcchar(&cell, text, curses_attributes(s), s.pair, nullptr);
    mvwadd_wch(stdscr, row, col, &cell);
}

void set_cursor_visibility(int visibility) {
    if (visibility == terminal.cursor_visibility) return;
    curs_set(visibility);
    terminal.cursor_visibility = visibility;
}

// A message in place of the page: word-wrapped to the terminal's width.
void show_notice(const std::string& text) {
    set_cursor_visibility(0);
    if (terminal.showing == Showing::notice && terminal.notice_shown == text) return;
    werase(stdscr);
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    const CellStyle style = cell_style(0x07, terminal.depth);
    int row = 0, col = 0;
    size_t k = 0;
    while (k < text.size() && row < rows) {
        if (text[k] == ' ') {
            ++k;
            continue;
        }
        size_t end = text.find(' ', k);
        if (end == std::string::npos) end = text.size();
        const int length = static_cast<int>(end - k);
        if (col > 0 && col + 1 + length > cols) {
            ++row;
            col = 0;
            if (row >= rows) break;
        }
        if (col > 0) ++col;
        for (size_t c = k; c < end && col < cols; ++c) draw_cell(row, col++, static_cast<wchar_t>(text[c]), style);
        k = end;
    }
    wmove(stdscr, 0, 0);
    wnoutrefresh(stdscr);
    doupdate();
    terminal.showing = Showing::notice;
    terminal.notice_shown = text;
}

bool same_place(const SixelLayout& a, const SixelLayout& b) {
    return a.width == b.width && a.height == b.height && a.row == b.row && a.column == b.column;
}

// The terminal's cell in pixels: from the terminal's size (ioctl), else from its
// report of the text area, else the PC's 8 x 16.
void cell_size(int columns, int rows, int* cell_w, int* cell_h) {
    struct winsize ws {};
    int area_w = terminal.sixel.reported_area_w, area_h = terminal.sixel.reported_area_h;
    if (::ioctl(give_back.modes_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
        area_w = ws.ws_xpixel;
        area_h = ws.ws_ypixel;
    }
    *cell_w = area_w > 0 && columns > 0 ? std::max(1, area_w / columns) : 8;
    *cell_h = area_h > 0 && rows > 0 ? std::max(1, area_h / rows) : 16;
}

void send_frame(const IndexedPicture& picture, const SixelLayout& layout) {
    const std::string image = encode_sixel(terminal.sixel.library, picture);
    if (image.empty()) return;
    if (!terminal.sixel.image_on_screen || !same_place(layout, terminal.sixel.sent_layout)) {
        werase(stdscr);
        clearok(curscr, TRUE);
        wmove(stdscr, 0, 0);
        wnoutrefresh(stdscr);
        doupdate();
    }
    std::fflush(stdout);
    char place[32];
    std::snprintf(place, sizeof place, "\033[%d;%dH", layout.row + 1, layout.column + 1);
    std::string bytes = place;
    bytes += image;
    write_all(bytes.data(), bytes.size());
    terminal.sixel.sent = picture;
    terminal.sixel.sent_layout = layout;
    terminal.sixel.image_on_screen = true;
    terminal.showing = Showing::image;
    terminal.sixel.last_frame = Clock::now();
    terminal.sixel.frame_waiting = false;
}

// The pixel surface as an image; a picture that follows the last one closely waits for
// the rest of the gap (terminal_next_key sends it then) and gives way to a later one.
void present_image(const VideoState& v) {
    set_cursor_visibility(0);
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    int cell_w = 0, cell_h = 0;
    cell_size(cols, rows, &cell_w, &cell_h);
    SixelImages& sixel = terminal.sixel;
    const SixelLayout layout =
        sixel_layout(v.surface.width, cols, rows, cell_w, cell_h, sixel.image_limit_w, sixel.image_limit_h);
    if (layout.width <= 0) {
        terminal.too_small = true;  // the keys are dropped, as on a text page that does not fit
        sixel.image_on_screen = false;
        sixel.frame_waiting = false;
        show_notice("This terminal is too small for the graphics screen. Enlarge it and the screen comes back.");
        return;
    }
    IndexedPicture picture;
    if (!index_picture(surface_image(v), layout.width, layout.height, &picture)) return;
    if (terminal.showing == Showing::image && same_place(layout, sixel.sent_layout) && picture == sixel.sent) {
        sixel.frame_waiting = false;
        return;
    }
    if (terminal.showing == Showing::image && Clock::now() - sixel.last_frame < frame_gap) {
        sixel.waiting_picture = std::move(picture);
        sixel.waiting_layout = layout;
        sixel.frame_waiting = true;
        return;
    }
    send_frame(picture, layout);
}

void send_waiting_frame() {
    SixelImages& sixel = terminal.sixel;
    if (!sixel.frame_waiting) return;
    sixel.frame_waiting = false;
    if (sixel.on && shows_graphics(video())) send_frame(sixel.waiting_picture, sixel.waiting_layout);
}

void terminal_present(const VideoState& v) {
    if (terminal.screen == nullptr) return;
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    const int columns = v.columns <= 40 ? 40 : page_columns_max;
    terminal.too_small = false;
    if (terminal.sixel.on && shows_graphics(v)) {
        present_image(v);
        return;
    }
    if (terminal.sixel.image_on_screen) {
        // The terminal clears its images with the screen.
        clearok(curscr, TRUE);
        terminal.sixel.image_on_screen = false;
        terminal.sixel.frame_waiting = false;
        terminal.showing = Showing::nothing;
    }
    if (!is_text_mode(v.mode)) {
        // A graphics mode is shown in the window the host opened beside this terminal.
        show_notice("The graphics screen is open in its own window: the keys go there. This terminal "
                    "comes back when the program leaves the graphics screen.");
        return;
    }
    if (rows < page_rows || cols < columns) {
        terminal.too_small = true;
        char text[200];
        std::snprintf(text, sizeof text,
                      "This screen needs a terminal of at least %d x %d characters; this one is %d x %d. "
                      "Enlarge it and the screen comes back.",
                      columns, page_rows, cols, rows);
        show_notice(text);
        return;
    }
    const bool full = terminal.showing != Showing::page || terminal.shown_columns != columns;
    if (full) werase(stdscr);
    const size_t page_offset = static_cast<size_t>((v.active_page & (text_pages - 1)) * text_page_bytes);
    for (int r = 0; r < page_rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const size_t at = page_offset + static_cast<size_t>((c + r * v.columns) * 2);
            const uint8_t ch = v.text_memory[at];
            const uint8_t attribute = v.text_memory[at + 1];
            const auto cell = static_cast<uint16_t>(ch | attribute << 8);
            uint16_t& seen = terminal.shadow[static_cast<size_t>(r * page_columns_max + c)];
            if (!full && seen == cell) continue;
            seen = cell;
            draw_cell(r, c, cell_glyph(ch), cell_style(attribute, terminal.depth));
        }
    }
    terminal.showing = Showing::page;
    terminal.shown_columns = columns;
    const CursorPosition at = v.cursor[static_cast<size_t>(v.active_page & (text_pages - 1))];
    const bool visible = !v.cursor_hidden() && at.row >= 0 && at.row < page_rows && at.col >= 0 && at.col < columns;
    set_cursor_visibility(visible ? 1 : 0);
    wmove(stdscr, visible ? at.row : 0, visible ? at.col : 0);
    wnoutrefresh(stdscr);
    doupdate();
}

void terminal_mode_changed(const VideoState&) {
    if (terminal.showing != Showing::image) terminal.showing = Showing::nothing;  // the next present draws every cell
}

// ---------------------------------------------------------------------------------
// [SECTION] Keys
// ---------------------------------------------------------------------------------

// The next item from the keyboard: read ahead first, then ncurses, waiting up to
// timeout_ms (-1 without limit).  False when none came; *error is then errno.
bool take_item(int timeout_ms, InputItem* item, int* error) {
    if (!terminal.pending.empty()) {
        *item = terminal.pending.front();
        terminal.pending.pop_front();
        return true;
    }
    // The bytes of one character come together: a pause as long as the escape delay
    // ends one that was cut short.
    if (!read_input_item(timeout_ms, escape_delay_ms, item, error)) return false;
    terminal.failed_reads = 0;
    return true;
}

// Whether a read that waited without limit and got nothing found the terminal gone:
// the end of its input (a read of no bytes, which leaves errno 0), a hang-up (EIO, or
// poll's POLLHUP), or no input at all.  A signal, or another error that may pass, is
// waited out, briefly; a read that fails again and again for a second is taken as the
// end as well.
bool input_gone(int error) {
    if (interrupted(error)) return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, 0);
    if (ready < 0 ? errno == EBADF : (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
    if (error == 0 || error == EIO || error == EBADF) return true;
    if (++terminal.failed_reads >= 50) return true;
    ::poll(nullptr, 0, 20);
    return false;
}

std::string describe_items(std::span<const InputItem> items) {
    std::string out;
    for (const InputItem& item : items) {
        if (item.is_key_code) {
            if (!out.empty()) out += ' ';
            const auto defined = terminal.keys.defined.find(item.value);
            if (defined != terminal.keys.defined.end()) {
                out += printable_sequence(defined->second);
            } else {
                const char* name = keyname(item.value);
                out += name != nullptr ? name : "?";
            }
        } else if (item.stray) {
            char byte[16];
            std::snprintf(byte, sizeof byte, "%s\\x%02X", out.empty() ? "" : " ", item.value);
            out += byte;
        } else if (item.value < 0x80) {
            out += printable_sequence(std::string(1, static_cast<char>(item.value)));
        } else {
            char code_point[16];
            std::snprintf(code_point, sizeof code_point, "%sU+%04X", out.empty() ? "" : " ", item.value);
            out += code_point;
        }
    }
    return out;
}

// Takes a reply of the terminal (to the device-attributes query, the text-area size
// report or the query of the largest image) out of the input: one that begins at
// items[start], an Esc.  More is read, briefly (a reply comes all at once), while the
// items may still be one.  True when there was a reply: it is gone from items, and
// what came before and after it is left there.
bool take_reply_at(std::vector<InputItem>& items, size_t start) {
    std::string text;
    for (size_t k = start;; ++k) {
        if (k == items.size()) {
            InputItem more;
            int error = 0;
            if (items.size() >= 64 || !take_item(20, &more, &error)) return false;
            items.push_back(more);
        }
        const InputItem& item = items[k];
        if (item.is_key_code || item.value <= 0 || item.value >= 0x80) return false;
        text += static_cast<char>(item.value);
        bool sixel = false;
        int w = 0, h = 0;
        const int attributes = terminal.sixel.attributes_due ? parse_device_attributes(text, &sixel) : -1;
        const int area = terminal.sixel.area_due ? parse_area_report(text, &w, &h) : -1;
        const int limit = terminal.sixel.limit_due ? parse_image_limit(text, &w, &h) : -1;
        if (attributes > 0) {
            // The answer to the last question: the terminal has answered all it will.
            terminal.sixel.attributes_due = terminal.sixel.area_due = terminal.sixel.limit_due = false;
            terminal.sixel.asked = sixel ? Asked::sixel : Asked::no_sixel;
        } else if (area > 0) {
            terminal.sixel.area_due = false;
            terminal.sixel.reported_area_w = w;
            terminal.sixel.reported_area_h = h;
        } else if (limit > 0) {
            terminal.sixel.limit_due = false;
            terminal.sixel.image_limit_w = w;
            terminal.sixel.image_limit_h = h;
        } else if (attributes < 0 && area < 0 && limit < 0) {
            return false;
        } else {
            continue;
        }
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(start), items.begin() + static_cast<std::ptrdiff_t>(k + 1));
        return true;
    }
}

// The same for a reply anywhere among the items: a late one may come right behind a key
// the user typed (an Esc), and must not take that key with it.
bool take_reply(std::vector<InputItem>& items) {
    if (!terminal.sixel.attributes_due && !terminal.sixel.area_due && !terminal.sixel.limit_due) return false;
    for (size_t k = 0; k < items.size(); ++k)
        if (!items[k].is_key_code && items[k].value == 27 && take_reply_at(items, k)) return true;
    return false;
}

// Reads the input until a reply is in (done) or the deadline; the keys that came
// meanwhile stay for the program, in their order.
void await_reply(bool (*done)(), Clock::time_point deadline) {
    std::vector<InputItem> kept;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        std::vector<InputItem> items(1);
        int error = 0;
        if (!take_item(static_cast<int>(left), &items[0], &error)) {
            if (interrupted(error)) continue;
            break;
        }
        if (!items[0].is_key_code && items[0].value == 27) take_reply(items);
        kept.insert(kept.end(), items.begin(), items.end());
    }
    terminal.pending.insert(terminal.pending.begin(), kept.begin(), kept.end());
}

// Reads the input until the device-attributes reply is in, or its time is up.
void await_attributes() {
    await_reply([] { return !terminal.sixel.attributes_due; }, terminal.sixel.asked_at + reply_time);
}

void send_query(const char* query) {
    std::fflush(stdout);
    write_all(query, std::strlen(query));
}

void ask_device_attributes() {
    send_query(device_attributes_query);
    terminal.sixel.asked = Asked::waiting;
    terminal.sixel.asked_at = Clock::now();
    terminal.sixel.attributes_due = true;
}

// Asks the terminal for the largest image it draws and, where its size comes without
// pixels, for the size of its text area in pixels.  The device-attributes query goes
// last: every terminal answers it, and in order, so its answer says that nothing more
// will come and a terminal that knows neither question costs no wait.
void ask_sizes(bool limit_too) {
    struct winsize ws {};
    const bool pixels = ::ioctl(give_back.modes_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0;
    if (pixels && !limit_too) return;
    std::string queries;
    if (!pixels) queries += area_size_query;
    if (limit_too) queries += image_limit_query;
    queries += device_attributes_query;
    send_query(queries.c_str());
    terminal.sixel.area_due = !pixels;
    terminal.sixel.limit_due = limit_too;
    terminal.sixel.attributes_due = true;
    terminal.sixel.asked_at = Clock::now();
    await_attributes();
    terminal.sixel.area_due = terminal.sixel.limit_due = false;
}

void handle_resize() {
    clearok(curscr, TRUE);
    terminal.showing = Showing::nothing;
    terminal.sixel.image_on_screen = false;
    terminal.sixel.frame_waiting = false;
    prepare_restore_bytes();
    if (terminal.sixel.on) ask_sizes(false);
    terminal_present(video());
}

bool terminal_next_key(KeyEvent* key, int wait_ms) {
    if (terminal.screen == nullptr) return false;
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(std::max(wait_ms, 0));
    for (;;) {
        int timeout_ms = wait_ms < 0 ? -1 : 0;
        if (wait_ms > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            timeout_ms = static_cast<int>(std::max<long long>(left, 0));
        }
        // A picture held back is sent when its gap is over, unless a key comes first.
        bool frame_due = false;
        if (terminal.sixel.frame_waiting) {
            const auto due =
                std::chrono::duration_cast<std::chrono::milliseconds>(terminal.sixel.last_frame + frame_gap - clock::now());
            const int due_ms = static_cast<int>(std::max<long long>(due.count(), 0));
            if (timeout_ms < 0 || due_ms <= timeout_ms) {
                timeout_ms = due_ms;
                frame_due = true;
            }
        }
        std::vector<InputItem> items(1);
        int error = 0;
        if (!take_item(timeout_ms, &items[0], &error)) {
            if (frame_due) {
                send_waiting_frame();
                if (wait_ms == 0) return false;
                continue;
            }
            if (wait_ms >= 0) return false;
            if (!input_gone(error)) continue;
            // Waiting without limit and the input is gone: the terminal has hung up.
            ::raise(SIGHUP);
            std::exit(129);  // SIGHUP was ignored (nohup): end all the same
        }
        // Whatever else is waiting already belongs to the same key when it begins with Esc.
        if (!items[0].is_key_code && items[0].value == 27) {
            InputItem more;
            while (items.size() < 16 && take_item(0, &more, &error)) items.push_back(more);
            if (take_reply(items)) {
                for (size_t k = items.size(); k > 0; --k) terminal.pending.push_front(items[k - 1]);
                continue;
            }
        }
        KeyEvent decoded;
        const DecodeResult result = decode_key(terminal.keys, items, &decoded);
        for (size_t k = items.size(); k > static_cast<size_t>(result.used); --k)
            terminal.pending.push_front(items[k - 1]);
        const std::string source = describe_items(std::span(items).first(static_cast<size_t>(result.used)));
        if (result.what == Decoded::resize) {
            handle_resize();
            return false;
        }
        const bool is_break = result.what == Decoded::key && decoded == KeyEvent{3, 1};
        if (result.what == Decoded::key && (!terminal.too_small || is_break)) {
            *key = decoded;
            terminal.report.source = source;
            return true;
        }
        ++terminal.report.dropped;
        terminal.report.last_dropped = source;
        if (wait_ms > 0 && clock::now() >= deadline) return false;
    }
}

// ---------------------------------------------------------------------------------
// [SECTION] Bell
// ---------------------------------------------------------------------------------

// Tones closer together than this are one run (a held key, a tune) and ring once.
constexpr auto bell_run_gap = std::chrono::milliseconds(200);

void terminal_tone(int freq_hz, int duration_ticks) {
    if (terminal.screen == nullptr || freq_hz <= 0 || duration_ticks <= 0) return;
    const auto now = std::chrono::steady_clock::now();
    const bool in_run = terminal.toned && now - terminal.last_tone < bell_run_gap;
    terminal.toned = true;
    terminal.last_tone = now;
    if (!in_run) beep();
}

// ---------------------------------------------------------------------------------
// [SECTION] Open and close
// ---------------------------------------------------------------------------------

bool character_type_is_utf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// Only the character type is taken from the locale: numbers and dates keep the C forms
// the system reads and writes.
bool set_up_utf8() {
    std::setlocale(LC_CTYPE, "");
    if (character_type_is_utf8()) return true;
    return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && character_type_is_utf8();
}

void set_up_colours() {
    terminal.depth = ColourDepth::none;
    const char* no_color = std::getenv("NO_COLOR");
    if ((no_color != nullptr && no_color[0] != '\0') || !has_colors()) return;
    if (start_color() != OK) return;
    terminal.depth = choose_colour_depth(no_color, true, COLORS, COLOR_PAIRS);
    if (terminal.depth == ColourDepth::none) return;
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);  // pair 0: black on black
    for (int pair = 1; pair < colour_pair_count(terminal.depth); ++pair) {
        short fg = 0, bg = 0;
        pair_colours(pair, terminal.depth, &fg, &bg);
        init_pair(static_cast<short>(pair), fg, bg);
    }
}

bool has_cursor_addressing() {
    const char* cup = tigetstr("cup");
    return cup != nullptr && cup != reinterpret_cast<char*>(-1) && cup[0] != '\0';
}

// Whether the host may give the graphics modes to this terminal without being told: no
// choice made, no desktop for a window.  The terminal is then asked at once, so that its
// answer is in before the program needs it.
bool may_draw_graphics() {
    return host_setting("QOR_GRAPHICS").empty() && !host_desktop_reachable() && has_cursor_addressing();
}

int terminal_open() {
    if (terminal.screen != nullptr) return 0;
    if (!set_up_utf8()) {
        std::fprintf(stderr,
                     "The terminal display needs a UTF-8 character type, and this system has neither "
                     "the one of your locale nor C.UTF-8.\n");
        return -1;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || term[0] == '\0') {
        std::fprintf(stderr, "TERM is not set, so the terminal's type is not known.\n");
        return -1;
    }
    give_back.modes_fd = ::isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDIN_FILENO;
    give_back.have_shell_modes = ::tcgetattr(give_back.modes_fd, &give_back.shell_modes) == 0;
    // Our handlers go in first: ncurses then leaves SIGINT and SIGTERM to them.
    install_signal_handlers();
    terminal.screen = newterm(nullptr, stdout, stdin);
    if (terminal.screen == nullptr) {
        remove_signal_handlers();
        std::fprintf(stderr,
                     "The terminal type \"%s\" is not known here; set TERM to your terminal's type "
                     "(xterm-256color, for instance).\n",
                     term);
        return -1;
    }
    set_term(terminal.screen);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    set_escdelay(escape_delay_ms);
    set_up_colours();
    terminal.keys = bind_terminal_keys();
    terminal.pending.clear();
    terminal.failed_reads = 0;
    terminal.report = TerminalKeyReport{};
    terminal.showing = Showing::nothing;
    terminal.too_small = false;
    terminal.cursor_visibility = -1;
    prepare_restore_bytes();
    give_back.owed = 1;
    std::fflush(stdout);
    write_all(extended_keys_on, sizeof extended_keys_on - 1);
    terminal.sixel.asked = Asked::not_yet;
    terminal.sixel.attributes_due = terminal.sixel.area_due = false;
    terminal.sixel.on = terminal.sixel.image_on_screen = terminal.sixel.frame_waiting = false;
    terminal.sixel.sent = IndexedPicture{};
    terminal.sixel.sent_layout = SixelLayout{};
    terminal.sixel.reported_area_w = terminal.sixel.reported_area_h = 0;
    terminal.sixel.image_limit_w = terminal.sixel.image_limit_h = 0;
    terminal.sixel.limit_due = false;
    if (may_draw_graphics()) ask_device_attributes();
    return 0;
}

// Whether this terminal draws the graphics modes as sixel images: as the user says so
// (QOR_GRAPHICS=sixel, ask false), or as the terminal answers (ask true).
bool terminal_draws_sixel(bool ask) {
    if (terminal.screen == nullptr || !open_sixel(terminal.sixel.library)) return false;
    if (!ask) return true;
    if (terminal.sixel.asked == Asked::not_yet && has_cursor_addressing()) ask_device_attributes();
    if (terminal.sixel.asked == Asked::waiting) await_attributes();
    return terminal.sixel.asked == Asked::sixel;
}

// The host gives the graphics modes to this terminal.
void terminal_start_sixel() {
    terminal.sixel.on = true;
    terminal.showing = Showing::nothing;
    ask_sizes(true);
}

void terminal_close() {
    if (terminal.screen == nullptr) return;
    // A reply still on its way would land in the shell's input.
    if (terminal.sixel.attributes_due) await_attributes();
    if (terminal.sixel.image_on_screen) {
        werase(stdscr);
        clearok(curscr, TRUE);
        wnoutrefresh(stdscr);
        doupdate();
        terminal.sixel.image_on_screen = false;
    }
    sigset_t previous;
    block_end_signals(&previous);
    endwin();
    std::fflush(stdout);
    write_all(extended_keys_off, sizeof extended_keys_off - 1);
    delscreen(terminal.screen);
    terminal.screen = nullptr;
    give_back.owed = 0;
    remove_signal_handlers();
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

const Backend terminal_backend = {
    .open = terminal_open,
    .present = terminal_present,
    .next_key = terminal_next_key,
    .tone = terminal_tone,
    .mode_changed = terminal_mode_changed,
    .close = terminal_close,  // takes no snapshots
    .draws_sixel = terminal_draws_sixel,
    .start_sixel = terminal_start_sixel,
};

TerminalKeyReport terminal_key_report() { return terminal.report; }

std::string terminal_description() {
    if (terminal.screen == nullptr) return "";
    const char* term = std::getenv("TERM");
    std::string line = "TERM=";
    line += term != nullptr ? term : "";
    line += terminal.keys.erase_character == 8 ? ", Backspace sends ^H" : ", Backspace sends ^?";
    switch (terminal.depth) {
        case ColourDepth::sixteen: line += ", 16 colours"; break;
        case ColourDepth::eight: line += ", 8 colours (bright in bold)"; break;
        case ColourDepth::none: line += ", no colours"; break;
    }
    return line;
}
