// menu: the menu program, started by the launcher; starts timing and setup.
#include "common/host/all_backends.h"
#include "common/host/host.h"
#include "common/host/programs.h"
#include "menu/menu_main.h"

#include <string>

int main(int argc, char** argv) {
    install_backends();
    host_exit(menu_main(argc, argv, host_program_folder()));
}
