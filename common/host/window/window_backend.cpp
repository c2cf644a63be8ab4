#include "common/host/window/window_backend.h"

#include "common/host/window/window_keys.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* no_display =
    "This program needs a display for its window: run it where a graphical desktop is reachable "
    "(DISPLAY or WAYLAND_DISPLAY set), or set QOR_DISPLAY=headless (with QOR_KEYS) to run it without one.";

// The PC blinks the cursor every 8 frames of its 60 and blinking text every 16.
constexpr auto cursor_blink = std::chrono::milliseconds(267);
constexpr auto text_blink = std::chrono::milliseconds(533);

// The speaker: a square wave while samples are left.  The sound device's own thread
// plays it (fill_audio): it reads the tone through the atomics, and the phase under the
// device's lock.
struct Speaker {
    SDL_AudioDeviceID device = 0;
    bool tried = false;
    int rate = 0;
    std::atomic<int> hz{0};
    std::atomic<long> samples_left{0};
    double phase = 0;
};

// SDL's entry points, found when the first window opens: the library is opened then
// (dlopen), as libsixel is by the terminal, so that a program starts without loading SDL
// and the libraries it brings (the desktop's, the sound system's), and a system without
// SDL still runs every text screen.
#define QOR_SDL_ENTRY_POINTS(X) \
    X(init_sub_system, SDL_InitSubSystem) \
    X(quit_sub_system, SDL_QuitSubSystem) \
    X(quit, SDL_Quit) \
    X(set_hint, SDL_SetHint) \
    X(get_error, SDL_GetError) \
    X(get_current_video_driver, SDL_GetCurrentVideoDriver) \
    X(create_window, SDL_CreateWindow) \
    X(destroy_window, SDL_DestroyWindow) \
    X(hide_window, SDL_HideWindow) \
    X(set_window_fullscreen, SDL_SetWindowFullscreen) \
    X(set_window_minimum_size, SDL_SetWindowMinimumSize) \
    X(get_window_size, SDL_GetWindowSize) \
    X(get_display_usable_bounds, SDL_GetDisplayUsableBounds) \
    X(create_renderer, SDL_CreateRenderer) \
    X(destroy_renderer, SDL_DestroyRenderer) \
    X(get_renderer_output_size, SDL_GetRendererOutputSize) \
    X(set_render_draw_color, SDL_SetRenderDrawColor) \
    X(render_clear, SDL_RenderClear) \
    X(render_copy, SDL_RenderCopy) \
    X(render_present, SDL_RenderPresent) \
    X(render_read_pixels, SDL_RenderReadPixels) \
    X(create_texture, SDL_CreateTexture) \
    X(destroy_texture, SDL_DestroyTexture) \
    X(set_texture_scale_mode, SDL_SetTextureScaleMode) \
    X(update_texture, SDL_UpdateTexture) \
    X(start_text_input, SDL_StartTextInput) \
    X(poll_event, SDL_PollEvent) \
    X(wait_event_timeout, SDL_WaitEventTimeout) \
    X(get_mod_state, SDL_GetModState) \
    X(open_audio_device, SDL_OpenAudioDevice) \
    X(close_audio_device, SDL_CloseAudioDevice) \
    X(pause_audio_device, SDL_PauseAudioDevice) \
    X(lock_audio_device, SDL_LockAudioDevice) \
    X(unlock_audio_device, SDL_UnlockAudioDevice) \
    X(delay, SDL_Delay)

struct SdlLibrary {
    bool tried = false;
    bool loaded = false;
#define QOR_SDL_MEMBER(member, function) decltype(&::function) member = nullptr;
    QOR_SDL_ENTRY_POINTS(QOR_SDL_MEMBER)
#undef QOR_SDL_MEMBER
};

// The window backend's state.  What SDL made (the window, its renderer and texture, the
// sound device) is made by window_open and the first tone, and all of it is undone by
// close_window, SDL included: nothing of SDL is started before a window is needed.
struct WindowBackend {
    SdlLibrary sdl;
    SDL_Window* sdl_window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texture_w = 0, texture_h = 0;
    Speaker speaker;

    ScreenImage picture;  // what the window shows
    bool fullscreen = false;
    bool close_requested = false;
    std::deque<KeyEvent> typed;
    Clock::time_point blink_epoch;
    bool cursor_visible = true, blink_visible = true;
};
WindowBackend win;

constexpr int16_t tone_amplitude = 4000;
constexpr double ticks_per_second = 18.2065;

void SDLCALL fill_audio(void* /*unused*/, Uint8* stream, int len) {
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int count = len / 2;
    Speaker& speaker = win.speaker;
    long left = speaker.samples_left.load();
    const double step = speaker.rate > 0 ? static_cast<double>(speaker.hz.load()) / speaker.rate : 0.0;
    for (int k = 0; k < count; ++k) {
        if (left > 0) {
            out[k] = speaker.phase < 0.5 ? tone_amplitude : static_cast<int16_t>(-tone_amplitude);
            speaker.phase += step;
            if (speaker.phase >= 1.0) speaker.phase -= 1.0;
            --left;
        } else {
            out[k] = 0;
        }
    }
    speaker.samples_left.store(left);
}

// The sound libraries complain on standard error when there is no sound card; over a
// terminal screen that would be garbage, and no sound is no error here.
struct QuietStandardError {
    int saved = -1;
    QuietStandardError() {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietStandardError() {
        if (saved < 0) return;
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
};

// The library's name on the systems this runs on (Debian's libsdl2-2.0-0).
constexpr const char* sdl_library_name = "libSDL2-2.0.so.0";
constexpr const char* no_sdl =
    "This program's window needs the SDL2 library (libSDL2-2.0.so.0, Debian's libsdl2-2.0-0), which this "
    "system lacks: install it, or set QOR_DISPLAY=headless (with QOR_KEYS) to run without a window.";

// Opens SDL on the first call (later calls answer at once): whether it is there.
bool open_sdl() {
    SdlLibrary& sdl = win.sdl;
    if (sdl.tried) return sdl.loaded;
    sdl.tried = true;
    // Kept open to the end of the process: SDL leaves threads and handlers of its own.
    void* library = ::dlopen(sdl_library_name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    bool found = true;
#define QOR_SDL_FIND(member, function) \
    sdl.member = reinterpret_cast<decltype(sdl.member)>(::dlsym(library, #function)); \
    found = found && sdl.member != nullptr;
    QOR_SDL_ENTRY_POINTS(QOR_SDL_FIND)
#undef QOR_SDL_FIND
    sdl.loaded = found;
    return sdl.loaded;
}

bool open_audio() {
    if (!open_sdl()) return false;
    if (win.speaker.tried) return win.speaker.device != 0;
    win.speaker.tried = true;
    const QuietStandardError quiet;
    if (win.sdl.init_sub_system(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = fill_audio;
    SDL_AudioSpec have{};
    win.speaker.device = win.sdl.open_audio_device(nullptr, 0, &want, &have, 0);
    if (win.speaker.device == 0) return false;
    win.speaker.rate = have.freq;
    win.sdl.pause_audio_device(win.speaker.device, 0);
    return true;
}

bool text_shown() { return !shows_graphics(video()); }

void upload() {
    if (win.picture.width <= 0 || win.picture.height <= 0) return;
    if (win.texture == nullptr || win.texture_w != win.picture.width || win.texture_h != win.picture.height) {
        if (win.texture != nullptr) win.sdl.destroy_texture(win.texture);
        win.texture = win.sdl.create_texture(win.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                        win.picture.width, win.picture.height);
        if (win.texture == nullptr) return;
        win.sdl.set_texture_scale_mode(win.texture, SDL_ScaleModeNearest);
        win.texture_w = win.picture.width;
        win.texture_h = win.picture.height;
    }
    win.sdl.update_texture(win.texture, nullptr, win.picture.rgb.data(), win.picture.width * 3);
}

// The frame into the renderer's back buffer (not yet shown).
void render() {
    win.sdl.set_render_draw_color(win.renderer, 0, 0, 0, 255);
    win.sdl.render_clear(win.renderer);
    if (win.texture == nullptr || win.picture.width <= 0) return;
    int out_w = 0, out_h = 0;
    win.sdl.get_renderer_output_size(win.renderer, &out_w, &out_h);
    const PictureRect r = picture_rect(out_w, out_h, win.picture.width);
    const SDL_Rect dest{r.x, r.y, r.w, r.h};
    win.sdl.render_copy(win.renderer, win.texture, nullptr, &dest);
}

void redraw() {
    if (win.renderer == nullptr) return;
    render();
    win.sdl.render_present(win.renderer);
}

// The blink phases now; true when one the text page shows has changed.
bool update_blink() {
    const auto elapsed = Clock::now() - win.blink_epoch;
    const bool cursor = (elapsed / cursor_blink) % 2 == 0;
    const bool text = (elapsed / text_blink) % 2 == 0;
    const bool changed = cursor != win.cursor_visible || text != win.blink_visible;
    win.cursor_visible = cursor;
    win.blink_visible = text;
    return changed && text_shown();
}

void show(const VideoState& v) {
    win.picture = screen_image(v, win.blink_visible, win.cursor_visible);
    upload();
    redraw();
}

std::string free_shot_name() {
    for (int n = 1; n < 10000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "qor-shot-%03d.png", n);
        struct stat st;
        if (::stat(name, &st) != 0) return name;
    }
    return "qor-shot.png";
}

void request_close() {
    if (win.close_requested) return;
    win.close_requested = true;
    win.sdl.hide_window(win.sdl_window);
    host_request_end();
}

void toggle_fullscreen() {
    win.fullscreen = !win.fullscreen;
    win.sdl.set_window_fullscreen(win.sdl_window, win.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    redraw();
}

void handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            request_close();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) request_close();
            else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED)
                redraw();
            break;
        case SDL_KEYDOWN: {
            const SDL_Scancode sc = e.key.keysym.scancode;
            const int mods = e.key.keysym.mod;
            if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (mods & KMOD_ALT) != 0) {
                toggle_fullscreen();
                break;
            }
            if (sc == SDL_SCANCODE_F12 && (mods & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT)) == 0) {
                write_png(free_shot_name(), screen_image(video()));
                break;
            }
            KeyEvent key;
            if (pc_key_of_scancode(sc, mods, &key)) win.typed.push_back(key);
            break;
        }
        case SDL_TEXTINPUT:
            for (const KeyEvent& key : pc_keys_of_text(e.text.text, win.sdl.get_mod_state())) win.typed.push_back(key);
            break;
        default:
            break;
    }
}

void pump() {
    SDL_Event e;
    while (win.sdl.poll_event(&e)) handle(e);
}

// A 4:3 window that holds the picture a whole number of times on the desktop.
void initial_size(int* w, int* h) {
    const PixelSurface& s = video().surface;
    const int base_w = shows_graphics(video()) && s.width > 640 ? s.width : 640;
    const int base_h = base_w * 3 / 4;
    SDL_Rect usable{0, 0, 1024, 768};
    win.sdl.get_display_usable_bounds(0, &usable);
    int k = 1;
    while ((k + 1) * base_w <= usable.w - 64 && (k + 1) * base_h <= usable.h - 64) ++k;
    *w = k * base_w;
    *h = k * base_h;
}

std::string window_title() {
    std::string title = "QOR";
    if (program_invocation_short_name != nullptr && *program_invocation_short_name != '\0') {
        title += " - ";
        title += program_invocation_short_name;
    }
    return title;
}

void close_window() {
    if (!win.sdl.loaded) return;  // nothing of SDL was ever started
    if (win.speaker.device != 0) {
        win.sdl.close_audio_device(win.speaker.device);
        win.speaker.device = 0;
    }
    if (win.speaker.tried) win.sdl.quit_sub_system(SDL_INIT_AUDIO);
    win.speaker.tried = false;
    if (win.texture != nullptr) win.sdl.destroy_texture(win.texture);
    if (win.renderer != nullptr) win.sdl.destroy_renderer(win.renderer);
    if (win.sdl_window != nullptr) win.sdl.destroy_window(win.sdl_window);
    win.texture = nullptr;
    win.renderer = nullptr;
    win.sdl_window = nullptr;
    win.texture_w = win.texture_h = 0;
    win.picture = ScreenImage{};
    win.fullscreen = false;
    win.close_requested = false;
    win.typed.clear();
    win.sdl.quit_sub_system(SDL_INIT_VIDEO);
    win.sdl.quit();
}

int window_open() {
    if (win.sdl_window != nullptr) return 0;
    if (!open_sdl()) {
        host_set_open_failure(no_sdl);
        return -1;
    }
    win.sdl.set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C in the terminal stays the terminal's
    win.sdl.set_hint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    win.sdl.set_hint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Without a desktop to reach, SDL's probing only prints its own complaints.
    const auto setting = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0' ? value : nullptr;
    };
    const char* asked_driver = setting("SDL_VIDEODRIVER");
    if (asked_driver == nullptr && setting("DISPLAY") == nullptr && setting("WAYLAND_DISPLAY") == nullptr) {
        host_set_open_failure(no_display);
        return -1;
    }
    // Only the desktop that is named: a dead X display must not send SDL probing the others.
    if (asked_driver == nullptr) {
        const bool x11 = setting("DISPLAY") != nullptr, wayland = setting("WAYLAND_DISPLAY") != nullptr;
        if (x11 != wayland) win.sdl.set_hint(SDL_HINT_VIDEODRIVER, x11 ? "x11" : "wayland");
    }
    if (win.sdl.init_sub_system(SDL_INIT_VIDEO) != 0) {
        host_set_open_failure(no_display);
        win.sdl.quit();
        return -1;
    }
    const char* driver = win.sdl.get_current_video_driver();
    const bool invisible =
        driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    if (invisible && (driver == nullptr || asked_driver == nullptr || strcasecmp(asked_driver, driver) != 0)) {
        host_set_open_failure(no_display);
        win.sdl.quit_sub_system(SDL_INIT_VIDEO);
        win.sdl.quit();
        return -1;
    }
    int w = 640, h = 480;
    initial_size(&w, &h);
    win.sdl_window = win.sdl.create_window(window_title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                      SDL_WINDOW_RESIZABLE);
    if (win.sdl_window != nullptr) win.renderer = win.sdl.create_renderer(win.sdl_window, -1, 0);
    if (win.sdl_window != nullptr && win.renderer == nullptr)
        win.renderer = win.sdl.create_renderer(win.sdl_window, -1, SDL_RENDERER_SOFTWARE);
    if (win.renderer == nullptr) {
        const std::string reason = std::string("The window cannot be opened (") + win.sdl.get_error() +
                                   "); set QOR_DISPLAY=headless (with QOR_KEYS) to run without one.";
        host_set_open_failure(reason.c_str());
        close_window();
        return -1;
    }
    win.sdl.set_window_minimum_size(win.sdl_window, 320, 240);
    win.sdl.start_text_input();
    win.blink_epoch = Clock::now();
    win.cursor_visible = win.blink_visible = true;
    redraw();
    return 0;
}

void window_present(const VideoState& v) {
    if (win.sdl_window == nullptr) return;
    update_blink();
    show(v);
    pump();
}

bool window_next_key(KeyEvent* key, int wait_ms) {
    if (win.sdl_window == nullptr) return false;
    const auto start = Clock::now();
    for (;;) {
        pump();
        if (!win.typed.empty()) {
            *key = win.typed.front();
            win.typed.pop_front();
            return true;
        }
        if (win.close_requested || wait_ms == 0) return false;
        int timeout_ms = 500;
        if (text_shown()) {
            // Wake for the next change of the cursor's blink.
            const auto elapsed = Clock::now() - win.blink_epoch;
            const auto next = (elapsed / cursor_blink + 1) * cursor_blink;
            timeout_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - elapsed).count()) + 1;
        }
        if (wait_ms > 0) {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            if (waited >= wait_ms) return false;
            timeout_ms = std::min(timeout_ms, wait_ms - static_cast<int>(waited));
        }
        SDL_Event e;
        if (win.sdl.wait_event_timeout(&e, std::max(timeout_ms, 1)) != 0) handle(e);
        if (update_blink()) show(video());
    }
}

void window_tone(int freq_hz, int duration_ticks) {
    if (duration_ticks <= 0) {
        win.speaker.samples_left.store(0);
        return;
    }
    const double seconds = duration_ticks / ticks_per_second;
    if (freq_hz > 0 && open_audio()) {
        win.sdl.lock_audio_device(win.speaker.device);
        win.speaker.hz.store(std::clamp(freq_hz, 19, 20000));
        win.speaker.phase = 0;
        win.speaker.samples_left.store(static_cast<long>(seconds * win.speaker.rate));
        win.sdl.unlock_audio_device(win.speaker.device);
    }
    // The PC waits for the ticks with the speaker on; so does the program here.  The
    // device plays what it was given to the end.
    win.sdl.delay(static_cast<Uint32>(seconds * 1000.0));
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// SDL opens the desktop's message bus (for the screen saver) and never shuts the bus
// library down, which keeps one buffer to the end: not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

const Backend window_backend = {
    .open = window_open,
    .present = window_present,
    .next_key = window_next_key,
    .tone = window_tone,
    .close = close_window,  // the next present shows a new mode; F12 takes the window's pictures
    .presents_at_once = true,
    .shows_graphics = true,
};

PictureRect picture_rect(int out_w, int out_h, int picture_w) {
    PictureRect r;
    if (out_w <= 0 || out_h <= 0) return r;
    if (out_w * 3 >= out_h * 4) {
        r.h = out_h;
        r.w = out_h * 4 / 3;
    } else {
        r.w = out_w;
        r.h = out_w * 3 / 4;
    }
    if (picture_w > 0) {
        const int whole = r.w / picture_w * picture_w;
        if (whole > 0 && whole * 4 >= r.w * 3) {
            r.w = whole;
            r.h = whole * 3 / 4;
        }
    }
    r.x = (out_w - r.w) / 2;
    r.y = (out_h - r.h) / 2;
    return r;
}

bool window_is_open() { return win.sdl_window != nullptr; }

void window_size(int* w, int* h) {
    *w = *h = 0;
    if (win.sdl_window != nullptr) win.sdl.get_window_size(win.sdl_window, w, h);
}

ScreenImage window_frame() {
    ScreenImage frame;
    if (win.renderer == nullptr) return frame;
    render();
    win.sdl.get_renderer_output_size(win.renderer, &frame.width, &frame.height);
    frame.rgb.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 3);
    win.sdl.render_read_pixels(win.renderer, nullptr, SDL_PIXELFORMAT_RGB24, frame.rgb.data(), frame.width * 3);
    win.sdl.render_present(win.renderer);
    return frame;
}
