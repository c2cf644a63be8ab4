// kel new: an empty market history in a data folder, for a user who has no files yet;
// data maintenance then stores the days into it one by one (new_history.h makes it, as
// the menu's offer does).
#pragma once

#include <string>
#include <vector>

extern const char* const new_help;

// The command with its arguments (after "new"): the exit status, 0 when the history
// was made, 1 when it could not be, 2 for a wrong command line.
int run_new_command(const std::vector<std::string>& args);
