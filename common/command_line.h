// What the system's programs answer on their own command line before they start
// anything: --help (what the program is, how it is started, its arguments and where the
// guide is) and --version, both on standard output.  And the line every refusal of a
// wrong start adds on standard error, pointing to the one way the system is started.
#pragma once

#include <string>

// The help text of one program: its first lines say what it is; the line naming the
// README is added by answer_command_line.
struct ProgramHelp {
    const char* name;  // "timing"
    const char* text;  // ends with a newline
};

// true when argv[1] is --help or --version: the answer has been written to standard
// output, and the program ends there with status 0.  false for any other start.
bool answer_command_line(int argc, const char* const* argv, const ProgramHelp& help);

// The README as the user can open it here: the one installed beside the programs
// (share/doc/qor next to their bin folder), else the one of the source tree they were
// built from, else where an installation would put it.
std::string readme_path();

constexpr const char* start_hint = "Start the system with launcher (launcher --help).";
// Writes start_hint on standard error: the second line of every refusal of a start that
// is not the menu program's (or, for the menu, the launcher's).
void print_start_hint();
