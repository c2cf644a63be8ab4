// The help viewer: numbered messages in a framed window over the text screen.
//
// show_help(0) opens the file named by program().help_file_name, show_help(-1) closes
// it (the handle is program().help_handle, -1 when none is open), and
// show_help(n) shows message n in its window, paging with PgDn and PgUp, until a key
// ends it; the screen under the window and the message line are then restored.  With
// no file open every request does nothing.
#pragma once

#include <initializer_list>
#include <string>

int show_help(int n);

// show_help(n) with a note beside the message: its lines go on the rows just above the
// message line (the last on row 23), in the prompt's colours, and are taken away with
// the window.  For what a message says in the system's terms and the host must say in
// its own: the folder a DOS path stands for on this computer.
int show_help_noted(int n, const std::string& note);

// The note for a message that names a DOS path: "On this computer C:\QOR\DATA\KEL.HST
// is /home/ann/.local/share/qor/QOR/DATA/KEL.HST." (the host path made absolute).
std::string location_note(const char* dos_path);
// A DOS path's host path made absolute, as a message shows it.
std::string host_path_shown(const char* dos_path);

// Opens the file named by program().help_file_name for reading: its handle, or -1.  When too many
// files are open already the message line says so and waits for a key; any other
// failure is silent.  The graphics message browser opens its own handle this way.
int open_help_file();

// Whether a message file a program needs can serve it: "" when it can, otherwise the
// reason in a few words ("there is no such file", "it cannot be read", "it is damaged:
// shorter than its index block").
std::string message_file_problem(const char* dos_path);
// true when every message file a program needs can serve it; otherwise the first that
// cannot is named, with the folder it was looked for in, in one line on standard error
// ("PROGRAM: the message file KEL.MSG in /home/ann/.local/share/qor cannot be used: ...").
bool message_files_usable(const char* program, std::initializer_list<const char*> files);
