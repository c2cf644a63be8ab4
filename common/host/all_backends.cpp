/*
 * Turns the text of the host settings into backends and graphics choices by searching two small
 * tables. The lookups are handed over in one BackendTable, together with the graphics window. That
 * table is installed only after the settings have been checked.
 */
#include "common/host/all_backends.h"

#include "common/host/headless/headless_backend.h"
#include "common/host/terminal/terminal_backend.h"
#include "common/host/window/window_backend.h"

#include <string>

namespace {

struct DisplaySetting {
    const char* text;
    const Backend* backend;
};
const DisplaySetting displays[] = {
    {"", &terminal_backend},  // unset: a program in a terminal shows itself there
    {"terminal", &terminal_backend},
    {"window", &window_backend},
    {"headless", &headless_backend},
};

struct GraphicsSetting {
    const char* text;
    GraphicsChoice choice;
};
constexpr GraphicsSetting graphics_settings[] = {
    {"", GraphicsChoice::host_decides},
    {"window", GraphicsChoice::window},
    {"sixel", GraphicsChoice::sixel},
    {"none", GraphicsChoice::none},
};

// The whole text must match, case included: "window" finds its backend, "Window" gives null.
const Backend* display_named(const std::string& setting) {
    for (const DisplaySetting& d : displays)
        if (setting == d.text) return d.backend;
    return nullptr;
}

// An unknown text leaves *choice as it was, so the result has to be tested first.
bool graphics_choice_named(const std::string& setting, GraphicsChoice* choice) {
    for (const GraphicsSetting& g : graphics_settings) {
        if (setting != g.text) continue;
        *choice = g.choice;
        return true;
    }
    return false;
}

// The reverse lookup; an empty result means host_decides or a choice that is not in the table.
const char* graphics_choice_setting(GraphicsChoice choice) {
    for (const GraphicsSetting& g : graphics_settings)
        if (g.choice == choice) return g.text;
    return "";
}

}  // namespace

BackendTable standard_backends() {
    return BackendTable{
        .display_named = display_named,
        .graphics_choice_named = graphics_choice_named,
        .graphics_choice_setting = graphics_choice_setting,
        .graphics_window = &window_backend,
    };
}

void install_backends() {
    host_check_settings();
    host_install_backends(standard_backends());
}
