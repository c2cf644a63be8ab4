// menu: the menu program, started by the launcher; starts timing and setup.
#include "common/host/all_backends.h"
#include "common/host/guarded_main.h"
#include "common/host/host.h"
#include "common/host/programs.h"
#include "menu/menu_main.h"

#include <string>

int main(int argc, char** argv) {
    host_exit(guarded_main("menu", [](int count, char** args) {
        install_backends();
        return menu_main(count, args, host_program_folder());
    }, argc, argv));
}
