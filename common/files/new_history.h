// A new, empty market history: how a user without files makes the KEL.HST that data
// maintenance then stores the first days into (data maintenance never creates one
// itself).  kel new and the menu's offer make it here, one way.
//
// The file is one block: a header whose first_date and last_date are the first date and
// whose block_count is 1, and nothing else.  The first date's slot holds the header, so
// the first day that can hold data is the weekday after it.
#pragma once

#include <cstdint>
#include <string>

// The first date of a history made today: the weekday before today's market day, the
// latest weekday up to today.  So today can be stored on a weekday, and at a weekend
// the Friday before it.
int16_t new_history_first_date(int16_t today);

// Makes folder's KEL.HST with no days, folder (a host folder) and the folders above it
// being made when missing: 0, with its host path in *path; or -1 with the reason in
// *error (one sentence), and nothing written: a history is there already (under any
// spelling of its name), the first date is no weekday of 1970 to 2069, or the folder
// cannot be made or written.  The file is made whole and then given its name, only where
// nothing stands under it: a link in its place is refused too.
int create_empty_history(const std::string& folder, int16_t first_date, std::string* path, std::string* error);
