// timing: the market-timing module, started by the menu program.
#include "common/host/all_backends.h"
#include "common/host/guarded_main.h"
#include "common/host/host.h"
#include "timing/module_start.h"

int main(int argc, char** argv) {
    host_exit(guarded_main("timing", [](int count, char** args) {
        install_backends();
        return module_main(count, args);
    }, argc, argv));
}
