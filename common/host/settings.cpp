/*
 * Reads settings from the process environment, where an unset variable and an empty one look the
 * same.
 */
#include "common/host/settings.h"

#include <cstdlib>

std::string host_setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

bool host_desktop_reachable() { return !host_setting("DISPLAY").empty() || !host_setting("WAYLAND_DISPLAY").empty(); }
