// Host settings: environment variables with the QOR_ prefix (the system itself reads none).
#pragma once

#include <string>

// The value of a host setting, or "" when it is not set.
std::string host_setting(const char* name);
// Whether a desktop is reachable for a window: DISPLAY or WAYLAND_DISPLAY is set.
bool host_desktop_reachable();
