// timing: the market-timing module, started by the menu program.
#include "common/host/all_backends.h"
#include "common/host/host.h"
#include "timing/module_start.h"

int main(int argc, char** argv) {
    install_backends();
    host_exit(module_main(argc, argv));
}
