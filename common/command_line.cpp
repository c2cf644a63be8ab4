/*
 * Answers --help and --version on standard output and finds the README path that the help text
 * ends with. Only the first argument is looked at, so either word placed later counts as an
 * ordinary start.
 */
#include "common/command_line.h"

#include "common/host/programs.h"
#include "common/version.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

bool answer_command_line(int argc, const char* const* argv, const ProgramHelp& help) {
    if (argc < 2) return false;
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", help.name, qor_version);
        return true;
    }
    if (std::strcmp(argv[1], "--help") != 0) return false;
    std::fputs(help.text, stdout);
    std::printf("\nThe guide to the system: %s\n(the reference beside it in docs/; man %s)\n", readme_path().c_str(),
                help.name);
    return true;
}

std::string readme_path() {
    namespace fs = std::filesystem;
    // With an error code passed, a path that can't be examined counts as not found instead of
    // throwing, and the search moves on to the next place.
    std::error_code ec;
    const fs::path installed = fs::path(host_program_folder()).parent_path() / QOR_INSTALL_DOCDIR / "README.md";
    if (fs::is_regular_file(installed, ec)) return installed.lexically_normal().string();
    const fs::path source = fs::path(QOR_SOURCE_DIR) / "README.md";
    if (fs::is_regular_file(source, ec)) return source.string();
    return installed.lexically_normal().string();
}

void print_start_hint() { std::fprintf(stderr, "%s\n", start_hint); }
