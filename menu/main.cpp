// menu: the menu program, started by the launcher; starts timing and setup.
#include "common/host/all_backends.h"
#include "common/host/host.h"
#include "menu/menu_main.h"

#include <string>
#include <unistd.h>

namespace {

std::string program_folder() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string p(path);
    return p.substr(0, p.rfind('/'));
}

}  // namespace

int main(int argc, char** argv) {
    install_backends();
    host_exit(menu_main(argc, argv, program_folder()));
}
