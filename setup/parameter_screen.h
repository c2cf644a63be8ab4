// The system parameter screen (job '1' of setup, and the end of the initialisation):
// the data path, the graphics board and printer codes, the serial line and the logon
// data of the market-data services, and the two flags of the file.  Each value is
// checked as it is left: a data path whose folder does not exist, a board, port, baud
// rate or network code outside the accepted ones are edited again after their help
// message; a printer code outside the accepted ones becomes "OTH".  The two passwords
// are shown and echoed as one '*' a character.
#pragma once

#include "common/files/system_parameters.h"
#include "common/forms/field_editor.h"

constexpr int parameter_field_count = 13;

// Fills the 13 entries of the screen's field table (without buffers).
void build_parameter_fields(field_def* fields);
void draw_parameter_screen();
// Strings 1 to 11 in their fields, the passwords masked.
void show_parameter_values(const ParameterStrings& strings);
// The whole screen, from reading the file to saving it, with the file's write lock for
// its session (a screen refused by another writer ends at once).  made_now: the
// initialisation has just written the file, so a save that fails leaves its defaults.
void edit_system_parameters(bool made_now = false);
