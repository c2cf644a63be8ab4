// The window backend through SDL's dummy video driver (a real SDL window and renderer
// that no one sees), and the host's handling of a closed window and of a display that
// shows only text.
#include "common/host/window/window_backend.h"

#include "common/host/all_backends.h"

#include "common/graphics/drawing.h"
#include "common/graphics/modes.h"
#include "common/host/host.h"
#include "common/tui/text_screen.h"
#include "tests/support/test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

uint32_t frame_rgb(const ScreenImage& f, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)) * 3;
    return static_cast<uint32_t>(f.rgb[at]) << 16 | static_cast<uint32_t>(f.rgb[at + 1]) << 8 | f.rgb[at + 2];
}

void push_key(SDL_Scancode scancode, int modifiers) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = static_cast<Uint16>(modifiers);
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
}

void push_text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
}

void push_quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// The environment a test changes, put back afterwards.
struct SavedSetting {
    const char* name;
    bool was_set = false;
    std::string value;
    explicit SavedSetting(const char* n) : name(n) {
        const char* v = std::getenv(n);
        was_set = v != nullptr;
        if (was_set) value = v;
    }
    ~SavedSetting() {
        if (was_set) ::setenv(name, value.c_str(), 1);
        else ::unsetenv(name);
    }
};

// The host's settings for a test, put back afterwards.
struct WindowTest : ::testing::Test {
    SavedSetting display{"DISPLAY"}, wayland{"WAYLAND_DISPLAY"};
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        use_display("window");
    }
    void TearDown() override {
        host_install_backends(standard_backends());
        use_display("headless");
        ::unsetenv("SDL_VIDEODRIVER");
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
    }
    static void use_display(const char* name) {
        ::setenv("QOR_DISPLAY", name, 1);
        host_reset_for_tests();
        graphics_reset_for_tests();
    }
};

TEST(WindowPictureTest, ThePictureIsFourByThreeAndWholeMultiplesWhereTheyFit) {
    struct Case {
        int out_w, out_h, picture_w;
        PictureRect r;
    };
    constexpr Case cases[] = {
        {640, 480, 640, {0, 0, 640, 480}},
        {1280, 960, 640, {0, 0, 1280, 960}},
        {1000, 500, 640, {180, 10, 640, 480}},     // 666 wide at most: 640 is near enough
        {1920, 1080, 640, {320, 60, 1280, 960}},
        {1400, 800, 640, {167, 0, 1066, 800}},     // 640 would waste too much
        {800, 1000, 640, {80, 260, 640, 480}},
        {720, 540, 720, {0, 0, 720, 540}},         // Hercules
        {640, 480, 720, {0, 0, 640, 480}},         // smaller than the mode: no whole multiple
        {300, 200, 320, {17, 0, 266, 200}},
        {0, 0, 640, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.out_w << " x " << c.out_h << ", " << c.picture_w);
        const PictureRect r = picture_rect(c.out_w, c.out_h, c.picture_w);
        EXPECT_EQ(r.x, c.r.x);
        EXPECT_EQ(r.y, c.r.y);
        EXPECT_EQ(r.w, c.r.w);
        EXPECT_EQ(r.h, c.r.h);
    }
}

TEST_F(WindowTest, TheWindowShowsTheSurfaceAtFourByThree) {
    int cls = 0;
    start_graphics(5, 1, 0, &cls, 0);              // 640 x 350
    ASSERT_TRUE(window_is_open());
    int w = 0, h = 0;
    window_size(&w, &h);
    EXPECT_EQ(w * 3, h * 4);
    fill_box(0, 0, 319, 174, 4);                   // the top-left quarter, red
    put_pixel(639, 349, 15);
    host_present();
    const ScreenImage f = window_frame();
    ASSERT_EQ(f.width, w);
    ASSERT_EQ(f.height, h);
    EXPECT_EQ(frame_rgb(f, 0, 0), 0xAA0000u);
    EXPECT_EQ(frame_rgb(f, w / 2 - 1, h / 2 - 1), 0xAA0000u);   // 175 of 350 rows: half the height
    EXPECT_EQ(frame_rgb(f, w / 2 + 1, h / 2 - 1), 0x000000u);
    EXPECT_EQ(frame_rgb(f, w / 2 - 1, h / 2 + 1), 0x000000u);
    EXPECT_EQ(frame_rgb(f, w - 1, h - 1), 0xFFFFFFu);

    set_video_mode(20, 0, 0);                      // Hercules in the same window
    install_hercules_driver(2);
    fill_box(0, 0, 719, 347, 1);
    host_present();
    const ScreenImage g = window_frame();
    EXPECT_EQ(frame_rgb(g, 0, 0), mono_green);
    EXPECT_EQ(frame_rgb(g, g.width - 1, g.height - 1), mono_green);   // filled to the corners
    EXPECT_TRUE(window_is_open());
}

TEST_F(WindowTest, TextPagesAreDrawnInTheWindowToo) {
    put_text_at(0, 0, 15, 1, "\xdb");              // a full block, white on blue
    host_present();
    ASSERT_TRUE(window_is_open());
    const ScreenImage f = window_frame();
    const PictureRect r = picture_rect(f.width, f.height, 640);
    EXPECT_EQ(frame_rgb(f, r.x + 1, r.y + 1), 0xFFFFFFu);
    EXPECT_EQ(frame_rgb(f, r.x + r.w / 80 + 1, r.y + 1), 0x000000u);   // the next cell is blank
}

TEST_F(WindowTest, KeysComeFromTheWindow) {
    host_present();
    push_key(SDL_SCANCODE_LEFT, 0);
    push_text("\xc3\xa9");
    push_key(SDL_SCANCODE_RETURN, KMOD_LCTRL);
    push_key(SDL_SCANCODE_RETURN, KMOD_LALT);      // full screen, not a key
    push_key(SDL_SCANCODE_BACKSPACE, KMOD_RCTRL);
    const KeyEvent expected[] = {{75, 1}, {130, 0}, {10, 0}, {127, 0}};
    for (const KeyEvent& k : expected) {
        SCOPED_TRACE(k.code);
        EXPECT_EQ(key_waiting(), 1);
        int code = 0;
        EXPECT_EQ(read_key(&code), k.extended);
        EXPECT_EQ(code, k.code);
    }
    EXPECT_EQ(key_waiting(), 0);
}

TEST_F(WindowTest, ClosingTheWindowTypesEscUntilTheProgramLeavesGraphics) {
    int cls = 0;
    start_graphics(5, 1, 0, &cls, 0);
    host_present();
    push_quit();
    for (int k = 0; k < 3; ++k) {                  // the screen's own Esc, a dialog's, ...
        SCOPED_TRACE(k);
        int code = 0;
        EXPECT_EQ(read_key(&code), 0);
        EXPECT_EQ(code, 27);
    }
    set_video_mode(3, 0, 0);                       // the program saved and left its screen
    int code = 0;
    EXPECT_EXIT(read_key(&code), testing::ExitedWithCode(0), "");
}

TEST_F(WindowTest, AProgramThatIgnoresEscIsEndedAfterAHundred) {
    int cls = 0;
    start_graphics(2, 1, 0, &cls, 0);
    host_request_end();
    EXPECT_EXIT(
        {
            for (int k = 0;; ++k) {
                int code = 0;
                read_key(&code);
                std::fprintf(stderr, "%d:%d ", k + 1, code);
            }
        },
        testing::ExitedWithCode(0), "100:27 $");
}

TEST_F(WindowTest, TheBeepIsASquareWaveOfItsFrequency) {
    ScratchDir dir;
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", dir.file("speaker.raw").c_str(), 1);
    host_present();
    host_tone(500, 4);
    SDL_Delay(100);                                 // the device plays out what it holds
    host_reset_for_tests();                         // the window closes: the samples are written
    const std::string raw = read_file(dir.file("speaker.raw"));
    ASSERT_GT(raw.size(), 100u);
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    size_t first = samples.size(), last = 0, flips = 0;
    for (size_t k = 0; k < samples.size(); ++k) {
        if (samples[k] == 0) continue;
        first = std::min(first, k);
        if (last != 0 && (samples[k] > 0) != (samples[last] > 0)) ++flips;
        last = k;
    }
    ASSERT_LT(first, last);
    const double seconds = static_cast<double>(last - first + 1) / 44100.0;
    EXPECT_NEAR(seconds, 4 / 18.2065, 0.01);        // four timer ticks of sound
    EXPECT_NEAR(static_cast<double>(flips) / 2.0 / seconds, 500.0, 10.0);
}

TEST_F(WindowTest, WithoutADisplayTheWindowSaysSoAndRefuses) {
    ::unsetenv("SDL_VIDEODRIVER");
    ScratchDir dir;
    const RunResult r = run_program("gfxdemo", {"5"}, dir.path,
                                    {{"QOR_DISPLAY", "window"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                                     {"SDL_VIDEODRIVER", ""}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "This program needs a display for its window: run it where a graphical desktop is reachable "
              "(DISPLAY or WAYLAND_DISPLAY set), or set QOR_DISPLAY=headless (with QOR_KEYS) to run it without "
              "one.\n");
    EXPECT_EQ(r.out, "");
    ::setenv("DISPLAY", ":99", 1);                 // no desktop there: SDL falls back to "offscreen"
    EXPECT_EQ(window_backend.open(), -1);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);       // asked for by name (as here): it opens
    EXPECT_EQ(window_backend.open(), 0);
    window_backend.close();
}

// SDL2's library hidden from the loader (an empty file of its name first on the library
// path): the program starts, and the window it needs names the library it lacks.
TEST_F(WindowTest, WithoutSdlTheWindowNamesTheLibraryItNeeds) {
    ScratchDir dir, no_sdl;
    write_file(no_sdl.file("libSDL2-2.0.so.0"), "");
    const RunResult r = run_program("gfxdemo", {"5"}, dir.path,
                                    {{"QOR_DISPLAY", "window"}, {"SDL_VIDEODRIVER", "dummy"},
                                     {"LD_LIBRARY_PATH", no_sdl.path}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "This program's window needs the SDL2 library (libSDL2-2.0.so.0, Debian's libsdl2-2.0-0), which this "
              "system lacks: install it, or set QOR_DISPLAY=headless (with QOR_KEYS) to run without a window.\n");
    EXPECT_EQ(r.out, "");
}

// A display that shows only text stands in for the terminal: graphics modes open the
// window beside it, and keys come from the window while it is open.
struct TextOnlyDisplay {
    static inline int presents = 0, closes = 0;
    static inline std::vector<KeyEvent> keys;
    static void present(const VideoState&) { ++presents; }
    static bool next_key(KeyEvent* key, int /*wait_ms*/) {
        if (keys.empty()) return false;
        *key = keys.front();
        keys.erase(keys.begin());
        return true;
    }
    static void close() {
        ++closes;
        std::fprintf(stderr, "text display closed\n");
    }
};
const Backend text_only_display = {.present = TextOnlyDisplay::present,
                                   .next_key = TextOnlyDisplay::next_key,
                                   .close = TextOnlyDisplay::close};

TEST_F(WindowTest, ATextOnlyDisplayGetsTheWindowForGraphicsModes) {
    BackendTable backends = standard_backends();
    backends.display_named = [](const std::string&) { return &text_only_display; };
    host_install_backends(backends);
    use_display("textonly");  // any text: this table has one display
    TextOnlyDisplay::keys = {{'t', 0}};
    put_text_at(0, 0, 7, 0, "text");
    host_present();
    EXPECT_FALSE(window_is_open());
    int cls = 0;
    start_graphics(5, 1, 0, &cls, 0);
    EXPECT_TRUE(window_is_open());
    push_key(SDL_SCANCODE_F1, 0);
    int code = 0;
    EXPECT_EQ(read_key(&code), 1);                 // from the window, not the text display
    EXPECT_EQ(code, 59);
    EXPECT_EQ(TextOnlyDisplay::keys.size(), 1u);
    set_video_mode(3, 0, 0);
    EXPECT_FALSE(window_is_open());
    EXPECT_TRUE(TextOnlyDisplay::keys.empty());    // typed at the terminal meanwhile: dropped
    TextOnlyDisplay::keys = {{'u', 0}};
    EXPECT_EQ(read_key(&code), 0);                 // the text display's keys again
    EXPECT_EQ(code, 'u');
    EXPECT_GT(TextOnlyDisplay::presents, 0);

    // Without a display the program is told so once the text display is itself again.
    ::unsetenv("SDL_VIDEODRIVER");
    ::setenv("DISPLAY", "", 1);
    ::setenv("WAYLAND_DISPLAY", "", 1);
    EXPECT_EXIT(start_graphics(5, 1, 0, &cls, 0), testing::ExitedWithCode(2),
                "text display closed.*This program needs a display for its window");
}

}  // namespace
