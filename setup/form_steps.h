// What every form of the set-up program does on its way through: moving from one field
// to the next, and saving the parameter file at its end with a report when that fails.
// The dispatcher (setup_main) and the screens both stand on this; it knows neither.
#pragma once

#include "common/files/block_file.h"
#include "common/forms/field_editor.h"
#include "common/host/file_locks.h"

// The field a screen of fields edits next after the key that ended field k's edit (last
// is the screen's last field): Home and PgUp the first, End and PgDn the last, the arrows
// the field's links, any other ending the next field; *finished is set when the key ends
// the screen (Up on the first field, Down, Enter or Esc on the last, Esc anywhere).
int next_field(int k, int key, int extended, const field_def& f, int last, bool* finished);

// A failure on the message line (and the rows above it that a long text takes), with a
// beep, until a key is pressed; the rows are then cleared.  A scheme whose prompt
// colours are one colour on itself (no file was loaded) still shows it.
void report_failure(const char* text);

// Takes the parameter file's write lock for this screen's session, as writer me (a lock
// the program holds already serves).  false when another program writes the file: the
// refusal, naming it, has been shown until a key was pressed, and nothing is to be
// written.  A brief writer (a tool) is waited for first, with a notice saying whom for.
bool take_parameter_lock(FileWriter me);

// The file's block as it is now, read again just before a screen saves: a program that
// took no lock may have changed the file since the screen read it, and what the screen
// does not edit is saved as the file now holds it.  The block read at the start when
// the file cannot be read now (the save then says why).
Block current_parameter_block(const Block& read_at_start);

// Saves the block into the existing file; when that fails, says so with report_failure,
// and what stays: nothing_saved names what the file holds then ("nothing was saved", or
// what an earlier step of the same session wrote).  The result of save_parameter_block.
int save_or_report(const Block& block, const char* nothing_saved = "nothing was saved");
