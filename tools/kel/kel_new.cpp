/*
 * Handles the kel new command: it reads the arguments, settles the history's first date, has
 * create_empty_history make the file and reports the first day that can hold data. Checks of the
 * command line come before anything is created, so a usage error leaves the folder untouched.
 */
#include "tools/kel/kel_new.h"

#include "common/files/calendar.h"
#include "common/files/new_history.h"
#include "tools/kel/kel_arguments.h"
#include "tools/kel/kel_dates.h"

#include <cctype>
#include <cstdio>

const char* const new_help =
    "usage: kel new --data DIR [--first DATE]\n"
    "\n"
    "Makes DIR/KEL.HST, a market history without days, for data maintenance to\n"
    "store the days into one by one (or kel import to fill).  DIR is made when it\n"
    "is missing; a history already there is never touched.\n"
    "\n"
    "  --first DATE  the history's first date: a weekday whose slot holds the\n"
    "                file's header, so the first day that can hold data is the\n"
    "                weekday after it (default: the weekday before today's market\n"
    "                day, so that today, or at a weekend the Friday before, can be\n"
    "                stored)\n";

namespace {

// Returns the exit status 2, so that a caller can report and leave in one statement.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "kel new: %s (see kel new --help)\n", message.c_str());
    return 2;
}

}  // namespace

int run_new_command(const std::vector<std::string>& argv) {
    ParsedArguments args;
    std::string error;
    if (!parse_arguments(argv, {{"data", true}, {"first", true}}, &args, &error)) return usage_error(error);
    if (args.help) {
        // Help is answered before --data is checked, so kel new --help works alone.
        std::fputs(new_help, stdout);
        return 0;
    }
    if (!args.plain.empty()) return usage_error("unexpected argument '" + args.plain[0] + "'");
    const std::string folder = args.get("data");
    if (folder.empty()) return usage_error("--data DIR is required");
    // The default stands unless --first is given, in which case parse_date overwrites it.
    int16_t first = new_history_first_date(today_day_number());
    if (args.has("first")) {
        std::string why;
        if (!parse_date(args.get("first"), &first, &why)) return usage_error("--first " + why);
    }
    std::string path;
    if (create_empty_history(folder, first, &path, &error) != 0) {
        // The reason is a sentence for a screen; kel's messages go on in lower case.
        if (!error.empty()) error[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(error[0])));
        std::fprintf(stderr, "kel new: %s\n", error.c_str());
        return 1;
    }
    // The loop steps at least once because the first date's own slot holds the header. From a
    // Friday it passes Saturday and Sunday and stops at Monday.
    int16_t first_data_day = first;
    do ++first_data_day;
    while (is_weekend(first_data_day));
    std::printf("kel new: made %s, a history without days; the first day it can hold is %s.\n", path.c_str(),
                us_date(first_data_day).c_str());
    return 0;
}
