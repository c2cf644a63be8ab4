// The host layer's shared state: video memory, the key queue, backend choice.
#include "common/host/host.h"

#include "common/host/settings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <unistd.h>

namespace {

VideoState make_start_video() {
    VideoState v;
    for (size_t k = 0; k < v.text_memory.size(); k += 2) {
        v.text_memory[k] = ' ';
        v.text_memory[k + 1] = 0x07;
    }
    return v;
}

VideoState the_video = make_start_video();

constexpr int max_backends = 4;
const Backend* registered[max_backends] = {};
int registered_count = 0;

const Backend* active = nullptr;
bool screen_dirty = false;
bool exit_hook_installed = false;
std::deque<KeyEvent> pending;

const Backend* find_registered(const char* name) {
    for (int k = 0; k < registered_count; ++k)
        if (std::strcmp(registered[k]->name, name) == 0) return registered[k];
    return nullptr;
}

void close_active() {
    if (active != nullptr) {
        const Backend* b = active;
        active = nullptr;
        b->close();
    }
}

// Opens the backend the settings ask for.  A program that needs a display and has
// none is told so in one line and ends: it must never wait for keys nobody can type.
const Backend* open_display() {
    if (active != nullptr) return active;
    std::string choice = host_setting("QOR_DISPLAY");
    if (choice.empty()) {
        if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
            choice = "terminal";
        } else {
            std::fprintf(stderr,
                         "This program needs a display: run it in a terminal, or set "
                         "QOR_DISPLAY=headless (with QOR_KEYS) to run it without one.\n");
            std::exit(2);
        }
    }
    const Backend* b = find_registered(choice.c_str());
    if (b == nullptr) {
        std::fprintf(stderr,
                     "QOR_DISPLAY=%s is not a display this program has; use terminal or "
                     "headless.\n",
                     choice.c_str());
        std::exit(2);
    }
    if (b->open() < 0) std::exit(2);  // the backend has said why
    active = b;
    if (!exit_hook_installed) {
        exit_hook_installed = true;
        std::atexit(close_active);
    }
    screen_dirty = true;
    return active;
}

}  // namespace

VideoState& video() { return the_video; }

bool is_text_mode(int mode) { return (mode >= 0 && mode <= 3) || mode == 7; }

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
    VideoState& v = the_video;
    const bool keep_memory = (mode & 0x80) != 0;
    const int m = mode & 0x7F;
    v.mode = static_cast<int16_t>(m);
    v.columns = (m == 0 || m == 1 || m == 4 || m == 5 || m == 13 || m == 19) ? 40 : 80;
    v.active_page = 0;
    for (CursorPosition& c : v.cursor) c = CursorPosition{};
    if (is_text_mode(m)) {
        v.surface = PixelSurface{};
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
        } else if (!keep_memory) {
            std::fill(v.surface.pixels.begin(), v.surface.pixels.end(), uint8_t{0});
        }
    }
    host_mode_changed();
}

void host_register_backend(const Backend* backend) {
    if (find_registered(backend->name) != nullptr) return;
    if (registered_count < max_backends) registered[registered_count++] = backend;
}

const Backend* host_backend() { return open_display(); }

void host_screen_written() {
    if (active == nullptr) open_display();
    screen_dirty = true;
}

void host_present() {
    const Backend* b = open_display();
    if (screen_dirty) {
        b->present(the_video);
        screen_dirty = false;
    }
}

void host_mode_changed() {
    const Backend* b = open_display();
    b->mode_changed(the_video);
    screen_dirty = true;
}

void host_snapshot(const char* name) {
    const Backend* b = open_display();
    b->snapshot(the_video, name);
}

int host_key_waiting() {
    if (!pending.empty()) return 1;
    host_present();
    KeyEvent k;
    if (active->next_key(&k, 0)) {
        pending.push_back(k);
        return 1;
    }
    return 0;
}

KeyEvent host_read_key() {
    if (!pending.empty()) {
        KeyEvent k = pending.front();
        pending.pop_front();
        return k;
    }
    host_present();
    KeyEvent k;
    while (!active->next_key(&k, -1)) {
        // A backend may wake without a key (a resize, a redraw); show the screen again.
        screen_dirty = true;
        host_present();
    }
    return k;
}

void host_tone(int freq_hz, int duration_ticks) {
    const Backend* b = open_display();
    host_present();
    b->tone(freq_hz, duration_ticks);
}

uint32_t host_ticks() {
    using namespace std::chrono;
    const auto now = steady_clock::now().time_since_epoch();
    const double seconds = duration<double>(now).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds * 18.2065) & 0xFFFFFFFFu);
}

void host_exit(int status) {
    if (active != nullptr && screen_dirty) {
        active->present(the_video);
        screen_dirty = false;
    }
    close_active();
    std::exit(status);
}

void host_reset_for_tests() {
    close_active();
    pending.clear();
    the_video = make_start_video();
    screen_dirty = false;
}
