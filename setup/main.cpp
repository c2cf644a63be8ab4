// setup: the set-up program, started by the menu program.
#include "common/host/all_backends.h"
#include "common/host/guarded_main.h"
#include "common/host/host.h"
#include "setup/setup_main.h"

int main(int argc, char** argv) {
    host_exit(guarded_main("setup", [](int count, char** args) {
        install_backends();
        return setup_main(count, args);
    }, argc, argv));
}
