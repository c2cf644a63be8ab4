// What every form of the set-up program does on its way through: moving from one field
// to the next, and saving the parameter file at its end with a report when that fails.
// The dispatcher (setup_main) and the screens both stand on this; it knows neither.
#pragma once

#include "common/files/block_file.h"
#include "common/forms/field_editor.h"

// The field a screen of fields edits next after the key that ended field k's edit (last
// is the screen's last field): Home and PgUp the first, End and PgDn the last, the arrows
// the field's links, any other ending the next field; *finished is set when the key ends
// the screen (Up on the first field, Down, Enter or Esc on the last, Esc anywhere).
int next_field(int k, int key, int extended, const field_def& f, int last, bool* finished);

// A failure on the message line, with a beep, until a key is pressed; the line is then
// cleared.  A scheme whose prompt colours are one colour on itself (no file was loaded)
// still shows it.
void report_failure(const char* text);

// Saves the block into the existing file; when that fails, says so with report_failure.
// The result of save_parameter_block.
int save_or_report(const Block& block);
