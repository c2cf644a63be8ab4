#include "common/host/all_backends.h"

#include "common/host/headless/headless_backend.h"
#include "common/host/host.h"
#include "common/host/terminal/terminal_backend.h"
#include "common/host/window/window_backend.h"

void install_backends() {
    host_check_settings();
    host_register_backend(&terminal_backend);
    host_register_backend(&headless_backend);
    host_register_backend(&window_backend);
}
