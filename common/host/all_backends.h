// Checks the host settings (host_check_settings), then registers every backend a
// program is linked with: terminal, window and headless.
#pragma once

void install_backends();
