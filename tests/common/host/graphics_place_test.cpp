// The host's one answer to whether the graphics modes can be shown here, and where:
// from the settings alone, and asking an open text display whether it draws sixel
// images.
#include "common/host/all_backends.h"
#include "common/host/host.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The settings the answer reads, put back afterwards.
struct Settings {
    static constexpr const char* names[] = {"QOR_DISPLAY", "QOR_GRAPHICS", "DISPLAY", "WAYLAND_DISPLAY"};
    std::string kept[std::size(names)];
    bool was_set[std::size(names)] = {};
    Settings() {
        for (size_t k = 0; k < std::size(names); ++k) {
            const char* v = std::getenv(names[k]);
            was_set[k] = v != nullptr;
            if (v != nullptr) kept[k] = v;
        }
    }
    ~Settings() {
        for (size_t k = 0; k < std::size(names); ++k) {
            if (was_set[k]) ::setenv(names[k], kept[k].c_str(), 1);
            else ::unsetenv(names[k]);
        }
    }
    void set(const char* display, const char* desktop, const char* graphics) {
        ::setenv("QOR_DISPLAY", display, 1);
        ::setenv("DISPLAY", desktop, 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("QOR_GRAPHICS", graphics, 1);
    }
};

const char* name_of(GraphicsPlace p) {
    switch (p) {
        case GraphicsPlace::nowhere: return "nowhere";
        case GraphicsPlace::display: return "display";
        case GraphicsPlace::window: return "window";
        case GraphicsPlace::sixel: return "sixel";
    }
    return "?";
}

// QOR_GRAPHICS decides where a program shows them (heeded); what the computer has is
// the same whatever it chooses (not heeded: the launcher's question).
TEST(GraphicsPlaceTest, TheSettingsGiveThePlace) {
    struct Case {
        const char* id;
        const char* display;
        const char* desktop;
        const char* graphics;
        GraphicsPlace heeded, not_heeded;
    };
    using P = GraphicsPlace;
    const Case cases[] = {
        {"a window display", "window", "", "", P::display, P::display},
        {"headless, in its snapshots", "headless", "", "none", P::display, P::display},
        {"a terminal on a desktop", "terminal", ":0", "", P::window, P::window},
        {"unset on a desktop", "", ":0", "", P::window, P::window},
        {"the window asked for", "terminal", ":0", "window", P::window, P::window},
        {"none on a desktop", "terminal", ":0", "none", P::nowhere, P::window},
        {"sixel on a desktop", "terminal", ":0", "sixel", P::sixel, P::window},
        {"sixel without a desktop", "terminal", "", "sixel", P::sixel, P::nowhere},
        {"the window without a desktop", "terminal", "", "window", P::nowhere, P::nowhere},
        {"a text no program takes, on a desktop", "terminal", ":0", "kitty", P::window, P::window},
        {"a text no program takes, without one", "terminal", "", "kitty", P::nowhere, P::nowhere},
        {"a display no program has", "mirror", ":0", "", P::window, P::window},
        {"a terminal without a desktop (not asked)", "terminal", "", "", P::nowhere, P::nowhere},
    };
    Settings settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        settings.set(c.display, c.desktop, c.graphics);
        EXPECT_STREQ(name_of(host_graphics_place({.heed_choice = true, .ask_terminal = false})), name_of(c.heeded));
        EXPECT_STREQ(name_of(host_graphics_place({.heed_choice = false, .ask_terminal = false})),
                     name_of(c.not_heeded));
    }
}

// A text display that may draw sixel images, standing in for the terminal.
struct SixelDisplay {
    static inline bool draws = false;
    static inline int asked = 0, started = 0;
    static bool next_key(KeyEvent*, int) { return false; }
    static bool draws_sixel(bool ask) {
        if (ask) ++asked;
        return draws;
    }
    static void start_sixel() { ++started; }
};
const Backend sixel_display = {.next_key = SixelDisplay::next_key,
                               .draws_sixel = SixelDisplay::draws_sixel,
                               .start_sixel = SixelDisplay::start_sixel};

// Without a desktop and with the choice left to the host, the open display is asked,
// and only then; the question draws nothing (start_sixel is for a program that sets a
// graphics mode).
TEST(GraphicsPlaceTest, AnOpenTextDisplayIsAskedWhetherItDrawsSixelImages) {
    struct Case {
        const char* id;
        const char* desktop;
        const char* graphics;
        bool draws;
        GraphicsPlace place;
        int asked;
    };
    using P = GraphicsPlace;
    const Case cases[] = {
        {"it draws them", "", "", true, P::sixel, 1},
        {"it does not", "", "", false, P::nowhere, 1},
        {"a desktop: the window, not asked", ":0", "", true, P::window, 0},
        {"the window chosen: not asked", "", "window", true, P::nowhere, 0},
        {"sixel chosen: taken at its word", "", "sixel", false, P::sixel, 0},
    };
    Settings settings;
    BackendTable table = standard_backends();
    table.display_named = [](const std::string&) { return &sixel_display; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        host_install_backends(table);
        host_reset_for_tests();
        settings.set("terminal", c.desktop, c.graphics);
        SixelDisplay::draws = c.draws;
        SixelDisplay::asked = SixelDisplay::started = 0;
        const GraphicsPlace unopened = c.asked > 0 ? P::nowhere : c.place;
        EXPECT_STREQ(name_of(host_graphics_place({.heed_choice = true, .ask_terminal = true})), name_of(unopened))
            << "a display that is not open is not asked";
        EXPECT_EQ(SixelDisplay::asked, 0);
        host_present();  // opens it
        EXPECT_STREQ(name_of(host_graphics_place({.heed_choice = true, .ask_terminal = true})), name_of(c.place));
        EXPECT_EQ(SixelDisplay::asked, c.asked);
        EXPECT_EQ(SixelDisplay::started, 0);
    }
    host_install_backends(standard_backends());
    host_reset_for_tests();
}

}  // namespace
