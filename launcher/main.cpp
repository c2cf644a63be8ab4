// launcher: the program with which the system is started.
#include "common/host/all_backends.h"
#include "common/host/guarded_main.h"
#include "common/host/host.h"
#include "common/host/programs.h"
#include "launcher/launcher_main.h"

#include <cstdlib>
#include <string>
#include <term.h>
#include <unistd.h>

namespace {

// Whether the terminal shows colours, by its description.
bool terminal_shows_colours() {
    if (!::isatty(STDOUT_FILENO)) return false;
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != 0) return false;  // OK
    const int colours = tigetnum("colors");
    del_curterm(cur_term);
    return colours >= 8;
}

}  // namespace

int main(int argc, char** argv) {
    host_exit(guarded_main("launcher", [](int count, char** args) {
        install_backends();
        return launcher_main(count, args, host_program_folder(), terminal_shows_colours());
    }, argc, argv));
}
