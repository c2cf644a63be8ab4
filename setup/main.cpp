// setup: the set-up program, started by the menu program.
#include "common/host/all_backends.h"
#include "common/host/host.h"
#include "setup/setup_main.h"

int main(int argc, char** argv) {
    install_backends();
    host_exit(setup_main(argc, argv));
}
