// The host layer's core: its one state record (host_core.h), video memory, the key
// queue, and the display: which backend shows it, and where the graphics modes go.
#include "common/host/host.h"

#include "common/host/dos_files.h"
#include "common/host/graphics_texts.h"
#include "common/host/host_core.h"
#include "common/host/settings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

VideoState make_start_video() {
    VideoState v;
    for (size_t k = 0; k < v.text_memory.size(); k += 2) {
        v.text_memory[k] = ' ';
        v.text_memory[k + 1] = 0x07;
    }
    v.palette = default_palette(3);
    v.cga_colour_select = 0x30;
    return v;
}

HostCore make_host_core() {
    HostCore h;
    h.video = make_start_video();
    return h;
}

HostCore core = make_host_core();

constexpr int unheeded_esc_limit = 100;

// The window shows a drawing in progress at this pace, so a long computation that
// draws as it goes is seen as it goes (and the window keeps answering its desktop).
constexpr auto live_refresh_interval = std::chrono::milliseconds(40);

void close_graphics_slot() {
    if (core.graphics_slot != nullptr) {
        const Backend* b = core.graphics_slot;
        core.graphics_slot = nullptr;
        b->close();
    }
}

void close_active() {
    close_graphics_slot();
    core.display_shows_graphics = false;
    if (core.active != nullptr) {
        const Backend* b = core.active;
        core.active = nullptr;
        b->close();
    }
}

// The backend the user is looking at: the graphics window while it is open.
const Backend* display_backend() { return core.graphics_slot != nullptr ? core.graphics_slot : core.active; }

// The terminal is restored before the reason is shown, so the reason stays readable.
[[noreturn]] void fail_display() {
    close_active();
    if (!core.open_failure.empty()) std::fprintf(stderr, "%s\n", core.open_failure.c_str());
    std::exit(2);
}

// QOR_GRAPHICS as the installed table reads it: false for a text it takes no choice from.
bool graphics_choice(GraphicsChoice* choice) {
    *choice = GraphicsChoice::host_decides;
    if (core.backends.graphics_choice_named == nullptr) return true;
    return core.backends.graphics_choice_named(host_setting("QOR_GRAPHICS"), choice);
}

// The display QOR_DISPLAY names, or nullptr.
const Backend* named_display() {
    if (core.backends.display_named == nullptr) return nullptr;
    return core.backends.display_named(host_setting("QOR_DISPLAY"));
}

// The terminal draws the graphics modes itself (as sixel images) from now on.
bool display_takes_graphics(bool ask) {
    const Backend* b = core.active;
    if (b->draws_sixel == nullptr || !b->draws_sixel(ask)) return false;
    b->start_sixel();
    core.display_shows_graphics = true;
    return true;
}

// Gives a text-only display that enters a graphics mode what shows it: the graphics
// window, or the terminal's own images; closes the window when the program is back in
// a text mode.
void update_graphics_slot() {
    if (core.active == nullptr || core.active->shows_graphics || core.display_shows_graphics) return;
    if (shows_graphics(core.video)) {
        if (core.graphics_slot != nullptr) return;
        GraphicsChoice choice = GraphicsChoice::host_decides;
        (void)graphics_choice(&choice);  // a text it takes no choice from ended the program at the opening
        if (choice == GraphicsChoice::none) {
            core.open_failure =
                "This program's graphics screen is not shown with QOR_GRAPHICS=none: set QOR_GRAPHICS=window "
                "or sixel, or QOR_DISPLAY=headless (with QOR_KEYS) to run it without a display.";
            fail_display();
        }
        if (choice == GraphicsChoice::sixel) {
            if (display_takes_graphics(false)) return;
            core.open_failure = "QOR_GRAPHICS=sixel draws the graphics screen in the terminal, and this display "
                                "cannot (it is no terminal, or libsixel is not installed).";
            fail_display();
        }
        const bool host_decides = choice == GraphicsChoice::host_decides;
        const Backend* window = core.backends.graphics_window;
        if (window == nullptr && host_decides && display_takes_graphics(true)) return;
        if (window == nullptr) {
            core.open_failure =
                "This program's graphics screen needs a window, and this build has none: set "
                "QOR_DISPLAY=headless (with QOR_KEYS) to run it without a display.";
            fail_display();
        }
        if (window->open() < 0) {
            // No desktop to reach: a terminal that draws images shows the screen itself,
            // and one that does not leaves the window's reason to be shown.
            if (host_decides && display_takes_graphics(true)) return;
            fail_display();
        }
        core.graphics_slot = window;
    } else if (core.graphics_slot != nullptr) {
        close_graphics_slot();
        // Keys typed into the terminal while the window had the keyboard went to a
        // screen nobody could see: they are not the answer to the screen that follows.
        KeyEvent k;
        while (core.active->next_key(&k, 0)) {
        }
    }
}

// Opens the backend the settings ask for.  A program that needs a display and has
// none is told so in one line and ends: it must never wait for keys nobody can type.
const Backend* open_display() {
    if (core.active != nullptr) return core.active;
    const std::string setting = host_setting("QOR_DISPLAY");
    if (setting.empty() && !(isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))) {
        std::fprintf(stderr,
                     "This program needs a display: run it in a terminal, or set "
                     "QOR_DISPLAY=headless (with QOR_KEYS) to run it without one.\n");
        std::exit(2);
    }
    GraphicsChoice choice;
    if (!graphics_choice(&choice)) {
        std::fprintf(stderr, "QOR_GRAPHICS=%s is not a choice this program has; use window, sixel or none.\n",
                     host_setting("QOR_GRAPHICS").c_str());
        std::exit(2);
    }
    const Backend* b = named_display();
    if (b == nullptr) {
        std::fprintf(stderr,
                     "QOR_DISPLAY=%s is not a display this program has; use terminal, window "
                     "or headless.\n",
                     setting.c_str());
        std::exit(2);
    }
    if (b->open() < 0) fail_display();  // the backend has said why, or left its reason
    core.active = b;
    if (!core.exit_hook_installed) {
        core.exit_hook_installed = true;
        std::atexit(close_active);
    }
    core.screen_dirty = true;
    update_graphics_slot();
    return core.active;
}

// Shows video memory on the display (and on the terminal beneath a graphics window).
void present_now() {
    if (core.graphics_slot != nullptr) core.graphics_slot->present(core.video);
    core.active->present(core.video);
    core.screen_dirty = false;
    core.last_present = std::chrono::steady_clock::now();
}

// The key the host types for the user after the display was closed, or nothing (the
// program has left its graphics screen, or did not heed the Escs): then it ends.
KeyEvent requested_end_key() {
    const bool left_graphics = core.end.in_graphics && !shows_graphics(core.video);
    if (left_graphics || core.end.escs_delivered >= unheeded_esc_limit) host_exit(0);
    ++core.end.escs_delivered;
    return KeyEvent{27, 0};
}

}  // namespace

HostCore& host_core() { return core; }

VideoState& video() { return core.video; }

bool is_text_mode(int mode) { return (mode >= 0 && mode <= 3) || mode == 7; }

bool shows_graphics(const VideoState& v) { return v.hercules_graphics || !is_text_mode(v.mode); }

int displayed_mode(const VideoState& v) { return v.hercules_graphics ? 20 : v.mode; }

std::array<uint8_t, 16> default_palette(int mode) {
    // The palettes an EGA or VGA BIOS loads.  The 200-line modes give colours 8 to 15 as
    // 16 to 23, because a monitor in 200-line mode takes bit 4 as intensity.
    using P = std::array<uint8_t, 16>;
    constexpr P lines200 = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                            0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    constexpr P lines350 = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                            0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    switch (mode & 0x7F) {
        case 4: case 5: return {0x00, 0x13, 0x15, 0x17, 0x02, 0x04, 0x06, 0x07,
                                0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
        case 6: return {0x00, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17,
                        0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17};
        case 13: case 14: return lines200;
        case 15: return {0x00, 0x08, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00,
                         0x00, 0x08, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00};
        case 17: return {0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
                         0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};
        case 19: return {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                         0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
        case 7: return {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                        0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};
        default: return lines350;
    }
}

void mode_geometry(int mode, int* width, int* height) {
    int w = 0, h = 0;
    switch (mode & 0x7F) {
        case 4: case 5: case 13: w = 320; h = 200; break;
        case 6: case 14: w = 640; h = 200; break;
        case 15: case 16: w = 640; h = 350; break;
        case 17: case 18: w = 640; h = 480; break;
        case 19: w = 320; h = 200; break;
        case 20: w = 720; h = 348; break;
        case 25: case 40: w = 640; h = 480; break;
        default: break;
    }
    *width = w;
    *height = h;
}

void bios_set_mode(int mode) {
    VideoState& v = core.video;
    const bool keep_memory = (mode & 0x80) != 0;
    const int m = mode & 0x7F;
    v.mode = static_cast<int16_t>(m);
    v.columns = (m == 0 || m == 1 || m == 4 || m == 5 || m == 13 || m == 19) ? 40 : text_columns;
    v.active_page = 0;
    for (CursorPosition& c : v.cursor) c = CursorPosition{};
    v.hercules_graphics = false;
    v.palette = default_palette(m);
    v.cga_colour_select = m == 6 ? 0x3F : 0x30;
    if (is_text_mode(m)) {
        v.surface = PixelSurface{};
        clear_graphics_texts(v);
        if (!keep_memory) {
            for (size_t k = 0; k < v.text_memory.size(); k += 2) {
                v.text_memory[k] = ' ';
                v.text_memory[k + 1] = 0x07;
            }
        }
    } else {
        int w = 0, h = 0;
        mode_geometry(m, &w, &h);
        if (v.surface.width != w || v.surface.height != h) {
            v.surface.width = w;
            v.surface.height = h;
            v.surface.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
            clear_graphics_texts(v);
        } else if (!keep_memory) {
            std::fill(v.surface.pixels.begin(), v.surface.pixels.end(), uint8_t{0});
            clear_graphics_texts(v);
        }
    }
    host_mode_changed();
}

void host_install_backends(const BackendTable& table) { core.backends = table; }

const Backend* host_backend() { return open_display(); }

GraphicsPlace host_graphics_place(const GraphicsQuestion& question) {
    const Backend* display = named_display();
    if (display != nullptr && display->shows_graphics) return GraphicsPlace::display;
    GraphicsChoice choice = GraphicsChoice::host_decides;
    bool chosen = false;  // QOR_GRAPHICS makes a choice, or holds a text that makes none
    if (question.heed_choice) {
        const bool known = graphics_choice(&choice);
        if (known && choice == GraphicsChoice::sixel) return GraphicsPlace::sixel;
        if (known && choice == GraphicsChoice::none) return GraphicsPlace::nowhere;
        chosen = !known || choice != GraphicsChoice::host_decides;
    }
    if (host_desktop_reachable()) return GraphicsPlace::window;
    if (chosen) return GraphicsPlace::nowhere;  // the window, and no desktop to show it on
    const Backend* open = core.active;
    if (question.ask_terminal && open != nullptr && open->draws_sixel != nullptr && open->draws_sixel(true))
        return GraphicsPlace::sixel;
    return GraphicsPlace::nowhere;
}

void host_screen_written() {
    if (core.active == nullptr) open_display();
    const bool live = display_backend()->presents_at_once;
    const bool images = !live && core.display_shows_graphics && shows_graphics(core.video);
    // The clock is read once a frame where nothing is shown as it is drawn (the screen's
    // keys draw hundreds of texts and boxes a frame).
    if (core.screen_dirty && !live && !images) return;
    const auto now = std::chrono::steady_clock::now();
    if (!core.screen_dirty) core.first_unshown_write = now;
    core.screen_dirty = true;
    if (live) {
        if (now - core.last_present >= live_refresh_interval) present_now();
    } else if (images) {
        // A terminal's image costs a frame of its own: a screen drawn in one go is shown
        // once it is done, and only a drawing that goes on is shown as it goes.
        if (now - core.first_unshown_write >= live_refresh_interval) present_now();
    }
}

void host_present() {
    open_display();
    if (core.screen_dirty) present_now();
}

void host_mode_changed() {
    const Backend* b = open_display();
    b->mode_changed(core.video);
    update_graphics_slot();
    if (core.graphics_slot != nullptr) core.graphics_slot->mode_changed(core.video);
    core.screen_dirty = true;
}

void host_snapshot(const char* name) {
    const Backend* b = open_display();
    b->snapshot(core.video, name);
}

void host_set_open_failure(const char* reason) { core.open_failure = reason != nullptr ? reason : ""; }

void host_request_end() {
    if (core.end.requested) return;
    core.end.requested = true;
    core.end.in_graphics = shows_graphics(core.video);
    core.end.escs_delivered = 0;
}

int host_key_waiting() {
    if (!core.pending_keys.empty()) return 1;
    host_present();
    if (core.end.requested) return 1;
    KeyEvent k;
    if (display_backend()->next_key(&k, 0)) {
        core.pending_keys.push_back(k);
        return 1;
    }
    return core.end.requested ? 1 : 0;
}

void host_type_ahead(KeyEvent key) { core.pending_keys.push_back(key); }

void host_flush_keys() {
    core.pending_keys.clear();
    host_present();
    KeyEvent k;
    while (display_backend()->next_key(&k, 0)) {
    }
}

void host_flush_keys_until(bool (*opens_input)(KeyEvent key)) {
    host_present();
    KeyEvent k;
    while (display_backend()->next_key(&k, 0)) core.pending_keys.push_back(k);
    while (!core.pending_keys.empty() && !opens_input(core.pending_keys.front())) core.pending_keys.pop_front();
}

KeyEvent host_read_key() {
    if (!core.pending_keys.empty()) {
        KeyEvent k = core.pending_keys.front();
        core.pending_keys.pop_front();
        return k;
    }
    host_present();
    KeyEvent k;
    for (;;) {
        if (core.end.requested) return requested_end_key();
        if (display_backend()->next_key(&k, -1)) return k;
        // A backend may wake without a key (a resize, a redraw, the window closed);
        // show the screen again.
        core.screen_dirty = true;
        host_present();
    }
}

void host_tone(int freq_hz, int duration_ticks) {
    open_display();
    host_present();
    display_backend()->tone(freq_hz, duration_ticks);
}

uint32_t host_ticks() {
    using namespace std::chrono;
    const auto now = steady_clock::now().time_since_epoch();
    const double seconds = duration<double>(now).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds * 18.2065) & 0xFFFFFFFFu);
}

void host_check_settings() {
    std::string why;
    int y = 0, m = 0, d = 0;
    if (today_setting(&y, &m, &d, &why) < 0) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::exit(2);
    }
    const std::string snapshots = host_setting("QOR_SNAPSHOT_DIR");
    if (!snapshots.empty()) {
        struct stat st;
        const char* reason = nullptr;
        if (::stat(snapshots.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) reason = "there is no such folder";
        else if (::access(snapshots.c_str(), W_OK | X_OK) != 0) reason = "the folder cannot be written";
        if (reason != nullptr) {
            std::fprintf(stderr, "QOR_SNAPSHOT_DIR=%s is refused: %s.\n", snapshots.c_str(), reason);
            std::exit(2);
        }
    }
}

void host_exit(int status) {
    if (core.active != nullptr && core.screen_dirty) present_now();
    close_active();
    std::exit(status);
}

void host_exit_with_line(int status, const char* line) {
    close_active();
    std::fprintf(stderr, "%s\n", line);
    std::exit(status);
}

void host_release_display(bool replaces) {
    core.released = nullptr;
    const Backend* b = core.active;
    if (b == nullptr) return;
    if (b->child_starting != nullptr) {
        if (core.screen_dirty) present_now();
        b->child_starting(replaces);
        return;
    }
    core.released = b;
    close_active();
}

void host_retake_display() {
    if (core.active != nullptr) {
        if (core.active->child_ended != nullptr) core.active->child_ended();
        return;
    }
    if (core.released == nullptr) return;
    core.released = nullptr;
    open_display();
    // The backend opens on the mode in effect, then shows video memory as it stands.
    core.active->mode_changed(core.video);
    update_graphics_slot();
    core.screen_dirty = true;
    present_now();
}

void host_reset_for_tests() {
    close_active();
    core.pending_keys.clear();
    core.video = make_start_video();
    core.screen_dirty = false;
    core.open_failure.clear();
    core.end = EndRequest{};
}
